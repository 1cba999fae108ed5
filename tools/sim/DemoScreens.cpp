/*
 * Draws the invented screens of a match and derives from them what the recognition needs: the
 * region table, the template files and the expected state after each screen. A Layout holds
 * positions, colours and cut rectangles, so the same drawing code serves both the demo and a
 * second, differently arranged layout. Most screens are built in one order: flat shapes, then
 * texture, then the banners, texts and panels that must stay crisp. regions and writeTemplates use
 * the layout's cut rectangles or positions that match them, so a change of layout has to keep
 * drawing, cuts and regions together. The textures are the shared state, cached under a lock.
 */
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

using Layout = DemoScreens::Layout;

const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kBlack(0, 0, 0);

// Vertical gradient between two colours.
cv::Mat gradient(const cv::Scalar& top, const cv::Scalar& bottom) {
    // One column is computed and then repeated across the frame, since the colour depends on the
    // row alone.
    cv::Mat column(H, 1, CV_8UC3);
    for (int y = 0; y < H; ++y) {
        // Dividing by H - 1 makes t exactly 0 in the top row and 1 in the bottom row, so both
        // given colours appear. Halfway between 90 and 60 a channel is 75.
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
// The mean of the stored texture: shade 0..20 averages 10 and grain 0..22 averages 11, so 21 is
// taken off again and the overall brightness stays about the same.
constexpr int kTextureOffset = kShade + kGrain / 2;

// The lock is held while a texture is made, so a second caller with the same seed waits and finds
// it finished. The reference stays valid after the lock is released, because a std::map does not
// move its elements on insertion and nothing here erases them or changes a stored texture.
const cv::Mat& textureFor(uint64 seed) {
    static std::mutex lock;
    static std::map<uint64, cv::Mat> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(seed);
    if (it != cache.end()) return it->second;
    cv::RNG rng(seed);
    // A coarse grid of 48 by 27 cells, enlarged to the frame, gives the soft shading. It is signed
    // 16-bit so that values below 0 from the cubic enlargement do not wrap round.
    cv::Mat coarse(27, 48, CV_16SC3);
    // The upper bound of fill is exclusive for integers, hence the + 1: the values are 0..20. Both
    // fills draw from the same generator, so swapping them would change the pictures.
    rng.fill(coarse, cv::RNG::UNIFORM, 0, 2 * kShade + 1);
    cv::Mat shade16, shade;
    cv::resize(coarse, shade16, cv::Size(W, H), 0, 0, cv::INTER_CUBIC);
    shade16.convertTo(shade, CV_8UC3);  // cubic overshoot saturates at 0
    cv::Mat texture(H, W, CV_8UC3);
    rng.fill(texture, cv::RNG::UNIFORM, 0, kGrain + 1);
    texture += shade;
    return cache.emplace(seed, texture).first->second;
}

// Both steps saturate. A channel at 255 stays 255 after the addition and ends at 234, so nothing
// textured can pass the thresholded test's limit of 240, and white that must stay white has to be
// drawn afterwards. At the dark end, 5 plus a texture value of 3 ends at 0.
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
    // putText takes the left end of the baseline, hence the plus sign for y. A text 60 high in a
    // box at y 400 with height 140 gets its baseline at 500 and fills 440 to 500, with 40 free
    // above and below. Strokes below the baseline are not counted.
    cv::Point org(box.x + (box.width - sz.width) / 2, box.y + (box.height + sz.height) / 2);
    text(img, s, org, scale, colour, thickness, font);
}

// A vertical offset inside a box of height `height`, given for a box of
// height `base`: the demo's boxes keep their offsets exactly.
int scaled(int offset, int height, int base) { return offset * height / base; }

// The selection screen's base layer: both parties on a dark background.
cv::Mat selectionBase(const Layout& l) {
    cv::Mat img = gradient(l.selectionTop, l.selectionBottom);
    // A lighter panel behind the player's party.
    cv::rectangle(img, l.partyPanel, l.partyPanelColour, cv::FILLED);
    // Invented creatures: names and shapes of our own.
    static const char* const names[] = {"ZUMBRELL", "KORVINA", "PIMMOTH", "TALUVEX", "QUOBBLE", "MIRRAK"};
    // Six cards, one per slot. The details are placed relative to the card's corner, so they move
    // with the party when a layout puts it elsewhere.
    for (int s = 0; s < 6; ++s) {
        const cv::Rect tile = l.card(s);
        cv::Scalar c = l.tileColours[std::size_t(s)];
        cv::rectangle(img, tile, c, cv::FILLED);
        // A creature: body and head in a darker shade, an eye.
        cv::Scalar dark = c * 0.55;
        cv::ellipse(img, cv::Point(tile.x + 60, tile.y + 60), cv::Size(38, 30), 0, 0, 360, dark, cv::FILLED);
        cv::circle(img, cv::Point(tile.x + 85, tile.y + 30), 20, dark, cv::FILLED);
        cv::circle(img, cv::Point(tile.x + 92, tile.y + 26), 5, cv::Scalar(20, 20, 20), cv::FILLED);
        text(img, names[s], cv::Point(tile.x + 140, tile.y + 48), 1.3, cv::Scalar(20, 20, 20), 2);
        // Item and level bar.
        cv::rectangle(img, cv::Rect(tile.x + 140, tile.y + 66, 300, 16), c * 0.7, cv::FILLED);
        // The filled part grows with the slot from 60 to 260 pixels and so stays within the
        // 300-pixel bar.
        cv::rectangle(img, cv::Rect(tile.x + 140, tile.y + 66, 60 + 40 * s, 16), c * 0.35, cv::FILLED);
        text(img, "Lv.50", cv::Point(tile.x + 470, tile.y + 90), 0.9, cv::Scalar(30, 30, 30), 2);
    }
    // The opponent's party.
    for (int s = 0; s < 6; ++s) {
        const cv::Rect tile = l.opponentCardAt(s);
        // Takes the party colours in reverse order and dulls them, so a channel of 200 becomes
        // 180. The opponent's cards thus differ from the player's card in the same row.
        cv::Scalar c = l.tileColours[std::size_t(5 - s)] * 0.8 + cv::Scalar(20, 20, 20);
        cv::rectangle(img, tile, l.opponentCardColour, cv::FILLED);
        cv::circle(img, cv::Point(tile.x + 60, tile.y + 48), 38, c, cv::FILLED);
        cv::rectangle(img, cv::Rect(tile.x + 120, tile.y + 30, 120 + 35 * s, 34), c, cv::FILLED);
    }
    return img;
}

// The box of a pick mark; its number is drawn crisp after the texture.
void drawPickBox(cv::Mat& img, const Layout& l, int slot) {
    // Drawn before the texture, so the box gets grain like its surroundings. Its digit must wait,
    // as white would fall to 234 at most.
    cv::rectangle(img, l.markBox(slot), l.markFill, cv::FILLED);
    cv::rectangle(img, l.markBox(slot), l.markEdge, 2);
}

void drawBanner(cv::Mat& img, const Layout& l, bool secondForm) {
    const cv::Rect bar = l.banner;
    // Vertical offsets are given for a banner 80 high. In one 96 high, offset 10 becomes 12 and 40
    // becomes 48. Horizontal offsets are not scaled, so a layout's banner must be wide enough for
    // them.
    auto y = [&bar](int offset) { return bar.y + scaled(offset, bar.height, 80); };
    if (!secondForm) {
        cv::rectangle(img, bar, l.bannerColour, cv::FILLED);
        // A white diamond with a dark core as the banner's emblem.
        const std::vector<cv::Point> diamond{{bar.x + 50, y(10)}, {bar.x + 80, y(40)}, {bar.x + 50, y(70)}, {bar.x + 20, y(40)}};
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{diamond}, kWhite);
        // The core is the banner colour at half strength plus a little grey: (40, 40, 190) becomes
        // (40, 40, 120).
        cv::circle(img, cv::Point(bar.x + 50, y(40)), 9, l.bannerColour * 0.5 + cv::Scalar(20, 20, 25), cv::FILLED);
        text(img, "PICK 4 FOR BATTLE", cv::Point(bar.x + 100, y(62)), 1.7, kWhite, 3);
    } else {
        cv::rectangle(img, bar, l.banner2Colour, cv::FILLED);
        for (int x = bar.x; x < bar.x + bar.width; x += 40)
            cv::line(img, cv::Point(x, bar.y + bar.height), cv::Point(x + 30, bar.y), l.banner2Stripes, 6);
        std::vector<cv::Point> star;
        // Ten corners 36 degrees apart, alternately 30 and 12 pixels from the centre, make five
        // points. The first is at 90 degrees, and the sine is subtracted because y grows
        // downwards, so one point stands upright.
        for (int i = 0; i < 10; ++i) {
            double a = CV_PI / 2 + i * CV_PI / 5;
            int r = (i % 2 == 0) ? 30 : 12;
            star.emplace_back(bar.x + 760 + static_cast<int>(r * std::cos(a)), y(40) - static_cast<int>(r * std::sin(a)));
        }
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{star}, cv::Scalar(0, 220, 255));
        text(img, "Choose your team!", cv::Point(bar.x + 30, y(60)), 1.5, cv::Scalar(30, 30, 30), 3,
             cv::FONT_HERSHEY_TRIPLEX);
    }
}

