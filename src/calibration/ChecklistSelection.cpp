/*
 * Goes through the pictures once and gathers one Selection from those that pass the selection
 * screen's test. The first such picture fixes the party fits and the cards that tell the slots; it
 * and the later ones add mismatched pick numbers and feed the verdict on the lit probes. Cards
 * come from PartyFrame, go through judgeParty into the selection, and come back out through
 * slotCards to steer PickSlotCheck. One TemplateReader serves the whole run.
 */
#include "calibration/ChecklistSelection.h"

#include <algorithm>

#include "calibration/CalibrationReadout.h"
#include "logic/FrameGrab.h"
#include "calibration/PartyRegions.h"
#include "calibration/PickSlotCheck.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateReader.h"
#include "logic/TemplateScore.h"
#include "logic/Crop.h"

namespace ChecklistSelection {

namespace {

using Checklist::PartyFit;
using Checklist::Selection;

// The selection screen's test, by the tool's rule, before the whole readout.
bool isSelection(const cv::Mat& frame, const ConfCoordinate& table, const WorkFolders& folders,
                 TemplateReader& reader) {
    // One passing template is enough, and the second is not read once the first has matched. Only
    // the first region of each test is judged.
    for (ScreenStep::Test t : {ScreenStep::Test::Sensyutu, ScreenStep::Test::Sensyutu2}) {
        const auto& test = TemplateCatalogue::screen(t);
        const cv::Mat grey = reader.grey(TemplateCatalogue::path(test, folders));
        if (TemplateScore::judge(frame, table, test, test.regions.front(), grey).matched(test.accuracy)) return true;
    }
    return false;
}

// A null flag means that the caller offers no way to cancel.
bool stopped(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

}  // namespace

PartyFit judgeParty(const std::string& region, const Coordinate& bounds, const std::optional<PartyFrame::Cards>& cards,
                    const cv::Size& frame) {
    using namespace ScreenLayout;
    PartyFit fit;
    fit.region = region;
    fit.cards = cards;
    // The party image region is measured against the cards' tiles, the other regions as a plain
    // crop around the cards.
    const bool tiles = region == partyRegion;
    const cv::Rect crop = Crop::rect(bounds, frame.height, frame.width);
    // Set before the cards are looked at, so a region too small for the tiles is told even when no
    // cards were found.
    fit.tilesShort = tiles && (crop.width < partyWidth || crop.height < partyHeight);
    // Both early returns below leave the sides Unknown.
    for (auto& side : fit.sides) side = {PartyFrame::Fit::Unknown, 0};
    if (!cards) return fit;
    fit.fitted = tiles ? PartyRegions::tilesOf(*cards, frame.width, frame.height) : PartyRegions::cropOf(*cards);
    const cv::Rect all = PartyFrame::cardsRect(*cards);
    // Off the cards means that less than half of their area is cropped; exactly half still gets
    // its sides fitted. Doubling the shared area avoids rounding the half: with 101 card pixels
    // and 50 shared, 100 < 101 is off, while 101 / 2 = 50 would let it pass. `fitted` is already
    // set, so the caller gets a rectangle in this case too.
    if (2LL * (crop & all).area() < static_cast<long long>(all.area())) {
        fit.offCards = true;
        return fit;
    }
    fit.sides = tiles ? PartyFrame::fitTiles(crop, *cards) : PartyFrame::fitCrop(crop, *cards);
    return fit;
}

const std::vector<std::string>& partyRegions() {
    static const std::vector<std::string> names = {"opoPokemon", "myPokemon", ScreenLayout::partyRegion};
    return names;
}

// The names form the outer loop, so the preference goes by name and not by the order of `party`,
// where the party image comes last. The opponent's cards are not considered.
std::optional<PartyFrame::Cards> slotCards(const Selection& selection) {
    for (const char* name : {ScreenLayout::partyRegion, "myPokemon"})
        for (const PartyFit& p : selection.party)
            if (p.region == name && p.cards) return p.cards;
    return std::nullopt;
}

std::optional<Selection> measure(const std::vector<std::string>& pictures, const ConfCoordinate& table,
                                 const WorkFolders& folders, const std::atomic<bool>* cancel) {
    TemplateReader reader;
    std::optional<Selection> selection;
    // Taken from the first selection picture and kept for the later ones, which do not look for
    // the party again.
    std::optional<PartyFrame::Cards> cards;
    bool allLit = true;
    int selections = 0;
    // The slots are not part of the key: number 2 misread beside different slots on two pictures
    // is recorded once, but misread once and read nowhere once makes two entries.
    std::vector<std::pair<int, bool>> said;  // (pick, read nowhere) already recorded
    for (const std::string& path : pictures) {
        // Tested once per picture, so a picture in progress is finished first. What was gathered
        // until then is dropped, not returned in part.
        if (stopped(cancel)) return std::nullopt;
        const cv::Mat frame = FrameGrab::readPicture(path);
        if (!ScreenLayout::isFrameSize(frame.cols, frame.rows)) continue;
        if (!isSelection(frame, table, folders, reader)) continue;
        const CalibrationReadout::Readout readout = CalibrationReadout::read(frame, table, folders, reader);
        ++selections;
        allLit = allLit && readout.probesLit;
        if (!selection) {
            selection.emplace();
            selection->picture = path;
            const PartyFrame::Parties parties = PartyFrame::findParties(frame);
            for (const std::string& name : partyRegions()) {
                const auto it = table.dicCoord.find(name);
                if (it == table.dicCoord.end()) continue;
                // Hides the outer `cards`, which is set only after the loop, once slotCards can
                // see each region's fit.
                const auto& cards = name == "opoPokemon" ? parties.theirs : parties.mine;
                selection->party.push_back(judgeParty(name, it->second, cards, frame.size()));
            }
            cards = slotCards(*selection);
            if (cards) selection->probesOff = PickSlotCheck::probesOffCards(*cards);
        }
        // Without cards no slot can be told. The picture has already counted towards `selections`
        // and `allLit` above.
        if (!cards) continue;
        // The numbers shown, in pick order: the game shows number k + 1 only
        // once number k is there.
        const cv::Rect area = PickSlotCheck::searchArea(*cards, frame.size());
        for (int k = 0; k < ScreenLayout::pickCount; ++k) {
            const auto& t = TemplateCatalogue::pick(k);
            const auto shown =
                PickSlotCheck::find(frame, area, reader.grey(TemplateCatalogue::path(t, folders)), t.accuracy, *cards);
            if (!shown) break;
            // Found, but with no slot to compare. The next number may still be shown, so the
            // search goes on instead of ending as it does for a number not found.
            if (shown->slot < 0) continue;
            // The index in `slotPick` is the slot and the value the pick number read there: with a
            // 1 at index 2, `readSlot` is 2 for k = 0. It is -1 when the number was read beside no
            // slot.
            const auto read = std::find(readout.slotPick.begin(), readout.slotPick.end(), k + 1);
            const int readSlot = read == readout.slotPick.end() ? -1 : int(read - readout.slotPick.begin());
            if (readSlot == shown->slot) continue;
            const std::pair<int, bool> key{k + 1, readSlot < 0};
            if (std::find(said.begin(), said.end(), key) != said.end()) continue;
            said.push_back(key);
            selection->picks.push_back({k + 1, shown->slot, readSlot, path});
        }
    }
    // One lit picture may show a confirmation window; every one of several cannot.
    if (selection) selection->probesAlwaysLit = allLit && selections >= 2;
    return selection;
}

}  // namespace ChecklistSelection
