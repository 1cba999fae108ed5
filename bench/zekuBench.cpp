// zekuBench: what one pass of the recognition loop costs this process.
//
// The simulated OBS server runs in a child process and serves the synthetic
// demo screens (1920 x 1080, textured, JPEG quality 100) over a real local
// WebSocket. This process drives a real Logic: connectObs, then the steps of
// a pass in its own loop (getScreenShot, setImg, countTime while armed,
// recognizeGamen), without the 0.1 s pause. CPU time is the process's
// (CLOCK_PROCESS_CPUTIME_ID: the calling thread, the WebSocket client's I/O
// thread and OpenCV's workers); wall time is monotonic.
//
// Part 1, memory: --passes N passes through a scripted match (menu,
// selection with 0..4 picks, selection end, battle start, battle with the
// countdown, result or surrender), sampling VmRSS, VmHWM and the heap after
// every pass.
// Part 2, timing: per screen state (menu in FLAT, selection with two picks
// in SENSYUTU, battle in BATTLE) --reps passes. The OpenCV calls made inside
// each pass (JPEG decode, template reads, matchTemplate, colour conversions)
// are timed where they happen, by interposition (Interpose.h). After each
// pass the same work is repeated piece by piece: the request alone, the JSON
// parse and the UTF-16 round trip on the same message bytes, base64, the JPEG
// decode alone, the countdown, the screen step alone, and each template test
// on its own (a replica of the screen step's tests, for the table of tests).
#include <QCoreApplication>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "Interpose.h"
#include "Measure.h"
#include "ServerProcess.h"
#include "logic/Logic.h"
#include "logic/PickDecision.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "obsws/Base64.h"
#include "other/ProcessSetup.h"
#include "obsws/ResponseParser.h"
#include "other/Const.h"
#include "other/Crop.h"

namespace fs = std::filesystem;
using Measure::Series;
using Measure::Stamp;

