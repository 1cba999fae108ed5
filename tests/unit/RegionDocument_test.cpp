/*
 * Exercises the region file editor through four stages: turning a rectangle in the frame into
 * written bounds, editing with undo and redo, saving, and refusing bad files. A region's bounds
 * are top, bottom, left and right, where a negative number counts back from the far edge of the
 * frame, and edits are expected to keep that notation. The tests that touch the disk put the
 * region file into a temporary work tree, load a document from it, edit and save, then compare the
 * result with the file's text or with the table that ImageRecognition builds from the same folder.
 * The document's state is checked by content: modified() compares with what was last loaded or
 * saved, not with the number of steps taken.
 */
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Programs.h"
#include "WorkTree.h"
#include "logic/ImageRecognition.h"
#include "calibration/RegionDocument.h"
#include "logic/TemplateCatalogue.h"
#include "logic/Crop.h"
#include "files/DataFileError.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The frame that negative bounds are resolved against: a right bound of -20 lies at column 1900, a
// top bound of -300 at row 780.
constexpr int W = 1920;
constexpr int H = 1080;

// The members go in as top, bottom, left, right, the same order as Coordinate's fields. The
// ordered JSON type keeps that order, which matters wherever a test compares the document's text
// and not just its values.
Json reg(int top, int bottom, int left, int right) {
    return Json{{"top", top}, {"bottom", bottom}, {"left", left}, {"right", right}};
}

// Keeps the order of the list, so comparing two results also checks where each region stands.
std::vector<std::string> namesOf(const std::vector<RegionDocument::Region>& regions) {
    std::vector<std::string> out;
    for (const auto& r : regions) out.push_back(r.name);
    return out;
}

// The region file written by the tool's own writer for `doc` (two spaces a
// level), to compare the document's text with.
std::string dumped(const Json& doc) { return doc.dump(2) + "\n"; }

}  // namespace

// ---------------------------------------------------------------- placing

TEST(RegionPlacing, WrittenForTable) {
    // `written` is what the file holds now, `frameRect` where the rectangle should lie in the
    // frame, and `want` the bounds that should then be written.
    struct Case {
        const char* name;
        Coordinate written;
        Coordinate frameRect;
        Coordinate want;
    };
    // A bound keeps its sign when it moves: bottom -250 lies at row 830, and moved to row 820 it
    // becomes 820 - 1080 = -260. The far edge is the exception, since 1920 - 1920 = 0 would mean
    // the near edge, so the width itself is written. A bound whose place in the frame does not
    // change keeps its number, even one outside the frame such as 5000, which is cut to 1920.
    const Case cases[] = {
        {"positive bounds follow a move", {100, 200, 300, 400}, {110, 210, 290, 390}, {110, 210, 290, 390}},
        {"right -20 moved 10 px right stays negative", {100, 200, 1800, -20}, {100, 200, 1810, 1910},
         {100, 200, 1810, -10}},
        {"all negative moved up and left", {-300, -250, -60, -1}, {770, 820, 1855, 1914}, {-310, -260, -65, -6}},
        {"negative resized: only the moved bound changes", {-300, -250, -60, -1}, {780, 900, 1860, 1919},
         {-300, -180, -60, -1}},
        {"mixed signs resized on both axes", {-300, 900, 40, -40}, {700, 950, 20, 1900}, {-380, 950, 20, -20}},
        {"negative right onto the far edge is the width", {100, 200, 1800, -20}, {100, 200, 1800, 1920},
         {100, 200, 1800, 1920}},
        {"negative bottom onto the far edge is the height", {-100, -1, 0, 10}, {980, 1080, 0, 10},
         {-100, 1080, 0, 10}},
        {"negative bounds onto the near edge", {-100, -1, 0, 10}, {0, 99, 0, 10}, {-1080, -981, 0, 10}},
        {"a bound past the edge is kept while it stays on the edge", {100, 200, 1800, 5000},
         {100, 200, 1790, 1920}, {100, 200, 1790, 5000}},
        {"far negative kept on the near edge, moved off it stays negative", {-5000, 50, -5000, 50},
         {0, 50, 10, 60}, {-5000, 50, -1910, 60}},
        {"extreme bounds kept when nothing moves", {INT_MIN, INT_MAX, INT_MIN, INT_MAX}, {0, H, 0, W},
         {INT_MIN, INT_MAX, INT_MIN, INT_MAX}},
        {"an empty axis at the same place is kept", {100, 50, 0, 10}, {100, 100, 0, 10}, {100, 50, 0, 10}},
        {"the rectangle is clamped to the frame", {100, 200, 300, 400}, {-10, 1200, 300, 2000},
         {0, 1080, 300, 1920}},
    };
    for (const auto& c : cases) {
        const Coordinate got = RegionDocument::writtenFor(c.written, c.frameRect, W, H);
        EXPECT_EQ(got, c.want) << c.name << ": got " << got.top << "," << got.bottom << "," << got.left << ","
                               << got.right;
        // Whatever is written, the crop rule puts it where it was asked to be.
        const int top = std::clamp(c.frameRect.top, 0, H), bottom = std::clamp(c.frameRect.bottom, top, H);
        // The lower limit is the near bound, not 0, so a rectangle with its bounds crossed becomes
        // an empty one instead of getting a negative size. A requested 300..2000 becomes
        // 300..1920, a width of 1620.
        const int left = std::clamp(c.frameRect.left, 0, W), right = std::clamp(c.frameRect.right, left, W);
        // Crop::rect takes the height before the width, the reverse of writtenFor, and cv::Rect
        // wants x, y, width, height. This is the round trip: the written bounds must crop to the
        // clamped rectangle that was asked for.
        EXPECT_EQ(Crop::rect(got, H, W), cv::Rect(left, top, right - left, bottom - top)) << c.name;
    }
    // A frame without width gives negative bounds nothing to count from, so it is refused with an
    // exception.
    EXPECT_THROW(RegionDocument::writtenFor({0, 1, 0, 1}, {0, 1, 0, 1}, 0, H), std::invalid_argument);
}

