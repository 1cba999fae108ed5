#include "studio/RecordTab.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "texts/StudioTexts.h"
#include "texts/ToolTexts.h"

namespace {

namespace T = UserTexts::StudioRecord;

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const char* s) { return QString::fromUtf8(s); }

// A picture of the history scaled to `height` rows, or an empty label.
QLabel* pictureCell(const std::string& path, int height, QWidget* parent) {
    auto* label = new QLabel(parent);
    QPixmap p(q(path));
    if (!p.isNull()) label->setPixmap(p.scaledToHeight(height, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The result and the length first: the tab often sits in a narrow panel.
enum Column { Time, Result, Length, Ending, Opponent, Picks, ColumnCount };

}  // namespace

RecordTab::RecordTab(const WorkFolders& folders, QWidget* parent)
    : QWidget(parent), history_(MatchHistory::folderOf(folders)) {
    days_ = new QComboBox(this);
    auto* refresh = new QPushButton(q(T::refresh), this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(q(T::dayLabel), this));
    top->addWidget(days_, 1);
    top->addWidget(refresh);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setHorizontalHeaderLabels(
        {q(T::colTime), q(T::colResult), q(T::colLength), q(T::colEnding), q(T::colOpponent), q(T::colPicks)});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(64);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("recordTotals"));
    QFont f = totals_->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    totals_->setFont(f);

    win_ = new QPushButton(q(T::correctWin), this);
    loss_ = new QPushButton(q(T::correctLoss), this);
    unknown_ = new QPushButton(q(T::correctUnknown), this);
    newStream_ = new QPushButton(q(T::newStream), this);
    newStream_->setToolTip(q(T::newStreamTip));
    auto* bottom = new QHBoxLayout;
    auto* correctLabel = new QLabel(q(T::correctLabel), this);
    correctLabel->setToolTip(q(T::correctTip));
    bottom->addWidget(correctLabel);
    for (QPushButton* b : {win_, loss_, unknown_}) {
        b->setToolTip(q(T::correctTip));
        b->setEnabled(false);
        bottom->addWidget(b);
    }
    bottom->addStretch(1);
    bottom->addWidget(newStream_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(totals_);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);

    connect(refresh, &QPushButton::clicked, this, [this] { reload(days_->currentData().toDate()); });
    connect(days_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { showDay(days_->itemData(i).toDate()); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool one = !table_->selectedItems().isEmpty();
        for (QPushButton* b : {win_, loss_, unknown_}) b->setEnabled(one);
    });
    connect(win_, &QPushButton::clicked, this, [this] { correct(MatchRecord::Result::Win); });
    connect(loss_, &QPushButton::clicked, this, [this] { correct(MatchRecord::Result::Loss); });
    connect(unknown_, &QPushButton::clicked, this, [this] { correct(MatchRecord::Result::Unknown); });
    connect(newStream_, &QPushButton::clicked, this, [this] { startStream(); });
    reload();
}

QPushButton* RecordTab::correctButton(MatchRecord::Result r) const {
    return r == MatchRecord::Result::Win ? win_ : r == MatchRecord::Result::Loss ? loss_ : unknown_;
}

void RecordTab::showEvent(QShowEvent* e) {
    // The tool may have added matches since: the tab reads the file whenever it is shown.
    reload(days_->currentData().toDate());
    QWidget::showEvent(e);
}

void RecordTab::reload(const QDate& wanted) {
    contents_ = history_.read();
    std::vector<QDate> days = MatchHistory::days(contents_);
    const QDate today = QDate::currentDate();
    if (std::find(days.begin(), days.end(), today) == days.end()) days.insert(days.begin(), today);
    std::sort(days.begin(), days.end(), [](const QDate& a, const QDate& b) { return a > b; });
    QDate day = wanted.isValid() ? wanted : days.front();
    if (!wanted.isValid() && MatchHistory::matchesOn(contents_, today).empty() && days.size() > 1) day = days[1];
    days_->clear();
    for (const QDate& d : days) days_->addItem(d.toString(QStringLiteral("yyyy-MM-dd")), d);
    const int at = days_->findData(day);
    days_->setCurrentIndex(at >= 0 ? at : 0);
    showDay(days_->currentData().toDate());
}

void RecordTab::showDay(const QDate& day) {
    shown_ = MatchHistory::matchesOn(contents_, day);
    table_->clearContents();
    table_->setRowCount(static_cast<int>(shown_.size()));
    for (int row = 0; row < static_cast<int>(shown_.size()); ++row) {
        const MatchHistory::Row& m = shown_[static_cast<std::size_t>(row)];
        const QDateTime end = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(m.end.time_since_epoch()).count(), Qt::LocalTime);
        table_->setItem(row, Time, new QTableWidgetItem(end.toString(QStringLiteral("HH:mm:ss"))));
        table_->setCellWidget(row, Opponent, pictureCell(history_.picturePath(m.id, MatchHistory::opponentSuffix), 60, table_));
        table_->setCellWidget(row, Picks, pictureCell(history_.picturePath(m.id, MatchHistory::picksSuffix), 30, table_));
        auto* result = new QTableWidgetItem(q(T::result(m.result, m.corrected)));
        if (m.result == MatchRecord::Result::Win) result->setForeground(QColor(0, 120, 40));
        if (m.result == MatchRecord::Result::Loss) result->setForeground(QColor(180, 30, 30));
        table_->setItem(row, Result, result);
        table_->setItem(row, Length, new QTableWidgetItem(q(T::length(m.seconds))));
        table_->setItem(row, Ending, new QTableWidgetItem(q(m.ending == MatchRecord::Ending::Surrender ? T::endingSurrender
                                                                                                        : T::endingResult)));
    }
    const MatchHistory::Tally t = MatchHistory::tally(shown_);
    totals_->setText(shown_.empty() ? q(T::noMatches) : q(T::totals(t.wins, t.losses, t.unknown)));
    for (QPushButton* b : {win_, loss_, unknown_}) b->setEnabled(false);
}

void RecordTab::append(const std::function<void()>& write) {
    try {
        write();
    } catch (const std::exception&) {
        QMessageBox::critical(this, q(UserTexts::errorTitle), q(T::writeFailed(history_.path())));
    }
    reload(days_->currentData().toDate());
}

void RecordTab::correct(MatchRecord::Result r) {
    const QList<QTableWidgetItem*> sel = table_->selectedItems();
    if (sel.isEmpty()) return;
    const int row = sel.front()->row();
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    const std::string id = shown_[static_cast<std::size_t>(row)].id;
    append([this, id, r] { history_.appendCorrection(id, r, MatchHistory::Clock::now()); });
    // Keep the corrected match selected.
    for (int i = 0; i < static_cast<int>(shown_.size()); ++i)
        if (shown_[static_cast<std::size_t>(i)].id == id) table_->selectRow(i);
}

void RecordTab::startStream() {
    append([this] { history_.appendStreamStart(MatchHistory::Clock::now()); });
}
