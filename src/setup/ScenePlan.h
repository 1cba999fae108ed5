#pragma once

#include <string>
#include <vector>

#include "files/WorkFolders.h"

// What the set-up adds to OBS's current program scene so that the tool's
// outputs show: an image source for each of the three output files and the
// text inputs "time" and "record". Pure: the caller gathers what OBS has
// and carries out the plan.
namespace ScenePlan {

// A rectangle of OBS's canvas, in canvas pixels.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool overlaps(const Box& o) const {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

// The five places, in the order of wanted(): the pick strip along the
// bottom left, the two parties down the right edge, the countdown and the
// record along the top left. None covers another and all lie inside the
// canvas, whatever its size; each output is scaled to fit its box.
std::vector<Box> outputBoxes(int canvasWidth, int canvasHeight);

// The names of the three image sources and the texts the two text inputs
// start with (the user's words, from the caller).
struct Names {
    std::string strip;
    std::string opponent;
    std::string mine;
    std::string timeText;
    std::string recordText;
};

enum class Kind { Image, Text };

struct Output {
    Kind kind = Kind::Image;
    std::string name;
    std::string file;      // Image: the absolute path of the output file
    std::string text;      // Text: the text it starts with
    Box box;
};

// The five outputs of `folders` on a canvas of that size: the pick strip,
// the opponent's party, the player's party (their files' absolute paths in
// the output folder), then "time" and "record".
std::vector<Output> wanted(const WorkFolders& folders, const Names& names, int canvasWidth, int canvasHeight);

// An input OBS has, as far as the plan needs it.
struct Existing {
    std::string name;
    std::string unversionedKind;
    std::string file;      // an image source's file (empty for other kinds)
    bool inScene = false;  // shown in the current program scene (nested scenes and groups included)
};

enum class Step {
    Create,      // no input of the name: create it in the scene
    AddToScene,  // the input is there but not in the scene: add it to the scene as it is
    Present,     // already in the scene (under `holder` when that is another name)
    NameTaken,   // another kind of input (or an image of another file) holds the name: left alone
};

struct Entry {
    Output output;
    Step step = Step::Create;
    // Present: the input that shows it; NameTaken: the kind that holds the name.
    std::string holder;
};

// What to do for each wanted output. An image source of the wanted file
// under another name counts as that output; an existing input is never
// changed, and a name held by something else is reported, not taken.
std::vector<Entry> plan(const std::vector<Output>& wanted, const std::vector<Existing>& existing);

// Whether two paths name the same file as OBS stores them ("\" and "/" the
// same; letter case ignored on Windows).
bool samePath(const std::string& a, const std::string& b);

// Whether carrying out the plan would change anything.
bool changesAnything(const std::vector<Entry>& plan);

}  // namespace ScenePlan
