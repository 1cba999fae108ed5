/*
 * Loads the region table, checks it against a frame size and the template pictures, and draws it
 * over a screenshot. The constructor fills the table once; checking and drawing only read it, and
 * both cut their regions with Crop::rect, so a warning and an outline speak of the same pixels.
 * Checking collects its findings as a list and goes on after each one. Drawing cuts regions in
 * full-size pixels, scales the result, and writes the labels after the last outline.
 */
#include "RegionOverlay.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "Calibration.h"
#include "logic/ImageRecognition.h"
#include "logic/PickRegions.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "logic/Crop.h"
#include "files/DataFileError.h"

namespace fs = std::filesystem;
using Calibration::bilingual;

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }
std::string size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// True when the crop rule has to clamp this bound to the frame's edge, i.e.
// the region reaches past the frame there.
bool clamped(int bound, int length) {
    // A negative bound counts back from the far edge. With a length of 1080, -1080 gives 0 and is
    // still inside, while -1081 gives -1 and has to be clamped.
    if (bound < 0) return static_cast<long long>(length) + bound < 0;
    // A bound equal to the length is an end just past the last pixel, so it does not count as
    // clamped.
    return bound > length;
}

std::string bounds(const Coordinate& c) {
    return "top " + std::to_string(c.top) + ", bottom " + std::to_string(c.bottom) + ", left " +
           std::to_string(c.left) + ", right " + std::to_string(c.right);
}

// The numbers are inclusive: y 10 with height 5 gives "rows 10..14". An empty rectangle would give
// an end before its start, so check() asks for this text only when the area is above zero.
std::string cutText(const cv::Rect& r) {
    return "rows " + std::to_string(r.y) + ".." + std::to_string(r.y + r.height - 1) + ", columns " +
           std::to_string(r.x) + ".." + std::to_string(r.x + r.width - 1);
}

// Rounds to the nearest pixel, halves away from zero: 3 at scale 0.5 is 1.5 and becomes 2.
int scaled(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }

// Scales the edges rather than the width and height, so regions that share an edge still share it
// afterwards. At scale 0.5, x 3 with width 3 runs from 2 to 3, and a neighbour that starts at 6
// starts at 3.
cv::Rect scaledRect(const cv::Rect& r, double scale, const cv::Size& bounds) {
    int x0 = scaled(r.x, scale), y0 = scaled(r.y, scale);
    int x1 = scaled(r.x + r.width, scale), y1 = scaled(r.y + r.height, scale);
    // A region of a few pixels keeps at least one pixel when scaled down.
    if (r.width > 0 && x1 == x0) ++x1;
    if (r.height > 0 && y1 == y0) ++y1;
    // The added pixel can lie past the picture's edge, so the result may still be empty. In a
    // picture 192 wide, x0 192 and x1 193 leave nothing.
    return cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(cv::Point(0, 0), bounds);
}

// Lines of `width` pixels drawn just inside `r`: the outermost rows and
// columns of the region are coloured, nothing outside it.
void outline(cv::Mat& img, const cv::Rect& r, const cv::Scalar& colour, int width) {
    for (int i = 0; i < width; ++i) {
        // Stops once the inset ring has no pixels left: a region one pixel high gets a single ring
        // even when `width` is 2. The corners below use -1 because cv::rectangle includes both end
        // points.
        if (r.width - 2 * i <= 0 || r.height - 2 * i <= 0) break;
        cv::rectangle(img, cv::Point(r.x + i, r.y + i), cv::Point(r.x + r.width - 1 - i, r.y + r.height - 1 - i),
                      colour, 1, cv::LINE_8);
    }
}

// Text settings worked out once per drawing. Measuring and drawing must use the same ones, or the
// text no longer fits its box.
struct LabelStyle {
    double fontScale;
    int thickness;
    int pad;
};

// The lower limits keep text readable in small pictures. Scale 1 gives font 0.6, thickness 2 and
// padding 3; scale 0.5 gives font 0.4 instead of 0.3, thickness 1 and padding 2.
LabelStyle labelStyle(double scale) {
    double s = std::max(0.4, 0.6 * scale);
    return {s, scale >= 0.75 ? 2 : 1, std::max(2, scaled(3, scale))};
}

