// The guided calibration's engine: which picture of a recorded match each
// step shows first, on the demo's layout and on one nobody calibrated for,
// and where the pick numbers put banme1.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "DemoScreens.h"
#include "WorkTree.h"
#include "calibration/GuidedCalibration.h"
#include "logic/ImageRecognition.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateReader.h"

namespace G = GuidedCalibration;

namespace {

std::string expectedScreen(const G::Step& step) {
    using ScreenStep::Test;
    switch (step.kind) {
        case G::StepKind::Party: return "selection";
        case G::StepKind::PickNumbers: return "selection, 4 picks";
        case G::StepKind::Screen: break;
    }
    switch (step.test->screen) {
        case Test::Sensyutu:
        case Test::SensyutuOwari: return "selection";
        case Test::Sensyutu2: return "selection (second)";
        case Test::Aitewomiru: return "battle start";
        case Test::Katimake: return "result";
        case Test::Kousan: return "surrender";
        case Test::Win: return "win";
        case Test::Loss: return "loss";
    }
    return "";
}

}  // namespace

// The guide's walk: each step is offered the picture of its screen, from the
// facts that the templates of the steps before it give (as the guide has
// them when it gets there), with the layout's own regions.
TEST(GuidedCalibration, EachStepIsOfferedItsScreenOnTheDemoAndOnAnUnseenLayout) {
    using Layout = DemoScreens::Layout;
    for (const Layout* layout : {&Layout::demo(), &Layout::unseen()}) {
        SCOPED_TRACE(layout == &Layout::demo() ? "demo" : "unseen");
        WorkTree tree;
        tree.writeRegions(DemoScreens::regions(*layout));
        DemoScreens::writeTemplates(*layout, tree.root());
        const ImageRecognition recog(tree.folders());  // the table with the derived regions
        TemplateReader reader;
        std::vector<cv::Mat> all;
        std::ostringstream sink;
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        for (const auto& t : TemplateCatalogue::all()) all.push_back(reader.grey(TemplateCatalogue::path(t, tree.folders())));
        std::cout.rdbuf(old);
        const auto match = DemoScreens::match(*layout);
        std::vector<cv::Mat> frames;
        for (const auto& s : match) frames.push_back(DemoScreens::jpegRoundTrip(s.picture, 100));
        // The second round's selection screens keep their names; tell them apart.
        auto nameOf = [&](int i) {
            const bool second = i > 11;
            return match[std::size_t(i)].name == "selection" && second ? std::string("selection (second)")
                                                                       : match[std::size_t(i)].name;
        };
        std::vector<cv::Mat> made(all.size());
        std::map<std::string, int> usedFor;
        for (const G::Step& step : G::steps()) {
            std::vector<G::PictureFacts> facts;
            for (const auto& f : frames) facts.push_back(G::factsOf(f, recog.coords, made));
            const int picture = G::likelyPicture(step, facts, usedFor);
            ASSERT_GE(picture, 0);
            EXPECT_EQ(nameOf(picture), expectedScreen(step)) << (step.test ? step.test->file : "party or picks");
            // The step done: its templates are there from now on.
            for (std::size_t t = 0; t < all.size(); ++t) {
                const auto& test = TemplateCatalogue::all()[t];
                if ((step.test && &test == step.test) || (step.kind == G::StepKind::PickNumbers && test.isPickNumber()))
                    made[t] = all[t];
            }
            if (step.test) usedFor[step.test->file] = picture;
        }
    }
    EXPECT_EQ(G::likelyPicture(G::steps().front(), {}, {}), -1);
}

TEST(GuidedCalibration, Banme1HoldsEveryPickNumbersFit) {
    const auto fit = [](int top, int bottom, int left, int right) {
        return CutFit::Fit{ScreenLayout::pickRegion(0), Coordinate{top, bottom, left, right}, 0};
    };
    struct Case {
        std::vector<CutFit::Fit> fits;
        std::optional<Coordinate> want;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{fit(10, 20, 30, 40)}, Coordinate{10, 20, 30, 40}},
        // A narrow "1" and a wide "4": the region holds both.
        {{fit(10, 90, 700, 740), fit(12, 88, 690, 770)}, Coordinate{10, 90, 690, 770}},
        {{fit(5, 50, 10, 60), fit(8, 55, 12, 58), fit(6, 52, 9, 61)}, Coordinate{5, 55, 9, 61}},
    };
    for (const Case& c : cases) EXPECT_EQ(G::pickRegionOf(c.fits), c.want);
}
