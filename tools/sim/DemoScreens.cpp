#include "DemoScreens.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>

#include "program/Failure.h"
#include "files/ImageFile.h"
#include <opencv2/imgproc.hpp>

#include "logic/TemplateCatalogue.h"

namespace {

namespace fs = std::filesystem;

constexpr int W = DemoScreens::width;
constexpr int H = DemoScreens::height;

// Where the templates are cut from their screens. Each lies inside its
// region (regions()) with a margin, so matching has room to slide.
const cv::Rect kBannerTemplate(70, 46, 690, 68);      // in "sensyutu"
const cv::Rect kOwariTemplate(1410, 905, 460, 110);   // in "sensyutuowari"
const cv::Rect kVsTemplate(810, 390, 300, 300);       // in "aitewomiru"
const cv::Rect kResultTemplate(450, 420, 1020, 100);  // in "syoubuni"
const cv::Rect kKousanTemplate(340, 640, 1240, 100);  // in "kousan"
const cv::Rect kWinTemplate(580, 130, 760, 160);      // in "kati"
const cv::Rect kLossTemplate(580, 790, 760, 160);     // in "make"
// A pick mark with a 4-pixel margin of background, in slot 0.
const cv::Rect kMarkTemplate(DemoScreens::markLeft - 4, DemoScreens::partyTop + DemoScreens::markTopInTile - 4,
                             DemoScreens::markSize + 8, DemoScreens::markSize + 8);

const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kBlack(0, 0, 0);

// Vertical gradient between two colours.
cv::Mat gradient(const cv::Scalar& top, const cv::Scalar& bottom) {
    cv::Mat column(H, 1, CV_8UC3);
    for (int y = 0; y < H; ++y) {
        double t = static_cast<double>(y) / (H - 1);
        cv::Scalar c = top * (1 - t) + bottom * t;
        column.at<cv::Vec3b>(y, 0) = cv::Vec3b(cv::saturate_cast<uchar>(c[0]), cv::saturate_cast<uchar>(c[1]),
                                               cv::saturate_cast<uchar>(c[2]));
    }
    cv::Mat img;
    cv::repeat(column, 1, W, img);
    return img;
}

// Soft large-scale shading (+-10) plus fine grain (0..22), stored with an
// offset so that it fits 8 bits. The grain keeps a JPEG of quality 100 at the
// size of a real capture. Every screen of one kind uses the same seed, so the
// texture is made once per seed and kept for the life of the process.
constexpr int kShade = 10;
constexpr int kGrain = 22;
constexpr int kTextureOffset = kShade + kGrain / 2;

const cv::Mat& textureFor(uint64 seed) {
    static std::mutex lock;
    static std::map<uint64, cv::Mat> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(seed);
    if (it != cache.end()) return it->second;
    cv::RNG rng(seed);
    cv::Mat coarse(27, 48, CV_16SC3);
    rng.fill(coarse, cv::RNG::UNIFORM, 0, 2 * kShade + 1);
    cv::Mat shade16, shade;
    cv::resize(coarse, shade16, cv::Size(W, H), 0, 0, cv::INTER_CUBIC);
    shade16.convertTo(shade, CV_8UC3);  // cubic overshoot saturates at 0
    cv::Mat texture(H, W, CV_8UC3);
    rng.fill(texture, cv::RNG::UNIFORM, 0, kGrain + 1);
    texture += shade;
    return cache.emplace(seed, texture).first->second;
}

void addTexture(cv::Mat& img, uint64 seed) {
    cv::add(img, textureFor(seed), img);  // saturating
    cv::subtract(img, cv::Scalar::all(kTextureOffset), img);
}

void text(cv::Mat& img, const std::string& s, cv::Point org, double scale, const cv::Scalar& colour, int thickness,
          int font = cv::FONT_HERSHEY_DUPLEX) {
    // Hard edges: the thresholded tests keep only pixels above 240, and
    // smoothed edges would leave ragged strokes.
    cv::putText(img, s, org, font, scale, colour, thickness, cv::LINE_8);
}

void putCentredText(cv::Mat& img, const std::string& s, const cv::Rect& box, double scale, const cv::Scalar& colour,
                    int thickness, int font = cv::FONT_HERSHEY_DUPLEX) {
    int base = 0;
    cv::Size sz = cv::getTextSize(s, font, scale, thickness, &base);
    cv::Point org(box.x + (box.width - sz.width) / 2, box.y + (box.height + sz.height) / 2);
    text(img, s, org, scale, colour, thickness, font);
}

int tileTop(int slot) { return DemoScreens::partyTop + DemoScreens::slotPitch * slot; }

// The selection screen's base layer: both parties on a dark blue background.
cv::Mat selectionBase() {
    cv::Mat img = gradient(cv::Scalar(90, 40, 30), cv::Scalar(60, 25, 45));
    // A lighter column behind the player's party.
    cv::rectangle(img, cv::Rect(540, 135, 740, 710), cv::Scalar(110, 60, 45), cv::FILLED);
    // Invented creatures: names and shapes of our own.
    static const char* const names[] = {"ZUMBRELL", "KORVINA", "PIMMOTH", "TALUVEX", "QUOBBLE", "MIRRAK"};
    for (int s = 0; s < 6; ++s) {
        cv::Rect tile(DemoScreens::partyLeft, tileTop(s), DemoScreens::tileWidth, DemoScreens::tileHeight);
        cv::Scalar c = DemoScreens::tileColour(s);
        cv::rectangle(img, tile, c, cv::FILLED);
        // A creature: body and head in a darker shade, an eye.
        cv::Scalar dark = c * 0.55;
        cv::ellipse(img, cv::Point(tile.x + 60, tile.y + 60), cv::Size(38, 30), 0, 0, 360, dark, cv::FILLED);
        cv::circle(img, cv::Point(tile.x + 85, tile.y + 30), 20, dark, cv::FILLED);
        cv::circle(img, cv::Point(tile.x + 92, tile.y + 26), 5, cv::Scalar(20, 20, 20), cv::FILLED);
        text(img, names[s], cv::Point(tile.x + 140, tile.y + 48), 1.3, cv::Scalar(20, 20, 20), 2);
        // Item and level bar.
        cv::rectangle(img, cv::Rect(tile.x + 140, tile.y + 66, 300, 16), c * 0.7, cv::FILLED);
        cv::rectangle(img, cv::Rect(tile.x + 140, tile.y + 66, 60 + 40 * s, 16), c * 0.35, cv::FILLED);
        text(img, "Lv.50", cv::Point(tile.x + 470, tile.y + 90), 0.9, cv::Scalar(30, 30, 30), 2);
    }
    // The opponent's party on the right.
    for (int s = 0; s < 6; ++s) {
        cv::Rect tile(1320, tileTop(s), 540, 95);
        cv::Scalar c = DemoScreens::tileColour(5 - s) * 0.8 + cv::Scalar(20, 20, 20);
        cv::rectangle(img, tile, cv::Scalar(70, 45, 45), cv::FILLED);
        cv::circle(img, cv::Point(tile.x + 60, tile.y + 48), 38, c, cv::FILLED);
        cv::rectangle(img, cv::Rect(tile.x + 120, tile.y + 30, 120 + 35 * s, 34), c, cv::FILLED);
    }
    return img;
}

cv::Rect markBox(int slot) {
    return cv::Rect(DemoScreens::markLeft, tileTop(slot) + DemoScreens::markTopInTile, DemoScreens::markSize,
                    DemoScreens::markSize);
}

// The box of a pick mark; its number is drawn crisp after the texture.
void drawPickBox(cv::Mat& img, int slot) {
    cv::rectangle(img, markBox(slot), cv::Scalar(160, 70, 25), cv::FILLED);
    cv::rectangle(img, markBox(slot), cv::Scalar(200, 120, 60), 2);
}

void drawBanner(cv::Mat& img, bool secondForm) {
    cv::Rect bar(60, 40, 840, 80);
    if (!secondForm) {
        cv::rectangle(img, bar, cv::Scalar(40, 40, 190), cv::FILLED);
        // A white diamond with a dark core as the banner's emblem.
        const std::vector<cv::Point> diamond{{110, 50}, {140, 80}, {110, 110}, {80, 80}};
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{diamond}, kWhite);
        cv::circle(img, cv::Point(110, 80), 9, cv::Scalar(40, 40, 120), cv::FILLED);
        text(img, "PICK 4 FOR BATTLE", cv::Point(160, 102), 1.7, kWhite, 3);
    } else {
        cv::rectangle(img, bar, cv::Scalar(140, 120, 20), cv::FILLED);
        for (int x = bar.x; x < bar.x + bar.width; x += 40)
            cv::line(img, cv::Point(x, bar.y + bar.height), cv::Point(x + 30, bar.y), cv::Scalar(120, 100, 15), 6);
        std::vector<cv::Point> star;
        for (int i = 0; i < 10; ++i) {
            double a = CV_PI / 2 + i * CV_PI / 5;
            int r = (i % 2 == 0) ? 30 : 12;
            star.emplace_back(820 + static_cast<int>(r * std::cos(a)), 80 - static_cast<int>(r * std::sin(a)));
        }
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{star}, cv::Scalar(0, 220, 255));
        text(img, "Choose your team!", cv::Point(90, 100), 1.5, cv::Scalar(30, 30, 30), 3,
             cv::FONT_HERSHEY_TRIPLEX);
    }
}