// getTextSize leaves the part below the baseline out of the height and returns it in `base`, so it
// is added here to make room for letters such as "p".
cv::Size labelSize(const std::string& text, const LabelStyle& st) {
    int base = 0;
    cv::Size t = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, st.fontScale, st.thickness, &base);
    return cv::Size(t.width + 2 * st.pad, t.height + base + 2 * st.pad);
}

// Places a label box near `at`, moving it down past labels already placed,
// and keeps it inside the picture.
cv::Rect placeLabel(cv::Point at, const cv::Size& sz, const cv::Size& img, std::vector<cv::Rect>& placed) {
    cv::Rect box(at, sz);
    // The number of tries is limited because clamping at the lower edge can push a box back onto
    // the label it has just left, which would repeat for ever. When the tries run out, the label
    // is accepted although it overlaps.
    for (int tries = 0; tries < 40; ++tries) {
        // The inner max keeps the upper limit from falling below 0 when the label is larger than
        // the picture; std::clamp must not be given limits in the wrong order.
        box.x = std::clamp(box.x, 0, std::max(0, img.width - box.width));
        box.y = std::clamp(box.y, 0, std::max(0, img.height - box.height));
        bool clash = false;
        for (const auto& p : placed)
            if ((p & box).area() > 0) {
                clash = true;
                // Moves to one row below the label that was hit: one at y 10 with height 20 sends
                // the box to y 31. The next try then tests it against all placed labels again.
                box.y = p.y + p.height + 1;
                break;
            }
        if (!clash) break;
    }
    // Later labels give way to this one, so the order of the calls decides which label stays
    // nearest to its region.
    placed.push_back(box);
    return box;
}

void drawLabel(cv::Mat& img, const cv::Rect& box, const std::string& text, const cv::Scalar& colour,
               const LabelStyle& st) {
    cv::rectangle(img, box, cv::Scalar(0, 0, 0), cv::FILLED);
    int base = 0;
    cv::Size t = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, st.fontScale, st.thickness, &base);
    // putText takes the left end of the baseline, not the top corner, hence the added text height.
    cv::putText(img, text, cv::Point(box.x + st.pad, box.y + st.pad + t.height), cv::FONT_HERSHEY_SIMPLEX,
                st.fontScale, colour, st.thickness, cv::LINE_AA);
}

}  // namespace

const cv::Scalar RegionOverlay::fileColour(0, 255, 0);
const cv::Scalar RegionOverlay::derivedColour(255, 0, 255);
const cv::Scalar RegionOverlay::probeColour(255, 255, 0);

RegionOverlay::RegionOverlay(const std::string& workDir) : workDir_(workDir) {
    const WorkFolders folders(workDir);
    const std::string file = folders.regionFile();
    try {
        // The tool's own table: the file as ConfCoordinate reads it, plus the
        // pick-number regions that ImageRecognition derives from banme1.
        ImageRecognition recog(folders);
        // Copied, because `recog` ends with this block.
        regions_ = recog.coords.dicCoord;
    } catch (const DataFileError& e) {
        throw Calibration::Error(bilingual("cannot use the region file " + file + " (" + e.problem() + ")",
                                           "座標ファイルを使えません: " + file));
    }
}

bool RegionOverlay::isDerived(const std::string& name) { return isDerivedPickRegion(name); }

// Two pixels at full size and never less than one: at scale 0.2 the product 0.4 rounds to 0 and is
// raised to 1.
int RegionOverlay::lineWidth(double scale) { return std::max(1, scaled(2, scale)); }

