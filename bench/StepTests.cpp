#include "StepTests.h"

#include <stdexcept>

#include "logic/Logic.h"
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

void readTemplate(TestCall& t) {
    t.greyTempl = greyTemplate(t.templatePath);
    if (t.greyTempl.empty()) throw std::runtime_error("template missing: " + t.templatePath);
}

double bestScore(const TestCall& t) { return TemplateScore::best(t.greyCrop, t.greyTempl); }

std::vector<TestCall> record(Logic& logic, const cv::Mat& frame) {
    std::vector<TestCall> calls;
    ImageRecognition& recog = logic.recognition();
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
