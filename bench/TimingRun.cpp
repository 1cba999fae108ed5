#include "files/JpegCodec.h"
#include "TimingRun.h"

#include <sys/resource.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>

#include "Report.h"
#include "Rig.h"
#include "StepTests.h"
#include "logic/FrameGrab.h"
#include "logic/Logic.h"
#include "logic/TemplateScore.h"
#include "obsws/Base64.h"
#include "obsws/ResponseParser.h"

using Measure::Series;
using Measure::Stamp;

namespace TimingRun {

namespace {

long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

std::string_view base64Text(const ObsResponse& r) { return FrameGrab::dataUriBase64(r.imageData).value_or(""); }

// Splits a timed span into the interposed OpenCV calls made in it.
void split(const Series& whole, const Interpose::Totals& t, Series& decode, Series& match, Series& read, Series& conv,
           Series& rest) {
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
}

// Runs the warm-up passes, checks that the loop is in the expected state, and
// records the screen step's own tests on the stored frame. That step must
// leave the state as it was (a steady state: nothing is written).
std::vector<StepTests::TestCall> settle(Logic& logic, const StateSetup& setup, int warmup,
                                        StepTests::Answers& answers) {
    Rig::setSource(logic, setup.source);
    setup.prepare(logic);
    for (int i = 0; i < warmup; ++i) Rig::pass(logic);
    if (logic.step().state.situation != setup.expected)
        throw std::runtime_error(setup.label + ": the screen step left the state as " +
                                 situationName(logic.step().state.situation) + ", not " + situationName(setup.expected));

    const cv::Mat frame = logic.recognition().getImg();
    const Situation situation = logic.step().state.situation;
    const bool countdown = logic.step().state.blCountDown;
    const ScreenLayout::PickList picks = logic.step().state.sensyutuPoke;
    const int pickCount = logic.step().state.beforeBanmeCount;
    std::vector<StepTests::TestCall> calls = StepTests::record(logic, frame);
    answers = StepTests::recordAnswers(logic, frame);
    if (logic.step().state.situation != situation || logic.step().state.blCountDown != countdown ||
        logic.step().state.sensyutuPoke != picks || logic.step().state.beforeBanmeCount != pickCount)
        throw std::runtime_error(setup.label + ": the screen step does not stay in the state");
    return calls;
}

// The whole pass, with the OpenCV calls made in it; the state must not move.
void timeWholePass(Logic& logic, const StateSetup& setup, StateSamples& s) {
    const auto stateBefore = logic.step().state.situation;
    const auto picksBefore = logic.step().state.sensyutuPoke;
    const long faults0 = minorFaults();
    Interpose::start();
    Stamp t0 = Measure::now();
    Rig::pass(logic);
    Stamp t1 = Measure::now();
    Interpose::Totals in = Interpose::stop();
    s.pass.add(t0, t1);
    s.faults += double(minorFaults() - faults0);
    split(s.pass, in, s.passDecode, s.passMatch, s.passRead, s.passConv, s.passRest);
    s.overhead.addRaw(s.pass.wall.back() - in.wallMs[Interpose::Decode] - in.wallMs[Interpose::Match],
                      s.pass.cpu.back() - in.cpuMs[Interpose::Decode] - in.cpuMs[Interpose::Match]);
    std::copy(std::begin(in.calls), std::end(in.calls), std::begin(s.callsPerPass));
    if (logic.step().state.situation != stateBefore || logic.step().state.sensyutuPoke != picksBefore)
        throw std::runtime_error(setup.label + ": the state changed during the timing");
}

// The request alone: send, receive in the I/O thread, UTF-16 to UTF-8,
// parse, hand-over to this thread.
ObsResponse timeRequest(Logic& logic, const StateSetup& setup, StateSamples& s) {
    Stamp t0 = Measure::now();
    std::optional<ObsResponse> r = logic.link()->getScreenshot(setup.source);
    Stamp t1 = Measure::now();
    s.request.add(t0, t1);
    if (!r || !r->buffer) throw std::runtime_error(setup.label + ": no screenshot");
    s.messageBytes = r->message.size();
    return std::move(*r);
}

// The parse of the same message bytes, on a fresh copy.
void timeParse(const ObsResponse& r, bool packedLink, ResponseParser& parser, const StateSetup& setup,
               StateSamples& s) {
    ObsServerMessage m;
    Stamp t0, t1;
    if (packedLink) {
        auto bytes = std::make_shared<std::string>(r.message);
        t0 = Measure::now();
        m = ResponseParser::parseMsgpack(std::move(bytes));
        t1 = Measure::now();
    } else {
        auto padded = ResponseParser::paddedFromUtf8(r.message);
        t0 = Measure::now();
        m = parser.parse(std::move(padded));
        t1 = Measure::now();
    }
    s.parse.add(t0, t1);
    if (m.response.imageData.size() != r.imageData.size())
        throw std::runtime_error(setup.label + ": the parse disagrees with the request");
}

// JSON text: the UTF-8 -> UTF-16 -> UTF-8 round trip of a text message: Qt's
// decode into a QString, then the client's conversion into the parser's
// buffer; and one plain copy for comparison.
void timeUtf16RoundTrip(std::string_view message, StateSamples& s) {
    Stamp t0 = Measure::now();
    QString q = QString::fromUtf8(message.data(), int(message.size()));
    Stamp t1 = Measure::now();
    s.fromUtf8.add(t0, t1);
    t0 = Measure::now();
    auto back = ResponseParser::paddedFromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(q.utf16()), std::size_t(q.size())));
    t1 = Measure::now();
    s.toUtf8.add(t0, t1);
    t0 = Measure::now();
    auto plain = ResponseParser::paddedFromUtf8(message);
    t1 = Measure::now();
    s.copy.add(t0, t1);
}