namespace {

const char* kUsage =
    "usage: zekuBench [--passes N] [--reps R] [--warmup W]\n"
    "  --passes N  passes of the scripted match for the memory figures (default 300)\n"
    "  --reps R    measured passes per screen state for the timing tables (default 100)\n"
    "  --warmup W  unmeasured passes per screen state before the timing (default 10)\n"
    "  --rss-csv F write VmRSS and the time of every memory pass to the file F\n"
    "  --opencv-threads N  experiment: cv::setNumThreads(N) after the tool's own setting (1)\n"
    "  --json-text  the simulated OBS refuses the MessagePack offer: JSON text messages\n";

const char* const kPassword = "bench-password";
const std::vector<int> kPicks = {2, 0, 5, 3};  // party slots in pick order, as the demo match

std::string selectionSource(int picks) { return "selection-" + std::to_string(picks); }

std::vector<ServerProcess::Screen> screens() {
    std::vector<ServerProcess::Screen> s;
    s.push_back({"menu", [] { return DemoScreens::menu(); }});
    for (int n = 0; n <= 4; ++n)
        s.push_back({selectionSource(n), [n] {
                         return DemoScreens::selection(std::vector<int>(kPicks.begin(), kPicks.begin() + n));
                     }});
    s.push_back({"selection-end", [] { return DemoScreens::selectionEnd(); }});
    s.push_back({"battle-start", [] { return DemoScreens::battleStart(); }});
    s.push_back({"battle", [] { return DemoScreens::battle(); }});
    s.push_back({"result", [] { return DemoScreens::result(); }});
    s.push_back({"surrender", [] { return DemoScreens::surrender(); }});
    return s;
}

// A deployment tree in a temporary folder (work/json/coordinate.json, the
// templates, outputImg, screenshot). The folders are made at once; the demo
// files are written by writeDemoFiles (in the server's child process); enter
// makes the work folder the current directory.
class TempDeployment {
public:
    TempDeployment() {
        std::string tmpl = (fs::temp_directory_path() / "zekuBenchXXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        for (const char* d : {"work/json", "outputImg", "screenshot"}) fs::create_directories(fs::path(root_) / d);
    }
    ~TempDeployment() {
        std::error_code ec;
        if (!oldCwd_.empty()) fs::current_path(oldCwd_, ec);
        fs::remove_all(root_, ec);
    }
    TempDeployment(const TempDeployment&) = delete;
    TempDeployment& operator=(const TempDeployment&) = delete;

    void writeDemoFiles() const {
        DemoScreens::writeTemplates(root_);
        std::ofstream out(fs::path(root_) / "work" / Const::coordinateConfigPath);
        out << DemoScreens::regions().dump(2) << "\n";
        if (!out) throw std::runtime_error("cannot write the region file");
    }
    void enter() {
        oldCwd_ = fs::current_path();
        fs::current_path(fs::path(root_) / "work");
    }

private:
    std::string root_;
    fs::path oldCwd_;
};

void setSource(Logic& logic, const std::string& source) {
    for (auto& [key, value] : logic.configDic)
        if (key == Const::keySource) value = source;
}

// One pass as the worker runs it, without the pause.
void pass(Logic& logic) {
    cv::Mat frame = logic.getScreenShot();
    logic.imgRecog->setImg(frame);
    if (logic.blCountDown && logic.countdownTime > 0) logic.countTime();
    logic.recognizeGamen();
}

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

std::string_view base64Part(const ObsResponse& r) {
    std::string_view b64 = r.imageData.substr(r.imageData.find(',') + 1);
    return b64.substr(0, b64.find(','));
}

// ---------------------------------------------------------------------------
// Replica of the screen step's template tests. It runs the screen state
// machine's decisions (ScreenStep::step, PickDecision::readPicks) on a copy of
// the state, cutting, reading and converting as ImageRecognition does, and
// records every test, so that each can be timed on its own and the state can
// be checked to stay put.

struct TestCall {
    std::string templatePath;
    std::string region;
    bool thresholded = false;
    cv::Mat crop;           // view into the frame
    cv::Mat greyCrop, greyTempl;
};

// The replica's own template reader: the same reading as ImageRecognition's.
TemplateReader& replicaTemplates() {
    static TemplateReader reader;
    return reader;
}

// The conversions and the score are TemplateScore's, which ImageRecognition uses.
void convert(TestCall& t) {
    t.greyCrop = t.thresholded ? TemplateScore::nitikaCrop(t.crop) : TemplateScore::plainGrey(t.crop);
}

void readTemplate(TestCall& t) {
    t.greyTempl = replicaTemplates().grey(t.templatePath);
    if (t.greyTempl.empty()) throw std::runtime_error("template missing: " + t.templatePath);
}

void runTest(TestCall& t) {
    readTemplate(t);
    convert(t);
}

// matchTemplate (TM_CCOEFF_NORMED) and minMaxLoc.
double bestScore(const TestCall& t) { return TemplateScore::best(t.greyCrop, t.greyTempl); }

struct StepReplica {
    std::vector<TestCall> calls;
    Situation endState = Situation::FLAT;
    std::array<int, 4> picks{-1, -1, -1, -1};
    bool picksRead = false;
    int otherActions = 0;  // actions other than reading picks: the state is not steady
};

StepReplica replicateStep(Logic& logic, const cv::Mat& frame) {
    StepReplica rep;
    auto record = [&](const std::string& templ, double accuracy, const std::string& region, bool thresholded) {
        TestCall t;
        t.templatePath = templ;
        t.region = region;
        t.thresholded = thresholded;
        t.crop = Crop::cut(frame, logic.imgRecog->coords.at(region));
        runTest(t);
        const bool hit = bestScore(t) >= accuracy;
        rep.calls.push_back(std::move(t));
        return hit;
    };
    const std::string situ = std::string(Const::situPath) + "/";
    auto test = [&](ScreenStep::Test t) {
        using ScreenStep::Test;
        switch (t) {
            case Test::Sensyutu: return record(situ + "sensyutu.jpg", 0.8, "sensyutu", false);
            case Test::Sensyutu2: return record(situ + "sensyutu2.jpg", 0.8, "sensyutu", false);
            case Test::SensyutuOwari: return record(situ + "sensyutuowari.jpg", 0.8, "sensyutuowari", false);
            case Test::Aitewomiru: return record(situ + "aitewomiru.jpg", 0.8, "aitewomiru", false);
            case Test::Katimake: return record(situ + "katimake.jpg", 0.8, "syoubuni", true);
            case Test::Kousan: return record(situ + "kousan.jpg", 0.8, "kousan", true);
        }
        return false;
    };
    auto act = [&](ScreenStep::Action a) {
        if (a != ScreenStep::Action::ReadPicks) {
            ++rep.otherActions;
            return;
        }
        if (logic.imgRecog->recognizeBanmeUmu()) return;
        auto reading = PickDecision::readPicks([&](int k) {
            const std::string templ = std::string(Const::banmePath) + "/banme" + std::to_string(k + 1) + ".jpg";
            for (int n = 0; n < 6; ++n)
                if (record(templ, 0.85, "banme" + std::to_string(n + 1), false)) return n;
            return -1;
        });
        rep.picks = reading.list;
        rep.picksRead = true;
    };
    Situation s = logic.situation;
    ScreenStep::step(s, test, act);
    rep.endState = s;
    return rep;
}

// ---------------------------------------------------------------------------
// Output.

struct Row {
    std::string name;
    Series series;
};

void printTable(const std::vector<Row>& rows) {
    std::printf("| %-58s | %8s | %8s | %8s | %9s | %8s | %8s |\n", "phase (ms per pass)", "CPU mean", "CPU p50",
                "CPU p95", "wall mean", "wall p50", "wall p95");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(60, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(11, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str());
    for (const Row& r : rows) {
        auto c = r.series.cpuSummary();
        auto w = r.series.wallSummary();
        std::printf("| %-58s | %8.2f | %8.2f | %8.2f | %9.2f | %8.2f | %8.2f |\n", r.name.c_str(), c.mean, c.p50, c.p95,
                    w.mean, w.p50, w.p95);
    }
}

// Per-sample difference a - b - c ... of series measured in the same passes.
Series difference(const Series& a, std::initializer_list<const Series*> minus) {
    Series d;
    for (std::size_t i = 0; i < a.cpu.size(); ++i) {
        double wall = a.wall[i], cpu = a.cpu[i];
        for (const Series* m : minus) {
            wall -= m->wall[i];
            cpu -= m->cpu[i];
        }
        d.addRaw(wall, cpu);
    }
    return d;
}

struct StateResult {
    std::string label;
    double passCpu = 0, passWall = 0;
    double decodeCpu = 0, matchCpu = 0, restCpu = 0;  // inside the pass
    double restP50 = 0, decodeP50 = 0;                // medians, less sensitive to a busy machine
    double jpegCpu = 0, jpegWall = 0;                 // the JPEG decode alone
};

// ---------------------------------------------------------------------------
// Timing of one screen state.

struct StateSetup {
    std::string label;
    std::string source;
    std::function<void(Logic&)> prepare;  // puts the loop into the state
    Situation expected;
};

StateResult timeState(Logic& logic, const StateSetup& setup, int reps, int warmup) {
    setSource(logic, setup.source);
    setup.prepare(logic);
    for (int i = 0; i < warmup; ++i) pass(logic);
    if (logic.situation != setup.expected)
        throw std::runtime_error(setup.label + ": the screen step left the state as " +
                                 situationName(logic.situation) + ", not " + situationName(setup.expected));

    const cv::Mat frame = logic.imgRecog->getImg();
    StepReplica rep = replicateStep(logic, frame);
    if (rep.endState != logic.situation || rep.otherActions != 0)
        throw std::runtime_error(setup.label + ": the replica of the screen step does not stay in the state");
    if (rep.picksRead && rep.picks != logic.sensyutuPoke)
        throw std::runtime_error(setup.label + ": the replica reads other picks than the screen step");

    ResponseParser parser;
    Series passS, passDecode, passMatch, passRead, passConv, passRest, overhead;
    Series request, parse, fromUtf8, toUtf8, copy, b64, jpeg, countdown;
    Series step, stepMatch, stepRead, stepConv, stepRest, readFile, readDecode, readGrey;
    std::vector<Series> perMatch(rep.calls.size()), perRead(rep.calls.size());
    double faults = 0;
    int callsPerPass[Interpose::kSlots] = {};
    std::size_t messageBytes = 0, jpegBytes = 0;
    const bool armed = logic.blCountDown && logic.countdownTime > 0;
    const bool packedLink = logic.obs->usesMessagePack();

    // Splits a timed span into the interposed OpenCV calls made in it.
    auto split = [](const Series& whole, const Interpose::Totals& t, Series& decode, Series& match, Series& read,
                    Series& conv, Series& rest) {
        decode.addRaw(t.wallMs[Interpose::Decode], t.cpuMs[Interpose::Decode]);
        match.addRaw(t.wallMs[Interpose::Match], t.cpuMs[Interpose::Match]);
        read.addRaw(t.wallMs[Interpose::Read], t.cpuMs[Interpose::Read]);
        conv.addRaw(t.wallMs[Interpose::Convert], t.cpuMs[Interpose::Convert]);
        double wall = whole.wall.back(), cpu = whole.cpu.back();
        for (int k = 0; k < Interpose::kSlots; ++k) {
            wall -= t.wallMs[k];
            cpu -= t.cpuMs[k];
        }
        rest.addRaw(wall, cpu);
    };

    for (int i = 0; i < reps; ++i) {
        const auto stateBefore = logic.situation;
        const auto picksBefore = logic.sensyutuPoke;

        // The whole pass, with the OpenCV calls made in it.
        const long faults0 = minorFaults();
        Interpose::start();
        Stamp t0 = Measure::now();
        pass(logic);
        Stamp t1 = Measure::now();
        Interpose::Totals in = Interpose::stop();
        passS.add(t0, t1);
        faults += double(minorFaults() - faults0);
        split(passS, in, passDecode, passMatch, passRead, passConv, passRest);
        overhead.addRaw(passS.wall.back() - in.wallMs[Interpose::Decode] - in.wallMs[Interpose::Match],
                        passS.cpu.back() - in.cpuMs[Interpose::Decode] - in.cpuMs[Interpose::Match]);
        std::copy(std::begin(in.calls), std::end(in.calls), std::begin(callsPerPass));
        if (logic.situation != stateBefore || logic.sensyutuPoke != picksBefore)
            throw std::runtime_error(setup.label + ": the state changed during the timing");

        // The request alone: send, receive in the I/O thread, UTF-16 to
        // UTF-8, parse, hand-over to this thread.
        t0 = Measure::now();
        std::optional<ObsResponse> r = logic.obs->getScreenshot(setup.source);
        t1 = Measure::now();
        request.add(t0, t1);
        if (!r || !r->buffer) throw std::runtime_error(setup.label + ": no screenshot");
        const std::string_view message = r->message;
        messageBytes = message.size();

        // The parse of the same message bytes, on a fresh copy.
        {
            ObsServerMessage m;
            if (packedLink) {
                auto bytes = std::make_shared<std::string>(message);
                t0 = Measure::now();
                m = ResponseParser::parseMsgpack(std::move(bytes));
                t1 = Measure::now();
            } else {
                auto padded = ResponseParser::paddedFromUtf8(message);
                t0 = Measure::now();
                m = parser.parse(std::move(padded));
                t1 = Measure::now();
            }
            parse.add(t0, t1);
            if (m.response.imageData.size() != r->imageData.size())
                throw std::runtime_error(setup.label + ": the parse disagrees with the request");
        }
        // JSON text: the UTF-8 -> UTF-16 -> UTF-8 round trip of a text
        // message: Qt's decode into a QString, then the client's conversion
        // into the parser's buffer; and one plain copy for comparison.
        if (!packedLink) {
            t0 = Measure::now();
            QString q = QString::fromUtf8(message.data(), int(message.size()));
            t1 = Measure::now();
            fromUtf8.add(t0, t1);
            t0 = Measure::now();
            auto back = ResponseParser::paddedFromUtf16(
                std::u16string_view(reinterpret_cast<const char16_t*>(q.utf16()), std::size_t(q.size())));
            t1 = Measure::now();
            toUtf8.add(t0, t1);
            t0 = Measure::now();
            auto plain = ResponseParser::paddedFromUtf8(message);
            t1 = Measure::now();
            copy.add(t0, t1);
        }

        t0 = Measure::now();
        std::vector<unsigned char> bytes = Base64::decode(base64Part(*r));
        t1 = Measure::now();
        b64.add(t0, t1);
        jpegBytes = bytes.size();

        t0 = Measure::now();
        cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_COLOR);
        t1 = Measure::now();
        jpeg.add(t0, t1);
        if (decoded.empty()) throw std::runtime_error(setup.label + ": JPEG decode failed");

        if (armed) {
            t0 = Measure::now();
            logic.countTime();
            t1 = Measure::now();
            countdown.add(t0, t1);
        }

        // The screen step alone, on the frame the pass stored.
        Interpose::start();
        t0 = Measure::now();
        logic.recognizeGamen();
        t1 = Measure::now();
        in = Interpose::stop();
        step.add(t0, t1);
        Series unusedDecode;
        split(step, in, unusedDecode, stepMatch, stepRead, stepConv, stepRest);

        // The recorded tests one by one, for the table of tests.
        double sink = 0;
        for (std::size_t k = 0; k < rep.calls.size(); ++k) {
            t0 = Measure::now();
            readTemplate(rep.calls[k]);
            t1 = Measure::now();
            perRead[k].add(t0, t1);
            convert(rep.calls[k]);
            t0 = Measure::now();
            sink += bestScore(rep.calls[k]);
            t1 = Measure::now();
            perMatch[k].add(t0, t1);
        }
        if (sink < -1e9) std::puts("");

        // The template reads taken apart: as the tests read them (the file's
        // bytes, compared with the last read), the file's bytes alone, and
        // what decoding and converting those bytes afresh would cost.
        Stamp fileSum{}, decodeSum{}, readSum{};
        for (const TestCall& c : rep.calls) {
            t0 = Measure::now();
            cv::Mat g = replicaTemplates().grey(c.templatePath);
            t1 = Measure::now();
            readSum.wallMs += t1.wallMs - t0.wallMs;
            readSum.cpuMs += t1.cpuMs - t0.cpuMs;
        }
        for (const TestCall& c : rep.calls) {
            t0 = Measure::now();
            std::ifstream file(c.templatePath, std::ios::binary);
            std::vector<uchar> fileBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            t1 = Measure::now();
            cv::Mat m = cv::imdecode(fileBytes, cv::IMREAD_COLOR);
            if (!m.empty()) m = TemplateScore::plainGrey(m);
            Stamp t2 = Measure::now();
            fileSum.wallMs += t1.wallMs - t0.wallMs;
            fileSum.cpuMs += t1.cpuMs - t0.cpuMs;
            decodeSum.wallMs += t2.wallMs - t1.wallMs;
            decodeSum.cpuMs += t2.cpuMs - t1.cpuMs;
            if (m.empty()) throw std::runtime_error("template decode failed: " + c.templatePath);
        }
        readGrey.add(Stamp{}, readSum);
        readFile.add(Stamp{}, fileSum);
        readDecode.add(Stamp{}, decodeSum);
    }

    Series requestRest = difference(request, {&parse});
    // The templates do not change during the timing, so the frame is the
    // only picture decoded in a pass.
    if (callsPerPass[Interpose::Decode] != 1 || callsPerPass[Interpose::Read] != 0 ||
        callsPerPass[Interpose::Match] != 2 * int(rep.calls.size()))
        throw std::runtime_error(setup.label + ": the OpenCV calls of a pass were not all timed (" +
                                 std::to_string(callsPerPass[Interpose::Decode]) + " decodes, " +
                                 std::to_string(callsPerPass[Interpose::Read]) + " reads, " +
                                 std::to_string(callsPerPass[Interpose::Match]) + " matchTemplate/minMaxLoc)");

    std::printf("\n### %s\n\n", setup.label.c_str());
    std::printf("Source \"%s\": message %zu bytes, JPEG %zu bytes; %zu template tests per pass%s.\n\n",
                setup.source.c_str(), messageBytes, jpegBytes, rep.calls.size(),
                armed ? "; the countdown is armed" : "");
    std::vector<Row> rows = {
        {"whole pass without pause", passS},
        {"  of it: JPEG decode (cv::imdecode)", passDecode},
        {"  of it: template matching (matchTemplate + minMaxLoc)", passMatch},
        {"  of it: colour conversions and threshold", passConv},
        {"  of it: the rest (request, base64, crops, bookkeeping)", passRest},
        {"  all but JPEG decode and matching (goal <= 15% of JPEG)", overhead},
        {"request GetSourceScreenshot (send to hand-over)", request},
    };
    if (packedLink) {
        rows.push_back({"  of it: MessagePack parse, parseMsgpack (apart)", parse});
        rows.push_back({"  of it: the rest (receive, hand-over)", requestRest});
    } else {
        rows.push_back({"  of it: JSON parse, ResponseParser::parse (apart)", parse});
        rows.push_back({"  of it: the rest (receive, UTF-16 round trip, hand-over)", requestRest});
        rows.push_back({"  apart: QString::fromUtf8 of the message", fromUtf8});
        rows.push_back({"  apart: ResponseParser::paddedFromUtf16 of that QString", toUtf8});
        rows.push_back({"  apart: one padded copy of the message (paddedFromUtf8)", copy});
    }
    rows.push_back({"base64 decode, Base64::decode", b64});
    rows.push_back({"JPEG decode alone, cv::imdecode IMREAD_COLOR", jpeg});
    if (armed) rows.push_back({"countdown, Logic::countTime (SetInputSettings)", countdown});
    rows.push_back({"screen step alone, Logic::recognizeGamen", step});
    rows.push_back({"  of it: template matching (matchTemplate + minMaxLoc)", stepMatch});
    rows.push_back({"  apart: template reads (TemplateReader::grey)", readGrey});
    rows.push_back({"    apart: the same files' bytes (std::ifstream)", readFile});
    rows.push_back({"    apart: a fresh decode + grey of those bytes", readDecode});
    rows.push_back({"  of it: colour conversions and threshold", stepConv});
    rows.push_back({"  of it: the rest (crops, probes, strings, bookkeeping)", stepRest});
    printTable(rows);
    std::printf("\nMinor page faults per whole pass: %.0f (%.1f MiB of fresh pages).\n", faults / reps,
                faults / reps * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024));

