/*
 * Fills a panel of read-only tables and labels from a finished readout; nothing is scored here.
 * showReadout() replaces every part at once and clear() empties them all, so two pictures never
 * mix. The only thing kept between readouts beside the widgets is the unscaled strip image, from
 * which showStrip() makes the preview again whenever the panel is resized. The states table has no
 * scroll bar of its own: fitStates() gives it a fixed height, and must run after each change of
 * its rows or of the width its text wraps in.
 */
#include "studio/ScoresPanel.h"

#include <algorithm>

#include <QHeaderView>
#include "logic/TemplateCatalogue.h"
#include "studio/TableFit.h"
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QStringList>
#include <QVBoxLayout>

#include "studio/HeldColumns.h"
#include "studio/ImageConvert.h"
#include "texts/StudioTexts.h"

namespace {

namespace T = UserTexts::StudioScores;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Table column indexes, with the count last. The titles in the constructor, the cells in
// showTests() and the sample texts in neededWidth() are listed in this same order, so a new column
// has to go into all of them.
enum Column { ColTemplate, ColRegion, ColStatus, ColScore, ColAccuracy, ColResult, ColumnCount };
// In the order of the titles given to states_ in the constructor.
enum StateColumn { ColFrom, ColTo, ColActions, StateColumnCount };

// The strip is shown at most this wide; a full strip is 2301 columns.
constexpr int kStripWidth = 640;

QTableWidget* readOnlyTable(int columns, const QStringList& titles, QWidget* parent) {
    auto* t = new QTableWidget(0, columns, parent);
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The text is set to black because the row colours are pale and fixed, while a dark palette would
// bring light text. The item has no owner until setItem() gives it to a table.
QTableWidgetItem* cell(const QString& text, const QColor& background) {
    auto* item = new QTableWidgetItem(text);
    item->setBackground(background);
    item->setForeground(QColor(Qt::black));
    return item;
}

QString u(const char* s) { return QString::fromUtf8(s); }

QLabel* title(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

QColor ScoresPanel::passColour() { return QColor(0xc6, 0xef, 0xce); }
QColor ScoresPanel::failColour() { return QColor(0xf8, 0xc9, 0xc9); }
QColor ScoresPanel::otherColour() { return QColor(0xdd, 0xdd, 0xdd); }
QColor ScoresPanel::stopColour() { return QColor(0xff, 0xe0, 0xa0); }
QColor ScoresPanel::limitedColour() { return QColor(0xff, 0xc0, 0x80); }

ScoresPanel::ScoresPanel(QWidget* parent) : QWidget(parent) {
    health_ = new QLabel(this);
    health_->setObjectName(QStringLiteral("health"));
    health_->setWordWrap(true);
    health_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    health_->setMargin(4);
    table_ = readOnlyTable(ColumnCount,
                           {u(T::columnTemplate), u(T::columnRegion), u(T::columnStatus), u(T::columnScore),
                            u(T::columnAccuracy), u(T::columnResult)},
                           this);
    // One row per state: the table is as high as its rows.
    states_ = readOnlyTable(StateColumnCount, {u(T::columnFrom), u(T::columnTo), u(T::columnActions)}, this);
    states_->setWordWrap(true);
    states_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Set after readOnlyTable() has made every column follow its contents: this one takes the
    // width left over instead, so long actions wrap rather than widen the table.
    states_->horizontalHeader()->setSectionResizeMode(ColActions, QHeaderView::Stretch);
    // A new width of the actions column wraps its text differently, which changes the row heights
    // and so the height of the whole table. Other columns matter only through the width they leave
    // to this one.
    connect(states_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == ColActions) fitStates();
    });

    slots_ = new QLabel(this);
    picks_ = new QLabel(this);
    strip_ = new QLabel(this);
    for (QLabel* l : {slots_, picks_}) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // The scores above, what they lead to below; the user moves the split,
    // and the lower part scrolls when it is taller than its share.
    auto* below = new QWidget;
    auto* belowLayout = new QVBoxLayout(below);
    belowLayout->addWidget(title(T::statesTitle, below));
    belowLayout->addWidget(states_);
    belowLayout->addWidget(title(T::picksTitle, below));
    belowLayout->addWidget(slots_);
    belowLayout->addWidget(picks_);
    belowLayout->addWidget(title(T::stripTitle, below));
    belowLayout->addWidget(strip_);
    belowLayout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, the lower part has to fit the width it gets: the labels wrap,
    // and showStrip() limits the strip.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(below);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(scroll);
    split->setChildrenCollapsible(false);
    // Height is shared out 3 : 2 between the scores and the lower part.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(health_);
    layout->addWidget(split);
}

void ScoresPanel::showReadout(const CalibrationReadout::Readout& readout) {
    health_->setText(q(T::healthLine(readout.health)));
    const bool limited = readout.health.range == CaptureHealth::Range::Limited ||
                         readout.health.detail.sharpness == CaptureHealth::Sharpness::Upscaled;
    // The empty style sheet matters as much as the coloured one: it removes the warning background
    // that an earlier readout may have left.
    health_->setStyleSheet(limited ? QStringLiteral("background: %1; color: black;").arg(limitedColour().name())
                                   : QString());
    showTests(readout);
    showStates(readout);
    slots_->setText(q(T::slotPicks(readout.slotPick)));
    picks_->setText(q(T::pickList(readout.picks, readout.pickCount, readout.probesLit)));

    // Kept at full size, so that a panel made wider again gets a sharp preview instead of an
    // enlarged small one.
    stripImage_ = toQImage(readout.strip);
    showStrip();
}

void ScoresPanel::showStrip() {
    if (stripImage_.isNull()) {
        strip_->setPixmap(QPixmap());
        strip_->setText(QString::fromUtf8(T::noStrip));
        return;
    }
    // The room beside the scroll area's bar and the lower part's margins.
    const int room = std::max(64, width() - 48);
    // The smallest limit wins. For a strip of 2301 columns, a panel 1000 wide has room for 952 and
    // shows 640; a panel 500 wide shows 452. A strip of 300 columns stays at 300 where there is
    // room, as it is never enlarged.
    const int wide = std::min({kStripWidth, room, stripImage_.width()});
    strip_->setPixmap(QPixmap::fromImage(stripImage_.width() > wide
                                             ? stripImage_.scaledToWidth(wide, Qt::SmoothTransformation)
                                             : stripImage_));
}

void ScoresPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without this test, resizing a cleared panel would write the "no strip" text into a label
    // that clear() left blank.
    if (!stripImage_.isNull()) showStrip();
}