void drawOwariMarker(cv::Mat& img, const Layout& l) {
    const cv::Rect box = l.owari;
    // The offsets belong to a box 120 high. The division drops the fraction: at height 115, offset
    // 90 becomes 86.
    auto y = [&box](int offset) { return box.y + scaled(offset, box.height, 120); };
    cv::rectangle(img, box, l.owariColour, cv::FILLED);
    cv::rectangle(img, box, l.owariEdge, 4);
    std::vector<cv::Point> tri{{box.x + 30, y(30)}, {box.x + 30, y(90)}, {box.x + 75, y(60)}};
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{tri}, cv::Scalar(20, 20, 20));
    text(img, "DECIDE  1:30", cv::Point(box.x + 100, y(78)), 1.6, cv::Scalar(20, 20, 20), 3);
}

// A dark panel with white text: the thresholded tests keep only the text.
void drawWhiteMessage(cv::Mat& img, const Layout& l, const cv::Rect& panel, const std::string& message, double scale) {
    cv::rectangle(img, panel, l.messagePanel, cv::FILLED);
    // The text colour must have a grey value above 240, or the thresholded template made from this
    // panel would be empty.
    putCentredText(img, message, panel, scale, l.messageText, 6);
}

void battleBase(cv::Mat& img) {
    // Field: sky, ground and two platforms with the two creatures.
    cv::rectangle(img, cv::Rect(0, 620, W, H - 620), cv::Scalar(70, 140, 90), cv::FILLED);
    cv::ellipse(img, cv::Point(1380, 470), cv::Size(260, 60), 0, 0, 360, cv::Scalar(80, 120, 150), cv::FILLED);
    cv::ellipse(img, cv::Point(520, 860), cv::Size(330, 80), 0, 0, 360, cv::Scalar(80, 120, 150), cv::FILLED);
    // Slots 4 and 0 are the tile colours of QUOBBLE and ZUMBRELL, the two names drawHud writes on
    // its panels.
    cv::circle(img, cv::Point(1380, 360), 110, DemoScreens::tileColour(4), cv::FILLED);
    cv::circle(img, cv::Point(520, 700), 150, DemoScreens::tileColour(0), cv::FILLED);
}