    std::printf("\nTemplate tests of one pass, in order (CPU ms per call, mean):\n\n");
    std::printf("| %-36s | %-14s | %-10s | %-9s | %13s | %10s |\n", "template", "region", "crop", "template",
                "matchTemplate", "read");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(16, '-').c_str(),
                std::string(12, '-').c_str(), std::string(11, '-').c_str(), std::string(15, '-').c_str(),
                std::string(12, '-').c_str());
    for (std::size_t k = 0; k < rep.calls.size(); ++k) {
        const TestCall& c = rep.calls[k];
        const std::string name = fs::path(c.templatePath).parent_path().filename().string() + "/" +
                                 fs::path(c.templatePath).filename().string() + (c.thresholded ? " (thr.)" : "");
        const std::string crop = std::to_string(c.crop.cols) + "x" + std::to_string(c.crop.rows);
        const std::string tsz = std::to_string(c.greyTempl.cols) + "x" + std::to_string(c.greyTempl.rows);
        std::printf("| %-36s | %-14s | %-10s | %-9s | %13.3f | %10.3f |\n", name.c_str(), c.region.c_str(),
                    crop.c_str(), tsz.c_str(), perMatch[k].cpuMean(), perRead[k].cpuMean());
    }

    StateResult res;
    res.label = setup.label;
    res.passCpu = passS.cpuMean();
    res.passWall = passS.wallMean();
    res.decodeCpu = passDecode.cpuMean();
    res.matchCpu = passMatch.cpuMean();
    res.restCpu = overhead.cpuMean();
    res.restP50 = overhead.cpuSummary().p50;
    res.decodeP50 = passDecode.cpuSummary().p50;
    res.jpegCpu = jpeg.cpuMean();
    res.jpegWall = jpeg.wallMean();
    return res;
}

