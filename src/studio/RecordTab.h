#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QWidget>

#include "logic/HistoryOverview.h"
#include "logic/MatchHistory.h"
#include "files/WorkFolders.h"
#include "studio/BackgroundJob.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The 戦績 tab: the matches of one day or one stream from the match history,
// with the opponent's party and the picks as pictures, the result and the
// length; the totals and win rate of what is shown; the lines that could
// not be read and pictures without a row; a correction of the selected
// match's result and the "new stream" marker, both appended to the history
// file. The history is written and read on a worker thread the tab owns, so
// a long one or a slow disk never freezes the window; what is shown stays
// until the new reading is in. An append asked for while the worker is busy
// waits for it, in order; none is lost, not even at the tab's end.
class RecordTab : public QWidget {
    Q_OBJECT
public:
    explicit RecordTab(const WorkFolders& folders, QWidget* parent = nullptr);
    // Joins the worker, then makes the appends still waiting.
    ~RecordTab() override;

    // Reads the history again (on the worker) and shows `day` (the latest
    // day with matches, or today, when invalid), or with the stream view
    // the stream numbered `stream` (the latest when below zero).
    void reload(const QDate& day = QDate());
    void reloadStream(int stream = -1);
    // Whether a reading (or an append before it) is under way.
    bool loading() const { return loading_; }

    // Shows an error to the user (a modal box unless replaced, as the tests do).
    std::function<void(const QString& message)> showError;

    QComboBox* viewBox() const { return view_; }
    QComboBox* dayBox() const { return days_; }
    QTableWidget* table() const { return table_; }
    QLabel* totalsLabel() const { return totals_; }
    QLabel* notesLabel() const { return notes_; }
    QPushButton* newStreamButton() const { return newStream_; }
    // The correction buttons: win, loss, unknown.
    QPushButton* correctButton(MatchRecord::Result r) const;

signals:
    // A reading has been shown.
    void loaded();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // One append to the history file.
    using Write = std::function<void(const MatchHistory::File&)>;

    void read(MatchHistory::View view);
    void showOverview(const MatchHistory::Overview& o);
    void fillTable();
    MatchHistory::View currentView() const;
    void correct(MatchRecord::Result r);
    void startStream();
    void append(Write write);
    // The history file as the user's system writes it, with no "..".
    QString shownFile() const;

    MatchHistory::File history_;
    std::vector<MatchHistory::Row> shown_;
    std::vector<std::string> loose_;
    MatchHistory::View showing_;
    std::string selectId_;  // the row to select once the next reading is in
    QComboBox* view_ = nullptr;
    QComboBox* days_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* totals_ = nullptr;
    QLabel* notes_ = nullptr;
    QPushButton* win_ = nullptr;
    QPushButton* loss_ = nullptr;
    QPushButton* unknown_ = nullptr;
    QPushButton* newStream_ = nullptr;

    // The reading: one at a time; a reload asked meanwhile runs after it,
    // with the appends asked meanwhile before it.
    std::atomic<bool> loading_{false};
    std::unique_ptr<MatchHistory::View> again_;
    std::vector<Write> writes_;
    BackgroundJob job_;  // last: destroyed first, it joins the reading's thread
};