// ---------------------------------------------------------------- editing

class RegionEditing : public ::testing::Test {
protected:
    // These three constants repeat the numbers in the document's JSON below and must change
    // together with it; the tests use them as the values an undo has to bring back.
    const Coordinate sensyutu{20, 140, 40, 940};
    const Coordinate banme1{200, 240, 1100, 1160};
    const Coordinate kousan{600, 780, -300, -20};
    // Built from text, so no file is needed. Each test gets a fresh fixture and with it an empty
    // history. Placed in the 1920 by 1080 frame, kousan's columns -300 and -20 lie at 1620 and
    // 1900.
    RegionDocument doc = RegionDocument::fromText(
        Json{{"sensyutu", reg(20, 140, 40, 940)}, {"banme1", reg(200, 240, 1100, 1160)}, {"kousan", reg(600, 780, -300, -20)}}
            .dump(),
        "coordinate.json");
};

// Walks one history from start to end, so the order of the calls matters: each check relies on the
// steps that the earlier lines left behind.
TEST_F(RegionEditing, UndoRedoStepsAndModified) {
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.canRedo());
    EXPECT_FALSE(doc.modified());

    doc.setBounds("sensyutu", sensyutu);  // nothing changes: no step
    EXPECT_FALSE(doc.canUndo());

    const Coordinate moved{30, 150, 40, 940};
    doc.setBounds("sensyutu", moved);
    EXPECT_EQ(doc.bounds("sensyutu"), moved);
    EXPECT_TRUE(doc.modified());

    // kousan moved 10 px right and grown 20 rows: its negative columns stay negative.
    doc.placeInFrame("kousan", {600, 800, 1630, 1910}, W, H);
    // The columns were negative in the file, so they are written as 1630 - 1920 = -290 and 1910 -
    // 1920 = -10, while the positive bottom simply becomes 800. inFrame then turns them back into
    // the rectangle that was asked for.
    EXPECT_EQ(doc.bounds("kousan"), (Coordinate{600, 800, -290, -10}));
    EXPECT_EQ(doc.inFrame("kousan", W, H), (Coordinate{600, 800, 1630, 1910}));
    doc.placeInFrame("kousan", doc.inFrame("kousan", W, H), W, H);  // where it is: no step

    // Takes back the move of kousan itself, which shows that placing it where it already was added
    // no step.
    doc.undo();
    EXPECT_EQ(doc.bounds("kousan"), kousan);
    EXPECT_EQ(doc.bounds("sensyutu"), moved);
    doc.redo();
    EXPECT_EQ(doc.bounds("kousan"), (Coordinate{600, 800, -290, -10}));
    // The history holds two steps, kousan's and sensyutu's, so two undos reach the file as loaded.
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.bounds("sensyutu"), sensyutu);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.modified());  // back to the file as loaded
    doc.undo();                    // nothing left: no change
    EXPECT_EQ(doc.bounds("sensyutu"), sensyutu);

    // A new edit after an undo drops what could be redone.
    doc.redo();
    // Only the sensyutu step has been redone; kousan's is still waiting, and the next edit must
    // discard it.
    EXPECT_TRUE(doc.canRedo());
    doc.setBounds("banme1", {210, 250, 1100, 1160});
    EXPECT_FALSE(doc.canRedo());
    // Nothing is left to redo, so this must do nothing: kousan stays at its first bounds, and the
    // undo after it takes back the banme1 edit.
    doc.redo();
    EXPECT_EQ(doc.bounds("kousan"), kousan);
    doc.undo();
    EXPECT_EQ(doc.bounds("banme1"), banme1);
    EXPECT_EQ(doc.bounds("sensyutu"), moved);
    doc.undo();
    EXPECT_FALSE(doc.modified());

    // Editing back by hand is as good as undoing.
    doc.setBounds("sensyutu", moved);
    // Two steps now lie in the history although the bounds equal the loaded ones. canUndo() and
    // modified() therefore answer differently, and neither can stand in for the other.
    doc.setBounds("sensyutu", sensyutu);
    EXPECT_TRUE(doc.canUndo());
    EXPECT_FALSE(doc.modified());
}

