/*
 * Shows the match history as a table for one day or one stream, and appends corrections and stream
 * markers to it. Requests to show something go through read(), which hands the waiting appends and
 * the wished view to a worker and gets the overview back in a queued call on the GUI thread. There
 * showOverview() refills the boxes, the table and the totals. While loading_ is set no second job
 * starts: a new view waits in again_ and new appends in writes_, and both are taken up when the
 * running job reports back. Those members, like the widgets, are touched on the GUI thread only.
 */
#include "studio/RecordTab.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

#include "texts/ShownPath.h"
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
    // A picture that is missing or can't be read gives a null pixmap; the label then stays empty
    // and the row keeps its place.
    if (!p.isNull()) label->setPixmap(p.scaledToHeight(height, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Counts on the history's clock having the same epoch as QDateTime, the Unix one; the result is in
// the user's local time.
QDateTime local(MatchHistory::Clock::time_point t) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count(), Qt::LocalTime);
}

// The result and the length first: the tab often sits in a narrow panel.
enum Column { Time, Result, Length, Ending, Opponent, Picks, ColumnCount };

}  // namespace

RecordTab::RecordTab(const WorkFolders& folders, QWidget* parent)
    : QWidget(parent), history_(MatchHistory::folderOf(folders)) {
    view_ = new QComboBox(this);
    view_->addItem(q(T::viewByDay));
    view_->addItem(q(T::viewByStream));
    days_ = new QComboBox(this);
    auto* refresh = new QPushButton(q(T::refresh), this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(q(T::viewLabel), this));
    top->addWidget(view_);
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
    notes_ = new QLabel(this);
    notes_->setObjectName(QStringLiteral("recordNotes"));
    notes_->setWordWrap(true);
    notes_->setVisible(false);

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
    layout->addWidget(notes_);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);

    connect(refresh, &QPushButton::clicked, this, [this] { read(currentView()); });
    // The signal activated comes only from a choice by the user, so showOverview() can set both
    // boxes without starting another reading. The new view keeps its default day or stream,
    // because the entry now in days_ belongs to the other kind of view.
    connect(view_, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        MatchHistory::View v;
        v.byStream = i == 1;
        read(v);
    });
    connect(days_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { read(currentView()); });
    // With three matches and two loose pictures, selecting rows 0 to 2 enables the buttons, and
    // rows 3 and 4 leave them off.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> sel = table_->selectedItems();
        // Only rows of the file take a correction (not pictures without one).
        const bool one = !sel.isEmpty() && sel.front()->row() < static_cast<int>(shown_.size());
        for (QPushButton* b : {win_, loss_, unknown_}) b->setEnabled(one);
    });
    connect(win_, &QPushButton::clicked, this, [this] { correct(MatchRecord::Result::Win); });
    connect(loss_, &QPushButton::clicked, this, [this] { correct(MatchRecord::Result::Loss); });
    connect(unknown_, &QPushButton::clicked, this, [this] { correct(MatchRecord::Result::Unknown); });
    connect(newStream_, &QPushButton::clicked, this, [this] { startStream(); });
    showError = [this](const QString& message) { QMessageBox::critical(this, q(UserTexts::errorTitle), message); };
    reload();
}

// The worker has to be through before the loop below: it may still be making appends it took
// earlier, and the ones left in writes_ were asked for after those. A queued result that has not
// run yet is dropped by Qt together with this object.
RecordTab::~RecordTab() {
    job_.cancel();
    job_.finished();
    // Appends that were still to go to the worker: made here, at the end,
    // rather than lost.
    for (const Write& w : writes_) {
        // An exception must not leave a destructor, as that would end the program; the remaining
        // appends are still tried.
        try {
            w(history_);
        } catch (const std::exception&) {
        }
    }
}

QPushButton* RecordTab::correctButton(MatchRecord::Result r) const {
    return r == MatchRecord::Result::Win ? win_ : r == MatchRecord::Result::Loss ? loss_ : unknown_;
}

// Asks for the view the boxes name, so the day or stream chosen before stays. If a reading is
// under way, this one waits in again_.
void RecordTab::showEvent(QShowEvent* e) {
    // The tool may have added matches since: the tab reads the file whenever it is shown.
    read(currentView());
    QWidget::showEvent(e);
}

void RecordTab::reload(const QDate& day) {
    MatchHistory::View v;
    v.day = day;
    read(v);
}

void RecordTab::reloadStream(int stream) {
    MatchHistory::View v;
    v.byStream = true;
    v.stream = stream;
    read(v);
}

// Reads the wish from the boxes, whose entries carry a stream number or a date as their data.
// While days_ is still empty this gives stream -1 or an invalid date, the same as reload() and
// reloadStream() without an argument.
MatchHistory::View RecordTab::currentView() const {
    MatchHistory::View v;
    v.byStream = view_->currentIndex() == 1;
    if (v.byStream)
        v.stream = days_->currentData().isValid() ? days_->currentData().toInt() : -1;
    else
        v.day = days_->currentData().toDate();
    return v;
}