// ---------------------------------------------------------------------------
// Memory over a scripted match.

struct Segment {
    std::string source;
    int passes;
    std::function<bool(const Logic&)> check;  // the state the step must reach
};

std::vector<Segment> matchScript(bool surrender) {
    auto in = [](Situation s) { return [s](const Logic& l) { return l.situation == s; }; };
    std::vector<Segment> script;
    script.push_back({"menu", 6, [](const Logic& l) {
                          return l.situation == Situation::FLAT || l.situation == Situation::MATCHING;
                      }});
    script.push_back({selectionSource(0), 3, in(Situation::SENSYUTU)});
    for (int n = 1; n <= 4; ++n) {
        std::array<int, 4> want{-1, -1, -1, -1};
        for (int k = 0; k < n; ++k) want[k] = kPicks[k];
        script.push_back({selectionSource(n), 3, [want](const Logic& l) {
                              return l.situation == Situation::SENSYUTU && l.sensyutuPoke == want;
                          }});
    }
    script.push_back({"selection-end", 3, in(Situation::BEFOREBATTLE)});
    script.push_back({"battle-start", 2, [](const Logic& l) { return l.situation == Situation::BATTLE && l.blCountDown; }});
    script.push_back({"battle", 20, [](const Logic& l) { return l.situation == Situation::BATTLE && l.blCountDown; }});
    script.push_back({surrender ? "surrender" : "result", 3, in(Situation::MATCHING)});
    return script;
}