void drawHud(cv::Mat& img) {
    // Status panels with HP bars, away from the message areas.
    cv::rectangle(img, cv::Rect(1300, 40, 580, 110), cv::Scalar(60, 50, 50), cv::FILLED);
    cv::rectangle(img, cv::Rect(1330, 100, 520, 22), cv::Scalar(60, 200, 60), cv::FILLED);
    // At 220 the panel text lies below the limit of 240, so the thresholded tests drop it even
    // though it is drawn crisp.
    text(img, "QUOBBLE  Lv.50", cv::Point(1330, 85), 1.2, cv::Scalar(220, 220, 220), 2);
    cv::rectangle(img, cv::Rect(40, 930, 580, 110), cv::Scalar(60, 50, 50), cv::FILLED);
    cv::rectangle(img, cv::Rect(70, 990, 330, 22), cv::Scalar(40, 200, 230), cv::FILLED);
    text(img, "ZUMBRELL  Lv.50", cv::Point(70, 975), 1.2, cv::Scalar(220, 220, 220), 2);
}

// Turns a Failure from ImageFile into a std::runtime_error with the same text, the type toJpeg
// also throws.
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
    // The comparison is strict: grey 240 becomes black and 241 stays. The result is a mask of 255
    // and 0.
    mask = grey > 240;
    cv::Mat out(crop.size(), crop.type(), cv::Scalar::all(0));
    // Copies just the masked pixels, so the others keep the black that `out` was filled with.
    crop.copyTo(out, mask);
    return out;
}

}  // namespace

// Only the corner comes from the layout; pitch and card size are ScreenLayout constants shared by
// all layouts.
cv::Rect Layout::card(int slot) const {
    return cv::Rect(party.x, party.y + ScreenLayout::slotPitch * slot, ScreenLayout::tileWidth, ScreenLayout::tileHeight);
}

// Adding a point moves a rectangle without resizing it, so slot 0's card is shifted down by whole
// pitches.
cv::Rect Layout::opponentCardAt(int slot) const { return opponentCard + cv::Point(0, ScreenLayout::slotPitch * slot); }

// Uses the same pitch as the cards, so a mark keeps its place beside its card in each slot.
cv::Rect Layout::markBox(int slot) const { return mark + cv::Point(0, ScreenLayout::slotPitch * slot); }

