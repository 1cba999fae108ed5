/*
 * Holds the fixed table of template tests and the list of captures, and answers every lookup from
 * them by linear search. Both are built on first use and never change afterwards, so the
 * references and pointers handed out stay valid until the statics are destroyed at program exit.
 * Paths are put together per call from the given working folders, and the region lists are derived
 * from the table, so a new row reaches them without further edits.
 */
#include "logic/TemplateCatalogue.h"

#include <algorithm>
#include <stdexcept>

#include "logic/ScreenLayout.h"

namespace TemplateCatalogue {

namespace {

// Gives "banme1" to "banme6", one region per party slot: each of the four pick-number templates is
// tested in all six, since any slot may show any number.
std::vector<std::string> pickRegions() {
    std::vector<std::string> r;
    for (int slot = 0; slot < ScreenLayout::slotCount; ++slot) r.push_back(ScreenLayout::pickRegion(slot));
    return r;
}

}  // namespace

const std::vector<TemplateTest>& all() {
    using ScreenStep::Test;
    // The lambda runs once, on the first call; C++ makes that initialisation thread-safe.
    static const std::vector<TemplateTest> table = [] {
        const Folder situation = Folder::Situation;
        const double acc = screenAccuracy;
        std::vector<TemplateTest> t = {
            {"sensyutu.jpg", situation, {"sensyutu"}, false, acc, Test::Sensyutu, 0},
            {"sensyutu2.jpg", situation, {"sensyutu"}, false, acc, Test::Sensyutu2, 0},
            {"sensyutuowari.jpg", situation, {"sensyutuowari"}, false, acc, Test::SensyutuOwari, 0},
            {"aitewomiru.jpg", situation, {"aitewomiru"}, false, acc, Test::Aitewomiru, 0},
            {"katimake.jpg", situation, {"syoubuni"}, true, acc, Test::Katimake, 0},
            {"kousan.jpg", situation, {"kousan"}, true, acc, Test::Kousan, 0},
            // kati: win; make: loss. Shown after the battle result.
            {"kati.jpg", situation, {"kati"}, false, acc, Test::Win, 0, true},
            {"make.jpg", situation, {"make"}, false, acc, Test::Loss, 0, true},
        };
        // "banme1.jpg" .. "banme4.jpg": the mark of pick number 1 to 4.
        for (int number = 1; number <= ScreenLayout::pickCount; ++number)
            t.push_back({"banme" + std::to_string(number) + ".jpg", Folder::PickNumber, pickRegions(), false,
                         pickAccuracy, Test{}, number});
        return t;
    }();
    return table;
}

const TemplateTest& screen(ScreenStep::Test test) {
    // Pick-number rows carry Test{}, which equals Test::Sensyutu, so they are ruled out before the
    // test is compared.
    for (const auto& t : all())
        if (!t.isPickNumber() && t.screen == test) return t;
    throw std::logic_error("no template for a screen test");
}

// Index 2 looks for pick number 3 and so finds "banme3.jpg"; an index of 4 or more matches no row
// and throws.
const TemplateTest& pick(int pickIndex) {
    for (const auto& t : all())
        if (t.pickNumber == pickIndex + 1) return t;
    throw std::out_of_range("no pick-number template for pick index " + std::to_string(pickIndex));
}

const TemplateTest* find(const std::string& file) {
    std::string name = file;
    // The length is checked first because size() - 4 is unsigned and would wrap for short names.
    // The comparison is case-sensitive: "kousan" becomes "kousan.jpg", but "kousan.JPG" becomes
    // "kousan.JPG.jpg" and is not found.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jpg") != 0) name += ".jpg";
    for (const auto& t : all())
        if (t.file == name) return &t;
    return nullptr;
}

std::string names(bool (*which)(const TemplateTest&)) {
    std::string out;
    for (const auto& t : all()) {
        if (!which(t)) continue;
        if (!out.empty()) out += ", ";
        out += t.file.substr(0, t.file.size() - 4);  // every file name ends in ".jpg"
    }
    return out;
}

std::string folderPath(Folder folder, const WorkFolders& folders) {
    return folder == Folder::Situation ? folders.situationTemplates() : folders.pickNumberTemplates();
}

std::string path(const TemplateTest& test, const WorkFolders& folders) {
    return folderPath(test.folder, folders) + "/" + test.file;
}

const std::vector<Capture>& captures() {
    static const std::vector<Capture> list = {
        {ScreenStep::Action::CaptureOpponent, "opoPokemon", "opoPokemon.jpg"},
        {ScreenStep::Action::CaptureMine, "myPokemon", "myPokemon.jpg"},
    };
    return list;
}

const Capture& capture(ScreenStep::Action action) {
    for (const auto& c : captures())
        if (c.action == action) return c;
    throw std::logic_error("no capture for this action");
}

const char* const stripFile = "outputSensyutu.jpg";

std::string outputPath(const std::string& file, const WorkFolders& folders) { return folders.output() + "/" + file; }

std::vector<std::string> fileRegions() {
    std::vector<std::string> names;
    // Keeps the first occurrence only: both selection-screen templates use "sensyutu", so ten
    // additions give nine names.
    auto add = [&names](const std::string& n) {
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    };
    // Taking the front region is enough, as each screen template lists exactly one.
    for (const auto& t : all())
        if (!t.isPickNumber() && !t.optional) add(t.regions.front());
    for (const auto& c : captures()) add(c.region);
    add(ScreenLayout::partyRegion);
    add(ScreenLayout::pickRegion(0));
    return names;
}

std::vector<std::string> optionalRegions() {
    std::vector<std::string> names;
    for (const auto& t : all())
        if (t.optional) names.push_back(t.regions.front());
    return names;
}

}  // namespace TemplateCatalogue