void memoryRun(Logic& logic, int passes, const std::string& csvPath) {
    std::vector<Segment> script = matchScript(false);
    for (auto& s : matchScript(true)) script.push_back(s);
    int cycle = 0;
    for (const auto& s : script) cycle += s.passes;

    logic.situation = Situation::FLAT;
    logic.blCountDown = false;
    // Every sample store is reserved up front, so that the benchmark's own
    // bookkeeping does not show as growth of the heap.
    std::vector<long> rss, anon, file, inUse, held;
    rss.reserve(std::size_t(passes));
    anon.reserve(std::size_t(passes));
    file.reserve(std::size_t(passes));
    inUse.reserve(std::size_t(passes));
    held.reserve(std::size_t(passes));
    Series passS;
    passS.reserve(std::size_t(passes));
    double decodeCpu = 0, matchCpu = 0;  // sums over the passes
    int mismatches = 0, checks = 0;
    std::size_t seg = 0;
    int inSeg = 0;
    const Stamp start = Measure::now();
    const Measure::Memory before = Measure::memory();
    for (int i = 0; i < passes; ++i) {
        setSource(logic, script[seg].source);
        Interpose::start();
        Stamp t0 = Measure::now();
        pass(logic);
        Stamp t1 = Measure::now();
        const Interpose::Totals in = Interpose::stop();
        passS.add(t0, t1);
        decodeCpu += in.cpuMs[Interpose::Decode];
        matchCpu += in.cpuMs[Interpose::Match];
        const Measure::Memory m = Measure::memory();
        rss.push_back(m.rssKb);
        anon.push_back(m.anonKb);
        file.push_back(m.fileKb);
        const Measure::Heap h = Measure::heap();
        inUse.push_back(h.inUseKb);
        held.push_back(h.heldKb);
        if (++inSeg == script[seg].passes) {
            ++checks;
            if (!script[seg].check(logic)) ++mismatches;
            inSeg = 0;
            seg = (seg + 1) % script.size();
        }
    }
    const Stamp end = Measure::now();
    const Measure::Memory after = Measure::memory();

    const int warm = std::min(passes / 2, std::max(passes / 10, cycle));
    const int window = std::max(1, (passes - warm) / 10);
    auto meanOf = [&](int from, int count, const std::vector<long>& v = {}) {
        const std::vector<long>& src = v.empty() ? rss : v;
        double sum = 0;
        for (int i = from; i < from + count; ++i) sum += double(src[std::size_t(i)]);
        return sum / count;
    };
    long maxInUse = 0;
    for (int i = warm; i < passes; ++i) maxInUse = std::max(maxInUse, inUse[std::size_t(i)]);
    long maxAfter = 0, minAfter = rss.empty() ? 0 : rss[std::size_t(warm)];
    for (int i = warm; i < passes; ++i) {
        maxAfter = std::max(maxAfter, rss[std::size_t(i)]);
        minAfter = std::min(minAfter, rss[std::size_t(i)]);
    }
    const double first = meanOf(warm, window), last = meanOf(passes - window, window);
    const double growthKb = last - first;

    std::printf("\n## Resident memory over %d passes of a scripted match\n\n", passes);
    std::printf("The script (%d passes a cycle) plays two matches: menu, selection with 0 to 4 picks, selection end,\n"
                "battle start, battle with the countdown, then a result or a surrender.\n"
                "%d passes in %.1f s (mean pass %.1f ms CPU, %.1f ms wall); %d of %d segment checks failed.\n",
                cycle, passes, (end.wallMs - start.wallMs) / 1000, passS.cpuMean(), passS.wallMean(), mismatches,
                checks);
    {
        const double n = passes, pass = passS.cpuMean(), decode = decodeCpu / n, match = matchCpu / n;
        std::printf("Per pass over the whole script (CPU means): JPEG decode %.2f ms, template matching %.2f ms,\n"
                    "the rest %.2f ms = %.0f%% of the JPEG decode (goal at most 15%%).\n\n",
                    decode, match, pass - decode - match, 100 * (pass - decode - match) / decode);
    }
    std::printf("| %-46s | %10s |\n", "memory", "MiB");
    std::printf("|%s|%s|\n", std::string(48, '-').c_str(), std::string(12, '-').c_str());
    auto line = [](const char* what, double kb) { std::printf("| %-46s | %10.1f |\n", what, kb / 1024); };
    line("VmRSS before the first pass", double(before.rssKb));
    line("VmRSS after warm-up", double(rss[std::size_t(warm - 1)]));
    line("VmRSS min after warm-up", double(minAfter));
    line("VmRSS max after warm-up", double(maxAfter));
    line("VmRSS mean, first tenth after warm-up", first);
    line("VmRSS mean, last tenth", last);
    line("VmRSS after the last pass", double(after.rssKb));
    line("VmHWM (peak) after the last pass", double(after.peakKb));
    line("RssAnon, mean of first tenth after warm-up", meanOf(warm, window, anon));
    line("RssAnon, mean of last tenth", meanOf(passes - window, window, anon));
    line("RssFile, mean of first tenth after warm-up", meanOf(warm, window, file));
    line("RssFile, mean of last tenth", meanOf(passes - window, window, file));
    line("heap in use, mean of first tenth after warm-up", meanOf(warm, window, inUse));
    line("heap in use, mean of last tenth", meanOf(passes - window, window, inUse));
    line("heap in use, max after warm-up", double(maxInUse));
    line("heap held from the system, first tenth", meanOf(warm, window, held));
    line("heap held from the system, last tenth", meanOf(passes - window, window, held));
    std::printf("\nVmRSS (MiB) after pass:");
    for (int k = 1; k <= 10; ++k)
        std::printf(" %d: %.1f%s", passes * k / 10, double(rss[std::size_t(passes * k / 10 - 1)]) / 1024,
                    k < 10 ? "," : "\n");
    if (!csvPath.empty()) {
        std::ofstream csv(csvPath);
        csv << "pass,vmrss_kib,rssanon_kib,rssfile_kib,heap_in_use_kib,heap_held_kib,cpu_ms,wall_ms\n";
        for (std::size_t i = 0; i < std::size_t(passes); ++i)
            csv << i + 1 << "," << rss[i] << "," << anon[i] << "," << file[i] << "," << inUse[i] << "," << held[i]
                << "," << passS.cpu[i] << "," << passS.wall[i] << "\n";
        std::printf("Per-pass samples written to %s.\n", csvPath.c_str());
    }
    const double heapGrowthKb = meanOf(passes - window, window, inUse) - meanOf(warm, window, inUse);
    std::printf("\nWarm-up: %d passes. After warm-up, VmRSS %s (last tenth minus first tenth %+.1f MiB);\n"
                "the heap in use %s (%+.1f MiB).\n",
                warm, growthKb > 1024 ? "GREW" : "did not grow", growthKb / 1024,
                heapGrowthKb > 1024 ? "GREW" : "did not grow", heapGrowthKb / 1024);
    if (mismatches) std::printf("WARNING: the screen step did not follow the script in %d segments.\n", mismatches);
}

