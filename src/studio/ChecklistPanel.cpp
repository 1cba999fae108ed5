/*
 * Shows the user a list of what is left to do, built from the region document, the template files
 * and the last look at the screenshots. The cheap facts are read anew by showItems() on the GUI
 * thread, while the look runs in job_ and comes back through finishLook(). Edits go through
 * refresh(), which restarts a timer, so a series of them leads to one look. running_ and pending_
 * keep looks from overlapping: a request during a look cancels it and is served when it has handed
 * over.
 */
#include "studio/ChecklistPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "calibration/ChecklistSelection.h"
#include "calibration/TemplateCut.h"
#include "program/BundledTemplate.h"
#include "other/ConfCoordinate.h"
#include "studio/PartyPreview.h"
#include "texts/StudioTexts.h"

namespace T = UserTexts::Checklist;
namespace RR = RobustnessReport;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const char* s) { return QString::fromUtf8(s); }
}  // namespace

ChecklistPanel::ChecklistPanel(const WorkFolders& folders, std::function<const RegionDocument&()> document,
                               QWidget* parent)
    : QWidget(parent), folders_(folders), document_(std::move(document)), folder_(q(folders.screenshots())) {
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("items"));
    list_->setWordWrap(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(status_);
    layout->addWidget(list_, 1);
    previewButton_ = new QPushButton(q(T::previewButton), this);
    previewButton_->setObjectName(QStringLiteral("preview"));
    connect(previewButton_, &QPushButton::clicked, this, &ChecklistPanel::openPreview);
    layout->addWidget(previewButton_, 0, Qt::AlignLeft);

    // One look at the folder a moment after the last of a series of edits.
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(800);
    connect(pause_, &QTimer::timeout, this, &ChecklistPanel::startLook);

    // The demo's regions are those of the bundled template, wherever the
    // program runs from; the list says so when there is none.
    const BundledTemplate::Found bundled = BundledTemplate::find(QCoreApplication::applicationDirPath());
    // Calls showItems(), which uses the list, the status label and the timer, so it has to come
    // after they are made.
    setDemoRegionFile(bundled.folder.isEmpty() ? QString() : BundledTemplate::regionFile(bundled.folder),
                      bundled.looked);
    showItems();
    pause_->start();
}

// Replaces the demo's regions and the places named in the tooltip when they are missing. An empty
// path or an unreadable file leaves demo_ empty, which showItems() passes on as "demo not found".
void ChecklistPanel::setDemoRegionFile(const QString& path, const QStringList& looked) {
    demo_.clear();
    demoLooked_ = looked;
    if (!path.isEmpty()) demoLooked_ << QDir::toNativeSeparators(path);
    if (!path.isEmpty()) {
        try {
            demo_ = ConfCoordinate(path.toStdString()).dicCoord;
        } catch (const std::exception&) {
            // Without the demo's file no region counts as the demo's.
        }
    }
    showItems();
}

void ChecklistPanel::setFolder(const QString& folder) {
    // Results of another folder are dropped at once; for the same folder they stay until the new
    // look replaces them.
    if (folder != folder_) screenshots_.reset();
    folder_ = folder;
    // The look starts right away, so a waiting timer would only cause a second one.
    pause_->stop();
    startLook();
}

void ChecklistPanel::setShownPictureSize(int cols, int rows) {
    if (cols == shownCols_ && rows == shownRows_) return;
    shownCols_ = cols;
    shownRows_ = rows;
    showItems();
}

void ChecklistPanel::refresh() {
    showItems();
    // Starting a running timer begins its interval again: with 800 ms, edits at 0, 500 and 900 ms
    // give one look at 1700 ms.
    pause_->start();
}

// The pause before a look counts too, so the panel does not report a finished state between an
// edit and its look.
bool ChecklistPanel::looking() const { return running_ || pending_ || pause_->isActive(); }

void ChecklistPanel::setPause(int milliseconds) { pause_->setInterval(milliseconds); }

