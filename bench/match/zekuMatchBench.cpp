// zekuMatchBench: the template tests of one pass, the plain OpenCV call
// against the tool's own path, alternated pass by pass in one run, on frames
// that change every pass.
//
// For each layout (the demo's, and one unlike it) the screen step walks the
// first round of the scripted match; at the chosen screens it records the
// template tests that its state runs (ImageRecognition::testSeen). Each
// timed pass then cuts those tests' crops from one of twelve noisy captures
// of that screen (capture-card noise, sigma 2, JPEG quality 100) and runs
// every test both ways, in turn first one way and then the other:
//   old  TemplateScore::judge(crop, grey template): the grey conversion of
//        the crop and cv::matchTemplate with TM_CCOEFF_NORMED, minMaxLoc;
//   new  TemplateScore::judge with the prepared template and the kept crop
//        spectra, as ImageRecognition runs it.
// The template files are read before the timing (a read costs the same both
// ways); the judgements kept for a still scene are not used, since no frame
// repeats. CPU time of the calling thread. Every judgement is compared: any
// score or status that differs ends the run with an error.
//
//   zekuMatchBench [--passes N] [--warmup N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "files/AtomicFile.h"
#include "files/WorkFolders.h"
#include "logic/Crop.h"
#include "logic/ImageRecognition.h"
#include "logic/MatchScores.h"
#include "logic/RecognitionStep.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "program/ProcessSetup.h"

namespace {

double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Test {
    std::string path, region;
    bool thresholded = false;
    cv::Size crop, templ;
    double oldMs = 0, newMs = 0;
};

struct State {
    std::string layout, screen;
    std::vector<Test> tests;
    std::vector<cv::Mat> frames;  // noisy captures of the screen
    std::vector<double> oldPass, newPass;
};

// A temporary working folder with the layout's region file and templates.
struct Folder {
    std::filesystem::path root;
    explicit Folder(const DemoScreens::Layout& layout) {
        root = std::filesystem::temp_directory_path() / ("zekuMatchBench-" + std::to_string(std::rand()));
        std::filesystem::create_directories(root / "work" / "json");
        std::filesystem::create_directories(root / "outputImg");
        std::filesystem::create_directories(root / "screenshot");
        const std::string regions = DemoScreens::regions(layout).dump(2);
        AtomicFile::replace((root / "work" / "json" / "coordinate.json").string(), regions.data(), regions.size());
        DemoScreens::writeTemplates(layout, root.string());
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    WorkFolders folders() const { return WorkFolders((root / "work").string()); }
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}
double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / double(v.size());
}

}  // namespace

