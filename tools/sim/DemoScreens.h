#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "logic/ScreenLayout.h"

// Synthetic game screens for the demo, the tests and the benchmark: 1920 x
// 1080 blue-green-red frames drawn with OpenCV, textured so that a JPEG of
// quality 100 is as large as a real capture (about 1.5 to 2 MB). Every screen
// is drawn from fixed seeds, so the same call always gives the same pixels.
//
// regions() gives the region file that fits these screens, and
// writeTemplates() writes the template pictures, cut from the screens after a
// JPEG round trip as a real capture would give them. Each template matches its
// own screen only.
class DemoScreens {
public:
    static constexpr int width = ScreenLayout::frameWidth;
    static constexpr int height = ScreenLayout::frameHeight;

    // The player's party on the selection screen: six tiles at the slot
    // pitch; the party region starts at (partyLeft, partyTop).
    static constexpr int partyTop = 150;
    static constexpr int partyLeft = 560;
    static constexpr int slotPitch = ScreenLayout::slotPitch;
    static constexpr int tileWidth = ScreenLayout::tileWidth;
    static constexpr int tileHeight = ScreenLayout::tileHeight;

    // The pick-number mark of a slot: a 64 x 64 box, right of the tile, with
    // the pick number in it. Its left edge lies right of the near-white probe
    // windows, so the marks never trigger them.
    static constexpr int markLeft = 1168;
    static constexpr int markTopInTile = 20;
    static constexpr int markSize = 64;
    static_assert(markLeft >= ScreenLayout::probeLeft + ScreenLayout::probeCols);

    // The base colour (blue, green, red) of the tile of party slot 0..5.
    static cv::Scalar tileColour(int slot);

    // The title menu: no template matches.
    static cv::Mat menu();
    // The selection screen while the player picks: the banner (first or second
    // form), the "selection under way" marker, both parties, and the pick
    // numbers 1.. beside the slots given in pick order. With `dialog`, a white
    // confirmation box covers the probe window of slot 2.
    static cv::Mat selection(const std::vector<int>& pickedSlotsInOrder, bool secondForm = false,
                             bool dialog = false);
    // The selection screen once the picks are confirmed: no banner, no marker.
    static cv::Mat selectionEnd();
    // The battle-start picture ("aitewomiru").
    static cv::Mat battleStart();
    // A battle in progress: no template matches.
    static cv::Mat battle();
    // The result screen: white text in "syoubuni" on a dark panel.
    static cv::Mat result();
    // The surrender screen: white text in "kousan" on a dark panel.
    static cv::Mat surrender();
    // The win screen that follows a battle end: "YOU WIN" in "kati".
    static cv::Mat win();
    // The loss screen: "YOU LOSE" in "make".
    static cv::Mat loss();

    // One screen of the scripted demo match and how long it stays, in units
    // of the time one screen is shown (the battle stays four units).
    struct MatchScreen {
        std::string name;
        cv::Mat picture;
        int units;
    };
    // The scripted demo match: twice a menu, the selection with no pick and
    // then one to four picks (slots 2, 0, 5, 3), the selection's end, the
    // battle start and the battle; the first ends with a result and then the
    // win screen, the second with a surrender and then the loss screen (the
    // second selection shows the banner's second form). simobs plays it; the
    // tests record and replay it.
    static std::vector<MatchScreen> match();

    // Region file content for these screens.
    static nlohmann::ordered_json regions();
    // Writes every template of the catalogue into its folder, for a working
    // folder inside rootDir: the screen templates into rootDir/recogImg/situation,
    // the pick-number templates into rootDir/recogImg/sensyutu/banme (folders
    // are created). Throws std::runtime_error when a file cannot be written.
    static void writeTemplates(const std::string& rootDir);

    static std::vector<uchar> toJpeg(const cv::Mat& image, int quality = 100);
    static cv::Mat jpegRoundTrip(const cv::Mat& image, int quality = 100);
};
