#pragma once

#include <QColor>
#include <QLabel>
#include <QTableWidget>
#include <QImage>
#include <QWidget>

#include "calibration/CalibrationReadout.h"

// The live scores of the current picture: a line on its levels, colour
// range and sharpness (the advice when it looks limited range or scaled
// up), a table of every template test of
// the catalogue in every region it is tested in, with its score and the
// tool's answer; below it, what the screen state machine would do from each
// state, the pick numbers read beside the party slots and the pick strip
// they would give.
class ScoresPanel : public QWidget {
    Q_OBJECT
public:
    explicit ScoresPanel(QWidget* parent = nullptr);

    // Shows `readout` in place of the previous one.
    void showReadout(const CalibrationReadout::Readout& readout);
    // Shows nothing: no picture can be scored.
    void clear();

    // Row backgrounds: a test that passes, one that fails, and one that could
    // not be scored (missing template, region missing, empty or too small).
    static QColor passColour();
    static QColor failColour();
    static QColor otherColour();
    // A step from a state that ends with an error.
    static QColor stopColour();
    // The line of a picture that looks limited range, or scaled up from a
    // smaller capture.
    static QColor limitedColour();

    // The parts, for the studio's tests.
    QLabel* healthLabel() const { return health_; }
    QTableWidget* table() const { return table_; }
    // The panel's width at which no column of the scores is cut, for every
    // template, region and status a readout can show.
    int neededWidth() const;
    QTableWidget* statesTable() const { return states_; }
    QLabel* slotsLabel() const { return slots_; }
    QLabel* picksLabel() const { return picks_; }
    QLabel* stripLabel() const { return strip_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The strip's preview, at most kStripWidth wide and never wider than
    // the panel, so that the panel's width follows its tables.
    void showStrip();
    QImage stripImage_;
    // The table of template tests, and the step from each state.
    void showTests(const CalibrationReadout::Readout& readout);
    void showStates(const CalibrationReadout::Readout& readout);
    // Makes the states table as high as its rows at the current width.
    void fitStates();

    QLabel* health_;
    QTableWidget* table_;
    QTableWidget* states_;
    QLabel* slots_;
    QLabel* picks_;
    QLabel* strip_;
};
