// What is left to calibrate, from the facts the studio gathers.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/Checklist.h"
#include "logic/TemplateCatalogue.h"
#include "texts/StudioTexts.h"

namespace {

using Checklist::Item;
using Checklist::Kind;

const TemplateCatalogue::TemplateTest* test(const char* file) { return TemplateCatalogue::find(file); }

Item item(Kind kind, const TemplateCatalogue::TemplateTest* t = nullptr, const char* region = "") {
    return Item{kind, t, region};
}

// Every template there, every region of the file set away from the demo's,
// and a folder on which every template matches: nothing is left.
Checklist::Facts finished() {
    Checklist::Facts f;
    const size_t n = TemplateCatalogue::all().size();
    f.templatePresent.assign(n, true);
    int k = 0;
    for (const auto& name : TemplateCatalogue::fileRegions()) {
        f.regions[name] = Coordinate{10 * k, 10 * k + 50, 0, 100};
        f.demoRegions[name] = Coordinate{10 * k, 10 * k + 50, 0, 120};
        ++k;
    }
    Checklist::Screenshots s;
    s.pictures = 12;
    s.matches.assign(n, 2);
    s.silencedByRange.assign(n, false);
    f.screenshots = s;
    return f;
}

std::string describe(const std::vector<Item>& items) {
    std::string out;
    for (const auto& i : items) out += UserTexts::Checklist::itemText(i) + "\n";
    return out;
}

}  // namespace

