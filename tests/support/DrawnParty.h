#pragma once

#include <string>

#include <opencv2/imgproc.hpp>

#include "DemoScreens.h"
#include "logic/ScreenLayout.h"

// A selection screen of a layout the tests draw themselves, for measuring
// the party regions against ground truth: the two parties' six cards where
// the test puts them, at the slot pitch, each card with a white icon near
// its left edge (which is no edge of the card) and a name, a framed panel
// behind the player's party, grain over everything and a JPEG round trip as
// a capture gives it.
namespace DrawnParty {

struct Party {
    cv::Rect first;       // the first card; the others follow at the slot pitch
    cv::Scalar colour;    // of the first card; the others a little lighter each
    bool rim = false;     // a one-pixel dark rim round each card
};

struct Layout {
    Party mine, theirs;
    cv::Scalar background{35, 70, 55};
    int jpegQuality = 92;
};

inline cv::Rect card(const Party& p, int k) { return p.first + cv::Point(0, ScreenLayout::slotPitch * k); }

// The party's six cards in frame bounds: top, bottom, left, right of all six.
inline cv::Rect cards(const Party& p) {
    return cv::Rect(p.first.x, p.first.y, p.first.width, ScreenLayout::slotPitch * 5 + p.first.height);
}

inline void drawParty(cv::Mat& img, const Party& p, const std::string& prefix) {
    for (int k = 0; k < ScreenLayout::slotCount; ++k) {
        const cv::Rect c = card(p, k);
        cv::rectangle(img, c, p.colour + cv::Scalar::all(12 * k), cv::FILLED);
        if (p.rim) cv::rectangle(img, c, cv::Scalar(25, 25, 25), 1);
        // A white icon whose left side lies 12 columns inside the card.
        const int r = std::min(22, c.height / 3);
        cv::circle(img, cv::Point(c.x + 12 + r, c.y + c.height / 2), r, cv::Scalar(250, 250, 250), cv::FILLED);
        cv::putText(img, prefix + std::to_string(k + 1), cv::Point(c.x + 2 * r + 40, c.y + c.height / 2 + 12),
                    cv::FONT_HERSHEY_DUPLEX, 1.1, cv::Scalar(20, 20, 20), 2);
    }
}

inline cv::Mat selection(const Layout& layout) {
    cv::Mat img(ScreenLayout::frameHeight, ScreenLayout::frameWidth, CV_8UC3, layout.background);
    const cv::Rect panel = cards(layout.mine) + cv::Size(56, 40) - cv::Point(28, 20);
    cv::rectangle(img, panel, layout.background + cv::Scalar(30, 20, 25), cv::FILLED);
    cv::rectangle(img, panel, cv::Scalar(210, 210, 210), 3);
    drawParty(img, layout.mine, "MON ");
    drawParty(img, layout.theirs, "FOE ");
    cv::Mat grain(img.size(), CV_8UC3);
    cv::RNG(11).fill(grain, cv::RNG::UNIFORM, 0, 19);
    cv::add(img, grain, img);
    cv::subtract(img, cv::Scalar::all(9), img);
    return DemoScreens::jpegRoundTrip(img, layout.jpegQuality);
}

}  // namespace DrawnParty