void drawOwariMarker(cv::Mat& img) {
    cv::Rect box(1400, 900, 480, 120);
    cv::rectangle(img, box, cv::Scalar(0, 190, 235), cv::FILLED);
    cv::rectangle(img, box, cv::Scalar(0, 90, 120), 4);
    std::vector<cv::Point> tri{{1430, 930}, {1430, 990}, {1475, 960}};
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{tri}, cv::Scalar(20, 20, 20));
    text(img, "DECIDE  1:30", cv::Point(1500, 978), 1.6, cv::Scalar(20, 20, 20), 3);
}

// A dark panel with white text: the thresholded tests keep only the text.
void drawWhiteMessage(cv::Mat& img, const cv::Rect& panel, const std::string& message, double scale) {
    cv::rectangle(img, panel, cv::Scalar(25, 20, 20), cv::FILLED);
    putCentredText(img, message, panel, scale, kWhite, 6);
}

void battleBase(cv::Mat& img) {
    // Field: sky, ground and two platforms with the two creatures.
    cv::rectangle(img, cv::Rect(0, 620, W, H - 620), cv::Scalar(70, 140, 90), cv::FILLED);
    cv::ellipse(img, cv::Point(1380, 470), cv::Size(260, 60), 0, 0, 360, cv::Scalar(80, 120, 150), cv::FILLED);
    cv::ellipse(img, cv::Point(520, 860), cv::Size(330, 80), 0, 0, 360, cv::Scalar(80, 120, 150), cv::FILLED);
    cv::circle(img, cv::Point(1380, 360), 110, DemoScreens::tileColour(4), cv::FILLED);
    cv::circle(img, cv::Point(520, 700), 150, DemoScreens::tileColour(0), cv::FILLED);
}

