/*
 * Holds an editable region file as two parallel pictures: the ordered JSON that will be written,
 * and maps of bounds that the queries read. Loading fills both from the same text, and every edit,
 * undo and redo goes through apply, which changes them together. The saved bounds and their saved
 * notation serve as the reference for telling what is modified and how an unchanged bound is
 * spelled; a successful save renews them. Derived pick regions are computed on request from the
 * current base region, so they follow its edits without being stored.
 */
#include "calibration/RegionDocument.h"

#include <algorithm>
#include <stdexcept>

#include <QFileInfo>

#include "logic/PickRegions.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "files/AtomicFile.h"
#include "logic/Crop.h"
#include "files/JsonText.h"
#include "program/Platform.h"

using nlohmann::ordered_json;

namespace {

// The four bounds with their members' names in the file.
struct BoundMember {
    const char* member;
    int Coordinate::*bound;
};
// The order here is also the index order of the arrays in savedValues_, so reading and writing
// them must both go through this table.
constexpr BoundMember kBounds[] = {
    {"top", &Coordinate::top},
    {"bottom", &Coordinate::bottom},
    {"left", &Coordinate::left},
    {"right", &Coordinate::right},
};

// One bound placed at frame position `target` (within 0..length).
int placeBound(int written, int target, int length) {
    // The written form is kept if it already resolves to the target, so an untouched edge does not
    // change in the file.
    if (Crop::resolveBound(written, length) == target) return written;
    // With length 1080, a bound written -100 and moved to 900 becomes -180. Moved to 1080 it would
    // become 0, which is the near edge, so that case falls through to the plain 1080.
    if (written < 0 && target < length) return target - length;
    return target;
}

// One axis placed at [first, second) of the frame.
std::pair<int, int> placeAxis(int writtenFirst, int writtenSecond, int first, int second, int length) {
    first = std::clamp(first, 0, length);
    // Clamping from first upwards turns a reversed rectangle into an empty axis instead of one
    // whose end precedes its start.
    second = std::clamp(second, first, length);
    // The pair is compared as a whole before the single bounds, because the axis rule may reach
    // the asked place although one bound alone resolves elsewhere.
    if (Crop::resolveAxis(writtenFirst, writtenSecond, length) == std::make_pair(first, second))
        return {writtenFirst, writtenSecond};
    return {placeBound(writtenFirst, first, length), placeBound(writtenSecond, second, length)};
}

// The region file's written form: two spaces a level, like the shipped file,
// with a newline at the end.
std::string fileText(const ordered_json& doc) {
    return JsonText::write(doc, JsonText::Style{/*asciiOnly=*/false, /*indent=*/2}) + "\n";
}

}  // namespace

RegionDocument RegionDocument::load(const std::string& path) {
    return fromText(ConfCoordinate::readFileText(path), path);
}

RegionDocument RegionDocument::fromText(const std::string& text, const std::string& path) {
    // The tool's own reader decides whether the file is usable and what each
    // bound reads as; the ordered document keeps the file's order and the
    // members the tool does not know, for the save.
    const ConfCoordinate fileTable = ConfCoordinate::fromText(text, path);
    // A file without banme1 is refused as the recognition refuses it.
    ConfCoordinate withDerived = fileTable;
    // Called only for its refusal: the copy is dropped, so the derived bounds never enter saved_
    // or current_.
    addDerivedPickRegions(withDerived, path);

    RegionDocument d;
    d.path_ = path;
    d.doc_ = ordered_json::parse(text);  // the same parser has just read it
    for (const auto& member : d.doc_.items()) {
        d.order_.push_back(member.key());
        d.keepSavedValues(member.key());
    }
    d.saved_ = fileTable.dicCoord;
    d.current_ = d.saved_;
    return d;
}

std::vector<RegionDocument::Region> RegionDocument::regions() const {
    std::vector<Region> out;
    // A derived name written in the file is skipped here, since the last loop lists it with its
    // computed bounds; otherwise it would appear twice.
    for (const auto& name : order_)
        if (!isDerivedPickRegion(name)) out.push_back({name, current_.at(name), false, false});
    for (const auto& name : TemplateCatalogue::fileRegions())
        if (isUnset(name)) out.push_back({name, Coordinate{0, 0, 0, 0}, false, true});
    // Starts at 1 because slot 0 is the region the others are derived from and is already listed
    // from the file.
    for (int slot = 1; slot < ScreenLayout::slotCount; ++slot) {
        const std::string name = ScreenLayout::pickRegion(slot);
        out.push_back({name, bounds(name), true, false});
    }
    return out;
}

bool RegionDocument::contains(const std::string& name) const {
    return isDerivedPickRegion(name) || current_.count(name) > 0;
}

bool RegionDocument::isDerived(const std::string& name) const { return isDerivedPickRegion(name); }

bool RegionDocument::isUnset(const std::string& name) const {
    if (contains(name)) return false;
    const auto named = TemplateCatalogue::fileRegions();
    return std::find(named.begin(), named.end(), name) != named.end();
}

Coordinate RegionDocument::bounds(const std::string& name) const {
    const int slot = pickRegionSlot(name);
    // Tested before the map lookup, so that bounds written in the file for a derived name are not
    // returned.
    if (slot >= 1) return derivedPickRegion(current_.at(ScreenLayout::pickRegion(0)), slot);
    auto it = current_.find(name);
    if (it == current_.end()) throw std::invalid_argument("region \"" + name + "\" is not in the region file");
    return it->second;
}