TEST_F(RegionEditing, UnknownAndDerivedNamesAreRefused) {
    // Leaves one step to redo. If a refused call below cleared or extended the history, the
    // canRedo() check at the end would notice.
    doc.setBounds("sensyutu", {1, 2, 3, 4});
    doc.undo();
    // banme2 and banme6 are derived and so cannot be edited, while the others are unknown.
    // "Sensyutu" shows that names are matched with their case, and the empty name is refused like
    // any other unknown one.
    for (const char* name : {"banme2", "banme6", "nosuch", "Sensyutu", ""}) {
        EXPECT_THROW(doc.setBounds(name, {0, 10, 0, 10}), std::invalid_argument) << name;
        EXPECT_THROW(doc.placeInFrame(name, {0, 10, 0, 10}, W, H), std::invalid_argument) << name;
    }
    EXPECT_THROW(doc.bounds("nosuch"), std::invalid_argument);
    EXPECT_THROW(doc.inFrame("nosuch", W, H), std::invalid_argument);
    EXPECT_FALSE(doc.contains("nosuch"));
    EXPECT_TRUE(doc.canRedo());  // refused calls leave the history alone
    EXPECT_FALSE(doc.modified());
}

// A region the tool looks up that the file lacks is listed as unset; placing
// it adds it at the end of the file as one undo step, which takes it out
// again; saved, the file holds it and it is no longer unset.
TEST(RegionUnset, MissingCatalogueRegionsCanBeAddedAndSaved) {
    WorkTree tree;
    const Json file{{"sensyutu", reg(20, 140, 40, 940)}, {"banme1", reg(200, 240, 1100, 1160)}};
    tree.writeRegions(file);
    RegionDocument doc = RegionDocument::load(tree.folders().regionFile());
    const std::string before = doc.text();
    ASSERT_TRUE(doc.isUnset("kousan"));
    EXPECT_FALSE(doc.contains("kousan"));
    EXPECT_FALSE(doc.isUnset("sensyutu"));
    EXPECT_FALSE(doc.isUnset("banme3"));   // derived: always there
    EXPECT_FALSE(doc.isUnset("nosuch"));   // not the tool's: no row at all
    EXPECT_EQ(doc.table().dicCoord.count("kousan"), 0u);
    // An unset region has no bounds to give, so a caller has to ask isUnset() or contains() before
    // reading it.
    EXPECT_THROW(doc.bounds("kousan"), std::invalid_argument);

    doc.placeInFrame("kousan", {600, 780, 1620, 1900}, W, H);
    EXPECT_FALSE(doc.isUnset("kousan"));
    // With no earlier notation to keep, the bounds are written as plain positive numbers: right is
    // 1900, not -20.
    EXPECT_EQ(doc.bounds("kousan"), (Coordinate{600, 780, 1620, 1900}));
    EXPECT_EQ(doc.table().at("kousan"), (Coordinate{600, 780, 1620, 1900}));
    EXPECT_TRUE(doc.modified());
    Json expected = file;
    // Assigning a new key to ordered JSON appends it, which gives the expected text the region in
    // last place.
    expected["kousan"] = reg(600, 780, 1620, 1900);
    EXPECT_EQ(doc.text(), dumped(expected));
    // Moved again: still one region, at the end.
    doc.placeInFrame("kousan", {610, 790, 1620, 1900}, W, H);
    // Takes back the second placement only. Adding the region and moving it are separate steps, so
    // the text returns to the one with the first placement.
    doc.undo();
    EXPECT_EQ(doc.text(), dumped(expected));

    doc.undo();  // the add itself
    EXPECT_TRUE(doc.isUnset("kousan"));
    EXPECT_EQ(doc.text(), before);
    EXPECT_FALSE(doc.modified());
    doc.redo();
    EXPECT_EQ(doc.bounds("kousan"), (Coordinate{600, 780, 1620, 1900}));

    doc.save();
    EXPECT_EQ(Json::parse(tree.readFile("work/json/coordinate.json")), expected);
    const RegionDocument again = RegionDocument::load(tree.folders().regionFile());
    EXPECT_FALSE(again.isUnset("kousan"));
    EXPECT_EQ(again.bounds("kousan"), (Coordinate{600, 780, 1620, 1900}));
    // Taken out after the save: the file is modified until saved without it.
    doc.undo();
    // The saved file now holds kousan, so the state that counted as unmodified before the save
    // counts as modified after it.
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.text(), before);
}

