#include "studio/TableFit.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace TableFit {

int columnWidth(const QTableView* table, int column, const QStringList& texts) {
    const QHeaderView* header = table->horizontalHeader();
    int width = std::max(header->sectionSizeHint(column), static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column));
    // (QTableView hides its own sizeHintForColumn; the view's is public.)
    // As the item delegate lays a cell out: the text between two focus margins.
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    const QFontMetrics metrics(table->font());
    for (const QString& text : texts) width = std::max(width, metrics.horizontalAdvance(text) + margin + 1);
    return width;
}

int chrome(const QTableView* table) {
    const int header = table->verticalHeader()->isVisible() ? table->verticalHeader()->sizeHint().width() : 0;
    return 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width() + header;
}

int tableWidth(const QTableView* table) {
    int width = chrome(table);
    for (int c = 0; c < table->model()->columnCount(); ++c)
        if (!table->isColumnHidden(c)) width += columnWidth(table, c);
    return width;
}

}  // namespace TableFit
