#pragma once

#include <string>
#include <vector>

#include "logic/ScreenStep.h"
#include "files/WorkFolders.h"

// The one table of the recognition's template tests and of the images it
// writes. For each template: its file, the kind of folder it lies in, the
// regions it is tested in, the test (plain or thresholded) and the accuracy.
// The screen step, the pick-order reader, the calibration programs, the demo
// screens and the benchmark all take them from here.
namespace TemplateCatalogue {

// The kind of folder a template lies in. A kind, not a path, so that the
// folder can be resolved against any working folder (folderPath, path).
enum class Folder {
    Situation,   // the screen templates
    PickNumber,  // the pick-number templates
};

// Least scores that count as a match.
inline constexpr double screenAccuracy = 0.8;
inline constexpr double pickAccuracy = 0.85;

struct TemplateTest {
    std::string file;                  // template file name
    Folder folder;
    std::vector<std::string> regions;  // tested in these regions, in this order
    bool thresholded;                  // the thresholded test instead of the plain one
    double accuracy;
    ScreenStep::Test screen;           // the screen test it serves (screen templates)
    int pickNumber;                    // 1..4 for a pick-number template, 0 for a screen template
    // An optional template (the win and loss screens of the match record):
    // the screen step never tests it, and a missing file or region leaves the
    // tool working as before.
    bool optional = false;

    bool isPickNumber() const { return pickNumber > 0; }
};

// Every template: the eight screen templates in the order of ScreenStep::Test
// (the last two, win and loss, optional), then the pick numbers 1 to 4.
const std::vector<TemplateTest>& all();
// The template of one screen test.
const TemplateTest& screen(ScreenStep::Test test);
// The template of pick index k (0..3), that is of pick number k + 1; it is
// tested in the pick-number regions of the six slots, top slot first.
const TemplateTest& pick(int pickIndex);
// The template whose file name is `file` (the ".jpg" may be left off), or
// nullptr.
const TemplateTest* find(const std::string& file);

// The names (file names without ".jpg") of the templates that `which`
// selects, in catalogue order, joined by ", " (for help texts).
std::string names(bool (*which)(const TemplateTest&));

// The folder of a kind in a working folder (relative for the process's own).
std::string folderPath(Folder folder, const WorkFolders& folders);
// The template's file in a working folder; for the process's own, relative
// exactly as the tool passes it to its tests.
std::string path(const TemplateTest& test, const WorkFolders& folders);

// A capture that the selection-screen step writes: a region of the frame,
// written whole under a fixed name into the output folder.
struct Capture {
    ScreenStep::Action action;
    std::string region;
    std::string file;
};
// The opponent's party, then the player's.
const std::vector<Capture>& captures();
const Capture& capture(ScreenStep::Action action);

// The pick strip's file name in the output folder.
extern const char* const stripFile;
// An output image's path in a working folder's output folder.
std::string outputPath(const std::string& file, const WorkFolders& folders);

// The regions that the tool looks up by name and that must come from the
// region file: those of the screen tests and the captures, the party image,
// and the pick-number region of the top slot. The regions of the optional
// templates are not among them (optionalRegions).
std::vector<std::string> fileRegions();
// The regions of the optional templates, which the region file may hold.
std::vector<std::string> optionalRegions();

}  // namespace TemplateCatalogue