// Made once, on the first call, and then shared. regions compares addresses with this object, so a
// copy of the demo layout would not be taken for the demo there.
const Layout& Layout::demo() {
    static const Layout l = [] {
        Layout d;
        // Colours are in OpenCV's order, blue, green, red. Rectangles are left, top, width,
        // height.
        d.selectionTop = {90, 40, 30};
        d.selectionBottom = {60, 25, 45};
        d.partyPanel = {540, 135, 740, 710};
        d.partyPanelColour = {110, 60, 45};
        d.party = {partyLeft, partyTop};
        d.tileColours = {cv::Scalar(60, 60, 200), cv::Scalar(60, 170, 60), cv::Scalar(200, 90, 40),
                         cv::Scalar(40, 180, 220), cv::Scalar(170, 60, 170), cv::Scalar(160, 160, 60)};
        d.opponentCard = {1320, partyTop, 540, 95};
        d.opponentCardColour = {70, 45, 45};
        d.mark = {markLeft, partyTop + markTopInTile, markSize, markSize};
        d.markFill = {160, 70, 25};
        d.markEdge = {200, 120, 60};
        d.markTextScale = 1.9;
        d.banner = {60, 40, 840, 80};
        d.bannerColour = {40, 40, 190};
        d.banner2Colour = {140, 120, 20};
        d.banner2Stripes = {120, 100, 15};
        d.owari = {1400, 900, 480, 120};
        d.owariColour = {0, 190, 235};
        d.owariEdge = {0, 90, 120};
        d.waiting = {1300, 980};
        d.vsCentre = {960, 540};
        d.vsRadius = 190;
        d.vsColour = {0, 200, 255};
        d.resultPanel = {420, 400, 1080, 140};
        d.surrenderPanel = {320, 620, 1280, 140};
        d.resultScale = 3.0;
        d.surrenderScale = 2.3;
        d.messagePanel = {25, 20, 20};
        d.messageText = kWhite;
        d.winPanel = {560, 120, 800, 180};
        d.winTop = {40, 170, 230};
        d.winBottom = {20, 110, 190};
        d.winPanelColour = {30, 40, 60};
        d.winText = {80, 230, 255};
        d.lossPanel = {560, 780, 800, 180};
        d.lossTop = {130, 90, 70};
        d.lossBottom = {90, 60, 50};
        d.lossPanelColour = {60, 40, 30};
        d.lossText = {240, 200, 170};
        // The cuts are the parts of the screens that become templates, and each must stay on what
        // it shows. The banner cut spans 70..760 by 46..114, inside the banner's 60..900 by
        // 40..120.
        d.bannerCut = {70, 46, 690, 68};
        d.owariCut = {1410, 905, 460, 110};
        // A square of 300 centred on the emblem: 960 - 150 = 810 and 540 - 150 = 390. It must move
        // along with vsCentre.
        d.vsCut = {810, 390, 300, 300};
        d.resultCut = {450, 420, 1020, 100};
        d.kousanCut = {340, 640, 1240, 100};
        d.winCut = {580, 130, 760, 160};
        d.lossCut = {580, 790, 760, 160};
        // The mark with 4 pixels on each side, so the edge of the box and a little background
        // belong to the template.
        d.markCut = {markLeft - 4, partyTop + markTopInTile - 4, markSize + 8, markSize + 8};
        return d;
    }();
    return l;
}

