/*
 * Repeats the screen step's template tests outside the loop. The state machine gets two callbacks:
 * one answers its screen tests, the other carries out its actions, and both go through a shared
 * recorder that cuts the crop, reads the template, judges the pair and keeps the call. The
 * resulting Replica holds the calls in the order they were made, along with the end state and any
 * picks.
 */
#include "StepReplica.h"

#include <stdexcept>

#include "logic/Logic.h"
#include "logic/PickDecision.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "logic/Crop.h"

namespace StepReplica {

namespace {

// The function-local static is built on first use, so all template reads here share one reader.
TemplateReader& replicaTemplates() {
    static TemplateReader reader;
    return reader;
}

}  // namespace

cv::Mat greyTemplate(const std::string& path) { return replicaTemplates().grey(path); }

// The parts of the template test, TemplateScore's own, timed one by one.
void convert(TestCall& t) { t.greyCrop = TemplateScore::greyCrop(t.crop, t.thresholded); }

void readTemplate(TestCall& t) {
    t.greyTempl = greyTemplate(t.templatePath);
    if (t.greyTempl.empty()) throw std::runtime_error("template missing: " + t.templatePath);
}

double bestScore(const TestCall& t) { return TemplateScore::best(t.greyCrop, t.greyTempl); }

Replica replicate(Logic& logic, const cv::Mat& frame) {
    Replica rep;
    // One test of the catalogue in one of its regions, recorded.
    auto record = [&](const TemplateCatalogue::TemplateTest& use, const std::string& region) {
        TestCall t;
        t.templatePath = TemplateCatalogue::path(use, logic.recognition().folders());
        t.region = region;
        t.thresholded = use.thresholded;
        t.crop = Crop::cut(frame, logic.recognition().coords.at(region));
        readTemplate(t);
        // The tool's test itself; the parts are kept for their timing.
        const TemplateScore::Judgement j = TemplateScore::judge(t.crop, t.greyTempl, t.thresholded);
        // A failure inside the judgement comes back as a stored exception. Rethrowing it ends the
        // replica, so a test that broke is not taken for a plain "no".
        if (j.failure) std::rethrow_exception(j.failure);
        convert(t);
        rep.calls.push_back(std::move(t));
        return j.passes(use.accuracy);
    };
    auto test = [&](ScreenStep::Test t) {
        const TemplateCatalogue::TemplateTest& use = TemplateCatalogue::screen(t);
        // Screen tests look in the first region only, so the catalogue entry must have at least
        // one.
        return record(use, use.regions.front());
    };
    auto act = [&](ScreenStep::Action a) {
        if (a != ScreenStep::Action::ReadPicks) {
            ++rep.otherActions;
            return;
        }
        // When this answers true, the picks stay at noPicks and picksRead stays false.
        if (logic.recognition().recognizeBanmeUmu(frame)) return;
        auto reading = PickDecision::readPicks([&](int k) {
            const TemplateCatalogue::TemplateTest& use = TemplateCatalogue::pick(k);
            // The index of the first region that passes is the answer, and later regions are not
            // tested. A hit in the second region returns 1 after two recorded calls; no hit
            // returns -1.
            for (std::size_t n = 0; n < use.regions.size(); ++n)
                if (record(use, use.regions[n])) return static_cast<int>(n);
            return -1;
        });
        rep.picks = reading.list;
        rep.picksRead = true;
    };
    // The step works on this local copy, which becomes endState.
    Situation s = logic.step().situation;
    ScreenStep::step(s, test, act);
    rep.endState = s;
    return rep;
}

}  // namespace StepReplica
