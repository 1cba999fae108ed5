/*
 * Lists the regions in a table and shows the bounds of the selected one in four fields. The panel
 * changes no region itself: typed bounds, arrow key steps and cuts leave as signals, and other
 * bounds appear only once setRegions() hands them in. The selection is kept by name in selected_,
 * so it survives a refill that moves the rows. showBounds() brings everything below the table in
 * line with it, with the fields' signals blocked so that only the user's input reaches typed().
 */
#include "studio/RegionPanel.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include "studio/TableFit.h"
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "logic/Crop.h"
#include "logic/ScreenLayout.h"
#include "studio/HeldColumns.h"
#include "studio/RegionGeometry.h"
#include "texts/StudioTexts.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The order top, bottom, left, right is shared by the table columns, boxes_ and typed(); changing
// it here alone would mix up the bounds.
int boundOf(const Coordinate& c, int index) {
    switch (index) {
        case 0: return c.top;
        case 1: return c.bottom;
        case 2: return c.left;
        default: return c.right;
    }
}

}  // namespace

RegionPanel::RegionPanel(QWidget* parent) : QWidget(parent) {
    namespace T = UserTexts::Studio;
    auto* layout = new QVBoxLayout(this);

    table_ = new QTableWidget(0, 5, this);
    table_->setHorizontalHeaderLabels({q(T::regionColumn), q(T::boundNames[0]), q(T::boundNames[1]),
                                       q(T::boundNames[2]), q(T::boundNames[3])});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The arrow keys move the region, not the selection (eventFilter).
    table_->installEventFilter(this);
    for (int c = 1; c < 5; ++c) table_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    layout->addWidget(table_, 1);

    auto* form = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        auto* box = new QSpinBox(this);
        // Any int the file may hold; the crop rule handles bounds past the edges.
        box->setRange(-100000, 100000);
        // Without tracking, typing 120 reports 120 once instead of 1, 12 and 120, each of which
        // would go out as a new bound.
        box->setKeyboardTracking(false);
        // Steps by arrow or wheel arrive through valueChanged, a finished entry through
        // editingFinished as well. typed() drops the calls that change nothing.
        connect(box, &QSpinBox::editingFinished, this, &RegionPanel::typed);
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, &RegionPanel::typed);
        // Ctrl+Z and Ctrl+Shift+Z in a field whose text is the region's own
        // go to the window's undo and redo (eventFilter).
        box->installEventFilter(this);
        // The spin box contains a line edit, and key events can reach either of them, so both are
        // watched.
        if (auto* edit = box->findChild<QLineEdit*>()) edit->installEventFilter(this);
        box->setToolTip(q(T::boundTips[i]));
        boxes_[static_cast<std::size_t>(i)] = box;
        form->addRow(q(T::boundFieldNames[i]), box);
    }
    layout->addLayout(form);
    // The pixels the bounds cover, the last row and column themselves.
    covered_ = new QLabel(this);
    covered_->setObjectName(QStringLiteral("covered"));
    covered_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(covered_);
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    // The panel's width never follows the note's text: the picture beside
    // it would change its scale with every selection.
    note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Room for four lines is held free, so notes up to that length don't shift the layout when the
    // selection changes.
    note_->setMinimumHeight(note_->fontMetrics().lineSpacing() * 4);
    layout->addWidget(note_);
    cut_ = new QPushButton(q(T::cutFromRegion), this);
    layout->addWidget(cut_);
    connect(cut_, &QPushButton::clicked, this, [this] {
        if (!selected_.isEmpty()) emit cutRequested(selected_);
    });

    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = table_->selectionModel()->selectedRows();
        if (rows.isEmpty()) return;
        // The plain name is kept in the item's data, because the visible text may carry a suffix.
        const QString name = table_->item(rows.first().row(), 0)->data(Qt::UserRole).toString();
        if (name == selected_) return;
        // Set before the signal goes out, so that a slot asking selected() gets the new name.
        selected_ = name;
        showBounds();
        emit regionSelected(name);
    });
    showBounds();
}

// Refills the table and looks for the selected region by name. If it is gone the selection is
// cleared, and regionSelected is not emitted for that.
void RegionPanel::setRegions(const std::vector<RegionDocument::Region>& regions) {
    namespace T = UserTexts::Studio;
    regions_ = regions;
    // Changing the row count can change the selection; unblocked, that would pass for a choice by
    // the user.
    const QSignalBlocker block(table_);
    const HeldColumns held(table_);
    table_->setRowCount(static_cast<int>(regions.size()));
    int selectedRow = -1;
    for (int r = 0; r < static_cast<int>(regions.size()); ++r) {
        const auto& region = regions[static_cast<std::size_t>(r)];
        const QString name = q(region.name);
        // A region both derived and unset is treated as derived, in its suffix here and in its
        // colour below, where the later loop paints over the first.
        auto* nameItem = new QTableWidgetItem(region.derived ? name + q(T::derivedSuffix)
                                              : region.unset ? name + q(T::unsetSuffix)
                                                             : name);
        nameItem->setData(Qt::UserRole, name);
        nameItem->setToolTip(nameItem->text());  // the column may cut the note off
        table_->setItem(r, 0, nameItem);
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(region.unset ? q(T::unsetBound) : QString::number(boundOf(region.bounds, c)));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c + 1, item);
        }
        if (region.unset)
            for (int c = 0; c < 5; ++c) table_->item(r, c)->setForeground(QColor(0xb0, 0x60, 0x00));
        if (region.derived)
            for (int c = 0; c < 5; ++c) table_->item(r, c)->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        if (name == selected_) selectedRow = r;
    }
    if (selectedRow >= 0)
        table_->selectRow(selectedRow);
    else {
        table_->clearSelection();
        selected_.clear();
    }
    showBounds();
}