// Base64 and the JPEG decode of the frame, each alone.
void timeDecode(const ObsResponse& r, const StateSetup& setup, StateSamples& s) {
    Stamp t0 = Measure::now();
    std::vector<unsigned char> bytes = Base64::decode(base64Text(r));
    Stamp t1 = Measure::now();
    s.b64.add(t0, t1);
    s.jpegBytes = bytes.size();

    t0 = Measure::now();
    cv::Mat decoded;
    if (!JpegCodec::decode(bytes.data(), bytes.size(), decoded)) decoded.release();
    t1 = Measure::now();
    s.jpeg.add(t0, t1);
    if (decoded.empty()) throw std::runtime_error(setup.label + ": JPEG decode failed");
}

void timeCountdown(Logic& logic, StateSamples& s) {
    Stamp t0 = Measure::now();
    logic.countTime();
    Stamp t1 = Measure::now();
    s.countdown.add(t0, t1);
}

// The screen step alone, on the frame the pass stored.
void timeStep(Logic& logic, StateSamples& s) {
    Interpose::start();
    Stamp t0 = Measure::now();
    logic.recognizeGamen();
    Stamp t1 = Measure::now();
    Interpose::Totals in = Interpose::stop();
    s.step.add(t0, t1);
    Series unusedDecode;
    split(s.step, in, unusedDecode, s.stepMatch, s.stepRead, s.stepConv, s.stepRest);
}

// The step's own decisions, on the answers its tests gave.
void timeDecisions(const StepTests::Answers& answers, StateSamples& s) {
    Stamp t0 = Measure::now();
    const std::size_t effects = StepTests::decide(answers);
    Stamp t1 = Measure::now();
    s.decide.add(t0, t1);
    if (effects > 1000) std::puts("");
}

// The recorded tests one by one, for the table of tests.
void timeEachTest(std::vector<StepTests::TestCall>& calls, StateSamples& s) {
    double sink = 0;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        Stamp t0 = Measure::now();
        StepTests::readTemplate(calls[k]);
        Stamp t1 = Measure::now();
        s.perRead[k].add(t0, t1);
        StepTests::convert(calls[k]);
        t0 = Measure::now();
        sink += StepTests::bestScore(calls[k]);
        t1 = Measure::now();
        s.perMatch[k].add(t0, t1);
    }
    if (sink < -1e9) std::puts("");
}

void addSpan(Stamp& sum, const Stamp& from, const Stamp& to) {
    sum.wallMs += to.wallMs - from.wallMs;
    sum.cpuMs += to.cpuMs - from.cpuMs;
}

// The template reads taken apart: as the tests read them (the file's bytes,
// compared with the last read), the file's bytes alone, and what decoding and
// converting those bytes afresh would cost.
void timeTemplateReads(const std::vector<StepTests::TestCall>& calls, StateSamples& s) {
    Stamp fileSum{}, decodeSum{}, readSum{};
    for (const StepTests::TestCall& c : calls) {
        Stamp t0 = Measure::now();
        cv::Mat g = StepTests::greyTemplate(c.templatePath);
        Stamp t1 = Measure::now();
        addSpan(readSum, t0, t1);
    }
    for (const StepTests::TestCall& c : calls) {
        Stamp t0 = Measure::now();
        std::ifstream file(c.templatePath, std::ios::binary);
        std::vector<uchar> fileBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Stamp t1 = Measure::now();
        cv::Mat m = cv::imdecode(fileBytes, cv::IMREAD_COLOR);
        if (!m.empty()) m = TemplateScore::plainGrey(m);
        Stamp t2 = Measure::now();
        addSpan(fileSum, t0, t1);
        addSpan(decodeSum, t1, t2);
        if (m.empty()) throw std::runtime_error("template decode failed: " + c.templatePath);
    }
    s.readGrey.add(Stamp{}, readSum);
    s.readFile.add(Stamp{}, fileSum);
    s.readDecode.add(Stamp{}, decodeSum);
}

