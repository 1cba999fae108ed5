/*
 * Runs the robustness report of a chosen folder and shows its rows, notes and status. start checks
 * the input on the GUI thread and hands copies to a worker, which queues its result back to
 * finish. report_ is the result on show and runFolder_ the folder last run; once the folder box
 * names another one, the result is dropped. The worker shares only done_ and the cancel flag of
 * job_ with the GUI thread, so widgets are touched on the GUI thread alone.
 */
#include "studio/ReportView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include "logic/TemplateCatalogue.h"
#include "program/Failure.h"
#include "calibration/ReportPerturbations.h"
#include "studio/ReportRows.h"
#include "studio/TableFit.h"
#include "texts/ReportTexts.h"

namespace RR = RobustnessReport;
namespace T = UserTexts::Report;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const char* s) { return QString::fromUtf8(s); }
}  // namespace

ReportView::ReportView(const WorkFolders& folders, std::function<ConfCoordinate()> table, QWidget* parent)
    : QWidget(parent), folders_(folders), table_(std::move(table)) {
    // The controls must all exist before setFolder: its textChanged signal runs folderChanged,
    // which clears the table, the lines and the bar.
    buildControls();
    buildLines();
    buildTable();
    layOut();
    connectControls();
    setFolder(q(folders_.screenshots()));
    clearResult();
    setRunning(false);
}

