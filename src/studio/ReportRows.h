#pragma once

#include <QColor>
#include <QString>

#include "calibration/RobustnessReport.h"

class QTableWidget;

// How the report view shows the rows of a robustness report: one table row
// per template, coloured by its verdict, and the words under the table for
// the row chosen.
namespace ReportRows {

// The background of a row: ok green, fragile orange, unused grey, no match
// for the colour range red.
QColor verdictColour(RobustnessReport::Verdict verdict);

// Fills `table` with one row per row of `report`, in its order (the columns
// of UserTexts::Report::viewColumns), each row in its verdict's colour. An
// empty report empties the table.
void fill(QTableWidget* table, const RobustnessReport::Report& report);

// What the view says under the table for `row`: the accuracy, what kept the
// template from being scored, the advice, where the smallest margin lies,
// and whether a limited-range capture would silence it; for a folder scaled
// up from a smaller capture, the advice names the capture's resolution.
QString details(const RobustnessReport::Row& row, bool upscaledCapture = false);

}  // namespace ReportRows