TEST(Checklist, ItemsInTheOrderOfTheWork) {
    struct Case {
        const char* name;
        std::function<void(Checklist::Facts&)> change;
        std::vector<Item> items;
    };
    auto index = [](const char* file) { return size_t(test(file) - &TemplateCatalogue::all().front()); };
    const std::vector<Case> cases = {
        {"nothing left", [](Checklist::Facts&) {}, {}},
        {"a missing template is not also a missing screenshot",
         [&](Checklist::Facts& f) {
             f.templatePresent[index("kousan.jpg")] = false;
             f.screenshots->matches[index("kousan.jpg")] = 0;
         },
         {item(Kind::TemplateMissing, test("kousan.jpg"))}},
        {"screens and pick numbers without a screenshot",
         [&](Checklist::Facts& f) {
             f.screenshots->matches[index("katimake.jpg")] = 0;
             f.screenshots->matches[index("banme4.jpg")] = 0;
         },
         {item(Kind::ScreenshotMissing, test("katimake.jpg")), item(Kind::ScreenshotMissing, test("banme4.jpg"))}},
        {"a limited-range folder: the range, not the screenshots",
         [&](Checklist::Facts& f) {
             f.screenshots->limitedRange = true;
             for (const char* t : {"katimake.jpg", "kousan.jpg"}) {
                 f.screenshots->matches[index(t)] = 0;
                 f.screenshots->silencedByRange[index(t)] = true;
             }
         },
         {item(Kind::CaptureLimited)}},
        {"an empty folder",
         [](Checklist::Facts& f) {
             f.screenshots->pictures = 0;
             f.screenshots->matches.assign(f.screenshots->matches.size(), 0);
         },
         {item(Kind::NoScreenshots)}},
        {"a folder not looked at yet", [](Checklist::Facts& f) { f.screenshots.reset(); }, {}},
        {"regions unset, or at the demo's rectangle in another notation",
         [](Checklist::Facts& f) {
             f.regions.erase("kousan");
             f.regions.erase("banme1");
             f.regions["sensyutu"] = f.demoRegions["sensyutu"];
             const Coordinate demo = f.demoRegions["opoPokemon"];
             // The same rectangle counted from the far edges.
             f.regions["opoPokemon"] = Coordinate{demo.top - 1080, demo.bottom - 1080, demo.left, demo.right - 1920};
         },
         {item(Kind::RegionAtDemoValue, nullptr, "sensyutu"),
          item(Kind::RegionUnset, nullptr, "kousan"),
          item(Kind::RegionAtDemoValue, nullptr, "opoPokemon"),
          item(Kind::RegionUnset, nullptr, "banme1")}},
        {"demo regions unknown: no region is at its demo value",
         [](Checklist::Facts& f) {
             f.regions["sensyutu"] = f.demoRegions["sensyutu"];
             f.demoRegions.clear();
         },
         {}},
        {"the order: capture, screenshots, regions, templates",
         [&](Checklist::Facts& f) {
             f.templatePresent[index("sensyutu.jpg")] = false;
             f.regions["myPokemon"] = f.demoRegions["myPokemon"];
             f.screenshots->matches[index("aitewomiru.jpg")] = 0;
             f.screenshots->limitedRange = true;
         },
         {item(Kind::CaptureLimited),
          item(Kind::ScreenshotMissing, test("aitewomiru.jpg")),
          item(Kind::RegionAtDemoValue, nullptr, "myPokemon"),
          item(Kind::TemplateMissing, test("sensyutu.jpg"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checklist::Facts f = finished();
        c.change(f);
        const std::vector<Item> items = Checklist::build(f);
        EXPECT_EQ(items, c.items) << describe(items);
    }
}

TEST(Checklist, EveryItemHasJapaneseWords) {
    // The example of the issue, word for word.
    EXPECT_EQ(UserTexts::Checklist::itemText(item(Kind::ScreenshotMissing, test("katimake.jpg"))),
              "勝敗画面のスクリーンショットがありません");
    std::vector<Item> all = {item(Kind::CaptureLimited), item(Kind::NoScreenshots), item(Kind::RegionUnset, nullptr, "kousan"),
                             item(Kind::RegionAtDemoValue, nullptr, "kousan")};
    for (const auto& t : TemplateCatalogue::all()) {
        all.push_back(item(Kind::ScreenshotMissing, &t));
        all.push_back(item(Kind::TemplateMissing, &t));
    }
    std::vector<std::string> seen;
    for (const Item& i : all) {
        const std::string text = UserTexts::Checklist::itemText(i);
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        EXPECT_FALSE(UserTexts::Checklist::itemDetail(i).empty());
        // Every item says something of its own.
        EXPECT_EQ(std::find(seen.begin(), seen.end(), text), seen.end());
        seen.push_back(text);
        // Names what it is about.
        const std::string subject = !i.region.empty() ? i.region : i.kind == Kind::TemplateMissing ? i.test->file : "";
        EXPECT_NE(text.find(subject), std::string::npos);
    }
}

// Pictures of the wrong size and a scaled-up capture: one item each, with
// the facts the words need.
TEST(Checklist, WrongSizeAndScaledUpCaptures) {
    auto sized = [](int pictures, int cols, int rows) {
        Item i = item(Kind::PictureSizeWrong);
        i.pictures = pictures;
        i.cols = cols;
        i.rows = rows;
        return i;
    };
    struct Case {
        const char* name;
        std::function<void(Checklist::Facts&)> change;
        std::vector<Item> items;
    };
    auto allWrong = [](Checklist::Facts& f) {
        f.screenshots->pictures = 0;
        f.screenshots->matches.assign(f.screenshots->matches.size(), 0);
        f.screenshots->wrongSize = 15;
        f.screenshots->wrongCols = 1280;
        f.screenshots->wrongRows = 720;
    };
    const std::vector<Case> cases = {
        {"a folder of 1280 x 720 pictures: the size, not 'no screenshots'", allWrong, {sized(15, 1280, 720)}},
        {"and a wrong-size picture shown from it: still one item",
         [&](Checklist::Facts& f) {
             allWrong(f);
             f.shownCols = 1280;
             f.shownRows = 720;
         },
         {sized(15, 1280, 720)}},
        {"a few of a folder's pictures",
         [](Checklist::Facts& f) {
             f.screenshots->wrongSize = 2;
             f.screenshots->wrongCols = 960;
             f.screenshots->wrongRows = 540;
         },
         {sized(2, 960, 540)}},
        {"one picture opened on its own",
         [](Checklist::Facts& f) {
             f.shownCols = 1280;
             f.shownRows = 720;
         },
         {sized(0, 1280, 720)}},
        {"a picture shown before the folder is looked at",
         [](Checklist::Facts& f) {
             f.screenshots.reset();
             f.shownCols = 640;
             f.shownRows = 480;
         },
         {sized(0, 640, 480)}},
        {"an empty folder and a wrong-size picture opened on its own",
         [](Checklist::Facts& f) {
             f.screenshots->pictures = 0;
             f.screenshots->matches.assign(f.screenshots->matches.size(), 0);
             f.shownCols = 1280;
             f.shownRows = 720;
         },
         {sized(0, 1280, 720), item(Kind::NoScreenshots)}},
        {"a scaled-up folder", [](Checklist::Facts& f) { f.screenshots->upscaled = true; }, {item(Kind::CaptureUpscaled)}},
        {"the capture's items in their order",
         [](Checklist::Facts& f) {
             f.screenshots->upscaled = true;
             f.screenshots->limitedRange = true;
             f.screenshots->wrongSize = 1;
             f.screenshots->wrongCols = 1280;
             f.screenshots->wrongRows = 720;
         },
         {item(Kind::CaptureLimited), sized(1, 1280, 720), item(Kind::CaptureUpscaled)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Checklist::Facts f = finished();
        c.change(f);
        const std::vector<Item> items = Checklist::build(f);
        EXPECT_EQ(items, c.items) << describe(items);
    }
    EXPECT_EQ(UserTexts::Checklist::itemText(sized(15, 1280, 720)),
              "フォルダの画像 15 枚が 1280 x 720 です（1920 x 1080 が必要です）");
    EXPECT_EQ(UserTexts::Checklist::itemText(sized(0, 1280, 720)), "表示した画像が 1280 x 720 です（1920 x 1080 が必要です）");
    // Where 1920 x 1080 pictures come from, and the setting of a scaled-up capture.
    const std::string size = UserTexts::Checklist::itemDetail(sized(15, 1280, 720));
    EXPECT_NE(size.find("「スクショ」"), std::string::npos) << size;
    EXPECT_NE(size.find("「OBSから取り込む」"), std::string::npos) << size;
    const std::string upscaled = UserTexts::Checklist::itemDetail(item(Kind::CaptureUpscaled));
    EXPECT_NE(upscaled.find("「解像度」を 1920x1080"), std::string::npos) << upscaled;
    EXPECT_NE(upscaled.find("切り直しても直りません"), std::string::npos) << upscaled;
}

// What a report's skipped pictures and sharpness give the checklist.
TEST(Checklist, ScreenshotsOfAReportCountTheWrongSizeAndTheScaling) {
    RobustnessReport::Report report;
    report.skipped = {{"a.jpg", RobustnessReport::Skipped::Why::Unreadable, 0, 0},
                      {"b.jpg", RobustnessReport::Skipped::Why::WrongSize, 1280, 720},
                      {"c.jpg", RobustnessReport::Skipped::Why::WrongSize, 960, 540}};
    report.sharpness = CaptureHealth::Sharpness::Upscaled;
    const Checklist::Screenshots s = Checklist::screenshotsOf(report);
    EXPECT_EQ(s.wrongSize, 2);
    EXPECT_EQ(s.wrongCols, 1280);
    EXPECT_EQ(s.wrongRows, 720);
    EXPECT_TRUE(s.upscaled);
    report.sharpness = CaptureHealth::Sharpness::Sharp;
    EXPECT_FALSE(Checklist::screenshotsOf(report).upscaled);
}