// Start and Stop as the window does them: connectObs, the worker thread on
// startRecognition with its 0.1 s pause, and after a while disconnectOBS,
// which waits for the pass under way.
void startStop(Logic& logic, const SettingsMap& settings) {
    const int cycles = 10;
    Series start, stop;
    for (int i = 0; i < cycles; ++i) {
        logic.situation = Situation::FLAT;
        Stamp t0 = Measure::now();
        logic.connectObs(settings);
        Stamp t1 = Measure::now();
        start.add(t0, t1);
        logic.startWorker();
        // Stop at a different point of the pass each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + 37 * i));
        t0 = Measure::now();
        logic.disconnectOBS();
        t1 = Measure::now();
        stop.add(t0, t1);
    }
    const auto a = start.wallSummary(), b = stop.wallSummary();
    auto maxOf = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("\n## Start and Stop\n\n%d cycles of connectObs, the worker running passes with the 0.1 s pause, and "
                "disconnectOBS\nafter 0.5 to 0.8 s (wall ms):\n\n",
                cycles);
    std::printf("| %-40s | %7s | %7s | %7s |\n", "", "mean", "p50", "max");
    std::printf("|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str());
    std::printf("| %-40s | %7.1f | %7.1f | %7.1f |\n", "Start: connectObs (goal within 100 ms)", a.mean, a.p50,
                maxOf(start.wall));
    std::printf("| %-40s | %7.1f | %7.1f | %7.1f |\n", "Stop: disconnectOBS (goal within a pass)", b.mean, b.p50,
                maxOf(stop.wall));
}

}  // namespace