// ---------------------------------------------------------------- derived regions

TEST(RegionDerived, FollowBanme1AsTheRecognitionDerivesThem) {
    // The order in the file is deliberately neither alphabetical nor the catalogue's, so the list
    // check below can tell file order from a sorted one.
    WorkTree tree;
    // banme4 written in the file is replaced by the derived one, as in the tool.
    tree.writeRegions(Json{{"zeta", reg(0, 10, 0, 10)},
                           {"banme4", reg(1, 2, 3, 4)},
                           {"banme1", reg(200, 240, 1100, 1160)},
                           {"alpha", reg(-5, -1, 5, 9)}});
    RegionDocument doc = RegionDocument::load(tree.folders().regionFile());
    EXPECT_EQ(doc.path(), tree.folders().regionFile());

    // The file's regions, then those the tool looks up that the file lacks
    // (unset), then the derived ones.
    std::vector<std::string> expected{"zeta", "banme1", "alpha"};
    // banme1 is already listed from the file, so it is skipped here; the remaining catalogue
    // regions follow in the catalogue's order as unset rows. The file's own banme4 does not appear
    // among the file's regions, only among the derived ones.
    for (const auto& name : TemplateCatalogue::fileRegions())
        if (name != "banme1") expected.push_back(name);
    for (const char* name : {"banme2", "banme3", "banme4", "banme5", "banme6"}) expected.push_back(name);
    auto regions = doc.regions();
    EXPECT_EQ(namesOf(regions), expected);
    for (const auto& r : regions) EXPECT_EQ(r.unset, doc.isUnset(r.name)) << r.name;
    // Unset rows must go before the next loop, because bounds() throws for a region that is not
    // set.
    regions.erase(std::remove_if(regions.begin(), regions.end(), [](const auto& r) { return r.unset; }), regions.end());
    for (const auto& r : regions) {
        EXPECT_EQ(r.derived, doc.isDerived(r.name)) << r.name;
        // States the rule apart from the document's own answer: "banme" and one more character,
        // except banme1, from which the others are derived.
        EXPECT_EQ(r.derived, r.name.size() == 6 && r.name.rfind("banme", 0) == 0 && r.name != "banme1") << r.name;
        EXPECT_EQ(r.bounds, doc.bounds(r.name)) << r.name;
        EXPECT_TRUE(doc.contains(r.name)) << r.name;
    }
    // Each derived region lies 115 rows below the one before it. banme4 is three steps from
    // banme1, so its rows are 200 + 345 = 545 and 240 + 345 = 585, and the columns stay the same.
    EXPECT_EQ(doc.bounds("banme4"), (Coordinate{545, 585, 1100, 1160}));
    EXPECT_EQ(doc.table().dicCoord, ImageRecognition(tree.folders()).coords.dicCoord);

    // banme1 moved near the bottom: banme6 follows it off the frame, as written.
    doc.placeInFrame("banme1", {600, 640, 1000, 1060}, 1920, 1080);
    // Five steps of 115 put banme6 at 600 + 575 = 1175 and 640 + 575 = 1215, below the frame's
    // 1080 rows. bounds() gives these numbers uncut; inFrame() clamps both to 1080, which leaves
    // an empty rectangle.
    EXPECT_EQ(doc.bounds("banme6"), (Coordinate{1175, 1215, 1000, 1060}));
    EXPECT_EQ(doc.inFrame("banme6", 1920, 1080), (Coordinate{1080, 1080, 1000, 1060}));
    doc.save();
    // The recognition reads the file from disk, so this comparison holds only after the save.
    EXPECT_EQ(doc.table().dicCoord, ImageRecognition(tree.folders()).coords.dicCoord);
    const Json saved = Json::parse(tree.readFile("work/json/coordinate.json"));
    EXPECT_EQ(saved["banme4"], reg(1, 2, 3, 4));  // kept in the file as written
}

