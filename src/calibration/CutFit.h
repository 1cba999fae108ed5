#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/TemplateCatalogue.h"
#include "other/Coordinate.h"

// Cutting a template and fitting its region in one go, in frame pixels
// (top, bottom, left, right; bottom and right one past the last pixel). The
// user drags a rectangle around what the template should show; where the
// rectangle lies tells which template it is when only one can be meant, and
// the region can be set around the rectangle with room for the robustness
// report's shifts. Nothing here guesses: where the place leaves a choice
// open, the caller asks the user.
namespace CutFit {

// The room a fitted region leaves around its template on every side: the
// robustness report's largest shift, so that every shifted picture still
// holds the template whole.
int margin();

// The regions among `regions` (name, rectangle in the frame) that hold
// `cut`: every region that contains it whole; failing that (a region a
// little off on the user's capture), every region that holds at least half
// of it. Empty for a cut outside every region, one that merely crosses
// regions, and an empty cut; empty regions hold nothing. In the order of
// `regions`.
std::vector<std::string> regionsHolding(const std::vector<std::pair<std::string, Coordinate>>& regions,
                                        const Coordinate& cut);

// The templates of the catalogue tested in `region`, in catalogue order.
std::vector<const TemplateCatalogue::TemplateTest*> templatesIn(const std::string& region);

// Of `holders`, the regions in which some template is tested (the capture
// regions of the parties, say, have none), in their order.
std::vector<std::string> withTemplates(const std::vector<std::string>& holders);

// A region with templates that says nothing of the layout at hand, and why:
// its rectangle is still the bundled demo's, or no template file tested in
// it is there yet. A cut that lies in it may show any screen.
struct Untold {
    enum class Why { AtDemoValue, TemplateMissing };
    std::string region;
    Why why;
    bool operator==(const Untold& o) const { return region == o.region && why == o.why; }
};
// The regions among `holders` with templates that say nothing, in their
// order: `regions` are the regions as edited and `demo` the bundled demo's
// (both by name; a rectangle counts as the demo's by the crop rule, whatever
// its notation), `templatePresent` says per template of the catalogue, in
// its order, whether its file is there.
std::vector<Untold> untold(const std::vector<std::string>& holders, const std::map<std::string, Coordinate>& regions,
                           const std::map<std::string, Coordinate>& demo, const std::vector<bool>& templatePresent);

// The template a cut is for, from the regions that hold it: the one template
// of the one region with templates; nullptr when no such region, or several,
// holds the cut, when the region has several templates, or when it is among
// `silent` (it says nothing of this layout, so the user is asked). A region
// without a template cannot be meant, so it leaves no choice open.
const TemplateCatalogue::TemplateTest* templateFor(const std::vector<std::string>& holders,
                                                   const std::vector<Untold>& silent);

// The party slot (0..5) whose rows hold the middle row of `cut`, counted
// from the party region `party` (the player's six slots stacked at the slot
// pitch); -1 when the middle row lies above or below the six slots, or the
// party region is empty. The party region does not move with banme1, so the
// slot of a pick-number cut is found whichever pick-number region lies there.
int slotOf(const Coordinate& cut, const Coordinate& party);

// A region of the region file and where to put it.
struct Fit {
    std::string region;
    Coordinate frameRect;
    // The party slot the cut was made in when the fit goes to banme1
    // (0..5); -1 for a screen template.
    int slot = -1;
};
// Where `test`'s region goes so that `cut` lies in it with margin() on
// every side, within a frame of frameWidth x frameHeight. A screen template
// fits its own region. A pick-number template fits banme1, the region the
// file holds, from the cut beside party slot `slot`: banme1 goes `slot`
// pitches above the cut; nothing while the slot is not known (-1). Nothing
// for an empty cut or one that the frame does not hold.
std::optional<Fit> fitFor(const TemplateCatalogue::TemplateTest& test, int slot, const Coordinate& cut,
                          int frameWidth, int frameHeight);

}  // namespace CutFit