// Needs only the size of the screenshot, not its pixels. One region can get several warnings, for
// example both OutsideFrame and Empty.
std::vector<RegionOverlay::Warning> RegionOverlay::check(int rows, int cols) const {
    std::vector<Warning> out;
    auto warn = [&](Problem p, const std::string& region, const std::string& en, const std::string& ja) {
        out.push_back({p, region, bilingual(en, ja)});
    };
    const std::string frame = size(cols, rows);
    const std::string toolFrame = size(ScreenLayout::frameWidth, ScreenLayout::frameHeight);

    if (!ScreenLayout::isFrameSize(cols, rows))
        warn(Problem::FrameSize, "",
             "the screenshot is " + frame + ", but the tool's frames are " + toolFrame +
                 "; the regions are checked against " + frame,
             "スクリーンショットが " + toolFrame + " ではありません (" + frame + ")");

    for (const auto& name : TemplateCatalogue::fileRegions())
        if (!regions_.count(name))
            warn(Problem::MissingRegion, name,
                 "region " + quoted(name) + " is missing from the region file; the tool stops when it needs it",
                 "領域「" + name + "」が座標ファイルにありません");

    for (const auto& [name, c] : regions_) {
        // The crop is already clamped to the frame, so reaching outside can only be seen from the
        // raw bounds, tested below.
        const cv::Rect r = Crop::rect(c, rows, cols);
        const bool outside =
            clamped(c.top, rows) || clamped(c.bottom, rows) || clamped(c.left, cols) || clamped(c.right, cols);
        if (outside)
            warn(Problem::OutsideFrame, name,
                 "region " + quoted(name) + " (" + bounds(c) + ") reaches outside the " + frame + " frame" +
                     (r.area() > 0 ? "; only " + cutText(r) + " are used" : ""),
                 "領域「" + name + "」が画面からはみ出しています");
        if (r.area() == 0)
            warn(Problem::Empty, name,
                 "region " + quoted(name) + " (" + bounds(c) + ") is empty in a " + frame +
                     " frame; the tool stops with an error when it tests or cuts it",
                 "領域「" + name + "」が空です");
    }

    for (const auto& use : TemplateCatalogue::all()) {
        const std::string path = Calibration::templatePath(workDir_, use);
        const cv::Mat templ = Calibration::readTemplate(path);
        if (templ.empty()) {
            // One warning per template, filed under its first region even when it is tested in
            // several. There is no size to compare, so the loop goes on to the next template.
            warn(Problem::TemplateMissing, use.regions.front(),
                 "template " + path + " is missing or not a picture; the tool counts it as no match",
                 "テンプレート画像がありません: " + path);
            continue;
        }
        for (const auto& name : use.regions) {
            auto it = regions_.find(name);
            // A region that is not in the table has no crop to compare with.
            if (it == regions_.end()) continue;
            const cv::Rect r = Crop::rect(it->second, rows, cols);
            if (r.area() == 0) continue;  // already reported as empty
            // Template matching needs a picture at least as large as the template in both
            // directions; equal sizes pass. A 100 x 40 template in a 120 x 30 crop is reported for
            // its height alone.
            if (templ.cols > r.width || templ.rows > r.height)
                warn(Problem::TemplateTooLarge, name,
                     "template " + use.file + " (" + size(templ.cols, templ.rows) + ") is larger than the crop of region " +
                         quoted(name) + " (" + size(r.width, r.height) + "); the region must hold the whole template",
                     "テンプレート " + use.file + " が領域「" + name + "」より大きいです");
        }
    }

    const std::string partyName = ScreenLayout::partyRegion;
    auto party = regions_.find(partyName);
    if (party != regions_.end()) {
        const cv::Rect r = Crop::rect(party->second, rows, cols);
        const std::string whole = size(ScreenLayout::partyWidth, ScreenLayout::partyHeight);
        // An empty crop was reported above, so only a crop with some area is measured against the
        // slots here.
        if (r.area() > 0 && (r.width < ScreenLayout::partyWidth || r.height < ScreenLayout::partyHeight))
            warn(Problem::PartyTooSmall, partyName,
                 "region " + quoted(partyName) + " is " + size(r.width, r.height) + ", smaller than the " + whole +
                     " of the six party slots; parts of the pick strip will be black",
                 "領域「" + partyName + "」が " + whole + " より小さいため、選出画像の一部が黒くなります");
    }
    return out;
}

