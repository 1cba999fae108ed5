#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "Replay.h"
#include "WorkTree.h"
#include "calibration/CalibrationReadout.h"
#include "logic/FramePool.h"
#include "logic/ImageRecognition.h"
#include "logic/JpegFrame.h"
#include "logic/ReadAhead.h"
#include "logic/PassTests.h"
#include "logic/RecognitionStep.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: a digest that stays the same from build to build.
struct Digest {
    std::uint64_t value = 14695981039346656037ull;
    void add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    void add(const std::string& s) { add(s.data(), s.size() + 1); }
    void add(int v) { add(&v, sizeof v); }
};

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of the output folder, by name, with its bytes.
void addOutputs(Digest& d, const std::string& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        d.add(f.filename().string());
        d.add(bytesOf(f));
    }
}

// Every file of the output folder by name, with its bytes.
std::map<std::string, std::string> outputsOf(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = bytesOf(e.path());
    return out;
}

// The step's actions among its effects, as the studio's readout lists them.
std::vector<ScreenStep::Action> actionsOf(const std::vector<MatchStep::Effect>& effects) {
    using ScreenStep::Action;
    std::vector<Action> out;
    for (const MatchStep::Effect& e : effects) {
        switch (e.kind) {
            case MatchStep::EffectKind::DisarmCountdown: out.push_back(Action::DisarmCountdown); break;
            case MatchStep::EffectKind::Capture: out.push_back(e.capture->action); break;
            case MatchStep::EffectKind::TakePartyImage: out.push_back(Action::TakePartyImage); break;
            case MatchStep::EffectKind::ResetStrip: out.push_back(Action::ResetStrip); break;
            case MatchStep::EffectKind::ReadPicks: out.push_back(Action::ReadPicks); break;
            case MatchStep::EffectKind::SetStartTime: out.push_back(Action::SetStartTime); break;
            case MatchStep::EffectKind::ArmCountdown: out.push_back(Action::ArmCountdown); break;
            case MatchStep::EffectKind::PauseAfterBattle: out.push_back(Action::PauseAfterBattle); break;
            default: break;
        }
    }
    return out;
}

struct Played {
    std::uint64_t digest = 0;
    std::map<std::string, std::string> outputs;  // as the match leaves them
};

// A layout's match played through the tool's step, one pass per screen,
// into a work tree calibrated by the layout's own answer key. The digest
// takes, after every pass, the state, the pick list, the recorded count and
// every output file's name and bytes. Each pass's effects are also what the
// studio's readout shows for that frame from the state the pass began in.
// With `byAreas`, each pass reads a frame kept as its JPEG bytes and decoded
// only as far as the pass reads it, readied as the tool readies it; the
// studio's readout still reads the whole decode. `partial` counts the passes
// that left part of their frame undecoded.
Played play(const DemoScreens::Layout& layout, bool byAreas = false, int* partial = nullptr) {
    WorkTree tree;
    tree.writeRegions(DemoScreens::regions(layout));
    DemoScreens::writeTemplates(layout, tree.root());
    ImageRecognition recog(tree.folders());
    RecognitionStep step(recog);
    TemplateReader studioTemplates;
    FramePool pool;
    ReadAhead ahead;
    Digest d;
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    int pass = 0;
    for (const auto& screen : DemoScreens::match(layout)) {
        SCOPED_TRACE("pass " + std::to_string(pass++) + " " + screen.name);
        const cv::Mat frame = DemoScreens::jpegRoundTrip(screen.picture, 100);
        const Situation from = step.state.situation;
        std::shared_ptr<const JpegFrame> kept;
        PassFrame read(frame);
        if (byAreas) {
            kept = std::make_shared<const JpegFrame>(
                std::make_shared<const std::vector<unsigned char>>(DemoScreens::toJpeg(screen.picture, 100)),
                frame.size(), pool.take());
            read = ahead.next(PassFrame(kept), MatchStep::firstRects(from, recog.coords, frame.size()));
        }
        recog.setImg(read);
        PassTests tests = recog.tests(read);
        const MatchStep::StepResult result = MatchStep::step(step.state, tests, std::chrono::system_clock::now());
        EXPECT_FALSE(result.stopped);
        step.apply(result, read);
        if (kept && partial && !kept->decodedWhole()) ++*partial;

        const CalibrationReadout::Readout shown =
            CalibrationReadout::read(frame, recog.coords, tree.folders(), studioTemplates);
        for (const CalibrationReadout::StateRow& row : shown.states) {
            if (row.from != from) continue;
            EXPECT_EQ(row.to, step.state.situation);
            EXPECT_EQ(row.actions, actionsOf(result.effects));
            EXPECT_FALSE(row.stopped);
        }

        d.add(static_cast<int>(step.state.situation));
        d.add(step.state.blCountDown ? 1 : 0);
        for (int slot : step.state.sensyutuPoke) d.add(slot);
        d.add(step.state.beforeBanmeCount);
        addOutputs(d, tree.folders().output());
    }
    std::cout.rdbuf(old);
    return {d.value, outputsOf(tree.folders().output())};
}

