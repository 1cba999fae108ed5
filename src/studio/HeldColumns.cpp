#include "studio/HeldColumns.h"

#include <QTableView>

HeldColumns::HeldColumns(QTableView* table) : header_(table->horizontalHeader()) {
    modes_.reserve(std::size_t(header_->count()));
    for (int c = 0; c < header_->count(); ++c) {
        modes_.push_back(header_->sectionResizeMode(c));
        header_->setSectionResizeMode(c, QHeaderView::Interactive);
    }
}

HeldColumns::~HeldColumns() {
    // Only the columns there were: a fill may have changed their number.
    for (int c = 0; c < header_->count() && c < int(modes_.size()); ++c)
        header_->setSectionResizeMode(c, modes_[std::size_t(c)]);
}
