#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/TemplateCatalogue.h"
#include "other/Coordinate.h"

// Cutting a template and fitting its region in one go, in frame pixels
// (top, bottom, left, right; bottom and right one past the last pixel). The
// user drags a rectangle around what the template should show; the region
// that holds the rectangle tells which template it is, and the region can be
// set around the rectangle with room for the robustness report's shifts.
namespace CutFit {

// The room a fitted region leaves around its template on every side: the
// robustness report's largest shift, so that every shifted picture still
// holds the template whole.
int margin();

// The region holding `cut` among `regions` (name, rectangle in the frame):
// the smallest that contains it whole; failing that (a region a little off
// on the user's capture), the one that holds the largest part of it, if that
// is at least half of the cut (the first of equals); empty otherwise. A cut
// that merely crosses regions is held by none. Empty rectangles never hold
// anything.
std::string regionHolding(const std::vector<std::pair<std::string, Coordinate>>& regions, const Coordinate& cut);

// The template to cut in `region`: `current` when it is tested there,
// otherwise the first of the catalogue tested there; nullptr when no
// template is tested there.
const TemplateCatalogue::TemplateTest* templateFor(const std::string& region,
                                                   const TemplateCatalogue::TemplateTest* current);

// A region of the region file and where to put it.
struct Fit {
    std::string region;
    Coordinate frameRect;
    // The derived region the cut was found in, when the fit goes through
    // banme1 (empty otherwise).
    std::string through;
};
// Where `test`'s region goes so that `cut` lies in it with margin() on
// every side, within a frame of frameWidth x frameHeight. `heldBy` is the
// region that holds the cut: when `test` is tested there, that region is
// fitted, otherwise the first region of `test`. A derived pick-number region
// (banme2..banme6) is fitted through banme1, the region the file holds: the
// cut moved up by as many slots. Nothing for an empty cut or one that the
// frame does not hold.
std::optional<Fit> fitFor(const TemplateCatalogue::TemplateTest& test, const std::string& heldBy,
                          const Coordinate& cut, int frameWidth, int frameHeight);

}  // namespace CutFit