// ---------------------------------------------------------------- saving

TEST(RegionSave, RoundTripKeepsOrderUnknownMembersAndNotation) {
    WorkTree tree;
    // Mixes what a rewrite could lose: members the tool does not use, nested and empty values,
    // text outside ASCII, an unusual member order, and whole numbers written as 140.0 and 1e2,
    // which must still load as 140 and 100.
    const std::string original = R"({
  "zeta": {"note": "手で直した", "top": 20, "bottom": 140.0, "left": -40, "right": 940, "extra": [1, {"a": null}, []]},
  "banme1": {"right": 1160, "left": 1100, "bottom": 240, "top": 200},
  "myOwnArea": {"top": 1e2, "bottom": 200, "left": 0, "right": 10, "hint": {}}
})";
    tree.writeFile("work/json/coordinate.json", original);
    const std::string path = tree.folders().regionFile();
    RegionDocument doc = RegionDocument::load(path);
    EXPECT_EQ(doc.bounds("zeta"), (Coordinate{20, 140, -40, 940}));
    EXPECT_EQ(doc.bounds("myOwnArea"), (Coordinate{100, 200, 0, 10}));
    EXPECT_EQ(doc.text(), dumped(Json::parse(original)));

    // Only the bound that changed is written anew; the others keep their notation.
    doc.setBounds("zeta", {20, 140, -30, 940});
    doc.setBounds("myOwnArea", {100, 200, 0, 12});
    // Returning to 10 must leave the region as it was in the file, so zeta's left bound is the
    // single difference expected below.
    doc.setBounds("myOwnArea", {100, 200, 0, 10});  // edited back
    Json want = Json::parse(original);
    want["zeta"]["left"] = -30;
    EXPECT_EQ(doc.text(), dumped(want));
    // JSON numbers compare by value, 140 equal to 140.0, so the notation can only be checked in
    // the text.
    EXPECT_NE(doc.text().find(R"("bottom": 140.0,)"), std::string::npos) << doc.text();

    doc.save();
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(tree.readFile("work/json/coordinate.json"), dumped(want));
    RegionDocument again = RegionDocument::load(path);
    EXPECT_EQ(namesOf(again.regions()), namesOf(doc.regions()));
    EXPECT_EQ(again.table().dicCoord, doc.table().dicCoord);
    EXPECT_EQ(again.text(), dumped(want));

    // Undo after a save is an edit of the saved file.
    doc.undo();
    doc.undo();
    EXPECT_FALSE(doc.modified());  // myOwnArea edited and back
    doc.undo();
    EXPECT_TRUE(doc.modified());
    doc.save();
    EXPECT_EQ(Json::parse(tree.readFile("work/json/coordinate.json")), Json::parse(original));
    // Redoing zeta and undoing it again ends at the text just saved, so the document is unmodified
    // even though its history was walked.
    doc.redo();
    doc.undo();
    EXPECT_FALSE(doc.modified());
}