void drawHud(cv::Mat& img) {
    // Status panels with HP bars, away from the message areas.
    cv::rectangle(img, cv::Rect(1300, 40, 580, 110), cv::Scalar(60, 50, 50), cv::FILLED);
    cv::rectangle(img, cv::Rect(1330, 100, 520, 22), cv::Scalar(60, 200, 60), cv::FILLED);
    text(img, "QUOBBLE  Lv.50", cv::Point(1330, 85), 1.2, cv::Scalar(220, 220, 220), 2);
    cv::rectangle(img, cv::Rect(40, 930, 580, 110), cv::Scalar(60, 50, 50), cv::FILLED);
    cv::rectangle(img, cv::Rect(70, 990, 330, 22), cv::Scalar(40, 200, 230), cv::FILLED);
    text(img, "ZUMBRELL  Lv.50", cv::Point(70, 975), 1.2, cv::Scalar(220, 220, 220), 2);
}

void writeJpeg(const std::string& path, const cv::Mat& image) {
    try {
        ImageFile::writeJpeg(path, image, ImageFile::jpegQuality);
    } catch (const Failure& e) {
        throw std::runtime_error(e.what());
    }
}

// White text on pure black: every pixel that the thresholded test would drop
// becomes black, the rest keeps its colour.
cv::Mat whiteOnBlack(const cv::Mat& crop) {
    cv::Mat grey, mask;
    cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
    mask = grey > 240;
    cv::Mat out(crop.size(), crop.type(), cv::Scalar::all(0));
    crop.copyTo(out, mask);
    return out;
}

}  // namespace