// Shares no rectangle with the demo, so it shows whether something depends on the demo's
// positions. Pitch, card size and pick count still come from ScreenLayout.
const Layout& Layout::unseen() {
    static const Layout l = [] {
        Layout u;
        u.selectionTop = {40, 70, 35};
        u.selectionBottom = {25, 45, 60};
        // The player's party on the left, its marks right of it; the
        // opponent's further right and lower; the banner at the top right,
        // the marker at the bottom left.
        u.partyPanel = {80, 215, 700, 710};
        u.partyPanelColour = {55, 95, 60};
        u.party = {100, 230};
        u.tileColours = {cv::Scalar(120, 200, 90), cv::Scalar(60, 120, 210), cv::Scalar(210, 180, 70),
                         cv::Scalar(150, 80, 200), cv::Scalar(80, 210, 210), cv::Scalar(200, 140, 140)};
        u.opponentCard = {1240, 190, 500, 100};
        u.opponentCardColour = {45, 60, 80};
        u.mark = {690, 248, 72, 72};
        u.markFill = {40, 110, 170};
        u.markEdge = {90, 160, 220};
        u.markTextScale = 2.1;
        u.banner = {1000, 50, 880, 96};
        u.bannerColour = {150, 60, 120};
        u.banner2Colour = {50, 130, 150};
        u.banner2Stripes = {40, 110, 125};
        u.owari = {60, 945, 540, 115};
        u.owariColour = {210, 120, 30};
        u.owariEdge = {120, 60, 10};
        u.waiting = {760, 1010};
        u.vsCentre = {1400, 560};
        u.vsRadius = 150;
        u.vsColour = {60, 220, 120};
        u.resultPanel = {260, 720, 1300, 150};
        u.surrenderPanel = {420, 180, 1280, 130};
        u.resultScale = 2.6;
        u.surrenderScale = 2.1;
        u.messagePanel = {45, 30, 15};
        // Not pure white, yet its grey value is about 253, so the thresholded tests keep it.
        u.messageText = {250, 252, 255};
        u.winPanel = {180, 640, 720, 200};
        u.winTop = {150, 60, 40};
        u.winBottom = {110, 40, 30};
        u.winPanelColour = {20, 50, 30};
        u.winText = {120, 255, 180};
        u.lossPanel = {1020, 110, 760, 170};
        u.lossTop = {60, 60, 120};
        u.lossBottom = {40, 40, 90};
        u.lossPanelColour = {30, 30, 70};
        u.lossText = {200, 220, 250};
        u.bannerCut = {1010, 56, 740, 84};
        u.owariCut = {70, 952, 510, 100};
        // 260 square round the centre (1400, 560), reaching 130 to each side of it, within the
        // radius of 150.
        u.vsCut = {1270, 430, 260, 260};
        u.resultCut = {290, 738, 1240, 114};
        u.kousanCut = {450, 195, 1220, 100};
        u.winCut = {200, 660, 680, 160};
        u.lossCut = {1040, 125, 720, 140};
        // The mark at (690, 248), 72 square, widened by 4 on each side. It has to be changed
        // together with u.mark.
        u.markCut = {686, 244, 80, 80};
        return u;
    }();
    return l;
}

// Accepts any slot number, negative ones too. % keeps the sign in C++, so -1 gives -1, then 5
// after adding 6; 7 gives 1.
cv::Scalar DemoScreens::tileColour(int slot) { return Layout::demo().tileColours[std::size_t(((slot % 6) + 6) % 6)]; }

// Takes no layout: the menu is the same picture in each match.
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
    return selection(Layout::demo(), pickedSlotsInOrder, secondForm, dialog);
}

cv::Mat DemoScreens::selection(const Layout& l, const std::vector<int>& pickedSlotsInOrder, bool secondForm,
                               bool dialog) {
    cv::Mat img = selectionBase(l);
    // Marks beyond pickCount are left out. A slot out of range gets no box but still uses up its
    // number, so {2, 9, 0} puts 1 at slot 2 and 3 at slot 0.
    for (size_t k = 0; k < pickedSlotsInOrder.size() && k < size_t(ScreenLayout::pickCount); ++k) {
        int slot = pickedSlotsInOrder[k];
        if (slot >= 0 && slot < ScreenLayout::slotCount) drawPickBox(img, l, slot);
    }
    // The texture goes between the boxes and the crisp parts. Drawn earlier, the white of banner
    // and digits would be lowered to 234 or less.
    addTexture(img, 101);
    drawBanner(img, l, secondForm);
    drawOwariMarker(img, l);
    // The same limits as in the loop above, so each digit lands on a box that was drawn. The digit
    // is the position in the list, not the slot.
    for (size_t k = 0; k < pickedSlotsInOrder.size() && k < size_t(ScreenLayout::pickCount); ++k) {
        int slot = pickedSlotsInOrder[k];
        if (slot < 0 || slot >= ScreenLayout::slotCount) continue;
        putCentredText(img, std::to_string(k + 1), l.markBox(slot), l.markTextScale, kWhite, 5);
    }
    if (dialog) {
        // Over the probe window of slot 2, wherever the layout puts the party:
        // the probes are the tool's.
        cv::Rect box(1000, 370, 500, 100);
        // The box covers rows 370..469 and columns 1000..1499. Slot 2's window, rows 395..404 and
        // columns 1144..1152, lies within it, while the windows of slots 1 and 3, at rows 280 and
        // 510, do not. Filled after the texture, it stays at 255.
        cv::rectangle(img, box, kWhite, cv::FILLED);
        putCentredText(img, "Is this OK?", box, 1.3, cv::Scalar(30, 30, 30), 2);
    }
    return img;
}

cv::Mat DemoScreens::selectionEnd() { return selectionEnd(Layout::demo()); }

cv::Mat DemoScreens::selectionEnd(const Layout& l) {
    // The same parties as in selection, but without banner, marker or marks: their absence is what
    // tells the two screens apart.
    cv::Mat img = selectionBase(l);
    addTexture(img, 102);
    text(img, "Waiting for opponent...", l.waiting, 1.3, cv::Scalar(200, 200, 200), 2);
    return img;
}

