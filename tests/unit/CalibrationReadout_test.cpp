// The studio's readout of one frame against the tool's own tests, screen step
// and pick reader, on the synthetic demo screens.

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "CalibrationTree.h"
#include "DemoScreens.h"
#include "calibration/CalibrationReadout.h"
#include "logic/ImageRecognition.h"
#include "logic/RecognitionStep.h"
#include "logic/Crop.h"
#include "logic/PassTests.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateScore.h"

namespace fs = std::filesystem;
using CalibrationReadout::Readout;
using TemplateCatalogue::TemplateTest;

namespace {

// Keeps the tool's "template missing" lines off the test output.
class QuietCout {
public:
    // rdbuf returns the buffer it replaces, so this one call both redirects std::cout and saves
    // what the destructor puts back.
    QuietCout() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
    // The old buffer goes back before sink_ is destroyed; otherwise std::cout would keep writing
    // into a dead buffer.
    ~QuietCout() { std::cout.rdbuf(old_); }

private:
    // Must stay declared before old_: members are initialised in declaration order, and old_'s
    // initialiser already uses this stream's buffer.
    std::ostringstream sink_;
    std::streambuf* old_;
};

struct Screen {
    const char* name;
    cv::Mat frame;  // as the OBS link delivers it: after a JPEG round trip
};

// The order counts: tests below pick screens by position, 0 for the menu, 1 for the selection and
// 7 for the result.
std::vector<Screen> demoScreens() {
    auto f = [](const cv::Mat& m) { return DemoScreens::jpegRoundTrip(m); };
    return {
        {"menu", f(DemoScreens::menu())},
        {"selection", f(DemoScreens::selection({2, 0, 5, 1}))},
        {"selection, second form", f(DemoScreens::selection({3}, true))},
        {"selection with dialog", f(DemoScreens::selection({2, 0}, false, true))},
        {"selection end", f(DemoScreens::selectionEnd())},
        {"battle start", f(DemoScreens::battleStart())},
        {"battle", f(DemoScreens::battle())},
        {"result", f(DemoScreens::result())},
        {"surrender", f(DemoScreens::surrender())},
    };
}

// The starting states in the order in which the readout lists its state rows. Tests index both
// alike, so states[1] is the row from BATTLE and states[3] the row from FLAT.
const Situation kSituations[] = {Situation::SENSYUTU, Situation::BATTLE,       Situation::MATCHING,
                                 Situation::FLAT,     Situation::BEFOREBATTLE, Situation::BEFORESENSYUTU};

// Puts the readout and the tool's own classes side by side on the same frame, region table and
// folders, so that expected values come from running the tool and not from a second copy of its
// rules.
class ReadoutTest : public CalibrationTest {
protected:
    // The region table as the tool builds it (with the derived pick regions).
    ConfCoordinate table() const { return ImageRecognition(tree.folders()).coords; }

    // The table is passed in rather than loaded here, so a test can change regions in memory and
    // give the same changed table to toolStep.
    Readout read(const cv::Mat& frame, const ConfCoordinate& t) {
        return CalibrationReadout::read(frame, t, tree.folders(), reader);
    }

    // What the tool's step does on `frame` from `from`, with `table` in place
    // of the region file: the effects its own tests lead to (in order), the
    // state it ends in once they are carried out, and whether it ends with
    // an error.
    struct ToolStep {
        std::vector<MatchStep::EffectKind> kinds;
        Situation to;
        bool threw = false;
    };
    // Each call builds its own recognition and step, so nothing carries over from one starting
    // state or screen to the next. The starting state is set directly instead of being reached
    // through earlier frames.
    ToolStep toolStep(const cv::Mat& frame, Situation from, const ConfCoordinate& t) {
        ToolStep out;
        ImageRecognition ir(tree.folders());
        ir.coords = t;
        ir.setImg(frame);
        RecognitionStep step(ir);
        step.state.situation = from;
        // A step that reads picks has taken the party image on an earlier frame.
        auto party = t.dicCoord.find(ScreenLayout::partyRegion);
        // Without a party region in the table the image stays empty, and the step has to cope with
        // that itself.
        if (party != t.dicCoord.end()) step.state.myPartyImg = Crop::cut(frame, party->second);
        const PassFrame pass(frame);
        PassTests tests = ir.tests(pass);
        const MatchStep::StepResult result = MatchStep::step(step.state, tests, std::chrono::system_clock::now());
        // Taken before the effects are carried out, so the list is complete even when apply throws
        // halfway.
        out.kinds = kindsOf(result.effects);
        // Only carrying out the effects may throw here. An exception from MatchStep::step above is
        // not caught and fails the test instead of counting as a stopped step.
        try {
            step.apply(result, pass);
        } catch (const std::exception&) {
            out.threw = true;
        }
        // Read after apply, also when it threw: this is the state the step had reached by then.
        out.to = step.state.situation;
        return out;
    }