int main(int argc, char** argv) {
    ProcessSetup::forRecognition();  // OpenCV on the calling thread, as the tool's loop runs
    int passes = 200, warmup = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--passes")) passes = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--warmup")) warmup = std::atoi(argv[i + 1]);
        else {
            std::cerr << "usage: zekuMatchBench [--passes N] [--warmup N]\n";
            return 2;
        }
    }
    const char* const recorded[] = {"menu", "selection, 2 picks", "selection, 4 picks", "selection end", "battle"};

    std::vector<State> states;
    std::map<std::string, std::unique_ptr<Folder>> folders;
    for (const DemoScreens::Layout* layout : {&DemoScreens::Layout::demo(), &DemoScreens::Layout::unseen()}) {
        const std::string layoutName = layout == &DemoScreens::Layout::demo() ? "demo" : "unseen";
        auto& folder = folders[layoutName] = std::make_unique<Folder>(*layout);
        ImageRecognition recog(folder->folders());
        RecognitionStep step(recog);
        std::vector<DemoScreens::MatchScreen> match = DemoScreens::match(*layout);
        match.resize(match.size() / 2);  // the first round
        cv::RNG rng(2027);
        for (const DemoScreens::MatchScreen& s : match) {
            const cv::Mat captured = DemoScreens::jpegRoundTrip(s.picture);
            step.run(captured);
            if (std::find(std::begin(recorded), std::end(recorded), s.name) == std::end(recorded)) continue;
            State st;
            st.layout = layoutName;
            st.screen = s.name;
            recog.testSeen = [&st](const std::string& path, const std::string& region, bool thresholded,
                                   const cv::Mat& crop) {
                Test t;
                t.path = path;
                t.region = region;
                t.thresholded = thresholded;
                t.crop = crop.size();
                st.tests.push_back(t);
            };
            const Situation before = step.state.situation;
            step.run(captured);
            recog.testSeen = nullptr;
            if (step.state.situation != before) {
                std::cerr << layoutName << ", " << s.name << ": the state moved while its tests were recorded\n";
                return 1;
            }
            for (int k = 0; k < 12; ++k) {
                cv::Mat noise(captured.size(), CV_16SC3), noisy;
                rng.fill(noise, cv::RNG::NORMAL, 0, 2);
                cv::add(s.picture, noise, noisy, cv::noArray(), CV_8UC3);
                st.frames.push_back(DemoScreens::jpegRoundTrip(noisy));
            }
            if (s.name == "battle") {
                // A battle as a real game shows it has white text and marks
                // in the thresholded tests' regions too, so that their crops
                // are not all dark: the same tests on the battle with a few
                // white words in each region of a thresholded test.
                State lit = st;
                lit.screen = "battle, white text in the thresholded regions";
                lit.frames.clear();
                for (const cv::Mat& f : st.frames) {
                    cv::Mat g = f.clone();
                    for (const Test& t : st.tests) {
                        if (!t.thresholded) continue;
                        const Coordinate& c = recog.coords.at(t.region);
                        cv::putText(g, "HP 123/145", {c.left + 30, c.top + (c.bottom - c.top) / 2}, cv::FONT_HERSHEY_SIMPLEX,
                                    1.2, cv::Scalar::all(255), 3);
                    }
                    lit.frames.push_back(DemoScreens::jpegRoundTrip(g));
                }
                states.push_back(std::move(st));
                states.push_back(std::move(lit));
                continue;
            }
            states.push_back(std::move(st));
        }
    }

    std::printf("zekuMatchBench: %d passes per screen after %d unmeasured, old and new alternated; "
                "CPU ms of the calling thread\n\n",
                passes, warmup);
    for (State& st : states) {
        const WorkFolders wf = folders[st.layout]->folders();
        ImageRecognition table(wf);  // the region table with its derived regions
        TemplateReader oldReader, newReader;
        MatchScores::CropSpectra spectra;
        std::vector<cv::Mat> greys;
        std::vector<std::shared_ptr<MatchScores::Template>> prepared;
        for (Test& t : st.tests) {
            greys.push_back(oldReader.grey(t.path));
            prepared.push_back(newReader.prepared(t.path));
            if (!prepared.back()) {
                std::cerr << "template missing: " << t.path << "\n";
                return 1;
            }
            t.templ = greys.back().size();
        }
        for (int p = 0; p < warmup + passes; ++p) {
            const cv::Mat& frame = st.frames[std::size_t(p) % st.frames.size()];
            std::vector<TemplateScore::Judgement> olds(st.tests.size()), news(st.tests.size());
            double oldSum = 0, newSum = 0;
            for (int order = 0; order < 2; ++order) {
                const bool runOld = (order == 0) == (p % 2 == 0);
                for (std::size_t k = 0; k < st.tests.size(); ++k) {
                    Test& t = st.tests[k];
                    const cv::Mat crop = Crop::cut(frame, table.coords.at(t.region));
                    const double a = threadMs();
                    if (runOld)
                        olds[k] = TemplateScore::judge(crop, greys[k], t.thresholded);
                    else
                        news[k] = TemplateScore::judge(crop, *prepared[k], t.thresholded, spectra,
                                                       t.region + (t.thresholded ? "\n1" : "\n0"));
                    const double ms = threadMs() - a;
                    if (p < warmup) continue;
                    (runOld ? t.oldMs : t.newMs) += ms;
                    (runOld ? oldSum : newSum) += ms;
                }
            }
            for (std::size_t k = 0; k < st.tests.size(); ++k) {
                if (olds[k].status != news[k].status || olds[k].scoreKnown != news[k].scoreKnown ||
                    std::memcmp(&olds[k].score, &news[k].score, sizeof(double)) != 0) {
                    std::cerr << st.layout << ", " << st.screen << ": " << st.tests[k].path << " in "
                              << st.tests[k].region << " scored " << news[k].score << " against "
                              << olds[k].score << "\n";
                    return 1;
                }
            }
            if (p >= warmup) {
                st.oldPass.push_back(oldSum);
                st.newPass.push_back(newSum);
            }
        }

        std::printf("%s layout, %s: %zu template tests a pass\n", st.layout.c_str(), st.screen.c_str(),
                    st.tests.size());
        std::printf("  all tests of a pass   old mean %7.3f p50 %7.3f p95 %7.3f | new mean %7.3f p50 %7.3f "
                    "p95 %7.3f | new/old %.2f\n",
                    mean(st.oldPass), percentile(st.oldPass, 0.5), percentile(st.oldPass, 0.95), mean(st.newPass),
                    percentile(st.newPass, 0.5), percentile(st.newPass, 0.95), mean(st.newPass) / mean(st.oldPass));
        for (const Test& t : st.tests) {
            const std::string name = std::filesystem::path(t.path).filename().string() + (t.thresholded ? " (thr.)" : "");
            std::printf("  %-24s %-14s crop %4dx%-4d template %4dx%-4d old %7.3f new %7.3f\n", name.c_str(),
                        t.region.c_str(), t.crop.width, t.crop.height, t.templ.width, t.templ.height,
                        t.oldMs / passes, t.newMs / passes);
        }
        std::size_t templateBytes = 0;
        for (std::size_t k = 0; k < prepared.size(); ++k)
            if (std::find(prepared.begin(), prepared.begin() + long(k), prepared[k]) == prepared.begin() + long(k))
                templateBytes += prepared[k]->spectrumBytes();
        std::printf("  kept after the run: crop spectra and grey crops %.2f MB, these templates' spectra %.2f MB\n\n",
                    double(spectra.bytes()) / 1e6, double(templateBytes) / 1e6);
    }
    return 0;
}
