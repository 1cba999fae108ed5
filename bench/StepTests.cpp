/*
 * Captures what the screen step asks of a frame, in two forms. One collects each template test's
 * inputs through a hook on the recognition, then prepares them so the parts can be timed singly.
 * The other wraps the real tests, logs their answers, and later feeds the log back so the
 * decisions run without image work.
 */
#include "StepTests.h"

#include <stdexcept>

#include "logic/Logic.h"
#include "logic/PassFrame.h"
#include "logic/PassTests.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"

namespace StepTests {

namespace {

TemplateReader& ownTemplates() {
    static TemplateReader reader;
    return reader;
}

}  // namespace

cv::Mat greyTemplate(const std::string& path) { return ownTemplates().grey(path); }

// The parts of the template test, TemplateScore's own, timed one by one.
void convert(TestCall& t) { t.greyCrop = TemplateScore::greyCrop(t.crop, t.thresholded); }

// Must run before bestScore, which dereferences the prepared template for pairs that MatchScores
// covers.
void readTemplate(TestCall& t) {
    t.prepared = ownTemplates().prepared(t.templatePath);
    if (!t.prepared) throw std::runtime_error("template missing: " + t.templatePath);
    t.greyTempl = t.prepared->grey();
}

double bestScore(const TestCall& t) {
    static MatchScores::CropSpectra spectra;
    if (!MatchScores::covered(t.greyCrop, t.greyTempl)) return TemplateScore::best(t.greyCrop, t.greyTempl);
    cv::Mat scores;
    // The key tells apart the two greyscale forms of one region: region "a" gives "a\n1" when
    // thresholded and "a\n0" when not, so neither is matched with the other's kept spectra.
    MatchScores::scores(t.greyCrop, *t.prepared, scores, &spectra, t.region + (t.thresholded ? "\n1" : "\n0"));
    double top = 0;
    cv::minMaxLoc(scores, nullptr, &top);
    return top;
}

namespace {

// The tool's tests, with every answer written down.
struct Recording : MatchStep::FrameTests {
    MatchStep::FrameTests& real;
    Answers& out;
    Recording(MatchStep::FrameTests& r, Answers& a) : real(r), out(a) {}
    bool passes(const TemplateCatalogue::TemplateTest& t, const std::string& region) override {
        const bool p = real.passes(t, region);
        out.passes.push_back(p);
        return p;
    }
    bool probesLit() override {
        const bool p = real.probesLit();
        out.probes.push_back(p);
        return p;
    }
    cv::Mat cut(const std::string& region) override {
        cv::Mat m = real.cut(region);
        // Copying a cv::Mat shares its pixels, so the log and the step hold the same picture data.
        out.cuts.push_back(m);
        return m;
    }
};

// The answers again, in the same order.
struct Replaying : MatchStep::FrameTests {
    const Answers& a;
    // Each kind of answer has its own cursor, so only the order within a kind matters. Asking for
    // more answers than were recorded makes at() throw.
    std::size_t p = 0, l = 0, c = 0;
    explicit Replaying(const Answers& answers) : a(answers) {}
    bool passes(const TemplateCatalogue::TemplateTest&, const std::string&) override { return a.passes.at(p++); }
    bool probesLit() override { return a.probes.at(l++); }
    cv::Mat cut(const std::string&) override { return a.cuts.at(c++); }
};

}  // namespace

Answers recordAnswers(Logic& logic, const cv::Mat& frame) {
    Answers a;
    // Copied before apply runs, so that decide starts from the same state as the recorded step.
    a.state = logic.step().state;
    const PassFrame pass(frame);
    PassTests real = logic.recognition().tests(pass);
    Recording rec(real, a);
    logic.step().apply(MatchStep::step(a.state, rec, std::chrono::system_clock::now()), pass);
    return a;
}

std::size_t decide(const Answers& a) {
    Replaying answers(a);
    const MatchStep::StepResult r = MatchStep::step(a.state, answers, std::chrono::system_clock::now());
    // An exception kept in the result is raised here rather than hidden behind an effect count.
    if (r.stopped) std::rethrow_exception(r.stopped);
    return r.effects.size();
}

std::vector<TestCall> record(Logic& logic, const cv::Mat& frame) {
    std::vector<TestCall> calls;
    ImageRecognition& recog = logic.recognition();
    // The hook holds a reference to the local calls vector, so it must be cleared on both the
    // normal and the throwing path; otherwise a later test would write through a dangling
    // reference.
    recog.testSeen = [&calls](const std::string& path, const std::string& region, bool thresholded,
                              const cv::Mat& crop) {
        TestCall t;
        t.templatePath = path;
        t.region = region;
        t.thresholded = thresholded;
        t.crop = crop;
        calls.push_back(std::move(t));
    };
    try {
        logic.step().recognizeGamen(PassFrame(frame));
    } catch (...) {
        recog.testSeen = nullptr;
        throw;
    }
    recog.testSeen = nullptr;
    for (TestCall& t : calls) {
        readTemplate(t);
        convert(t);
    }
    return calls;
}

}  // namespace StepTests