// An empty result means that the region may be added, not that something failed; names that cannot
// be edited throw before anything is changed.
std::optional<Coordinate> RegionDocument::editable(const std::string& name) const {
    if (isDerivedPickRegion(name))
        throw std::invalid_argument("region \"" + name + "\" is derived from " + ScreenLayout::pickRegion(0));
    auto it = current_.find(name);
    if (it != current_.end()) return it->second;
    if (isUnset(name)) return std::nullopt;
    throw std::invalid_argument("region \"" + name + "\" is not in the region file");
}

void RegionDocument::setBounds(const std::string& name, const Coordinate& written) {
    const std::optional<Coordinate> before = editable(name);
    // Returning here also leaves the redo steps intact. An unset region has no earlier bounds, so
    // giving it all zeros still counts as an edit and adds it.
    if (before && *before == written) return;
    apply(name, written);
    undo_.push_back({name, before, written});
    redo_.clear();
}

void RegionDocument::placeInFrame(const std::string& name, const Coordinate& frameRect, int frameWidth,
                                  int frameHeight) {
    // An unset region is written as plain frame pixels.
    const Coordinate written = editable(name).value_or(Coordinate{0, 0, 0, 0});
    setBounds(name, writtenFor(written, frameRect, frameWidth, frameHeight));
}

void RegionDocument::apply(const std::string& name, const std::optional<Coordinate>& bounds) {
    if (!bounds) {
        current_.erase(name);
        doc_.erase(name);
        // saved_ is left alone, so taking out a region that has been saved since it was added
        // makes the document modified.
        order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
        return;
    }
    if (!current_.count(name)) {
        order_.push_back(name);
        // A new region starts as an empty object at the end of the document; an existing one keeps
        // its object and with it any members unknown to the tool.
        doc_[name] = ordered_json::object();
    }
    current_[name] = *bounds;
    writeBounds(name);
}

Coordinate RegionDocument::writtenFor(const Coordinate& written, const Coordinate& frameRect, int frameWidth,
                                      int frameHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) throw std::invalid_argument("the frame size must be positive");
    // Each axis is settled on its own. In a frame 1920 wide, left -200 and right -100 asked to
    // cover 1700 to 1800 become -220 and -120.
    const auto [top, bottom] = placeAxis(written.top, written.bottom, frameRect.top, frameRect.bottom, frameHeight);
    const auto [left, right] = placeAxis(written.left, written.right, frameRect.left, frameRect.right, frameWidth);
    return Coordinate{top, bottom, left, right};
}

Coordinate RegionDocument::inFrame(const std::string& name, int frameWidth, int frameHeight) const {
    const cv::Rect r = Crop::rect(bounds(name), frameHeight, frameWidth);
    return Coordinate{r.y, r.y + r.height, r.x, r.x + r.width};
}

void RegionDocument::undo() {
    if (undo_.empty()) return;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // Uses apply rather than setBounds, which would record a new step and clear the redo list.
    apply(step.name, step.before);
    redo_.push_back(std::move(step));
}

void RegionDocument::redo() {
    if (redo_.empty()) return;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    apply(step.name, step.after);
    undo_.push_back(std::move(step));
}

ConfCoordinate RegionDocument::table() const {
    ConfCoordinate t = ConfCoordinate::empty(path_);
    for (const auto& [name, c] : current_) t.addCoord(name, c.top, c.bottom, c.left, c.right);
    // Runs last because it needs the base region in the table and has to replace any derived name
    // copied from the file.
    addDerivedPickRegions(t, path_);
    return t;
}

void RegionDocument::writeBounds(const std::string& name) {
    const Coordinate& now = current_.at(name);
    const auto was = saved_.find(name);
    const auto wasValues = savedValues_.find(name);
    // Both lookups are needed: savedValues_ keeps entries of regions that were taken out and are
    // no longer in saved_.
    const bool saved = was != saved_.end() && wasValues != savedValues_.end();
    ordered_json& region = doc_[name];
    // A bound that reads as saved keeps the notation it was saved in (200.0,
    // a clamped huge number); a changed one, or one of a region added since,
    // is written as the whole number.
    for (std::size_t i = 0; i < std::size(kBounds); ++i) {
        const int bound = now.*kBounds[i].bound;
        // Compared bound by bound: a top saved as 200.0 and edited to 210 is written 210, and
        // undoing the edit brings back 200.0.
        if (saved && bound == was->second.*kBounds[i].bound)
            region[kBounds[i].member] = wasValues->second[i];
        else
            region[kBounds[i].member] = bound;
    }
}

void RegionDocument::keepSavedValues(const std::string& name) {
    const ordered_json& region = doc_.at(name);
    auto& values = savedValues_[name];
    for (std::size_t i = 0; i < std::size(kBounds); ++i) values[i] = region.at(kBounds[i].member);
}

std::string RegionDocument::text() const { return fileText(doc_); }

void RegionDocument::save() {
    const std::string out = fileText(doc_);
    // If this throws, nothing below runs, so the saved state still describes the file on disk.
    AtomicFile::replace(path_, out.data(), out.size());
    // Make the rename itself durable where the system allows it.
    Platform::syncFolder(QFileInfo(QString::fromStdString(path_)).absolutePath().toStdString());
    for (const auto& [name, now] : current_) {
        const auto was = saved_.find(name);
        // Regions with unchanged bounds already have their notation stored. The loop needs the old
        // saved_, so it must run before the assignment below.
        if (was == saved_.end() || !(now == was->second)) keepSavedValues(name);
    }
    saved_ = current_;
}