    // Reduces effects to their kinds, keeping order and repeats; whatever else an effect carries
    // is not compared.
    static std::vector<MatchStep::EffectKind> kindsOf(const std::vector<MatchStep::Effect>& effects) {
        std::vector<MatchStep::EffectKind> kinds;
        for (const MatchStep::Effect& e : effects) kinds.push_back(e.kind);
        return kinds;
    }

    // Shared by all reads within one test, including reads between which template files are
    // removed or written again.
    TemplateReader reader;
    QuietCout quiet;
};

TEST_F(ReadoutTest, RowsScoreAndAnswerAsTheToolsTests) {
    const ConfCoordinate t = table();
    ImageRecognition ir(tree.folders());
    // The readout has one row per pair of test and region, so a test searched in several regions
    // counts once for each.
    std::size_t want = 0;
    for (const TemplateTest& test : TemplateCatalogue::all()) want += test.regions.size();
    int passes = 0;
    for (const Screen& s : demoScreens()) {
        SCOPED_TRACE(s.name);
        const Readout r = read(s.frame, t);
        ir.setImg(s.frame);
        // Fatal on a mismatch, because the loops below index the rows without a further bounds
        // check.
        ASSERT_EQ(r.tests.size(), want);
        std::size_t i = 0;
        for (const TemplateTest& test : TemplateCatalogue::all()) {
            const cv::Mat templ = cv::imread(TemplateCatalogue::path(test, tree.folders()), cv::IMREAD_COLOR);
            for (const std::string& region : test.regions) {
                // Rows follow the catalogue's order, with each test's regions in their listed
                // order, so one running index walks them all.
                const CalibrationReadout::TestRow& row = r.tests[i++];
                SCOPED_TRACE(test.file + " in " + region);
                // Compares addresses: a row points at the catalogue's own entry, not at a copy of
                // it.
                ASSERT_EQ(row.test, &test);
                ASSERT_EQ(row.region, region);
                ASSERT_EQ(row.judgement.status, TemplateScore::Status::Scored);
                const cv::Mat crop = Crop::cut(s.frame, t.at(region));
                // Exact equality is intended: both sides score the same pixels with the same
                // function, so not even rounding may differ.
                EXPECT_EQ(row.judgement.score,
                          test.thresholded ? TemplateScore::nitika(crop, templ) : TemplateScore::plain(crop, templ));
                EXPECT_EQ(row.passed, ir.isExistTemplate(test, region));
                EXPECT_FALSE(row.stopsStep);
                passes += row.passed;
            }
        }
        EXPECT_EQ(r.row(TemplateCatalogue::screen(ScreenStep::Test::Aitewomiru), "aitewomiru"), &r.tests[3]);
    }
    // Guards against an empty success: if no template ever matched, the comparisons above could
    // all agree on false.
    EXPECT_GT(passes, 10);  // the screens do show their templates
}

TEST_F(ReadoutTest, StateRowsAreWhatTheToolsStepDoes) {
    const ConfCoordinate t = table();
    for (const Screen& s : demoScreens()) {
        SCOPED_TRACE(s.name);
        const Readout r = read(s.frame, t);
        ASSERT_EQ(r.states.size(), std::size(kSituations));
        for (std::size_t i = 0; i < std::size(kSituations); ++i) {
            SCOPED_TRACE(situationName(kSituations[i]));
            // Runs each of the nine screens from each of the six states, including pairs that a
            // real match would hardly produce.
            const ToolStep tool = toolStep(s.frame, kSituations[i], t);
            EXPECT_EQ(r.states[i].from, kSituations[i]);
            EXPECT_EQ(r.states[i].to, tool.to);
            EXPECT_EQ(kindsOf(r.states[i].effects), tool.kinds);
            EXPECT_FALSE(r.states[i].stopped);
        }
    }
    // A few by name: the menu changes nothing, the selection starts reading
    // picks, the result ends the battle.
    const Readout menu = read(demoScreens()[0].frame, t);
    EXPECT_EQ(menu.states[3].to, Situation::FLAT);
    EXPECT_TRUE(menu.states[3].actions.empty());
    const Readout sel = read(demoScreens()[1].frame, t);
    EXPECT_EQ(sel.states[3].to, Situation::SENSYUTU);
    // Only the last action is fixed here; others may come before it.
    EXPECT_EQ(sel.states[3].actions.back(), ScreenStep::Action::ReadPicks);
    EXPECT_EQ(read(demoScreens()[7].frame, t).states[1].to, Situation::MATCHING);
}

TEST_F(ReadoutTest, PicksAndStripAreWhatThePickReaderBuilds) {
    const ConfCoordinate t = table();
    // Slots count from 0 and pick numbers from 1. picked lists slots in picking order; slotPick
    // gives each slot's pick number, 0 for none; picks gives the slot of each pick, -1 for none.
    // For {2, 0, 5, 1}, slot 2 is pick 1, slot 0 pick 2, slot 5 pick 3 and slot 1 pick 4, hence
    // slotPick {2, 4, 1, 0, 0, 3}.
    struct Case {
        std::vector<int> picked;
        bool dialog;
        std::array<int, 6> slotPick;
        std::array<int, 4> picks;
        int count;
    };
    const Case cases[] = {
        {{}, false, {0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1}, 0},
        {{2, 0, 5, 1}, false, {2, 4, 1, 0, 0, 3}, {2, 0, 5, 1}, 4},
        {{4, 3}, false, {0, 0, 0, 2, 1, 0}, {4, 3, -1, -1}, 2},
        // A dialog covers the slots (and the mark beside slot 2): the tool
        // reads no picks.
        {{2, 0}, true, {2, 0, 0, 0, 0, 0}, {-1, -1, -1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.picked) + (c.dialog ? " with dialog" : ""));
        const cv::Mat frame = DemoScreens::jpegRoundTrip(DemoScreens::selection(c.picked, false, c.dialog));
        const Readout r = read(frame, t);
        EXPECT_EQ(r.probesLit, c.dialog);
        EXPECT_EQ(r.slotPick, c.slotPick);
        EXPECT_EQ(r.picks, c.picks);
        EXPECT_EQ(r.pickCount, c.count);

        // The tool's pick reader on the same frame stores the same list and
        // writes the strip that the readout previews.
        const std::string stripPath = TemplateCatalogue::outputPath(TemplateCatalogue::stripFile, tree.folders());
        // Removes the strip of the case before. The dialog case follows one that writes a strip,
        // and its check that no file exists would otherwise find that one.
        fs::remove(stripPath);
        ImageRecognition ir(tree.folders());
        RecognitionStep step(ir);
        ir.setImg(frame);
        step.state.myPartyImg = Crop::cut(frame, t.at(ScreenLayout::partyRegion));
        step.recognizeBanme();
        EXPECT_EQ(step.state.sensyutuPoke, c.picks);
        // Without picks there must be no strip on either side, and so nothing to read back and
        // compare.
        if (c.count == 0) {
            EXPECT_TRUE(r.strip.empty());
            EXPECT_FALSE(fs::exists(stripPath));
            continue;
        }
        const cv::Mat written = cv::imread(stripPath, cv::IMREAD_COLOR);
        ASSERT_EQ(r.strip.size(), written.size());
        // The file went through JPEG, so the pixels are only close: the mean difference per
        // channel value must stay below 3 of 255. Dividing by total() * 3 counts the three
        // channels of each pixel.
        EXPECT_LT(cv::norm(r.strip, written, cv::NORM_L1) / static_cast<double>(written.total() * 3), 3.0);
    }
}

// Where the tool's test cannot score, the readout says why, answers as the
// tool does, and foresees where the tool's step ends with an error.
TEST_F(ReadoutTest, MissingAndUnscorableTemplatesNeverThrow) {
    const TemplateTest& vs = TemplateCatalogue::screen(ScreenStep::Test::Aitewomiru);
    const TemplateTest& kousan = TemplateCatalogue::screen(ScreenStep::Test::Kousan);
    const TemplateTest& result = TemplateCatalogue::screen(ScreenStep::Test::Katimake);
    const cv::Mat start = DemoScreens::jpegRoundTrip(DemoScreens::battleStart());
    const cv::Mat end = DemoScreens::jpegRoundTrip(DemoScreens::result());
    // stops is about the one row named by test and region; stepStops is about the whole step. They
    // differ in the last case, where the template test scores normally but the step fails on the
    // capture region.
    struct Case {
        const char* name;
        std::function<void(ConfCoordinate&)> change;
        cv::Mat frame;
        const TemplateTest* test;
        std::string region;
        TemplateScore::Status status;
        bool passed;
        bool stops;
        bool stepStops;  // from some state
    };
    // addCoord takes top, bottom, left, right. Rows 420 to 660 and columns 840 to 1080 give 240 x
    // 240, smaller than the template both ways. Rows 300 to 780 and columns 900 to 1000 give 480 x
    // 100, taller than the template but narrower, so neither fits inside the other and OpenCV
    // throws.
    const Case cases[] = {
        {"missing template", [&](ConfCoordinate&) { fs::remove(TemplateCatalogue::path(result, tree.folders())); },
         end, &result, "syoubuni", TemplateScore::Status::Missing, false, false, false},
        // Larger than the region on both sides: OpenCV compares the region
        // inside the template, and the tool's test passes.
        {"template larger on both sides", [](ConfCoordinate& t) { t.addCoord("aitewomiru", 420, 660, 840, 1080); },
         start, &vs, "aitewomiru", TemplateScore::Status::TooLarge, true, false, false},
        {"template larger on one side", [](ConfCoordinate& t) { t.addCoord("aitewomiru", 300, 780, 900, 1000); },
         start, &vs, "aitewomiru", TemplateScore::Status::TooLarge, false, true, true},
        {"region missing", [](ConfCoordinate& t) { t.dicCoord.erase("kousan"); }, end, &kousan, "kousan",
         TemplateScore::Status::NoRegion, false, true, true},
        {"region cut to nothing", [](ConfCoordinate& t) { t.addCoord("aitewomiru", 300, 300, 660, 1260); }, start,
         &vs, "aitewomiru", TemplateScore::Status::EmptyRegion, false, true, true},
        {"capture region cut to nothing", [](ConfCoordinate& t) { t.addCoord("opoPokemon", 5000, 6000, 0, 10); },
         DemoScreens::jpegRoundTrip(DemoScreens::selection({1})), &vs, "aitewomiru", TemplateScore::Status::Scored,
         false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the template that the first case deletes. It has to come before change, or it
        // would undo the deletion being tested.
        DemoScreens::writeTemplates(tree.root());
        ConfCoordinate t = table();
        c.change(t);
        Readout r;
        ASSERT_NO_THROW(r = read(c.frame, t));
        const CalibrationReadout::TestRow* row = r.row(*c.test, c.region);
        // Fatal, since the checks below dereference the row.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->judgement.status, c.status);
        EXPECT_EQ(row->passed, c.passed);
        EXPECT_EQ(row->stopsStep, c.stops);
        bool anyStopped = false;
        for (std::size_t i = 0; i < std::size(kSituations); ++i) {
            SCOPED_TRACE(situationName(kSituations[i]));
            const ToolStep tool = toolStep(c.frame, kSituations[i], t);
            EXPECT_EQ(r.states[i].to, tool.to);
            EXPECT_EQ(kindsOf(r.states[i].effects), tool.kinds);
            EXPECT_EQ(r.states[i].stopped, tool.threw);
            anyStopped = anyStopped || r.states[i].stopped;
        }
        // Some starting states never reach the broken region, so the case only says whether at
        // least one of the six stops; the loop above has compared each with the tool.
        EXPECT_EQ(anyStopped, c.stepStops);
    }
}

TEST_F(ReadoutTest, AnEmptyOrForeignFrameGivesStatusesNotErrors) {
    const ConfCoordinate t = table();
    // One frame without pixels and one of 200 x 100, far smaller than the screen the regions are
    // laid out for, so many of them fall partly or wholly outside it.
    for (const cv::Mat& frame : {cv::Mat(), cv::Mat(100, 200, CV_8UC3, cv::Scalar::all(255))}) {
        Readout r;
        ASSERT_NO_THROW(r = read(frame, t));
        // Which status a row gets is left open here; what counts is that no row claims a match.
        for (const auto& row : r.tests) EXPECT_FALSE(row.passed) << row.test->file << " " << row.region;
        EXPECT_EQ(r.pickCount, 0);
        EXPECT_TRUE(r.strip.empty());
    }
}

}  // namespace