// Selects from outside, so the table's signals are blocked and regionSelected is not sent back to
// the caller. A name that is not in the table clears the selection.
void RegionPanel::setSelected(const QString& name) {
    int row = -1;
    for (int r = 0; r < table_->rowCount(); ++r)
        if (table_->item(r, 0)->data(Qt::UserRole).toString() == name) row = r;
    const QSignalBlocker block(table_);
    if (row >= 0) {
        selected_ = name;
        table_->selectRow(row);
        table_->scrollToItem(table_->item(row, 0));
    } else {
        selected_.clear();
        table_->clearSelection();
    }
    showBounds();
}

QString RegionPanel::selected() const { return selected_; }

// The pointer leads into regions_ and is valid only until the next setRegions(); null when no
// region has the selected name.
const RegionDocument::Region* RegionPanel::selectedRegion() const {
    for (const auto& r : regions_)
        if (q(r.name) == selected_) return &r;
    return nullptr;
}

void RegionPanel::showBounds() {
    namespace T = UserTexts::Studio;
    const RegionDocument::Region* region = selectedRegion();
    for (int i = 0; i < 4; ++i) {
        QSpinBox* box = boxes_[static_cast<std::size_t>(i)];
        // The four fields are filled one after another. Unblocked, the first setValue() would run
        // typed() with one new bound and three of the region shown before, and send that mixture
        // out.
        const QSignalBlocker block(box);
        box->setValue(region ? boundOf(region->bounds, i) : 0);
        box->setEnabled(region && !region->derived && !region->unset);
    }
    // A derived region can be cut although its bounds can't be typed; an unset one allows neither.
    cut_->setEnabled(region && !region->unset);
    if (region && !region->unset) {
        // Shows the rectangle the crop rule makes of the bounds for the frame size, not the bare
        // numbers, which may lie past the edges.
        const cv::Rect r = Crop::rect(region->bounds, ScreenLayout::frameHeight, ScreenLayout::frameWidth);
        covered_->setText(q(T::coveredPixels(r.y, r.height, r.x, r.width)));
    } else {
        covered_->clear();
    }
    note_->setText(!region           ? q(T::noRegionSelected)
                   : region->derived ? q(T::derivedNote)
                   : region->unset   ? q(T::unsetNote)
                                     : q(T::negativeNote));
}

bool RegionPanel::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends this event before it looks for a shortcut, and a field that accepts it keeps the
    // key. Returning true with the event ignored keeps the field from seeing it, so the window's
    // shortcut runs.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            for (QSpinBox* box : boxes_) {
                if (watched != box && watched != box->findChild<QLineEdit*>()) continue;
                // A field still being typed in undoes its own typing; one that
                // shows the region's bound leaves the key to the window.
                const QString shown = box->locale().toString(box->value()).remove(box->locale().groupSeparator());
                // toString() may group digits where the field does not: 1200 can come out as
                // "1,200" and has to lose its separator to equal the field's "1200". A half-typed
                // "12" differs from it, and the key stays with the field.
                if (box->cleanText() == shown) {
                    event->ignore();
                    return true;
                }
            }
        }
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (const auto n = RegionGeometry::nudgeFor(key->key(), key->modifiers())) {
            // The key is swallowed even when no region is selected, otherwise the table would use
            // it to move its selection.
            if (!selected_.isEmpty()) emit nudge(n->dx, n->dy, n->resize);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Sends all four bounds together, whichever field was edited. Nothing is stored here: regions_
// keeps the old bounds until setRegions() brings new ones.
void RegionPanel::typed() {
    const RegionDocument::Region* region = selectedRegion();
    if (!region || region->derived || region->unset) return;
    const Coordinate written{boxes_[0]->value(), boxes_[1]->value(), boxes_[2]->value(), boxes_[3]->value()};
    // Leaving a field without a change also fires editingFinished; this keeps such a visit from
    // going out as an edit.
    if (written.top == region->bounds.top && written.bottom == region->bounds.bottom &&
        written.left == region->bounds.left && written.right == region->bounds.right)
        return;
    emit boundsTyped(selected_, written);
}

// The table alone decides the width. The two labels are left out, since their size policy ignores
// how wide their text is.
int RegionPanel::neededWidth() const {
    const QMargins m = layout()->contentsMargins();
    return TableFit::tableWidth(table_) + m.left() + m.right();
}