int main(int argc, char** argv) {
    int passes = 300, reps = 100, warmup = 10;
    std::string csvPath;
    int opencvThreads = -1;
    bool jsonText = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return std::atoi(argv[++i]);
        };
        if (a == "--passes") passes = value();
        else if (a == "--reps") reps = value();
        else if (a == "--warmup") warmup = value();
        else if (a == "--opencv-threads") opencvThreads = value();
        else if (a == "--json-text") jsonText = true;
        else if (a == "--rss-csv") {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n" << kUsage;
                return 2;
            }
            csvPath = fs::absolute(argv[++i]).string();
        }
        else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (passes < 10 || reps < 1 || warmup < 1) {
        std::cerr << "--passes must be at least 10, --reps and --warmup at least 1\n";
        return 2;
    }

    try {
        // The server process first: no thread may exist at the fork.
        TempDeployment deployment;
        ServerProcess server(kPassword, screens(), [&deployment] { deployment.writeDemoFiles(); }, !jsonText);
        QCoreApplication app(argc, argv);
        deployment.enter();
        // The tool's process-wide OpenCV settings, as its main sets them.
        ProcessSetup::forRecognition();
        if (opencvThreads >= 0) cv::setNumThreads(opencvThreads);

        Logic logic([](const std::string& title, const std::string& text) {
            std::cerr << title << ": " << text << std::endl;
        });
        logic.battleEndPause = std::chrono::milliseconds(0);
        const SettingsMap settings = {{Const::keyPort, std::to_string(server.port())},
                                      {Const::keyPassword, kPassword},
                                      {Const::keySource, "menu"},
                                      {Const::keyMatchTime, "20"}};
        Stamp c0 = Measure::now();
        logic.connectObs(settings);
        Stamp c1 = Measure::now();
        if (!logic.checkSource()) throw std::runtime_error("the source check failed");

        std::printf("# zekuBench: %d memory passes, %d timed passes per state (after %d warm-up passes)\n\n", passes,
                    reps, warmup);
        std::printf("Simulated OBS in a child process on 127.0.0.1:%d. connectObs (Start) took %.1f ms wall.\n",
                    server.port(), c1.wallMs - c0.wallMs);
        std::printf("Messages: %s.\n", logic.obs->usesMessagePack()
                                           ? "MessagePack in binary frames (the server took the client's offer)"
                                           : "JSON text (the server refused the MessagePack offer)");
        std::printf("OpenCV %s, %d threads for parallel loops, %d CPUs.\n", CV_VERSION, cv::getNumThreads(),
                    cv::getNumberOfCPUs());

        memoryRun(logic, passes, csvPath);

        std::printf("\n## Time per pass, by screen state\n");
        std::printf("\nCPU is the whole process's (every thread); \"apart\" rows are measured separately on the "
                    "same bytes\nand are not part of the row above them; \"of it\" rows are.\n");
        std::vector<StateSetup> states = {
            {"menu (FLAT)", "menu",
             [](Logic& l) {
                 l.situation = Situation::FLAT;
                 l.blCountDown = false;
             },
             Situation::FLAT},
            {"selection with 2 picks shown (SENSYUTU)", selectionSource(2),
             [](Logic& l) {
                 // The first pass sees the selection screen: captures, party
                 // image, strip; later passes only read the picks.
                 l.situation = Situation::FLAT;
                 l.blCountDown = false;
                 l.sensyutuPoke = {-1, -1, -1, -1};
                 l.imgRecog->setBeforeBanmeCount(0);
             },
             Situation::SENSYUTU},
            {"battle (BATTLE, countdown armed)", "battle",
             [](Logic& l) {
                 l.situation = Situation::BATTLE;
                 l.blCountDown = true;
                 l.startTime = std::chrono::system_clock::now();
             },
             Situation::BATTLE},
        };
        std::vector<StateResult> results;
        for (const auto& s : states) results.push_back(timeState(logic, s, reps, warmup));

        std::printf("\n## Against the JPEG decode\n\n");
        std::printf("\"The rest\" is everything in the pass except the JPEG decode and OpenCV's template matching\n"
                    "(both timed inside the pass); the goal is at most 15%% of the JPEG decode's CPU time.\n"
                    "pass/JPEG: the whole pass over the JPEG decode alone, measured in the same run.\n\n");
        std::printf("| %-40s | %7s | %7s | %8s | %8s | %9s | %9s | %9s | %9s |\n", "state", "pass", "JPEG",
                    "matching", "the rest", "rest/JPEG", "rest/JPEG", "pass/JPEG", "pass/JPEG");
        std::printf("| %-40s | %7s | %7s | %8s | %8s | %9s | %9s | %9s | %9s |\n", "", "CPU ms", "CPU ms",
                    "CPU ms", "CPU ms", "means", "medians", "CPU", "wall");
        std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(9, '-').c_str(),
                    std::string(9, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                    std::string(11, '-').c_str(), std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                    std::string(11, '-').c_str());
        for (const auto& r : results)
            std::printf("| %-40s | %7.2f | %7.2f | %8.2f | %8.2f | %8.0f%% | %8.0f%% | %9.2f | %9.2f |\n",
                        r.label.c_str(), r.passCpu, r.decodeCpu, r.matchCpu, r.restCpu, 100 * r.restCpu / r.decodeCpu,
                        100 * r.restP50 / r.decodeP50, r.passCpu / r.jpegCpu, r.passWall / r.jpegWall);
        std::printf("\n");
        std::printf("A scripted loop of the same pass spends about 300 ms of CPU; this one is");
        for (std::size_t k = 0; k < results.size(); ++k)
            std::printf(" %.1f%s", 300 / results[k].passCpu, k + 1 < results.size() ? "," : "");
        std::printf(" times below that (menu, selection, battle; goal at least 5).\n");

        logic.disconnectOBS();
        startStop(logic, settings);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::cerr << "zekuBench: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