cv::Scalar DemoScreens::tileColour(int slot) {
    static const cv::Scalar colours[6] = {
        {60, 60, 200}, {60, 170, 60}, {200, 90, 40}, {40, 180, 220}, {170, 60, 170}, {160, 160, 60},
    };
    return colours[((slot % 6) + 6) % 6];
}

cv::Mat DemoScreens::menu() {
    cv::Mat img = gradient(cv::Scalar(120, 80, 40), cv::Scalar(60, 40, 90));
    for (int i = 0; i < 5; ++i) {
        double a = i * 0.9;
        cv::circle(img, cv::Point(300 + 330 * i, 540 + static_cast<int>(200 * std::sin(a))), 140 + 20 * i,
                   cv::Scalar(140 - 10 * i, 90 + 15 * i, 70 + 20 * i), cv::FILLED);
    }
    static const char* const items[] = {"RATED MATCH", "FRIENDLY MATCH", "TOURNAMENTS", "TEAMS", "SETTINGS"};
    for (int i = 0; i < 5; ++i) {
        cv::Rect item(1240, 150 + 150 * i, 620, 110);
        cv::rectangle(img, item, i == 0 ? cv::Scalar(60, 180, 210) : cv::Scalar(190, 190, 190), cv::FILLED);
        text(img, items[i], cv::Point(item.x + 30, item.y + 70), 1.4, cv::Scalar(30, 30, 30), 3);
    }
    addTexture(img, 701);
    text(img, "ARENA LOBBY", cv::Point(80, 130), 2.2, cv::Scalar(230, 230, 230), 4);
    return img;
}

cv::Mat DemoScreens::selection(const std::vector<int>& pickedSlotsInOrder, bool secondForm, bool dialog) {
    cv::Mat img = selectionBase();
    for (size_t k = 0; k < pickedSlotsInOrder.size() && k < 4; ++k) {
        int slot = pickedSlotsInOrder[k];
        if (slot >= 0 && slot < 6) drawPickBox(img, slot);
    }
    addTexture(img, 101);
    drawBanner(img, secondForm);
    drawOwariMarker(img);
    for (size_t k = 0; k < pickedSlotsInOrder.size() && k < 4; ++k) {
        int slot = pickedSlotsInOrder[k];
        if (slot < 0 || slot >= 6) continue;
        putCentredText(img, std::to_string(k + 1), markBox(slot), 1.9, kWhite, 5);
    }
    if (dialog) {
        cv::Rect box(1000, 370, 500, 100);
        cv::rectangle(img, box, kWhite, cv::FILLED);
        putCentredText(img, "Is this OK?", box, 1.3, cv::Scalar(30, 30, 30), 2);
    }
    return img;
}

cv::Mat DemoScreens::selectionEnd() {
    cv::Mat img = selectionBase();
    addTexture(img, 102);
    text(img, "Waiting for opponent...", cv::Point(1300, 980), 1.3, cv::Scalar(200, 200, 200), 2);
    return img;
}