// The templates do not change during the timing, so the frame is the only
// picture decoded in a pass (libjpeg's calls for it are counted one by one),
// and no test runs OpenCV's matching more often than the pass's test calls. A
// state's frame is the same in every pass, a still scene: the tool hands the
// last frame on again and its tests give their last judgements, so the counts
// of decodes and matchings may be zero.
void checkCallCounts(const StateSetup& setup, const std::vector<StepTests::TestCall>& tests, const StateSamples& s) {
    const int* calls = s.callsPerPass;
    if (calls[Interpose::Read] != 0 || calls[Interpose::Match] > 2 * int(tests.size()))
        throw std::runtime_error(setup.label + ": the OpenCV calls of a pass were not all timed (" +
                                 std::to_string(calls[Interpose::Decode]) + " decodes, " +
                                 std::to_string(calls[Interpose::Read]) + " reads, " +
                                 std::to_string(calls[Interpose::Match]) + " matchTemplate/minMaxLoc)");
}

StateResult resultOf(const StateSetup& setup, const StateSamples& s) {
    StateResult res;
    res.label = setup.label;
    res.passCpu = s.pass.cpuMean();
    res.passWall = s.pass.wallMean();
    res.decodeCpu = s.passDecode.cpuMean();
    res.matchCpu = s.passMatch.cpuMean();
    res.restCpu = s.overhead.cpuMean();
    res.restP50 = s.overhead.cpuSummary().p50;
    res.decodeP50 = s.passDecode.cpuSummary().p50;
    res.jpegCpu = s.jpeg.cpuMean();
    res.jpegWall = s.jpeg.wallMean();
    return res;
}

}  // namespace

std::vector<StateSetup> timedStates() {
    return {
        {"menu (FLAT)", "menu",
         [](Logic& l) {
             l.step().state.situation = Situation::FLAT;
             l.step().state.blCountDown = false;
         },
         Situation::FLAT},
        {"selection with 2 picks shown (SENSYUTU)", Rig::selectionSource(2),
         [](Logic& l) {
             // The first pass sees the selection screen: captures, party
             // image, strip; later passes only read the picks.
             l.step().state.situation = Situation::FLAT;
             l.step().state.blCountDown = false;
             l.step().state.sensyutuPoke = ScreenLayout::noPicks();
             l.step().state.beforeBanmeCount = 0;
         },
         Situation::SENSYUTU},
        {"battle (BATTLE, countdown armed)", "battle",
         [](Logic& l) {
             l.step().state.situation = Situation::BATTLE;
             l.step().state.blCountDown = true;
             l.step().state.startTime = std::chrono::system_clock::now();
         },
         Situation::BATTLE},
    };
}

StateResult timeState(Logic& logic, const StateSetup& setup, int reps, int warmup) {
    StepTests::Answers answers;
    std::vector<StepTests::TestCall> tests = settle(logic, setup, warmup, answers);
    StateSamples s;
    s.perMatch.resize(tests.size());
    s.perRead.resize(tests.size());
    const bool armed = logic.step().state.blCountDown && logic.matchMinutes() > 0;
    const bool packedLink = logic.link()->usesMessagePack();
    ResponseParser parser;

    for (int i = 0; i < reps; ++i) {
        timeWholePass(logic, setup, s);
        const ObsResponse r = timeRequest(logic, setup, s);
        timeParse(r, packedLink, parser, setup, s);
        if (!packedLink) timeUtf16RoundTrip(r.message, s);
        timeDecode(r, setup, s);
        if (armed) timeCountdown(logic, s);
        timeStep(logic, s);
        timeDecisions(answers, s);
        timeEachTest(tests, s);
        timeTemplateReads(tests, s);
    }
    checkCallCounts(setup, tests, s);

    Report::printState(setup, s, tests, reps, armed, packedLink);
    return resultOf(setup, s);
}

std::vector<StateResult> run(Logic& logic, int reps, int warmup) {
    std::printf("\n## Time per pass, by screen state\n");
    std::printf("\nCPU is the whole process's (every thread); \"apart\" rows are measured separately on the "
                "same bytes\nand are not part of the row above them; \"of it\" rows are.\n");
    std::vector<StateResult> results;
    for (const auto& s : timedStates()) results.push_back(timeState(logic, s, reps, warmup));
    return results;
}

}  // namespace TimingRun