cv::Mat RegionOverlay::draw(const cv::Mat& screenshot, double scale) const {
    // Written as !(scale > 0) so that a NaN is refused too.
    if (screenshot.empty() || !(scale > 0)) throw Calibration::Error("nothing to draw on / 描画する画像がありません");
    cv::Mat img;
    if (scale == 1.0) {
        // A plain assignment would share the pixels, and the drawing would then change the
        // caller's screenshot.
        img = screenshot.clone();
    } else {
        // At least one pixel each way, since cv::resize refuses an empty size.
        cv::Size sz(std::max(1, scaled(screenshot.cols, scale)), std::max(1, scaled(screenshot.rows, scale)));
        cv::resize(screenshot, img, sz, 0, 0, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    }
    const cv::Size bounds = img.size();
    const int lw = lineWidth(scale);
    const LabelStyle st = labelStyle(scale);
    std::vector<cv::Rect> placed;

    // Legend in the lower left corner, drawn first so that outlines stay on top.
    {
        const std::vector<std::pair<std::string, cv::Scalar>> items = {
            {"region file", fileColour}, {"derived banme2-6", derivedColour}, {"near-white probes", probeColour}};
        // This one text sets the width and row height of the whole legend.
        cv::Size one = labelSize("derived banme2-6", st);
        int swatch = one.height - 2 * st.pad;
        int w = one.width + swatch + st.pad, h = one.height * static_cast<int>(items.size()) + st.pad;
        cv::Rect box(0, std::max(0, bounds.height - h), std::min(w, bounds.width), std::min(h, bounds.height));
        cv::rectangle(img, box, cv::Scalar(0, 0, 0), cv::FILLED);
        for (size_t i = 0; i < items.size(); ++i) {
            int y = box.y + st.pad + one.height * static_cast<int>(i);
            cv::rectangle(img, cv::Rect(st.pad, y, swatch, swatch), items[i].second, cv::FILLED);
            int base = 0;
            cv::Size t = cv::getTextSize(items[i].first, cv::FONT_HERSHEY_SIMPLEX, st.fontScale, st.thickness, &base);
            cv::putText(img, items[i].first, cv::Point(2 * st.pad + swatch, y + t.height), cv::FONT_HERSHEY_SIMPLEX,
                        st.fontScale, cv::Scalar(255, 255, 255), st.thickness, cv::LINE_AA);
        }
    }

    // A label noted while the outlines are drawn and written after them, so that no outline
    // crosses its text.
    struct Label {
        cv::Point at;
        std::string text;
        cv::Scalar colour;
        bool leftOf;  // placed left of `at` (the probe windows)
    };
    std::vector<Label> labels;

    // The probe windows: thin lines, labels to their left.
    for (int n = 0; n < ScreenLayout::slotCount; ++n) {
        // Cut at the screenshot's own size and scaled afterwards, because the crop bounds are in
        // unscaled pixels.
        const cv::Rect probe = Crop::rect(ScreenLayout::probeWindow(n), screenshot.rows, screenshot.cols);
        cv::Rect r = scaledRect(probe, scale, bounds);
        if (r.area() == 0) continue;
        outline(img, r, probeColour, 1);
        labels.push_back({cv::Point(r.x - 2, r.y), "P" + std::to_string(n + 1), probeColour, true});
    }

    // File regions first, then the derived ones on top.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [name, c] : regions_) {
            const bool derived = isDerived(name);
            // Pass 0 skips the derived regions and pass 1 the others, so each region is drawn
            // once.
            if (derived != (pass == 1)) continue;
            const cv::Scalar colour = derived ? derivedColour : fileColour;
            const cv::Rect full = Crop::rect(c, screenshot.rows, screenshot.cols);
            const cv::Rect r = scaledRect(full, scale, bounds);
            // Judged on the full-size crop, so a region that only scaling has reduced to nothing
            // is not called empty.
            if (full.area() == 0) {
                labels.push_back({cv::Point(r.x, r.y), name + " (empty)", colour, false});
                continue;
            }
            outline(img, r, colour, lw);
            labels.push_back({cv::Point(r.x + lw, r.y + lw), name, colour, false});
        }
    }

    // Earlier entries get their place first: the probe windows, then the file regions, then the
    // derived ones.
    for (const auto& l : labels) {
        cv::Size sz = labelSize(l.text, st);
        // The width of the text is known only here, so the shift to the left waits until now.
        cv::Point at = l.leftOf ? cv::Point(l.at.x - sz.width, l.at.y) : l.at;
        drawLabel(img, placeLabel(at, sz, bounds, placed), l.text, l.colour, st);
    }
    return img;
}