cv::Mat DemoScreens::battleStart() { return battleStart(Layout::demo()); }

cv::Mat DemoScreens::battleStart(const Layout& l) {
    cv::Mat img = gradient(cv::Scalar(30, 30, 120), cv::Scalar(20, 10, 60));
    // Speed lines from both sides towards the emblem.
    cv::RNG rng(303);
    // The fixed seed gives the same lines on each call. One more draw from `rng` in this loop
    // would change all the lines after it.
    for (int i = 0; i < 40; ++i) {
        int y = rng.uniform(0, H);
        // Lengths are 200 to 599, so the lines stop before column 600 on the left and mirror that
        // on the right.
        int len = rng.uniform(200, 600);
        cv::line(img, cv::Point(0, y), cv::Point(len, y), cv::Scalar(60, 60, 170), rng.uniform(2, 8));
        cv::line(img, cv::Point(W - len, y), cv::Point(W, y), cv::Scalar(60, 60, 170), rng.uniform(2, 8));
    }
    addTexture(img, 301);
    // The emblem's parts are given for a radius of 190 and scaled to the
    // layout's.
    const cv::Point c = l.vsCentre;
    const int r = l.vsRadius;
    // Multiplies before dividing, as integers, so small offsets are not lost. With radius 150,
    // -170 becomes -134 and 120 becomes 94, cut towards zero.
    auto at = [&c, r](int dx, int dy) { return cv::Point(c.x + dx * r / 190, c.y + dy * r / 190); };
    cv::circle(img, c, r, l.vsColour, cv::FILLED);
    cv::circle(img, c, r, cv::Scalar(20, 20, 20), 8);
    std::vector<cv::Point> left{at(-170, -120), at(-10, 0), at(-170, 120)};
    std::vector<cv::Point> right{at(170, -120), at(10, 0), at(170, 120)};
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{left}, cv::Scalar(200, 60, 30));
    cv::fillPoly(img, std::vector<std::vector<cv::Point>>{right}, cv::Scalar(30, 30, 200));
    const cv::Point corner = at(-100, -80);
    // The letters scale with the emblem: 4.0 at radius 190 and about 3.2 at 150. The stroke width
    // stays at 12.
    putCentredText(img, "VS", cv::Rect(corner, at(100, 80)), 4.0 * r / 190, cv::Scalar(20, 20, 20), 12);
    return img;
}

cv::Mat DemoScreens::battle() {
    cv::Mat img = gradient(cv::Scalar(200, 160, 110), cv::Scalar(170, 150, 120));
    battleBase(img);
    addTexture(img, 401);
    // Drawn after the texture, so the panels stay flat and their text keeps hard edges.
    drawHud(img);
    return img;
}

cv::Mat DemoScreens::result() { return result(Layout::demo()); }

cv::Mat DemoScreens::result(const Layout& l) {
    cv::Mat img = gradient(cv::Scalar(200, 160, 110), cv::Scalar(170, 150, 120));
    battleBase(img);
    // Must come before the texture and the message. Done later, it would darken the white text to
    // about 115, and the thresholded test would find nothing.
    img *= 0.45;  // the field dims behind the message
    addTexture(img, 501);
    drawWhiteMessage(img, l, l.resultPanel, "BATTLE OVER", l.resultScale);
    return img;
}

cv::Mat DemoScreens::surrender() { return surrender(Layout::demo()); }

cv::Mat DemoScreens::surrender(const Layout& l) {
    cv::Mat img = gradient(cv::Scalar(200, 160, 110), cv::Scalar(170, 150, 120));
    battleBase(img);
    img *= 0.45;
    addTexture(img, 601);
    // Added after the dimming, so the status panels stay at full brightness over a darkened field.
    drawHud(img);
    drawWhiteMessage(img, l, l.surrenderPanel, "OPPONENT SURRENDERED", l.surrenderScale);
    return img;
}

cv::Mat DemoScreens::win() { return win(Layout::demo()); }

cv::Mat DemoScreens::win(const Layout& l) {
    cv::Mat img = gradient(l.winTop, l.winBottom);
    addTexture(img, 701);
    cv::rectangle(img, l.winPanel, l.winPanelColour, cv::FILLED);
    // The demo's text colour has a grey value of about 220 and would not survive the threshold;
    // writeTemplates therefore cuts this screen plain.
    putCentredText(img, "YOU WIN", l.winPanel, 3.2, l.winText, 8);
    return img;
}

cv::Mat DemoScreens::loss() { return loss(Layout::demo()); }

