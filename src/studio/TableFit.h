#pragma once

#include <QStringList>

class QTableView;

// How wide a table must be for none of its columns to be cut: every column
// as wide as its header and its widest cell, with the table's frame and its
// vertical scroll bar. The studio chooses its panels' first widths from it.
namespace TableFit {

// The width a column needs for its header and for each of `texts` (cells
// that may come later: the report's rows before it has run), and for the
// cells it holds now.
int columnWidth(const QTableView* table, int column, const QStringList& texts = {});
// The table's width with every column at columnWidth (cells as they are now).
int tableWidth(const QTableView* table);
// The frame, the vertical scroll bar and the header's margins around the columns.
int chrome(const QTableView* table);

}  // namespace TableFit
