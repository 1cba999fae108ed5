#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "other/ConfCoordinate.h"
#include "other/Coordinate.h"

// The region file as the calibration studio edits it: the regions in the
// file's order with their bounds as written (negative bounds count from the
// far edge, Crop.h), the pick-number regions banme2..banme6 derived from
// banme1 exactly as the recognition derives them, an undo history of bound
// edits, and the save that writes the file back with only the edited bounds
// changed (member order and members the tool does not know are kept).
//
// The file is read by the tool's own reader (ConfCoordinate), so a file the
// tool cannot use cannot be opened here either. A region given twice in the
// file is the last one, at the place of the first, as the tool reads it; the
// save writes it once. A region named like a derived one (banme4) that is
// written in the file is kept in the file but, as in the tool, replaced by the
// derived region: it is listed and edited as derived.
//
// A region that the tool looks up (TemplateCatalogue::fileRegions) and that
// the file lacks is listed as unset: it has no bounds until it is placed or
// given bounds, which adds it at the end of the file (one undo step, which
// takes it out again).
class RegionDocument {
public:
    struct Region {
        std::string name;
        Coordinate bounds;  // as written (may be negative); computed for derived ones; zero for unset ones
        bool derived = false;
        bool unset = false;  // named by the catalogue, not in the file
    };

    // Reads the region file at `path`. Throws DataFileError (RegionFileUnusable)
    // like ConfCoordinate when the file is missing, unreadable or malformed,
    // and when it has no banme1.
    static RegionDocument load(const std::string& path);
    // The document of a region file's text; `path` names it in errors and is
    // where save() writes.
    static RegionDocument fromText(const std::string& text, const std::string& path);

    const std::string& path() const { return path_; }

    // The file's regions in file order, then the unset ones in catalogue
    // order, then the derived banme2..banme6.
    std::vector<Region> regions() const;
    // Whether the region has bounds: in the file, added, or derived.
    bool contains(const std::string& name) const;
    bool isDerived(const std::string& name) const;
    // Named by the catalogue and not (yet) in the document.
    bool isUnset(const std::string& name) const;
    // The bounds as written; the derived regions' computed from banme1.
    // Throws std::invalid_argument for an unknown name.
    Coordinate bounds(const std::string& name) const;

    // Sets the bounds as written; an unset region is added at the end of the
    // file. Throws std::invalid_argument for an unknown or derived name. One
    // undo step per call; a call that changes nothing adds no step. A new
    // edit drops what could be redone.
    void setBounds(const std::string& name, const Coordinate& written);
    // Sets the bounds so that, by the crop rule, the region covers
    // `frameRect` (frame pixels) of a frame of frameWidth x frameHeight; see
    // writtenFor. Same rules as setBounds.
    void placeInFrame(const std::string& name, const Coordinate& frameRect, int frameWidth, int frameHeight);
    // The bounds to write so that a region written `written` covers
    // `frameRect` (clamped to the frame) of a frame of frameWidth x
    // frameHeight. A bound that already lands where asked keeps its written
    // value (an axis that already resolves to the asked one keeps both).
    // Otherwise a bound written negative stays negative, counted from the far
    // edge, and one written positive stays positive; the far edge itself has
    // no negative form (0 is the near edge), so a negative bound moved onto it
    // is written as the frame's length. Throws std::invalid_argument for a
    // frame size that is not positive.
    static Coordinate writtenFor(const Coordinate& written, const Coordinate& frameRect, int frameWidth,
                                 int frameHeight);
    // The region's rectangle in a frame of frameWidth x frameHeight by the
    // crop rule (possibly empty), as top, bottom, left, right.
    Coordinate inFrame(const std::string& name, int frameWidth, int frameHeight) const;

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Nothing happens when there is nothing to undo (redo).
    void undo();
    void redo();

    // Whether the bounds differ from the file as last loaded or saved.
    bool modified() const { return current_ != saved_; }

    // The regions as the tool's table, with the derived regions.
    ConfCoordinate table() const;
    // The file's text as save() writes it: the document as loaded with the
    // edited bounds replaced, indented by two spaces, ending in a newline.
    std::string text() const;
    // Writes text() to path() atomically (AtomicFile). Throws Failure of
    // AtomicFile's kinds (OutputFolderMissing, DiskFull, FileWriteFailed);
    // the file on disk is then unchanged and modified() stays as it was.
    void save();

private:
    struct Step {
        std::string name;
        std::optional<Coordinate> before;  // none: the step added the region
        Coordinate after;
    };

    RegionDocument() = default;
    // The bounds of a name that may be edited (none for an unset region);
    // throws std::invalid_argument.
    std::optional<Coordinate> editable(const std::string& name) const;
    // Gives a region its bounds, adding it to the file when it is not there;
    // none takes an added region out again.
    void apply(const std::string& name, const std::optional<Coordinate>& bounds);
    // Puts a region's current bounds into the document.
    void writeBounds(const std::string& name);
    // Takes a region's bounds in the document as its saved notation.
    void keepSavedValues(const std::string& name);

    std::string path_;
    // The file as it is to be written: as loaded, with the current bounds.
    // Kept up to date rather than built for each text(), since a copy of a
    // member nested very deeply would recurse as deep.
    nlohmann::ordered_json doc_;
    std::vector<std::string> order_;             // the file's regions, in file order
    std::map<std::string, Coordinate> saved_;    // bounds as last loaded or saved
    std::map<std::string, Coordinate> current_;  // bounds as edited
    // Each region's four bound values as last loaded or saved, in their
    // notation (top, bottom, left, right).
    std::map<std::string, std::array<nlohmann::ordered_json, 4>> savedValues_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
};