namespace {
QPushButton* button(const char* text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(q(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

QLabel* selectableLine(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
}  // namespace

void ReportView::buildControls() {
    folderEdit_ = new QLineEdit(this);
    folderEdit_->setObjectName(QStringLiteral("folderEdit"));
    browseButton_ = button(T::viewBrowse, "browseButton", this);
    runButton_ = button(T::viewRun, "runButton", this);
    cancelButton_ = button(T::viewCancel, "cancelButton", this);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
}

void ReportView::buildLines() {
    status_ = selectableLine("status", this);
    range_ = selectableLine("range", this);
    range_->setMargin(4);
    // The same red as the rows it warns about, with the text fixed to black so that it reads under
    // a dark palette.
    range_->setStyleSheet(QStringLiteral("background: %1; color: black;")
                              .arg(ReportRows::verdictColour(RR::Verdict::LimitedRange).name()));
    range_->hide();
    // Skipped pictures and missing templates: possibly many, so a few lines
    // that scroll.
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("notes"));
    notes_->setReadOnly(true);
    notes_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Four lines and 12 pixels: at a line spacing of 15 that makes 72.
    notes_->setMaximumHeight(notes_->fontMetrics().lineSpacing() * 4 + 12);
    notes_->hide();
    details_ = selectableLine("details", this);
    details_->setText(q(T::viewPickRow));
    details_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ReportView::buildTable() {
    rows_ = new QTableWidget(0, int(std::size(T::viewColumns)), this);
    rows_->setObjectName(QStringLiteral("table"));
    rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows_->verticalHeader()->hide();
    // Every column as wide as its words; the last takes the rest. The
    // perturbation's name and the long verdict wrap onto a second line, so
    // that the table fits beside the picture on a 1366 x 768 screen; the
    // rows are made as high as their lines once filled (fillRows).
    rows_->setWordWrap(true);
    rows_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    rows_->horizontalHeader()->setStretchLastSection(true);
    ReportRows::fill(rows_, report_);  // the headers
    // Measured after the fill, because the header texts set there count towards the widths.
    const auto wrapped = wrappedWidths();
    for (const auto& [column, width] : wrapped) {
        // Under ResizeToContents the column would grow to its text on one line and nothing would
        // wrap.
        rows_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        rows_->horizontalHeader()->resizeSection(column, width);
    }
}

void ReportView::fillRows() {
    ReportRows::fill(rows_, report_);
    // Once, after the fill: a row that sized itself at every cell set would
    // measure each cell again and again.
    rows_->resizeRowsToContents();
}

// Gives the two wrapping columns with their widths. buildTable applies them and neededWidth adds
// them up, so both work from the same figures. For the perturbed column only the bracketed label
// is measured, as the score can stand on the line above it.
std::vector<std::pair<int, int>> ReportView::wrappedWidths() const {
    const QFontMetrics metrics(rows_->font());
    int perturbed = 0;
    for (const auto& p : RR::perturbations())
        perturbed = std::max(perturbed, metrics.horizontalAdvance(QStringLiteral("（%1）").arg(q(T::perturbationLabel(p.name)))));
    // A verdict on at most two lines: half the longest, and a character to
    // spare for where the line may break.
    int verdict = 0;
    for (auto v : {RR::Verdict::Ok, RR::Verdict::Fragile, RR::Verdict::Unused, RR::Verdict::LimitedRange}) {
        const QString label = q(T::verdictLabel(RR::verdictName(v)));
        // U+4E00 is a full-width character. With a label of 101 pixels and a character of 12, the
        // width is (101 + 1) / 2 + 12 = 63.
        verdict = std::max(verdict, (metrics.horizontalAdvance(label) + 1) / 2 + metrics.horizontalAdvance(QChar(0x4e00)));
    }
    // The space an item view leaves beside the text, the focus margin and one pixel on each side,
    // and 2 pixels more: a style margin of 2 gives 2 * (2 + 1) + 2 = 8.
    const int margin = 2 * (rows_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, rows_) + 1) + 2;
    const QHeaderView* header = rows_->horizontalHeader();
    // The header's own hint is the lower limit, so short labels don't cut off the column title.
    return {{kPerturbedColumn, std::max(perturbed + margin, header->sectionSizeHint(kPerturbedColumn))},
            {kVerdictColumn, std::max(verdict + margin, header->sectionSizeHint(kVerdictColumn))}};
}

void ReportView::layOut() {
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(q(T::viewFolderLabel), this));
    top->addWidget(folderEdit_, 1);
    top->addWidget(browseButton_);
    top->addWidget(runButton_);
    top->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    // Has to stay the first item: neededWidth reads the row of controls through itemAt(0).
    layout->addLayout(top);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    layout->addWidget(range_);
    layout->addWidget(notes_);
    layout->addWidget(rows_, 1);
    layout->addWidget(details_);
}

void ReportView::connectControls() {
    // The worker counts the pictures done; the bar follows it from here.
    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, [this] { progress_->setValue(std::min(done_.load(), total_)); });
    connect(browseButton_, &QPushButton::clicked, this, &ReportView::browse);
    connect(runButton_, &QPushButton::clicked, this, &ReportView::start);
    connect(cancelButton_, &QPushButton::clicked, this, &ReportView::cancel);
    connect(folderEdit_, &QLineEdit::returnPressed, this, &ReportView::start);
    connect(folderEdit_, &QLineEdit::textChanged, this, &ReportView::folderChanged);
    // Moving the current row changes only the lines below the table; a click or an activation goes
    // through choose, which also asks for the place in the picture.
    connect(rows_, &QTableWidget::currentCellChanged, this, [this](int row) { showRow(row); });
    connect(rows_, &QTableWidget::cellClicked, this, [this](int row) { choose(row); });
    connect(rows_, &QTableWidget::activated, this, [this](const QModelIndex& i) { choose(i.row()); });
}

void ReportView::setFolder(const QString& folder) { folderEdit_->setText(QDir::toNativeSeparators(folder)); }

std::string ReportView::folderToRun() const {
    // As on the command line, no folder means the screenshot folder.
    const QString text = folderEdit_->text();
    return text.isEmpty() ? folders_.screenshots() : text.toStdString();
}

// Runs on every change of the text, also one made by setFolder while the box is disabled during a
// run. That run is then cancelled, and finish finds that the folders differ.
void ReportView::folderChanged() {
    // This compares text, not places on the disk: "shots" and "shots/" count as two folders. An
    // empty box equals the screenshot folder.
    if (folderToRun() == runFolder_) return;
    // The rows, the lines and the status were of the folder before: left
    // standing they would pass for this folder's report.
    if (running_) job_.cancel();
    // Has to be read before clearResult empties the rows. The message about the change counts as a
    // status too, so it stays while more letters are typed.
    const bool hadResult = !report_.rows.empty() || !status_->text().isEmpty();
    clearResult();
    showStatus(hadResult ? T::viewFolderChanged : "", false);
}

QString ReportView::folder() const { return folderEdit_->text(); }

void ReportView::browse() {
    const QString chosen = QFileDialog::getExistingDirectory(this, q(T::viewChooseFolder), folder());
    // The dialog returns an empty string when it is dismissed; the folder then stays as it was.
    if (!chosen.isEmpty()) setFolder(chosen);
}

void ReportView::showStatus(const std::string& text, bool error) {
    status_->setText(q(text));
    // The empty style sheet takes away the red of an earlier error.
    status_->setStyleSheet(error ? QStringLiteral("color: #b00020;") : QString());
}

// Leaves the status line alone; start, folderChanged and finish set it afterwards to say what
// happened.
void ReportView::clearResult() {
    // Replaced before the table is emptied, since that can change the current cell and showRow
    // checks its row against report_.
    report_ = RR::Report();
    fillRows();
    notes_->clear();
    notes_->hide();
    range_->clear();
    range_->hide();
    details_->setText(q(T::viewPickRow));
    // Idle: an empty bar without a count.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setFormat(QString());
}

void ReportView::setRunning(bool running) {
    running_ = running;
    runButton_->setEnabled(!running);
    cancelButton_->setEnabled(running);
    folderEdit_->setEnabled(!running);
    browseButton_->setEnabled(!running);
}

void ReportView::start() {
    if (running_) return;
    clearResult();
    const std::string folder = folderToRun();
    // Noted before the checks below, because their error lines are about this folder too and
    // folderChanged needs it to know when to drop them.
    runFolder_ = folder;
    // The early returns from here on don't emit finished, as no run has begun.
    if (!QFileInfo(q(folder)).isDir()) return showStatus(T::folderMissing(folder), true);
    std::vector<std::string> pictures = RR::picturesIn(folder);
    if (pictures.empty()) return showStatus(T::noPictures(folder), true);
    std::optional<ConfCoordinate> table;
    try {
        // Called here on the GUI thread; the worker is given the finished table and never calls
        // table_ itself.
        table = table_();
    } catch (const Failure& f) {
        return showStatus(T::cannotReport(f), true);
    } catch (const std::exception& e) {
        return showStatus(T::cannotReport(Failure(FailureKind::Internal, e.what())), true);
    }

    // Reset before the thread starts, or pictures already counted could be lost.
    done_ = 0;
    total_ = int(pictures.size());
    progress_->setRange(0, total_);
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%v / %m"));
    // pictures and table are moved into the worker's function, so the code after this must use
    // total_ for the count.
    const bool started = job_.start([this, pictures = std::move(pictures), table = std::move(*table),
                                     folders = folders_] {
        RR::Options options;
        options.cancel = job_.cancelFlag();
        options.done = &done_;
        // Stays empty if build throws, which finish takes as a report that could not be made.
        std::optional<RR::Report> result;
        try {
            result = RR::build(pictures, table, folders, options);
        } catch (const std::exception&) {
            // Out of memory or a library failure: the view says the
            // report could not be made.
        }
        // Handed to the GUI thread by value; dropped with the view if it
        // is destroyed before the call runs.
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { finish(result); }, Qt::QueuedConnection);
    });
    // The bar was already set up for a run, so clearResult puts it back to idle.
    if (!started) {
        clearResult();
        return showStatus(T::viewCannotStart(), true);
    }
    // Even a worker that is done by now can't get ahead of these lines: its queued call waits
    // until the GUI thread is back in the event loop.
    setRunning(true);
    showStatus(T::viewRunning(total_), false);
    poll_->start();
}

