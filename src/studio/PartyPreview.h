#pragma once

#include <QWidget>

#include <map>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "calibration/Checklist.h"
#include "other/Coordinate.h"

class QLabel;

// The party regions on a selection screenshot, as the checklist measured
// them: the two party crops with some of the picture around them, and the
// six tiles of the party image side by side as the pick strip cuts them,
// each with its boundaries, the cards found (green) and the sides that cut
// into the cards or run wide of them (red).
class PartyPreview : public QWidget {
    Q_OBJECT
public:
    explicit PartyPreview(QWidget* parent = nullptr);

    // What to show: the measurement, and the regions it was measured with;
    // none before the folder holds a selection screenshot. The screenshot is
    // read again from its file. Only the content changes: whether the
    // preview shows is the user's choice (ChecklistPanel::openPreview).
    void showSelection(const std::optional<Checklist::Selection>& selection, const std::map<std::string, Coordinate>& regions);
    // The picture drawn last (null when there is none), for the tests.
    const QImage& picture() const { return picture_; }

    // Draws the preview of `frame` (blue-green-red, the frame's size).
    static QImage render(const cv::Mat& frame, const Checklist::Selection& selection,
                         const std::map<std::string, Coordinate>& regions);

private:
    QLabel* title_ = nullptr;
    QLabel* view_ = nullptr;
    QLabel* captions_ = nullptr;
    QImage picture_;
};