void ChecklistPanel::startLook() {
    if (running_) {
        // The running look is out of date: it stops, and a new one follows.
        pending_ = true;
        job_.cancel();
        return;
    }
    pending_ = false;
    std::vector<std::string> pictures = RR::picturesIn(folder_.toStdString());
    if (pictures.empty()) {
        // An empty result means "looked, and there are none", unlike an unset screenshots_, which
        // means not known.
        screenshots_ = Checklist::Screenshots{};
        showItems();
        emit updated(true);
        return;
    }
    // The job gets its own copies of table, folders and folder name, so later edits on the GUI
    // thread cannot change them under it.
    ConfCoordinate table = document_().table();
    running_ = true;
    const bool started = job_.start([this, pictures = std::move(pictures), table = std::move(table),
                                     folders = folders_, folder = folder_] {
        RR::Options options;
        options.perturb = false;
        options.threads = 1;  // in the background: one core is enough
        options.cancel = job_.cancelFlag();
        std::optional<RR::Report> report;
        std::optional<Checklist::Selection> selection;
        try {
            report = RR::build(pictures, table, folders, options);
            // Measured after a whole report only; the cancel flag is passed on so that this part
            // can stop early as well.
            if (!report->cancelled) selection = ChecklistSelection::measure(pictures, table, folders, job_.cancelFlag());
        } catch (const std::exception&) {
            // Out of memory or a library failure: the screenshots stay unknown.
            report.reset();
        }
        // Widgets and results belong to the GUI thread, so the job only queues the handover. It
        // has to be the job's last act, because finishLook() joins the thread and would otherwise
        // block the window.
        QMetaObject::invokeMethod(
            this,
            [this, report = std::move(report), selection = std::move(selection), folder] {
                finishLook(report, selection, folder);
            },
            Qt::QueuedConnection);
    });
    // No handover will come without a thread. Left raised, running_ would make later calls wait
    // for it for good.
    if (!started) running_ = false;
    showItems();
}

void ChecklistPanel::finishLook(std::optional<RobustnessReport::Report> report,
                                std::optional<Checklist::Selection> selection, const QString& folder) {
    // The join must come before startLook() below: assigning to a std::thread that is still
    // joinable ends the program.
    job_.finished();
    running_ = false;
    // After a change from folder A to B, the cancelled look at A still arrives here; its result is
    // dropped and the pending look at B starts below.
    if (folder == folder_) {
        // A look cancelled part way keeps what the last whole one found.
        if (report && !report->cancelled && !job_.cancelled()) {
            screenshots_ = Checklist::screenshotsOf(*report);
            screenshots_->selection = std::move(selection);
        } else if (!report) {
            screenshots_.reset();
        }
    }
    // Started before the list is rebuilt, so that the status line already tells of the new look.
    if (pending_) startLook();
    showItems();
    // An open preview follows the new measurement; a closed one stays closed.
    if (preview_ && preview_->isVisible() && !looking()) updatePreview();
    emit updated(!looking());
}

// Gathers the facts anew and rebuilds the whole list, so it can be called after any change, at any
// stage of a look. Derived regions are left out of the facts.
void ChecklistPanel::showItems() {
    Checklist::Facts facts;
    for (const auto& test : TemplateCatalogue::all()) facts.templatePresent.push_back(TemplateCut::exists(test, folders_));
    for (const auto& region : document_().regions())
        if (!region.derived) facts.regions[region.name] = region.bounds;
    facts.unsaved = document_().modified();
    facts.demoRegions = demo_;
    facts.demoFound = !demo_.empty();
    facts.screenshots = screenshots_;
    facts.shownCols = shownCols_;
    facts.shownRows = shownRows_;
    items_ = Checklist::build(facts);

    list_->clear();
    for (const auto& item : items_) {
        // Passing list_ adds the row and gives the list ownership; the clear() above deletes the
        // earlier rows.
        auto* row = new QListWidgetItem(q(T::itemText(item)), list_);
        if (item.kind == Checklist::Kind::DemoRegionsUnknown) {
            std::vector<std::string> looked;
            for (const QString& l : demoLooked_) looked.push_back(l.toStdString());
            row->setToolTip(q(T::demoNotFound(looked)));
        } else {
            row->setToolTip(q(T::itemDetail(item)));
        }
    }

    // A look under way comes first, so "nothing left" is not claimed while the screenshots are
    // still being examined.
    status_->setText(looking() ? q(T::looking) : items_.empty() ? q(T::nothingLeft) : QString());
    status_->setVisible(!status_->text().isEmpty());
}

const std::optional<Checklist::Selection>& ChecklistPanel::selection() const {
    // Gives the function something lasting to refer to when there are no results. A reference into
    // screenshots_ holds only until the next look replaces or resets it.
    static const std::optional<Checklist::Selection> none;
    return screenshots_ ? screenshots_->selection : none;
}

void ChecklistPanel::openPreview() {
    if (!preview_) {
        preview_ = new PartyPreview(this);
        // As a child the preview would be drawn inside the panel; the flag makes it a window of
        // its own while the panel still owns it. It is made once and reused after closing.
        preview_->setWindowFlag(Qt::Window);
    }
    updatePreview();
    preview_->show();
    preview_->raise();
}

// Needs preview_ to exist, which both callers see to. Unlike showItems() it passes derived regions
// along too.
void ChecklistPanel::updatePreview() {
    std::map<std::string, Coordinate> regions;
    for (const auto& region : document_().regions()) regions[region.name] = region.bounds;
    preview_->showSelection(selection(), regions);
}