void ScoresPanel::clear() {
    health_->clear();
    health_->setStyleSheet(QString());
    table_->setRowCount(0);
    states_->setRowCount(0);
    // With no rows left, the table shrinks to its header and frame.
    fitStates();
    slots_->clear();
    picks_->clear();
    stripImage_ = QImage();
    strip_->setPixmap(QPixmap());
    strip_->clear();
}

void ScoresPanel::showTests(const CalibrationReadout::Readout& readout) {
    const HeldColumns held(table_);
    table_->setRowCount(static_cast<int>(readout.tests.size()));
    int row = 0;
    for (const CalibrationReadout::TestRow& t : readout.tests) {
        const TemplateScore::Judgement& j = t.judgement;
        // Both conditions are needed for a pass or fail colour; any other row is grey, whatever
        // its passed flag says.
        const bool scored = j.status == TemplateScore::Status::Scored && j.scoreKnown;
        const QColor colour = !scored ? otherColour() : t.passed ? passColour() : failColour();
        // Each row needs a valid test pointer, even one that could not be scored, since its file
        // and accuracy are shown too.
        const QString cells[ColumnCount] = {
            q(t.test->file),
            q(t.region),
            // Which test ran, or what kept it from running.
            q(j.status == TemplateScore::Status::Scored ? T::methodLabel(t.test->thresholded) : T::statusLabel(j.status)),
            j.scoreKnown ? QString::number(j.score, 'f', 3) : QString::fromUtf8(T::noScore),
            QString::number(t.test->accuracy, 'f', 2),
            q(T::resultLabel(t.passed, t.stopsStep)),
        };
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem* item = cell(cells[c], colour);
            if (c == ColScore || c == ColAccuracy) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (t.stopsStep) item->setToolTip(u(T::testStops));
            // The table owns the item from here and deletes the one it replaces, so the tool tip
            // of an earlier readout goes with it.
            table_->setItem(row, c, item);
        }
        ++row;
    }
}