cv::Mat DemoScreens::battleStart() {
    cv::Mat img = gradient(cv::Scalar(30, 30, 120), cv::Scalar(20, 10, 60));
    // Speed lines from both sides towards the emblem.
    cv::RNG rng(303);
    for (int i = 0; i < 40; ++i) {
        int y = rng.uniform(0, H);
        int len = rng.uniform(200, 600);
        cv::line(img, cv::Point(0, y), cv::Point(len, y), cv::Scalar(60, 60, 170), rng.uniform(2, 8));
        cv::line(img, cv::Point(W - len, y), cv::Point(W, y), cv::Scalar(60, 60, 170), rng.uniform(2, 8));
    }
    addTexture(img, 301);
    cv::Point c(960, 540);
    cv::circle(img, c, 190, cv::Scalar(0, 200, 255), cv::FILLED);
    cv::circle(img, c, 190, cv::Scalar(20, 20, 20), 8);
    std::vector<cv::Point> left{{790, 420}, {950, 540}, {790, 660}};
    std::vector<cv::Point> right{{1130, 420}, {970, 540}, {1130, 660}};
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{left}, cv::Scalar(200, 60, 30));
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{right}, cv::Scalar(30, 30, 200));
    putCentredText(img, "VS", cv::Rect(860, 460, 200, 160), 4.0, cv::Scalar(20, 20, 20), 12);
    return img;
}

cv::Mat DemoScreens::battle() {
    cv::Mat img = gradient(cv::Scalar(200, 160, 110), cv::Scalar(170, 150, 120));
    battleBase(img);
    addTexture(img, 401);
    drawHud(img);
    return img;
}

cv::Mat DemoScreens::result() {
    cv::Mat img = gradient(cv::Scalar(200, 160, 110), cv::Scalar(170, 150, 120));
    battleBase(img);
    img *= 0.45;  // the field dims behind the message
    addTexture(img, 501);
    drawWhiteMessage(img, cv::Rect(420, 400, 1080, 140), "BATTLE OVER", 3.0);
    return img;
}

cv::Mat DemoScreens::surrender() {
    cv::Mat img = gradient(cv::Scalar(200, 160, 110), cv::Scalar(170, 150, 120));
    battleBase(img);
    img *= 0.45;
    addTexture(img, 601);
    drawHud(img);
    drawWhiteMessage(img, cv::Rect(320, 620, 1280, 140), "OPPONENT SURRENDERED", 2.3);
    return img;
}

cv::Mat DemoScreens::win() {
    cv::Mat img = gradient(cv::Scalar(40, 170, 230), cv::Scalar(20, 110, 190));
    addTexture(img, 701);
    cv::rectangle(img, cv::Rect(560, 120, 800, 180), cv::Scalar(30, 40, 60), cv::FILLED);
    putCentredText(img, "YOU WIN", cv::Rect(560, 120, 800, 180), 3.2, cv::Scalar(80, 230, 255), 8);
    return img;
}

cv::Mat DemoScreens::loss() {
    cv::Mat img = gradient(cv::Scalar(130, 90, 70), cv::Scalar(90, 60, 50));
    addTexture(img, 801);
    cv::rectangle(img, cv::Rect(560, 780, 800, 180), cv::Scalar(60, 40, 30), cv::FILLED);
    putCentredText(img, "YOU LOSE", cv::Rect(560, 780, 800, 180), 3.2, cv::Scalar(240, 200, 170), 8);
    return img;
}

nlohmann::ordered_json DemoScreens::regions() {
    auto r = [](int top, int bottom, int left, int right) {
        return nlohmann::ordered_json{{"top", top}, {"bottom", bottom}, {"left", left}, {"right", right}};
    };
    nlohmann::ordered_json j;
    j["sensyutu"] = r(20, 140, 40, 940);
    j["sensyutuowari"] = r(880, 1040, 1380, 1900);
    j["aitewomiru"] = r(300, 780, 660, 1260);
    j["syoubuni"] = r(380, 560, 400, 1520);
    j["kousan"] = r(600, 780, 300, 1620);
    j["kati"] = r(90, 330, 520, 1400);
    j["make"] = r(750, 990, 520, 1400);
    j["opoPokemon"] = r(140, 840, 1300, 1880);
    j["myPokemon"] = r(140, 840, 550, 1140);
    j[ScreenLayout::partyRegion] =
        r(partyTop, partyTop + ScreenLayout::partyHeight, partyLeft, partyLeft + ScreenLayout::partyWidth);
    // Slot 0's pick-number place: the mark with a margin around it. Slots 1
    // to 5 follow at the party's slot pitch.
    j[ScreenLayout::pickRegion(0)] = r(partyTop + 6, partyTop + 100, markLeft - 12, markLeft + markSize + 18);
    return j;
}