// Starts one job or, while one runs, only notes the wish. The job works on copies of the history
// handle, the view and the appends, so it shares no member with the GUI thread.
void RecordTab::read(MatchHistory::View view) {
    if (loading_) {
        // Only one wish is kept. If B and then C are asked for while A is being read, C is read
        // next; B is never read and A is not shown.
        again_ = std::make_unique<MatchHistory::View>(view);  // the latest wish runs next
        return;
    }
    loading_ = true;
    // Rows already on show stay until the new ones are in; the loading text appears only when
    // there are none.
    if (shown_.empty()) totals_->setText(q(T::loading));
    const MatchHistory::File file = history_;
    const std::vector<Write> writes = std::move(writes_);
    // A moved-from vector has no promised content, so it is emptied explicitly; an append left
    // behind would be written twice.
    writes_.clear();
    // The appends first, in the order asked, then the reading that shows them.
    const auto work = [file, view, writes] {
        bool failed = false;
        for (const Write& w : writes) {
            try {
                w(file);
            } catch (const std::exception&) {
                // One failed append does not stop those after it, nor the reading; the user is
                // told once at the end, however many failed.
                failed = true;
            }
        }
        // The shared pointer lets the overview travel through the copied lambdas without its rows
        // being copied each time.
        return std::make_pair(failed, std::make_shared<MatchHistory::Overview>(MatchHistory::overview(file, view)));
    };
    const bool started = job_.start([this, work] {
        const auto [failed, o] = work();
        // Widgets may be used on the GUI thread only, so the worker posts the rest there, with the
        // tab as the context object.
        QMetaObject::invokeMethod(
            this,
            [this, failed = failed, o = o] {
                // The old job is closed and loading_ reset before read() is called below. With
                // loading_ still set, read() would only put the wish back into again_ and nothing
                // would start.
                job_.finished();
                loading_ = false;
                if (again_ || !writes_.empty()) {
                    // The latest wish, or what is shown, with the appends asked meanwhile.
                    const MatchHistory::View next = again_ ? *again_ : o->shown;
                    // Emptied before read(), otherwise the next result would find the same wish
                    // again and the tab would go on reading without ever showing anything.
                    again_.reset();
                    read(next);
                } else {
                    showOverview(*o);
                    emit loaded();
                }
                // Comes last because the modal box runs an event loop of its own: clicks and
                // results handled meanwhile must find the state above already settled.
                if (failed) showError(q(T::writeFailed(shownFile().toStdString())));
            },
            Qt::QueuedConnection);
    });
    if (!started) {
        // No thread to be had: do it here, once, rather than lose it or show nothing.
        const auto [failed, o] = work();
        loading_ = false;
        showOverview(*o);
        emit loaded();
        if (failed) showError(q(T::writeFailed(shownFile().toStdString())));
    }
}

// Works from o.shown, the view the reading settled on, which can differ from the one asked for, as
// when no valid day was given. It is kept in showing_ so that append() can ask for the same view
// again.
void RecordTab::showOverview(const MatchHistory::Overview& o) {
    showing_ = o.shown;
    view_->setCurrentIndex(o.shown.byStream ? 1 : 0);
    days_->clear();
    if (o.shown.byStream) {
        for (const MatchHistory::StreamSummary& s : o.streams)
            days_->addItem(q(T::streamItem(s.start, s.cause, s.tally.wins, s.tally.losses)), s.number);
        // findData() gives -1 for a stream that is not in the list; the first entry is then
        // chosen.
        days_->setCurrentIndex(std::max(0, days_->findData(o.shown.stream)));
    } else {
        std::vector<QDate> days;
        for (const auto& d : o.days) days.push_back(d.day);
        const QDate today = QDate::currentDate();
        // Today can be chosen even without a match. With matches yesterday and the day before, the
        // box lists three days: today, yesterday, the day before.
        if (std::find(days.begin(), days.end(), today) == days.end()) days.push_back(today);
        std::sort(days.begin(), days.end(), [](const QDate& a, const QDate& b) { return a > b; });
        for (const QDate& d : days) days_->addItem(d.toString(QStringLiteral("yyyy-MM-dd")), d);
        days_->setCurrentIndex(std::max(0, days_->findData(o.shown.day)));
    }
    shown_ = o.rows;
    loose_ = o.loosePictures;
    fillTable();

    const std::string totals = T::totals(o.tally.wins, o.tally.losses, o.tally.unknown);
    if (o.shown.byStream) {
        const auto it = std::find_if(o.streams.begin(), o.streams.end(),
                                     [&](const auto& s) { return s.number == o.shown.stream; });
        // Without a stream of that number there is no start or cause to name. A stream that exists
        // but has no matches yet still shows both.
        if (it == o.streams.end())
            totals_->setText(q(T::noStreamMatches));
        else
            totals_->setText(q(T::streamTotals(it->start, it->cause, shown_.empty() ? T::noStreamMatches : totals)));
    } else {
        totals_->setText(shown_.empty() ? q(T::noMatches) : q(totals));
    }
    const std::string notes = T::notes(o.skippedLines, static_cast<int>(o.loosePictures.size()));
    notes_->setText(q(notes));
    notes_->setVisible(!notes.empty());
}

