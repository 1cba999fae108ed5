#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/CutFit.h"
#include "logic/TemplateCatalogue.h"
#include "other/ConfCoordinate.h"
#include "other/Coordinate.h"

// The guided first calibration: the checklist's work as steps, one at a
// time, in the order a match shows its screens, and for each step the
// picture of a recorded folder that most likely shows its screen. The
// studio's guide walks through these steps; cutting, fitting and saving are
// the free editor's own (TemplateCut, CutFit, RegionDocument), so nothing is
// decided twice.
namespace GuidedCalibration {

enum class StepKind {
    Screen,       // one screen template: a drag round its sign, one confirm
    Party,        // the party regions, fitted from the cards: one confirm
    PickNumbers,  // the four pick numbers on one selection picture: a drag and a confirm each
};

struct Step {
    StepKind kind;
    const TemplateCatalogue::TemplateTest* test = nullptr;  // Screen: its template
    bool optional = false;                                   // the win and loss signs: may be skipped
};

// The steps in match order: the selection's banner and marker, the party,
// the pick numbers, the battle start, the result and the win sign, then the
// second selection's banner, the surrender and the loss sign.
const std::vector<Step>& steps();

// What the guide needs to know of one picture of the folder to tell which
// screen it likely shows.
struct PictureFacts {
    cv::Mat small;       // the picture in grey, smallWidth x smallHeight
    int nearWhite = 0;   // pixels brighter than the thresholded tests keep
    // Per template of the catalogue, in its order: its file is there and
    // its test passes on the picture (screen templates only).
    std::vector<bool> matches;
};
inline constexpr int smallWidth = 96;
inline constexpr int smallHeight = 54;

// The facts of `frame` (blue-green-red, the frame's size) with the regions of
// `table` and the templates `greyTemplates` (per catalogue template, as
// TemplateReader gives them; empty where there is no file), by the tool's own
// tests.
PictureFacts factsOf(const cv::Mat& frame, const ConfCoordinate& table, const std::vector<cv::Mat>& greyTemplates);

// Two pictures show the same screen, give or take a pick mark, a banner or a
// cursor: their small greys differ by less than this on average.
inline constexpr double sameScreen = 12.0;

// The picture of `pictures` (in the folder's order, a match recorded in
// order) that most likely shows the screen of `step`; `usedFor` maps the
// template files of the steps done to the pictures they were cut from.
// -1 for an empty folder. The guesses, in match order:
// - the selection: the first of the longest run of pictures of one screen
//   (the selection stays while the picks come);
// - its marker and the party: the picture of the selection banner;
// - the pick numbers: the last picture of the first run that the selection
//   template matches (the most picks);
// - the battle start: the first picture after that run showing another
//   screen than its last;
// - the result: of the pictures after the first battle start up to the next
//   selection, the one with the most near-white (the thresholded sign);
// - the surrender: the same after the last battle start, leaving out the
//   pictures the result template matches;
// - the win and loss signs: the picture after the result and the surrender;
// - the second form of the banner: the first picture that the marker's
//   template matches and the banner's does not.
int likelyPicture(const Step& step, const std::vector<PictureFacts>& pictures,
                  const std::map<std::string, int>& usedFor);

// banme1 as the pick-number cuts so far place it: the smallest rectangle that
// holds every fit (CutFit::fitFor, each moved to slot 0), so that each
// number's template lies in each slot's region with the margin. None without
// a fit.
std::optional<Coordinate> pickRegionOf(const std::vector<CutFit::Fit>& fits);

}  // namespace GuidedCalibration
