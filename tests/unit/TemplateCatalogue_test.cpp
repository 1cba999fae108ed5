#include <gtest/gtest.h>

#include <set>

#include "logic/TemplateCatalogue.h"

namespace {

using Step = ScreenStep::Test;
using TemplateCatalogue::TemplateTest;

const std::vector<std::string> kSlots = {"banme1", "banme2", "banme3", "banme4", "banme5", "banme6"};

}  // namespace

// The one table that the screen step, the pick reader and the tools read: a
// slip in it (a region, the test, an accuracy, the order) changes what the
// tool recognises, so it is checked here row by row.
TEST(TemplateCatalogue, HoldsEveryTestOfTheRecognitionInOrder) {
    struct Row {
        const char* path;  // as the tool passes it to the test
        std::vector<std::string> regions;
        bool thresholded;
        double accuracy;
    };
    const Row rows[] = {
        {"../recogImg/situation/sensyutu.jpg", {"sensyutu"}, false, 0.8},
        {"../recogImg/situation/sensyutu2.jpg", {"sensyutu"}, false, 0.8},
        {"../recogImg/situation/sensyutuowari.jpg", {"sensyutuowari"}, false, 0.8},
        {"../recogImg/situation/aitewomiru.jpg", {"aitewomiru"}, false, 0.8},
        {"../recogImg/situation/katimake.jpg", {"syoubuni"}, true, 0.8},
        {"../recogImg/situation/kousan.jpg", {"kousan"}, true, 0.8},
        {"../recogImg/situation/kati.jpg", {"kati"}, false, 0.8},
        {"../recogImg/situation/make.jpg", {"make"}, false, 0.8},
        {"../recogImg/sensyutu/banme/banme1.jpg", kSlots, false, 0.85},
        {"../recogImg/sensyutu/banme/banme2.jpg", kSlots, false, 0.85},
        {"../recogImg/sensyutu/banme/banme3.jpg", kSlots, false, 0.85},
        {"../recogImg/sensyutu/banme/banme4.jpg", kSlots, false, 0.85},
    };
    const auto& all = TemplateCatalogue::all();
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TemplateTest& t = all[i];
        EXPECT_EQ(TemplateCatalogue::path(t, WorkFolders()), rows[i].path) << i;
        EXPECT_EQ(t.regions, rows[i].regions) << i;
        EXPECT_EQ(t.thresholded, rows[i].thresholded) << i;
        EXPECT_EQ(t.accuracy, rows[i].accuracy) << i;
        // Only the win and loss screens of the match record are optional.
        EXPECT_EQ(t.optional, t.file == "kati.jpg" || t.file == "make.jpg") << i;
    }

    // Each screen test and each pick index finds its own row.
    const Step screens[] = {Step::Sensyutu,   Step::Sensyutu2, Step::SensyutuOwari,
                            Step::Aitewomiru, Step::Katimake,  Step::Kousan, Step::Win, Step::Loss};
    for (std::size_t i = 0; i < std::size(screens); ++i) EXPECT_EQ(&TemplateCatalogue::screen(screens[i]), &all[i]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(&TemplateCatalogue::pick(k), &all[8 + k]) << k;
    EXPECT_THROW(TemplateCatalogue::pick(4), std::out_of_range);

    // Looked up by file name, with or without ".jpg"; other names are unknown.
    EXPECT_EQ(TemplateCatalogue::find("kousan"), &all[5]);
    EXPECT_EQ(TemplateCatalogue::find("banme3.jpg"), &all[10]);
    EXPECT_EQ(TemplateCatalogue::find("make"), &all[7]);
    for (const char* unknown : {"banme5", "Kousan.jpg", "", "outputSensyutu.jpg"})
        EXPECT_EQ(TemplateCatalogue::find(unknown), nullptr) << unknown;

    // Below a given working folder, the folders lie beside it.
    EXPECT_EQ(TemplateCatalogue::path(all[8], WorkFolders("/x/work")), "/x/work/../recogImg/sensyutu/banme/banme1.jpg");
}

TEST(TemplateCatalogue, OutputsAndRegionsFromTheFile) {
    EXPECT_EQ(TemplateCatalogue::capture(ScreenStep::Action::CaptureOpponent).region, "opoPokemon");
    EXPECT_EQ(TemplateCatalogue::outputPath(TemplateCatalogue::capture(ScreenStep::Action::CaptureOpponent).file, WorkFolders()),
              "../outputImg/opoPokemon.jpg");
    EXPECT_EQ(TemplateCatalogue::outputPath(TemplateCatalogue::capture(ScreenStep::Action::CaptureMine).file, WorkFolders()),
              "../outputImg/myPokemon.jpg");
    EXPECT_EQ(TemplateCatalogue::outputPath(TemplateCatalogue::stripFile, WorkFolders()), "../outputImg/outputSensyutu.jpg");

    const auto names = TemplateCatalogue::fileRegions();
    const std::set<std::string> want = {"sensyutu", "sensyutuowari", "aitewomiru", "syoubuni",  "kousan",
                                        "opoPokemon", "myPokemon",   "mySensyutu", "banme1"};
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want);
    EXPECT_EQ(names.size(), want.size());
    // The optional templates' regions may be in the file, and need not.
    EXPECT_EQ(TemplateCatalogue::optionalRegions(), (std::vector<std::string>{"kati", "make"}));
}