void DemoScreens::writeTemplates(const std::string& rootDir) {
    // Cut from the screens as a capture shows them: after a JPEG round trip.
    // Pick numbers 1 to 4 stand beside slots 0 to 3 of one selection screen.
    const cv::Mat sel = jpegRoundTrip(selection({0, 1, 2, 3}));
    auto picture = [&sel](const TemplateCatalogue::TemplateTest& t) -> cv::Mat {
        using ScreenStep::Test;
        if (t.isPickNumber()) return sel(kMarkTemplate + cv::Point(0, slotPitch * (t.pickNumber - 1)));
        switch (t.screen) {
            case Test::Sensyutu: return sel(kBannerTemplate);
            case Test::Sensyutu2: return jpegRoundTrip(selection({}, true))(kBannerTemplate);
            case Test::SensyutuOwari: return sel(kOwariTemplate);
            case Test::Aitewomiru: return jpegRoundTrip(battleStart())(kVsTemplate);
            case Test::Katimake: return whiteOnBlack(jpegRoundTrip(result())(kResultTemplate));
            case Test::Kousan: return whiteOnBlack(jpegRoundTrip(surrender())(kKousanTemplate));
            case Test::Win: return jpegRoundTrip(win())(kWinTemplate);
            case Test::Loss: return jpegRoundTrip(loss())(kLossTemplate);
        }
        throw std::logic_error("no demo picture for template " + t.file);
    };
    for (const auto& t : TemplateCatalogue::all()) {
        // The working folder lies in rootDir; the template folders beside it.
        const fs::path folder =
            fs::u8path(TemplateCatalogue::folderPath(t.folder, WorkFolders((fs::u8path(rootDir) / "work").u8string())))
                .lexically_normal();
        fs::create_directories(folder);
        writeJpeg((folder / t.file).u8string(), picture(t));
    }
}

std::vector<uchar> DemoScreens::toJpeg(const cv::Mat& image, int quality) {
    std::vector<uchar> buf;
    if (!cv::imencode(".jpg", image, buf, {cv::IMWRITE_JPEG_QUALITY, quality}))
        throw std::runtime_error("JPEG encoding failed");
    return buf;
}

cv::Mat DemoScreens::jpegRoundTrip(const cv::Mat& image, int quality) {
    return cv::imdecode(toJpeg(image, quality), cv::IMREAD_COLOR);
}

std::vector<DemoScreens::MatchScreen> DemoScreens::match() {
    std::vector<MatchScreen> out;
    const std::vector<int> picks = {2, 0, 5, 3};
    for (int round = 0; round < 2; ++round) {
        const bool second = round == 1;
        out.push_back({"menu", menu(), 1});
        out.push_back({"selection", selection({}, second), 1});
        for (size_t n = 1; n <= picks.size(); ++n)
            out.push_back({"selection, " + std::to_string(n) + " picks",
                           selection(std::vector<int>(picks.begin(), picks.begin() + static_cast<long>(n)), second), 1});
        out.push_back({"selection end", selectionEnd(), 1});
        out.push_back({"battle start", battleStart(), 1});
        out.push_back({"battle", battle(), 4});
        out.push_back({second ? "surrender" : "result", second ? surrender() : result(), 1});
        out.push_back({second ? "loss" : "win", second ? loss() : win(), 1});
    }
    return out;
}
