#pragma once

#include <QWidget>

#include "logic/MatchHistory.h"
#include "files/WorkFolders.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// The 戦績 tab: the matches of one day from the match history, with the
// opponent's party and the picks as pictures, the result and the length;
// the day's totals and win rate; a correction of the selected match's
// result and the "new stream" marker, both appended to the history file.
class RecordTab : public QWidget {
    Q_OBJECT
public:
    explicit RecordTab(const WorkFolders& folders, QWidget* parent = nullptr);

    // Reads the history again and shows `day` (the latest day with matches,
    // or today, when invalid).
    void reload(const QDate& day = QDate());

    QComboBox* dayBox() const { return days_; }
    QTableWidget* table() const { return table_; }
    QLabel* totalsLabel() const { return totals_; }
    QPushButton* newStreamButton() const { return newStream_; }
    // The correction buttons: win, loss, unknown.
    QPushButton* correctButton(MatchRecord::Result r) const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showDay(const QDate& day);
    void correct(MatchRecord::Result r);
    void startStream();
    void append(const std::function<void()>& write);

    MatchHistory::File history_;
    MatchHistory::Contents contents_;
    std::vector<MatchHistory::Row> shown_;
    QComboBox* days_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* totals_ = nullptr;
    QPushButton* win_ = nullptr;
    QPushButton* loss_ = nullptr;
    QPushButton* unknown_ = nullptr;
    QPushButton* newStream_ = nullptr;
};
