#pragma once

#include <QHeaderView>

#include <vector>

class QTableView;

// For filling a table whose columns fit their contents. Qt sizes such a
// column again after every cell set in the table, measuring each of its cells
// each time: filling a table of n cells measured about n x n cells, and the
// window stood still meanwhile. While a HeldColumns lives, every column keeps
// its width; when it ends, the columns take back their resize modes and are
// sized once, from what the cells hold then.
class HeldColumns {
public:
    explicit HeldColumns(QTableView* table);
    ~HeldColumns();
    HeldColumns(const HeldColumns&) = delete;
    HeldColumns& operator=(const HeldColumns&) = delete;

private:
    QHeaderView* header_;
    std::vector<QHeaderView::ResizeMode> modes_;
};
