#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "logic/ScreenLayout.h"
#include "other/Situation.h"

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

    // Where everything that a template or a region of the catalogue looks at
    // lies on the screens, and in which colours: the demo's own layout, and a
    // layout of a capture nobody calibrated for, which differs from the
    // demo's in every such place, size and colour. The tile size and the slot
    // pitch of the player's party are the tool's own (ScreenLayout), and the
    // near-white probe windows stay where the tool looks for them; the rest
    // is data. Each layout also says where its templates are cut and which
    // regions fit it: the answer key that a calibration of it must reach.
    struct Layout {
        // The selection screen's background (top and bottom of a gradient)
        // and the lighter panel behind the player's party.
        cv::Scalar selectionTop, selectionBottom;
        cv::Rect partyPanel;
        cv::Scalar partyPanelColour;
        // The player's slot 0 card (its top-left); cards are tileWidth x
        // tileHeight, slotPitch apart, in these colours.
        cv::Point party;
        std::array<cv::Scalar, ScreenLayout::slotCount> tileColours;
        // The opponent's slot 0 card; the others slotPitch below.
        cv::Rect opponentCard;
        cv::Scalar opponentCardColour;
        // The pick-number mark of slot 0: a square box, its number centred.
        cv::Rect mark;
        cv::Scalar markFill, markEdge;
        double markTextScale;
        // The banner of the selection under way (both forms), and the marker
        // of the selection under way.
        cv::Rect banner;
        cv::Scalar bannerColour, banner2Colour, banner2Stripes;
        cv::Rect owari;
        cv::Scalar owariColour, owariEdge;
        // Where "Waiting for opponent..." stands once the picks are confirmed.
        cv::Point waiting;
        // The battle start's emblem.
        cv::Point vsCentre;
        int vsRadius;
        cv::Scalar vsColour;
        // The dark panels with white text of the result and the surrender.
        cv::Rect resultPanel, surrenderPanel;
        double resultScale, surrenderScale;
        cv::Scalar messagePanel, messageText;
        // The win and loss signs.
        cv::Rect winPanel, lossPanel;
        cv::Scalar winTop, winBottom, winPanelColour, winText;
        cv::Scalar lossTop, lossBottom, lossPanelColour, lossText;

        // Where the templates are cut, each inside its region with room.
        cv::Rect bannerCut, owariCut, vsCut, resultCut, kousanCut, winCut, lossCut;
        // The pick mark of slot 0 with its margin of background.
        cv::Rect markCut;

        // Card k of the player's party (k = 0..5), and of the opponent's.
        cv::Rect card(int slot) const;
        cv::Rect opponentCardAt(int slot) const;
        cv::Rect markBox(int slot) const;

        // The layout of the bundled demo.
        static const Layout& demo();
        // A layout that differs from the demo's in every place, size and
        // colour that the catalogue's regions and templates look at.
        static const Layout& unseen();
    };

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

    // Each screen comes in the demo's layout, or drawn in `layout`.
    //
    // The title menu: no template matches.
    static cv::Mat menu();
    // The selection screen while the player picks: the banner (first or second
    // form), the "selection under way" marker, both parties, and the pick
    // numbers 1.. beside the slots given in pick order. With `dialog`, a white
    // confirmation box covers the probe window of slot 2.
    static cv::Mat selection(const std::vector<int>& pickedSlotsInOrder, bool secondForm = false,
                             bool dialog = false);
    static cv::Mat selection(const Layout& layout, const std::vector<int>& pickedSlotsInOrder,
                             bool secondForm = false, bool dialog = false);
    // The selection screen once the picks are confirmed: no banner, no marker.
    static cv::Mat selectionEnd();
    static cv::Mat selectionEnd(const Layout& layout);
    // The battle-start picture ("aitewomiru").
    static cv::Mat battleStart();
    static cv::Mat battleStart(const Layout& layout);
    // A battle in progress: no template matches.
    static cv::Mat battle();
    // The result screen: white text in "syoubuni" on a dark panel.
    static cv::Mat result();
    static cv::Mat result(const Layout& layout);
    // The surrender screen: white text in "kousan" on a dark panel.
    static cv::Mat surrender();
    static cv::Mat surrender(const Layout& layout);
    // The win screen that follows a battle end: "YOU WIN" in "kati".
    static cv::Mat win();
    static cv::Mat win(const Layout& layout);
    // The loss screen: "YOU LOSE" in "make".
    static cv::Mat loss();
    static cv::Mat loss(const Layout& layout);

    // One screen of the scripted demo match and how long it stays, in units
    // of the time one screen is shown (the battle stays four units), with
    // what the tool makes of it: its state after the screen and its pick
    // list (party slots in pick order, -1 for none).
    struct MatchScreen {
        std::string name;
        cv::Mat picture;
        int units;
        Situation after = Situation::FLAT;
        ScreenLayout::PickList picks = ScreenLayout::noPicks();
    };
    // The scripted demo match: twice a menu, the selection with no pick and
    // then one to four picks (slots 2, 0, 5, 3), the selection's end, the
    // battle start and the battle; the first ends with a result and then the
    // win screen, the second with a surrender and then the loss screen (the
    // second selection shows the banner's second form). simobs plays it; the
    // tests record and replay it.
    static std::vector<MatchScreen> match();
    static std::vector<MatchScreen> match(const Layout& layout);

    // Region file content for these screens, or for `layout`'s.
    static nlohmann::ordered_json regions();
    static nlohmann::ordered_json regions(const Layout& layout);
    // Writes every template of the catalogue into its folder, for a working
    // folder inside rootDir: the screen templates into rootDir/recogImg/situation,
    // the pick-number templates into rootDir/recogImg/sensyutu/banme (folders
    // are created). Throws std::runtime_error when a file cannot be written.
    static void writeTemplates(const std::string& rootDir);
    static void writeTemplates(const Layout& layout, const std::string& rootDir);

    static std::vector<uchar> toJpeg(const cv::Mat& image, int quality = 100);
    static cv::Mat jpegRoundTrip(const cv::Mat& image, int quality = 100);
};