// Only asks the worker to stop. The view stays in its running state until finish arrives.
void ReportView::cancel() { job_.cancel(); }

// Ends a run on the GUI thread. Whatever the outcome, finished is emitted last, when the table and
// the status are already settled.
void ReportView::finish(const std::optional<RR::Report>& result) {
    // The worker's last act was to hand over the result: it ends at once.
    job_.finished();
    poll_->stop();
    setRunning(false);
    // The last pictures may have been counted since the timer's latest tick, up to 100 ms ago.
    progress_->setValue(std::min(done_.load(), total_));
    if (folderToRun() != runFolder_) {
        // The folder changed while the report ran: its result is of the
        // folder before.
        clearResult();
        showStatus(T::viewFolderChanged, false);
        emit finished();
        return;
    }
    if (!result) {
        clearResult();
        showStatus(T::viewCannotStart(), true);
        emit finished();
        return;
    }
    report_ = *result;

    std::vector<std::string> notes;
    for (const RR::Skipped& s : report_.skipped)
        notes.push_back(s.why == RR::Skipped::Why::WrongSize ? T::pictureWrongSize(s.picture, s.cols, s.rows)
                                                             : T::pictureUnreadable(s.picture));
    const auto& tests = TemplateCatalogue::all();
    // Rows and tests pair up by index; the double bound stops at the shorter list.
    for (size_t u = 0; u < report_.rows.size() && u < tests.size(); ++u) {
        const auto& problems = report_.rows[u].problems;
        if (std::find(problems.begin(), problems.end(), "missing") != problems.end())
            notes.push_back(T::viewTemplateMissing(
                QDir::cleanPath(q(TemplateCatalogue::path(tests[u], folders_))).toStdString()));
    }
    QStringList lines;
    for (const auto& n : notes) lines << q(n);
    notes_->setPlainText(lines.join(QLatin1Char('\n')));
    // Hidden when there is nothing to note, which leaves the height to the table.
    notes_->setVisible(!notes.empty());
    range_->setText(q(T::captureLines(report_)));
    range_->setVisible(!range_->text().isEmpty());

    const int pictures = int(report_.pictures.size());
    // Asked first, because a run cancelled before its first scored picture would otherwise be
    // reported as a folder without usable pictures.
    if (report_.cancelled) {
        // Skipped pictures count as looked at: 7 scored and 2 skipped out of 20 are passed as 9
        // and 20.
        showStatus(T::viewCancelled(pictures + int(report_.skipped.size()), total_), false);
        fillRows();
    } else if (pictures == 0) {
        // Nothing was scored: the rows would all say "no match".
        showStatus(T::noUsablePictures(runFolder_), true);
    } else {
        showStatus(T::viewFinished(pictures, report_.selectionPictures), false);
        fillRows();
    }
    emit finished();
}