// This holds only while the shipped file is itself laid out as the document writes it, so a change
// to that file's spacing by hand makes the test fail.
TEST(RegionSave, ShippedFileIsWrittenBackByteForByte) {
    const std::string path = sourcePath("deploy/work/json/coordinate.json");
    WorkTree tree;
    // Works on a copy in the tree, so the save does not write to the source folder.
    tree.writeFile("work/json/coordinate.json", ConfCoordinate::readFileText(path));
    RegionDocument doc = RegionDocument::load(tree.folders().regionFile());
    EXPECT_EQ(doc.text(), ConfCoordinate::readFileText(path));
    doc.save();
    EXPECT_EQ(tree.readFile("work/json/coordinate.json"), ConfCoordinate::readFileText(path));
}

// A member nested far deeper than any hand-written file is saved and read back
// without running out of stack, and the text grows only with the depth.
TEST(RegionSave, DeeplyNestedMemberSavesAndReadsBack) {
    constexpr int kDepth = 100000;
    std::string nested;
    // Even levels open an array and odd ones an object, and the second loop closes them in reverse
    // by the same parity. A depth of 2 would give [{"k": 0}].
    for (int i = 0; i < kDepth; ++i) nested += i % 2 ? "{\"k\": " : "[";
    nested += "0";
    for (int i = kDepth - 1; i >= 0; --i) nested += i % 2 ? "}" : "]";
    WorkTree tree;
    tree.writeFile("work/json/coordinate.json",
                   R"({"banme1": {"top": 1, "bottom": 2, "left": 3, "right": 4, "deep": )" + nested + "}}");
    RegionDocument doc = RegionDocument::load(tree.folders().regionFile());
    doc.setBounds("banme1", {5, 6, 7, 8});
    doc.save();
    const std::string written = tree.readFile("work/json/coordinate.json");
    // Allows 16384 bytes beyond the nested text. Indenting all 100000 levels by two spaces each
    // would take about 10 billion spaces for the opening lines alone, so the writer has to stop
    // indenting at some depth.
    EXPECT_LT(written.size(), nested.size() + 64 * 64 * 4);
    RegionDocument again = RegionDocument::load(tree.folders().regionFile());
    EXPECT_EQ(again.bounds("banme1"), (Coordinate{5, 6, 7, 8}));
    EXPECT_EQ(again.text(), written);
}

// Gives each test a good region file on disk and makes the save fail, to check that the file and
// the unsaved edits both survive.
class RegionFailedSave : public ::testing::Test {
protected:
    WorkTree tree;
    // Dumped without indentation, unlike the text the document writes, so an untouched file can be
    // told from a rewritten one even if the bounds were equal.
    const std::string before = Json{{"banme1", reg(200, 240, 1100, 1160)}}.dump();
    // Must stay declared after `tree`, since members are initialised in order and this one calls
    // it.
    const std::string folder = tree.path("work/json");
    void SetUp() override { tree.writeFile("work/json/coordinate.json", before); }
};

TEST_F(RegionFailedSave, FolderGoneKeepsModifiedAndALaterSaveWorks) {
    RegionDocument doc = RegionDocument::load(tree.folders().regionFile());
    doc.setBounds("banme1", {0, 1, 2, 3});
    // Renamed and not deleted, so that the old file can be put back and checked further down.
    fs::rename(folder, folder + ".away");
    try {
        doc.save();
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const Failure& e) {
        EXPECT_EQ(e.kind(), FailureKind::OutputFolderMissing);
        EXPECT_EQ(e.subject(), tree.folders().regionFile());
    }
    EXPECT_TRUE(doc.modified());
    // The failed save must not have created the folder anew; that would also get in the way of
    // renaming the old one back.
    EXPECT_FALSE(fs::exists(folder));
    fs::rename(folder + ".away", folder);
    EXPECT_EQ(tree.readFile("work/json/coordinate.json"), before);
    doc.save();  // the folder is back: the same document saves
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(tree.readFile("work/json/coordinate.json"), doc.text());
}