void ScoresPanel::showStates(const CalibrationReadout::Readout& readout) {
    {
        // The braces end this object's life before fitStates() runs, so that the row heights are
        // measured against the final column widths.
        const HeldColumns held(states_);
        states_->setRowCount(static_cast<int>(readout.states.size()));
        int row = 0;
        for (const CalibrationReadout::StateRow& s : readout.states) {
            const QColor colour = s.stopped ? stopColour() : states_->palette().color(QPalette::Base);
            states_->setItem(row, ColFrom, cell(q(T::situationCell(s.from)), colour));
            states_->setItem(row, ColTo, cell(q(T::nextState(s.from, s.to)), colour));
            states_->setItem(row, ColActions, cell(q(T::stepActions(s.actions, s.stopped)), colour));
            // The row's items were all set just above, so item() returns none that is null.
            if (s.stopped)
                for (int c = 0; c < StateColumnCount; ++c) states_->item(row, c)->setToolTip(u(T::stepStops));
            ++row;
        }
    }
    // The rows' heights follow the columns' widths, sized as the fill ended.
    fitStates();
}

void ScoresPanel::fitStates() {
    // The wrapped actions need the width the columns have now (called again
    // whenever the actions column changes its width).
    states_->resizeRowsToContents();
    // Header, both frame edges and all rows. With a header of 24, a frame of 1 and rows of 30 and
    // 45, the height is 24 + 2 + 75 = 101.
    int height = states_->horizontalHeader()->sizeHint().height() + 2 * states_->frameWidth();
    for (int r = 0; r < states_->rowCount(); ++r) height += states_->rowHeight(r);
    states_->setFixedHeight(height);
}

// Measures the texts a cell could hold, not the rows now shown, so the result does not depend on a
// readout having arrived. Only the scores table counts; the states table wraps its actions
// instead.
int ScoresPanel::neededWidth() const {
    QStringList files, regions;
    for (const auto& test : TemplateCatalogue::all()) {
        files << q(test.file);
        for (const auto& r : test.regions) regions << q(r);
    }
    // The status column shows a method label for a scored test and a status label otherwise, so
    // both kinds are measured.
    QStringList status{q(T::methodLabel(false)), q(T::methodLabel(true))};
    for (auto s : {TemplateScore::Status::Missing, TemplateScore::Status::TooLarge, TemplateScore::Status::EmptyRegion,
                   TemplateScore::Status::NoRegion})
        status << q(T::statusLabel(s));
    // Sample texts in the order of Column. The numbers have the shapes showTests() prints: three
    // decimals for a score, with room for a minus sign, and two for an accuracy.
    const QStringList texts[ColumnCount] = {
        files, regions, status, {QStringLiteral("-0.000")}, {QStringLiteral("0.00")},
        {q(T::resultLabel(true, false)), q(T::resultLabel(false, false)), q(T::resultLabel(false, true))}};
    int width = TableFit::chrome(table_);
    for (int c = 0; c < ColumnCount; ++c) width += TableFit::columnWidth(table_, c, texts[c]);
    return width;
}