// Puts the matches first, in the order of shown_, and the loose pictures after them. Table row and
// index in shown_ are therefore the same number, which correct() and the selection handler rely
// on.
void RecordTab::fillTable() {
    table_->clearContents();
    table_->setRowCount(static_cast<int>(shown_.size() + loose_.size()));
    int row = 0;
    for (const MatchHistory::Row& m : shown_) {
        // A stream can run past midnight, so its rows carry the date as well; in the day view the
        // time is enough.
        table_->setItem(row, Time, new QTableWidgetItem(local(m.end).toString(
                                       showing_.byStream ? QStringLiteral("MM-dd HH:mm:ss") : QStringLiteral("HH:mm:ss"))));
        table_->setCellWidget(row, Opponent, pictureCell(history_.picturePath(m.id, MatchHistory::opponentSuffix), 60, table_));
        table_->setCellWidget(row, Picks, pictureCell(history_.picturePath(m.id, MatchHistory::picksSuffix), 30, table_));
        // An open match shows the text for open ones until it is corrected, and then the corrected
        // result. The colours go only to matches that are not open.
        auto* result = new QTableWidgetItem(m.open && !m.corrected ? q(T::openResult) : q(T::result(m.result, m.corrected)));
        if (!m.open && m.result == MatchRecord::Result::Win) result->setForeground(QColor(0, 120, 40));
        if (!m.open && m.result == MatchRecord::Result::Loss) result->setForeground(QColor(180, 30, 30));
        table_->setItem(row, Result, result);
        table_->setItem(row, Length, new QTableWidgetItem(q(T::length(m.seconds))));
        table_->setItem(row, Ending, new QTableWidgetItem(q(m.ending == MatchRecord::Ending::Surrender ? T::endingSurrender
                                                                                                        : T::endingResult)));
        // Done once the row's items are in place: the selection handler and correct() ask
        // selectedItems(), which lists only cells that have an item.
        if (m.id == selectId_) table_->selectRow(row);
        ++row;
    }
    // Pictures that no line of the file names, after the matches.
    for (const std::string& id : loose_) {
        // The time is taken from the six characters after the slash: "abc/142305" gives "142305",
        // shown as 14:23:05. Without a slash, find() gives npos, plus one is 0, and the id is read
        // from its start.
        const std::string time = id.substr(id.find('/') + 1, 6);
        table_->setItem(row, Time, new QTableWidgetItem(q(time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4))));
        table_->setCellWidget(row, Opponent, pictureCell(history_.picturePath(id, MatchHistory::opponentSuffix), 60, table_));
        table_->setCellWidget(row, Picks, pictureCell(history_.picturePath(id, MatchHistory::picksSuffix), 30, table_));
        auto* result = new QTableWidgetItem(q(T::looseResult));
        result->setForeground(QColor(120, 120, 120));
        table_->setItem(row, Result, result);
        ++row;
    }
    // No match is to be selected again after this fill, so there is nothing the buttons could
    // correct.
    if (selectId_.empty())
        for (QPushButton* b : {win_, loss_, unknown_}) b->setEnabled(false);
    // Good for one fill only, so that a later reading does not bring an old selection back.
    selectId_.clear();
}

// The append is queued before read() is called: an idle read() takes it along at once, a busy one
// leaves it in writes_ for the run that follows.
void RecordTab::append(Write write) {
    writes_.push_back(std::move(write));
    read(showing_);
}

QString RecordTab::shownFile() const {
    // The history folder lies beside the output folder ("work/../history"):
    // shown as the folder it is, through any link on the way when it exists.
    const QFileInfo folder(QString::fromStdString(history_.folder()));
    QString clean = folder.canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist yet. The ".." is then resolved
    // in the text alone: "/a/work/../history" becomes "/a/history".
    if (clean.isEmpty()) clean = QDir::cleanPath(folder.absoluteFilePath());
    return QString::fromStdString(
        UserTexts::shownPath((clean + QLatin1Char('/') + QString::fromUtf8(MatchHistory::fileName)).toStdString()));
}

void RecordTab::correct(MatchRecord::Result r) {
    const QList<QTableWidgetItem*> sel = table_->selectedItems();
    if (sel.isEmpty()) return;
    const int row = sel.front()->row();
    if (row < 0 || row >= static_cast<int>(shown_.size())) return;
    // A copy, because the append runs later on the worker, when a new reading may have replaced
    // shown_.
    const std::string id = shown_[static_cast<std::size_t>(row)].id;
    selectId_ = id;  // the corrected match stays selected
    // The time of the click, not of the write.
    const MatchHistory::Clock::time_point now = MatchHistory::Clock::now();
    append([id, r, now](const MatchHistory::File& f) { f.appendCorrection(id, r, now); });
}

// Takes the time here as correct() does, so waiting for the worker does not shift the marker. The
// view asked for afterwards is the one already on show, not the new stream.
void RecordTab::startStream() {
    const MatchHistory::Clock::time_point now = MatchHistory::Clock::now();
    append([now](const MatchHistory::File& f) { f.appendStreamStart(now, MatchHistory::StreamCause::Button); });
}