// The same match replayed from pictures on disk into a folder of the
// replay's own: the digest of its report (without the lines naming the
// pictures' paths) and of the files it leaves.
Played replayed(const DemoScreens::Layout& layout) {
    WorkTree tree;
    tree.writeRegions(DemoScreens::regions(layout));
    DemoScreens::writeTemplates(layout, tree.root());
    const auto match = DemoScreens::match(layout);
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < match.size(); ++i) {
        std::ostringstream name;
        name << tree.path("shots/") << (i < 10 ? "0" : "") << i << ".png";
        fs::create_directories(tree.path("shots"));
        cv::imwrite(name.str(), DemoScreens::jpegRoundTrip(match[i].picture, 100));
        frames.push_back(name.str());
    }
    const std::string out = tree.path("replay-out");
    Replay replay(tree.work(), out);
    std::ostringstream report;
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    replay.run(frames, report);
    std::cout.rdbuf(old);
    Digest d;
    std::istringstream lines(report.str());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("frame ", 0) != 0) d.add(line);
    addOutputs(d, out);
    return {d.value, outputsOf(out)};
}

}  // namespace

// The files a match leaves behind, pass by pass, are the very bytes the tool
// wrote before its step was rebuilt on MatchStep, on the demo's layout and
// on one drawn with every region elsewhere; the replay leaves the same
// files, and its report is the one it printed before.
TEST(PassOutputs, EveryPassLeavesTheSameFilesAsBefore) {
    using Layout = DemoScreens::Layout;
    struct Case {
        const char* name;
        const Layout* layout;
        std::uint64_t tool, replay;
    };
    const Case cases[] = {
        {"demo", &Layout::demo(), 0x4b4bfe35b72d4962ull, 0x8d5427c79c133a3eull},
        {"drawn", &Layout::unseen(), 0xae44b08a964bf9d3ull, 0x298b427f40a7f8b9ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played tool = play(*c.layout);
        const Played replay = replayed(*c.layout);
#ifndef _WIN32
        // Taken with the Linux build's JPEG writer; the Windows build's own
        // libraries need not give the same bytes, only the same bytes as its
        // replay.
        EXPECT_EQ(tool.digest, c.tool) << std::hex << tool.digest;
        EXPECT_EQ(replay.digest, c.replay) << std::hex << replay.digest;
#endif
        ASSERT_EQ(tool.outputs.size(), 3u);
        EXPECT_TRUE(tool.outputs == replay.outputs);
    }
}

namespace {

// A frame that gives its pixels region by region and writes down what the
// pass asked of it.
struct WatchedFrame : PassFrame::Source {
    explicit WatchedFrame(cv::Mat m) : picture(std::move(m)) {}
    cv::Size size() const override { return picture.size(); }
    cv::Mat area(const cv::Rect& r) const override {
        areas.push_back(r);
        return picture(r).clone();
    }
    cv::Mat whole() const override {
        ++wholes;
        return picture.clone();
    }
    cv::Mat picture;
    mutable std::vector<cv::Rect> areas;
    mutable int wholes = 0;
};

}  // namespace

// The tool's step reads a frame region by region through its PassFrame,
// never whole, starting with the regions the step's state names before any
// test has answered; and it does on a frame that gives areas on demand
// what it does on the decoded frame.
TEST(PassOutputs, TheStepReadsItsFrameRegionByRegionFirstRegionsFirst) {
    using Layout = DemoScreens::Layout;
    WorkTree onDemand, decoded;
    for (WorkTree* t : {&onDemand, &decoded}) {
        t->writeRegions(DemoScreens::regions(Layout::unseen()));
        DemoScreens::writeTemplates(Layout::unseen(), t->root());
    }
    ImageRecognition recog(onDemand.folders()), plainRecog(decoded.folders());
    RecognitionStep step(recog), plain(plainRecog);
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    for (const auto& screen : DemoScreens::match(Layout::unseen())) {
        SCOPED_TRACE(screen.name);
        const cv::Mat frame = DemoScreens::jpegRoundTrip(screen.picture, 100);
        const std::vector<cv::Rect> first = MatchStep::firstRects(step.state.situation, recog.coords, frame.size());
        auto watched = std::make_shared<WatchedFrame>(frame);
        step.recognizeGamen(PassFrame(watched));
        plain.recognizeGamen(PassFrame(frame));
        EXPECT_EQ(watched->wholes, 0);
        ASSERT_FALSE(watched->areas.empty());
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(watched->areas.front(), first.front());
        EXPECT_EQ(step.state.situation, plain.state.situation);
        EXPECT_EQ(step.state.sensyutuPoke, plain.state.sensyutuPoke);
        EXPECT_EQ(step.state.beforeBanmeCount, plain.state.beforeBanmeCount);
    }
    std::cout.rdbuf(old);
    EXPECT_TRUE(outputsOf(onDemand.folders().output()) == outputsOf(decoded.folders().output()));
}

// The same match with each frame decoded only as far as its pass reads it:
// the very bytes of the whole decode's outputs, pass by pass, on both
// layouts; and most passes leave part of their frame undecoded.
TEST(PassOutputs, FramesDecodedByAreasLeaveTheSameFiles) {
    using Layout = DemoScreens::Layout;
    for (const Layout* layout : {&Layout::demo(), &Layout::unseen()}) {
        SCOPED_TRACE(layout == &Layout::demo() ? "demo" : "drawn");
        const Played whole = play(*layout);
        int partial = 0;
        const Played byAreas = play(*layout, true, &partial);
        EXPECT_EQ(byAreas.digest, whole.digest) << std::hex << byAreas.digest;
        EXPECT_TRUE(byAreas.outputs == whole.outputs);
        EXPECT_GT(partial, int(DemoScreens::match(*layout).size()) / 2);
    }
}