cv::Mat DemoScreens::loss(const Layout& l) {
    cv::Mat img = gradient(l.lossTop, l.lossBottom);
    addTexture(img, 801);
    cv::rectangle(img, l.lossPanel, l.lossPanelColour, cv::FILLED);
    putCentredText(img, "YOU LOSE", l.lossPanel, 3.2, l.lossText, 8);
    return img;
}

nlohmann::ordered_json DemoScreens::regions() { return regions(Layout::demo()); }

nlohmann::ordered_json DemoScreens::regions(const Layout& l) {
    auto r = [](int top, int bottom, int left, int right) {
        return nlohmann::ordered_json{{"top", top}, {"bottom", bottom}, {"left", left}, {"right", right}};
    };
    // Bottom and right are one past the last row and column: a box at y 46 with height 68 gives
    // top 46 and bottom 114.
    auto box = [&r](const cv::Rect& b) { return r(b.y, b.y + b.height, b.x, b.x + b.width); };
    nlohmann::ordered_json j;
    // Compares the address, not the contents. The demo has hand-set regions, the others are worked
    // out from their cuts.
    if (&l == &Layout::demo()) {
        // A region must hold its template with room to spare: rows 20..140 and columns 40..940
        // surround the banner cut at 46..114 and 70..760. The other screen regions below follow
        // the same rule.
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
        // Slot 0's pick-number place: the mark with a margin around it. Slots
        // 1 to 5 follow at the party's slot pitch.
        j[ScreenLayout::pickRegion(0)] = r(partyTop + 6, partyTop + 100, markLeft - 12, markLeft + markSize + 18);
        return j;
    }
    // Any other layout: each screen region is its template's cut with room
    // on every side; the party crops are the cards' own rectangles, and the
    // party image starts at slot 0's card.
    const cv::Rect frame(0, 0, W, H);
    auto around = [&box, &frame](const cv::Rect& cut, int room) {
        // The intersection with the frame keeps a cut near the border from giving a region outside
        // the picture. The cut at (70, 952), 510 by 100, with room 20 gives left 50, top 932,
        // right 600 and bottom 1072.
        return box(cv::Rect(cut.x - room, cut.y - room, cut.width + 2 * room, cut.height + 2 * room) & frame);
    };
    constexpr int room = 20;
    j["sensyutu"] = around(l.bannerCut, room);
    j["sensyutuowari"] = around(l.owariCut, room);
    j["aitewomiru"] = around(l.vsCut, room);
    j["syoubuni"] = around(l.resultCut, room);
    j["kousan"] = around(l.kousanCut, room);
    j["kati"] = around(l.winCut, room);
    j["make"] = around(l.lossCut, room);
    // The union of the first and last card covers the whole column, with the gaps between the
    // cards.
    j["opoPokemon"] = box(l.opponentCardAt(0) | l.opponentCardAt(ScreenLayout::slotCount - 1));
    j["myPokemon"] = box(l.card(0) | l.card(ScreenLayout::slotCount - 1));
    j[ScreenLayout::partyRegion] = box(cv::Rect(l.party.x, l.party.y, ScreenLayout::partyWidth, ScreenLayout::partyHeight));
    // Less room than for the screens: the cut 686..766 by 244..324 becomes 680..772 by 238..330.
    // Just slot 0 is written, as in the demo.
    j[ScreenLayout::pickRegion(0)] = around(l.markCut, 6);
    return j;
}

void DemoScreens::writeTemplates(const std::string& rootDir) { writeTemplates(Layout::demo(), rootDir); }