void ReportView::showRow(int row) {
    // The row is -1 when the table has no current cell, for example after it was emptied.
    if (row < 0 || row >= int(report_.rows.size())) return;
    details_->setText(ReportRows::details(report_.rows[size_t(row)],
                                          report_.sharpness == CaptureHealth::Sharpness::Upscaled));
}

void ReportView::choose(int row) {
    // Checked again here, since showRow returns without a word on a bad row and the lookup below
    // would still run.
    if (row < 0 || row >= int(report_.rows.size())) return;
    showRow(row);
    const RR::Place& at = report_.rows[size_t(row)].smallestMarginAt();
    // A row without a place has no picture name; then only the lines below the table change.
    if (!at.picture.empty()) emit placeRequested(q(at.picture), q(at.region));
}

// Measures the catalogue's file names and sample texts instead of the rows on show, so the width
// doesn't depend on whether a report has been run.
int ReportView::neededWidth() const {
    QStringList files;
    for (const auto& test : TemplateCatalogue::all()) files << q(test.file);
    // The minus sign keeps room for a negative score.
    const QStringList score{QStringLiteral("-0.000")};
    // One list for each column, in the order of T::viewColumns. The two empty ones stand for the
    // wrapping columns, which the loop skips and wrappedWidths adds afterwards.
    const QStringList texts[] = {files, {QStringLiteral("999/999")}, score, score, {}, {}, {q(T::viewSilenced)}};
    int width = TableFit::chrome(rows_);
    for (int c = 0; c < int(std::size(texts)) && c < rows_->columnCount(); ++c)
        if (c != kPerturbedColumn && c != kVerdictColumn) width += TableFit::columnWidth(rows_, c, texts[c]);
    for (const auto& [column, w] : wrappedWidths()) width += w;
    const QMargins m = layout()->contentsMargins();
    // The row of controls may be wider than the table, so the larger of the two counts.
    return std::max(width, layout()->itemAt(0)->layout()->sizeHint().width()) + m.left() + m.right();
}
