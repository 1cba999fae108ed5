#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>
#include <optional>
#include <string>

#include "calibration/RobustnessReport.h"
#include "other/ConfCoordinate.h"
#include "files/WorkFolders.h"
#include "studio/BackgroundJob.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// The studio's robustness report: a folder of screenshots, a run of the
// report over it on a worker thread, and one row per template of the
// catalogue with its matches, margins and verdict. Choosing a row shows what
// to do about the template and asks for the picture and region where its
// margin is smallest.
class ReportView : public QWidget {
    Q_OBJECT
public:
    // `table` gives the region table to use at the moment a report starts
    // (the studio's regions as edited, with the derived pick regions); it may
    // throw a Failure, which the view words. Templates are read from `folders`.
    ReportView(const WorkFolders& folders, std::function<ConfCoordinate()> table, QWidget* parent = nullptr);
    // Cancels a running report and waits for the template tests under way.

    // The folder of screenshots; the screenshot folder of `folders` at first.
    // Another folder (set here or typed) clears the report shown, which was
    // of the folder before, and stops a report under way.
    void setFolder(const QString& folder);
    QString folder() const;
    // Starts the report on the view's own worker thread and returns at once;
    // does nothing while a report runs. A folder without pictures or an
    // unusable region table is shown in the view, and no report starts.
    void start();
    // Asks a running report to stop after the template tests under way; the
    // pictures done so far are then shown.
    void cancel();
    // From start() until the report is shown.
    bool running() const { return running_; }
    // The view's width at which no column of a report is cut, for every
    // template, verdict and perturbation a report can show.
    int neededWidth() const;
    // The last report shown (empty before the first, and after a failed start).
    const RobustnessReport::Report& report() const { return report_; }

signals:
    // A report was shown (completed or cancelled).
    void finished();
    // A row was chosen: show this picture with this region (where the
    // template's margin is smallest).
    void placeRequested(const QString& picturePath, const QString& region);

private:
    // The constructor's parts: the folder line and its buttons; the lines
    // of status, capture, notes and details; the rows; the layout; the
    // signals.
    void buildControls();
    void buildLines();
    void buildTable();
    void layOut();
    void connectControls();
    // The columns that wrap (the perturbed score, the verdict) and their widths.
    std::vector<std::pair<int, int>> wrappedWidths() const;
    // The rows of report_, as high as their wrapped lines.
    void fillRows();
    static constexpr int kPerturbedColumn = 4;
    static constexpr int kVerdictColumn = 5;
    void browse();
    // The folder a report started now would look at.
    std::string folderToRun() const;
    // After the folder's text changed.
    void folderChanged();
    void showStatus(const std::string& text, bool error);
    void clearResult();
    void setRunning(bool running);
    // On the GUI thread, with the worker's result (none: the worker failed).
    void finish(const std::optional<RobustnessReport::Report>& result);
    void showRow(int row);
    void choose(int row);

    WorkFolders folders_;
    std::function<ConfCoordinate()> table_;

    QLineEdit* folderEdit_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* range_ = nullptr;  // the report's lines on the capture (colour range, scaling)
    QPlainTextEdit* notes_ = nullptr;
    QTableWidget* rows_ = nullptr;
    QLabel* details_ = nullptr;
    QTimer* poll_ = nullptr;

    RobustnessReport::Report report_;
    bool running_ = false;
    std::string runFolder_;  // the folder of the running report
    int total_ = 0;          // its pictures
    // Shared with the worker; the worker reads it only until it is joined.
    std::atomic<int> done_{0};
    BackgroundJob job_;  // last: destroyed first, it joins the report's thread
};