TEST_F(RegionFailedSave, ReadOnlyFolderLeavesTheOldFile) {
    if (!readOnlyFoldersStopWriting()) GTEST_SKIP() << "a read-only folder does not stop writing here (root, or Windows)";
    RegionDocument doc = RegionDocument::load(tree.folders().regionFile());
    doc.setBounds("banme1", {0, 1, 2, 3});
    // Mode 0500 still lets the folder be entered and listed but lets no file be created in it, so
    // loading has to come before this line.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    try {
        doc.save();
        ADD_FAILURE() << "saved into a read-only folder";
    } catch (const Failure& e) {
        EXPECT_EQ(e.kind(), FailureKind::FileWriteFailed);
    }
    // Write permission is given back before the checks, so that a failing check does not leave the
    // folder read-only.
    chmod(folder.c_str(), 0700);
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(tree.readFile("work/json/coordinate.json"), before);
    // Counts the folder's entries: coordinate.json must be the only one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left
}

// ---------------------------------------------------------------- unusable files

// A file the tool cannot use is refused with the tool's own failure: the same
// kind, path and problem as when the recognition loads it.
TEST(RegionLoad, UnusableFilesFailAsInTheTool) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
    };
    // The cases go from no file at all, through broken JSON and a missing banme1, to single bounds
    // of the wrong kind. The bound 2.5 is refused, whereas a whole number written as 140.0 loads.
    const Case cases[] = {
        {"missing", nullptr},
        {"not json", R"({"banme1": {"top": 1)"},
        {"top level array", "[]"},
        {"empty object: no banme1", "{}"},
        {"no banme1", R"({"a": {"top": 1, "bottom": 2, "left": 3, "right": 4}})"},
        {"region not an object", R"({"banme1": {"top": 1, "bottom": 2, "left": 3, "right": 4}, "a": 3})"},
        {"bound missing", R"({"banme1": {"top": 1, "bottom": 2, "left": 3}})"},
        {"bound with a fraction", R"({"banme1": {"top": 1, "bottom": 2.5, "left": 3, "right": 4}})"},
        {"bound a string", R"({"banme1": {"top": "1", "bottom": 2, "left": 3, "right": 4}})"},
        {"invalid utf-8", "{\"banme1\": {\"top\": 1, \"bottom\": 2, \"left\": 3, \"right\": 4}, \"\xff\": {}}"},
    };
    for (const auto& c : cases) {
        // A new tree for each case, so that the "missing" case does not find a file left by
        // another.
        WorkTree tree;
        const std::string path = tree.folders().regionFile();
        if (c.content) tree.writeFile("work/json/coordinate.json", c.content);
        std::string toolProblem;
        try {
            // The recognition goes first because its problem text is the expected value for both
            // ways of reading below; no wording is fixed in the test itself.
            ImageRecognition recog(tree.folders());
            ADD_FAILURE() << c.name << ": the tool accepted it";
        } catch (const DataFileError& e) {
            toolProblem = e.problem();
        }
        try {
            RegionDocument::load(path);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const DataFileError& e) {
            EXPECT_EQ(e.kind(), FailureKind::RegionFileUnusable) << c.name;
            EXPECT_EQ(e.path(), path) << c.name;
            EXPECT_EQ(e.problem(), toolProblem) << c.name;
        }
        // Without a file there is no text to read, so the missing case ends here.
        if (!c.content) continue;
        try {
            // Reading from text must report the same problem as reading the file, so a caller can
            // check text before it is on disk and get the same answer.
            RegionDocument::fromText(c.content, path);
            ADD_FAILURE() << c.name << ": read from text";
        } catch (const DataFileError& e) {
            EXPECT_EQ(e.problem(), toolProblem) << c.name;
        }
    }
}