void DemoScreens::writeTemplates(const Layout& l, const std::string& rootDir) {
    // Cut from the screens as a capture shows them: after a JPEG round trip.
    // Pick numbers 1 to 4 stand beside slots 0 to 3 of one selection screen.
    const cv::Mat sel = jpegRoundTrip(selection(l, {0, 1, 2, 3}));
    auto picture = [&sel, &l](const TemplateCatalogue::TemplateTest& t) -> cv::Mat {
        using ScreenStep::Test;
        // Pick numbers are tested first, because their cut depends on the number and not on a
        // screen. Number 1 is cut beside slot 0, number 3 two pitches lower.
        if (t.isPickNumber()) return sel(l.markCut + cv::Point(0, slotPitch * (t.pickNumber - 1)));
        switch (t.screen) {
            case Test::Sensyutu: return sel(l.bannerCut);
            // Cut from its own picture but at the same place as the first form, so both templates
            // have one size. The cut shares the pixels of the temporary picture, and cv::Mat's
            // reference count keeps them alive.
            case Test::Sensyutu2: return jpegRoundTrip(selection(l, {}, true))(l.bannerCut);
            case Test::SensyutuOwari: return sel(l.owariCut);
            case Test::Aitewomiru: return jpegRoundTrip(battleStart(l))(l.vsCut);
            // The threshold is applied after the JPEG round trip, so edge pixels that compression
            // pulled down to 240 or less turn black, as they would in a capture.
            case Test::Katimake: return whiteOnBlack(jpegRoundTrip(result(l))(l.resultCut));
            case Test::Kousan: return whiteOnBlack(jpegRoundTrip(surrender(l))(l.kousanCut));
            case Test::Win: return jpegRoundTrip(win(l))(l.winCut);
            case Test::Loss: return jpegRoundTrip(loss(l))(l.lossCut);
        }
        // Reached when the catalogue names a screen that has no case above: a new template needs
        // its demo picture added here.
        throw std::logic_error("no demo picture for template " + t.file);
    };
    for (const auto& t : TemplateCatalogue::all()) {
        // The working folder lies in rootDir; the template folders beside it.
        const fs::path folder =
            fs::u8path(TemplateCatalogue::folderPath(t.folder, WorkFolders((fs::u8path(rootDir) / "work").u8string())))
                .lexically_normal();
        fs::create_directories(folder);
        // The file is compressed once more on writing, so a template read back can differ slightly
        // from the picture it was cut from.
        writeJpeg((folder / t.file).u8string(), picture(t));
    }
}

std::vector<uchar> DemoScreens::toJpeg(const cv::Mat& image, int quality) {
    std::vector<uchar> buf;
    // The ".jpg" picks the encoder. imencode can report failure by returning false, which would
    // otherwise leave the caller with useless bytes.
    if (!cv::imencode(".jpg", image, buf, {cv::IMWRITE_JPEG_QUALITY, quality}))
        throw std::runtime_error("JPEG encoding failed");
    return buf;
}

cv::Mat DemoScreens::jpegRoundTrip(const cv::Mat& image, int quality) {
    // Decodes to three 8-bit channels, the same form as a capture read from a file, with the
    // compression errors included.
    return cv::imdecode(toJpeg(image, quality), cv::IMREAD_COLOR);
}

std::vector<DemoScreens::MatchScreen> DemoScreens::match() { return match(Layout::demo()); }

std::vector<DemoScreens::MatchScreen> DemoScreens::match(const Layout& l) {
    std::vector<MatchScreen> out;
    const std::vector<int> picks = {2, 0, 5, 3};
    // What the tool makes of each screen: it enters the selection on the
    // banner, reads a pick more on each screen of picks, waits for the battle
    // once the marker goes, counts down from the battle start and stops at
    // the result or the surrender, until the next selection. The pick list
    // stays as it is until the count of picks shown changes.
    ScreenLayout::PickList held = ScreenLayout::noPicks();
    // `held` is captured by reference and copied into each entry as it stands at the call, so it
    // must be updated before the screen it belongs to is added.
    auto add = [&out, &held](const std::string& name, cv::Mat picture, int units, Situation after) {
        out.push_back({name, std::move(picture), units, after, held});
    };
    // Two rounds of 11 screens: the first with the first banner form, a result and a win, the
    // second with the other form, a surrender and a loss.
    for (int round = 0; round < 2; ++round) {
        const bool second = round == 1;
        // The menu changes no state, so the expected one is what came before: FLAT at the start,
        // MATCHING after the first round.
        add("menu", menu(), 1, second ? Situation::MATCHING : Situation::FLAT);
        // In the second round the expected list is still 2, 0, 5, 3 here, although the screen
        // shows no marks.
        add("selection", selection(l, {}, second), 1, Situation::SENSYUTU);
        for (size_t n = 1; n <= picks.size(); ++n) {
            // Slots not yet picked hold -1: for n = 2 the list is 2, 0, -1, -1. The test k < n
            // also keeps the index within `picks`.
            for (size_t k = 0; k < held.size(); ++k) held[k] = k < n ? picks[k] : -1;
            add("selection, " + std::to_string(n) + " picks",
                selection(l, std::vector<int>(picks.begin(), picks.begin() + static_cast<long>(n)), second), 1,
                Situation::SENSYUTU);
        }
        add("selection end", selectionEnd(l), 1, Situation::BEFOREBATTLE);
        add("battle start", battleStart(l), 1, Situation::BATTLE);
        // Gets 4 units where the other screens get 1, and it leaves the state at BATTLE.
        add("battle", battle(), 4, Situation::BATTLE);
        add(second ? "surrender" : "result", second ? surrender(l) : result(l), 1, Situation::MATCHING);
        add(second ? "loss" : "win", second ? loss(l) : win(l), 1, Situation::MATCHING);
    }
    return out;
}
