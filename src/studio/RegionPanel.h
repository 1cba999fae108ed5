#pragma once

#include <QWidget>

#include <array>
#include <vector>

#include "calibration/RegionDocument.h"

class QSpinBox;
class QTableWidget;
class QLabel;
class QPushButton;

// The list of regions beside the picture, and the four bounds of the
// selected one as they are written in the region file (negative bounds
// count from the far edge). Typing a bound and leaving the box (or Enter)
// asks for that one bound to change; the others stay as written. The arrow
// keys in the list nudge the selected region, as on the picture. A region
// that the file lacks is listed as unset, without bounds.
class RegionPanel : public QWidget {
    Q_OBJECT
public:
    explicit RegionPanel(QWidget* parent = nullptr);

    // Shows `regions` (file order, derived ones last), keeping the selection.
    void setRegions(const std::vector<RegionDocument::Region>& regions);
    // Selects a region by name (none for an empty or unknown name) without
    // emitting regionSelected.
    void setSelected(const QString& name);
    QString selected() const;

    // The bound editors, top, bottom, left, right (for tests).
    QSpinBox* boundBox(int index) const { return boxes_[static_cast<std::size_t>(index)]; }
    QTableWidget* table() const { return table_; }
    // The panel's width at which every name and bound of the list shows whole.
    int neededWidth() const;

signals:
    void regionSelected(const QString& name);
    // The bounds of `name` as the user typed them.
    void boundsTyped(const QString& name, const Coordinate& written);
    // Cut a template from the region's rectangle.
    void cutRequested(const QString& name);
    // An arrow key in the list (RegionGeometry::nudgeFor).
    void nudge(int dx, int dy, bool resize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected region, or nullptr.
    const RegionDocument::Region* selectedRegion() const;
    void showBounds();
    void typed();

    std::vector<RegionDocument::Region> regions_;
    QString selected_;
    QTableWidget* table_ = nullptr;
    std::array<QSpinBox*, 4> boxes_{};
    QLabel* note_ = nullptr;
    QLabel* covered_ = nullptr;
    QPushButton* cut_ = nullptr;
};
