#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Whether a window shows everything it holds: each control that is shown at
// least as large as it asks to be at its least (nothing squeezed), each text
// whole (a label as wide as its text, a wrapping one as high as its lines;
// a label cut on purpose carries its whole text as its tool tip), each table
// column as wide as its header and cells ask (a table narrower than its
// columns scrolls sideways to them), and each control inside the window, or
// inside a scroll area's content that scrolls to it.
namespace LayoutChecks {

inline std::string nameOf(const QWidget* w) {
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const auto* label = qobject_cast<const QLabel*>(w)) return name.toStdString() + " \"" + label->text().left(40).toStdString() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return name.toStdString() + " \"" + button->text().toStdString() + "\"";
    return name.toStdString();
}

// The nearest scroll area whose content holds `w` (nullptr: none below `root`).
inline const QScrollArea* scrolledIn(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w; p && p != root; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
            if (area->widget() == p) return area;
    return nullptr;
}

// Every column sized to its contents as wide as its header and cells ask;
// a column that wraps or cuts its cells (a fixed or stretched one) either
// shows each cell whole (its row as high as the wrapped lines) or carries
// the cell's whole text as its tool tip; and columns that do not fit the
// table are reached by scrolling sideways.
inline void expectColumnsWhole(const QTableView* table) {
    const QHeaderView* header = table->horizontalHeader();
    const QAbstractItemModel* model = table->model();
    const auto* view = static_cast<const QAbstractItemView*>(table);
    int sum = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (table->isColumnHidden(c)) continue;
        sum += header->sectionSize(c);
        if (header->sectionResizeMode(c) == QHeaderView::ResizeToContents) {
            EXPECT_GE(header->sectionSize(c), std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c)))
                << nameOf(table) << " column " << c;
            continue;
        }
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex at = model->index(r, c);
            const QString text = at.data(Qt::DisplayRole).toString();
            const bool wider = table->fontMetrics().horizontalAdvance(text) + 8 > header->sectionSize(c);
            if (wider && table->rowHeight(r) < view->sizeHintForRow(r)) {
                EXPECT_EQ(at.data(Qt::ToolTipRole).toString().toStdString(), text.toStdString())
                    << nameOf(table) << " row " << r << " column " << c << ": a cut cell without its text";
            }
        }
    }
    // Columns that do not fit are reached by scrolling sideways.
    if (sum > table->viewport()->width()) {
        EXPECT_NE(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << nameOf(table);
        EXPECT_GT(table->horizontalScrollBar()->maximum(), 0) << nameOf(table) << " " << sum << " in " << table->viewport()->width();
    }
}

inline void expectNothingCut(const QWidget* root) {
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        // Inside a list or a table the view itself scrolls.
        bool inView = false;
        for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            if (qobject_cast<const QAbstractItemView*>(p) ||
                (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p)))
                inView = true;
        // Qt's own parts of a control (a spin box's field, a dock's title
        // buttons) are sized by the control.
        if (inView || qobject_cast<const QScrollBar*>(w) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (const auto* table = qobject_cast<const QTableView*>(w)) expectColumnsWhole(table);
        const QSize least = w->minimumSizeHint();
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->text().isEmpty() || label->toolTip() == label->text()) continue;
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << nameOf(w);
            } else if (label->pixmap(Qt::ReturnByValue).isNull()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << nameOf(w);
                EXPECT_GE(label->height(), least.height()) << nameOf(w);
            }
        } else if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
                   qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) {
            EXPECT_GE(w->width(), least.width()) << nameOf(w);
            EXPECT_GE(w->height(), least.height()) << nameOf(w);
        }
        // Inside the window, or inside the scrolled content that holds it.
        const QScrollArea* area = scrolledIn(w, root);
        const QWidget* frame = area ? area->widget() : root;
        for (const QWidget* p = w->parentWidget(); p && w != frame; p = p->parentWidget()) {
            const QRect at(w->mapTo(p, QPoint(0, 0)), w->size());
            EXPECT_TRUE(p->rect().contains(at)) << nameOf(w) << " at " << at.x() << "," << at.y() << " " << at.width()
                                                << "x" << at.height() << " outside " << nameOf(p) << " " << p->width()
                                                << "x" << p->height();
            if (p == frame || !p->rect().contains(at)) break;
        }
    }
}

}  // namespace LayoutChecks
