#include "studio/StudioWindow.h"

#include <algorithm>
#include <iterator>

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include "files/SettingsFile.h"
#include "logic/PickRegions.h"
#include "calibration/RobustnessReport.h"
#include "logic/ScreenLayout.h"
#include "calibration/TemplateCut.h"
#include "logic/Crop.h"
#include "files/SettingsFile.h"
#include "program/Failure.h"
#include "studio/ChecklistPanel.h"
#include "studio/GuidePanel.h"
#include "studio/PictureSource.h"
#include "studio/PictureView.h"
#include "studio/ReadoutWorker.h"
#include "studio/RegionGeometry.h"
#include "studio/RegionPanel.h"
#include "studio/ReplaceCheck.h"
#include "studio/RecordTab.h"
#include "studio/ReportView.h"
#include "studio/ScoresPanel.h"
#include "studio/TemplatePanel.h"
#include "studio/ThumbnailStrip.h"
#include "texts/GuideTexts.h"
#include "texts/SetupTexts.h"
#include "texts/StudioTexts.h"
#include "texts/ToolTexts.h"

namespace T = UserTexts::Studio;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// Coordinate has exclusive right and bottom sides, while QRect::right() is the last column inside.
// The way back therefore adds the width: left 10 and right 30 become x 10 and width 20, whose
// right() is 29, and 10 + 20 gives 30 again. Note the order of the Coordinate fields: top, bottom,
// left, right.
QRect toQRect(const Coordinate& c) { return QRect(c.left, c.top, c.right - c.left, c.bottom - c.top); }
Coordinate toCoordinate(const QRect& r) { return Coordinate{r.top(), r.top() + r.height(), r.left(), r.left() + r.width()}; }

// A side panel in a dock smaller than the panel needs, which scrolls in it.
// Where only the height is short, the dock keeps the panel's width with room
// for the vertical scroll bar beside it, so that nothing gets narrower than
// without the scroll area, and never scrolls sideways; where the width is
// short too (`narrow`), the panel scrolls sideways as well.
class SidePanelScroll : public QScrollArea {
public:
    SidePanelScroll(QWidget* panel, bool narrow) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(narrow ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        setWidget(panel);
    }
    // Whether a scroll area that holds a panel scrolls it sideways.
    static bool narrow(const QScrollArea* area) { return area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }
    QSize minimumSizeHint() const override {
        if (narrow(this)) return QScrollArea::minimumSizeHint();
        const int width = widget() ? widget()->minimumSizeHint().width() : 0;
        return QSize(width + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                     QScrollArea::minimumSizeHint().height());
    }
    QSize sizeHint() const override {
        return widget() ? widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth()) : QScrollArea::sizeHint();
    }
};

}  // namespace

StudioWindow::StudioWindow(const WorkFolders& folders, QWidget* parent)
    : QMainWindow(parent), folders_(folders), doc_(RegionDocument::load(folders.regionFile())) {
    askSave = [this](const QString& question) {
        return QMessageBox::question(this, q(T::unsavedTitle), question,
                                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                     QMessageBox::Save);
    };
    showError = [this](const QString& message) { QMessageBox::critical(this, q(UserTexts::errorTitle), message); };

    view_ = new PictureView(this);
    setCentralWidget(view_);
    buildSideDocks();
    buildTabs();
    buildStatusBar();
    buildThumbnails();
    buildGuide();
    connectPanels();
    buildActions();
    regionsChanged();
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (on) fitTo(on->availableGeometry());
}

QDockWidget* StudioWindow::addDock(QWidget* panel, const char* title, const char* name, Qt::DockWidgetArea area) {
    auto* dock = new QDockWidget(q(title), this);
    dock->setObjectName(q(name));
    dock->setWidget(panel);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(area, dock);
    return dock;
}

void StudioWindow::buildSideDocks() {
    regions_ = new RegionPanel(this);
    regionDock_ = addDock(regions_, T::regionsDock, "regions", Qt::LeftDockWidgetArea);
    // What is left to do, under the regions.
    checklist_ = new ChecklistPanel(folders_, [this]() -> const RegionDocument& { return doc_; }, this);
    checklistDock_ = addDock(checklist_, UserTexts::Checklist::dockTitle, "checklist", Qt::LeftDockWidgetArea);
}

void StudioWindow::buildTabs() {
    tabs_ = new QTabWidget(this);
    scores_ = new ScoresPanel(tabs_);
    templates_ = new TemplatePanel(folders_, tabs_);
    replaceCheck_ = new ReplaceCheck(this);
    // The report uses the regions as they are edited, saved or not.
    report_ = new ReportView(folders_, [this] { return doc_.table(); }, tabs_);
    tabs_->addTab(scores_, q(T::scoresTab));
    tabs_->addTab(templates_, q(T::templatesTab));
    tabs_->addTab(report_, q(T::reportTab));
    tabs_->addTab(new RecordTab(folders_, tabs_), q(UserTexts::StudioRecord::tab));
    tabsDock_ = new QDockWidget(this);
    tabsDock_->setObjectName(QStringLiteral("panels"));
    tabsDock_->setTitleBarWidget(new QWidget(tabsDock_));
    tabsDock_->setWidget(tabs_);
    tabsDock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    addDockWidget(Qt::RightDockWidgetArea, tabsDock_);
}

void StudioWindow::buildStatusBar() {
    // The status line keeps its size whatever it shows, so that the picture
    // never jumps while the mouse moves over it.
    pixel_ = new QLabel(q(T::pixelAt(ScreenLayout::frameWidth, ScreenLayout::frameHeight, 255, 255, 255)), this);
    pixel_->setMinimumSize(pixel_->sizeHint() + QSize(16, 0));
    pixel_->clear();
    sourceLabel_ = new QLabel(q(T::noPicture), this);
    sourceLabel_->setObjectName(QStringLiteral("sourceLabel"));
    sourceLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(sourceLabel_, 1);
    // What the recording does, beside where the picture comes from.
    recordLabel_ = new QLabel(this);
    recordLabel_->hide();
    statusBar()->addWidget(recordLabel_);
    statusBar()->addPermanentWidget(pixel_);
}

void StudioWindow::buildThumbnails() {
    // The thumbnails of the folder open, under the picture only (the side
    // panels keep their height).
    thumbnails_ = new ThumbnailStrip(this);
    thumbnailsDock_ = addDock(thumbnails_, T::thumbnailsDock, "thumbnails", Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    thumbnailsDock_->hide();
}

void StudioWindow::connectPanels() {
    worker_ = new ReadoutWorker(folders_, this);
    connect(worker_, &ReadoutWorker::ready, this, [this](const CalibrationReadout::Readout& readout) {
        // The scores of a picture that has gone since without another.
        if (frame_.empty()) return;
        scores_->showReadout(readout);
        emit readoutShown(readout);
    });
    connectPicture();
    connect(regions_, &RegionPanel::boundsTyped, this, [this](const QString& name, const Coordinate& written) {
        doc_.setBounds(name.toStdString(), written);
        regionsChanged();
    });
    connect(regions_, &RegionPanel::cutRequested, this, [this](const QString& name) {
        const std::string region = name.toStdString();
        cutRectangle(doc_.inFrame(region, ScreenLayout::frameWidth, ScreenLayout::frameHeight), region);
    });
    connectTemplates();
    connect(report_, &ReportView::placeRequested, this, [this](const QString& picture, const QString& region) {
        showInFolder(picture);
        select(region);
    });
    connect(thumbnails_, &ThumbnailStrip::pictureChosen, this, [this](int index) {
        if (source_) source_->showAt(index);
    });
}

void StudioWindow::connectPicture() {
    connect(view_, &PictureView::regionSelected, this, &StudioWindow::select);
    connect(regions_, &RegionPanel::regionSelected, this, &StudioWindow::select);
    connect(view_, &PictureView::regionChanged, this,
            [this](const QString& name, const QRect& rect) { placeRegion(name, toCoordinate(rect)); });
    connect(view_, &PictureView::rectangleDrawn, this, [this](const QRect& rect) { rectangleDrawn(toCoordinate(rect)); });
    connect(view_, &PictureView::nudge, this, &StudioWindow::nudge);
    connect(regions_, &RegionPanel::nudge, this, &StudioWindow::nudge);
    connect(view_, &PictureView::hovered, this, [this](const QPoint& at, const QColor& colour) {
        pixel_->setText(q(T::pixelAt(at.x(), at.y(), colour.red(), colour.green(), colour.blue())));
    });
}

void StudioWindow::connectTemplates() {
    connect(replaceCheck_, &ReplaceCheck::finished, this, [this](const TemplateCut::ReplacementLoss& loss, int pictures) {
        namespace S = UserTexts::StudioScores;
        if (!checked_ || pictures == 0) {
            templates_->setReplaceLoss(false, QString());
            return;
        }
        templates_->setReplaceLoss(false, q(S::replaceLoss(*checked_, loss.matched, loss.lost, checkedFit_)), loss.lost > 0);
    });
    connect(templates_, &TemplatePanel::templateSaved, this, [this](const QString&) {
        readScores();
        checklist_->refresh();
        checkReplace();
    });
    connect(templates_, &TemplatePanel::templateChosen, this, &StudioWindow::cutChanged);
    connect(templates_, &TemplatePanel::slotChosen, this, &StudioWindow::cutChanged);
    connect(templates_, &TemplatePanel::fitRequested, this, &StudioWindow::applyFit);
}

QSize StudioWindow::firstSize(const QRect& available) {
    // As large as the panels and a useful picture want, never larger than
    // the screen's free area (less the title bar and frame a window manager
    // adds around the window).
    const QSize wanted(1600, 950);
    const QSize room = available.size() - QSize(frameAllowance, titleAllowance);
    return wanted.boundedTo(room);
}

void StudioWindow::fitTo(const QRect& available) {
    resize(firstSize(available));
    // The picture is what the user works on: the side panels together take
    // at most sideShare of the window's width, whatever the screen and its
    // scaling. Each side gets what its columns ask (every region name, every
    // column of the scores and of the report whole) where that fits, else
    // its part of that share by what it asks; a table narrower than its
    // columns then scrolls sideways.
    const int wantLeft = regions_->neededWidth();
    const int wantRight =
        std::max({scores_->neededWidth(), report_->neededWidth(), templates_->minimumSizeHint().width()});
    const int sides = width() * sideShare / 100;
    int left = wantLeft, right = wantRight;
    if (left + right > sides) {
        left = sides * wantLeft / (wantLeft + wantRight);
        // Where the share holds both sides' controls at their least width,
        // neither side scrolls sideways: only its tables do.
        const int leastLeft = std::max(regions_->minimumSizeHint().width(), checklist_->minimumSizeHint().width());
        const int leastRight = tabs_->minimumSizeHint().width();
        if (leastLeft + leastRight <= sides) left = std::clamp(left, leastLeft, sides - leastRight);
        right = sides - left;
    }
    // The region list over the checklist, about 5 : 2; the tabs beside the
    // picture from top to bottom.
    const int side = sideHeight();
    // In a short window (a small screen at a high scaling) the thumbnails
    // are smaller, and the picture keeps its height.
    thumbnails_->setShownHeight(side < 450 ? ThumbnailStrip::thumbHeight / 2 : ThumbnailStrip::thumbHeight);
    const int regionsHeight = side * 5 / 7, checklistHeight = side * 2 / 7;
    scrollWhereTooSmall(regionDock_, QSize(left, regionsHeight));
    scrollWhereTooSmall(checklistDock_, QSize(left, checklistHeight));
    scrollWhereTooSmall(tabsDock_, QSize(right, side));
    scrollWhereTooSmall(guideDock_, QSize(guideWidth(width()), side));
    resizeDocks({regionDock_, tabsDock_}, {left, right}, Qt::Horizontal);
    resizeDocks({regionDock_, checklistDock_}, {regionsHeight, checklistHeight}, Qt::Vertical);
}

int StudioWindow::sideHeight() const {
    // Between the menu and tool bars and the status line, less a dock's title.
    int bars = menuBar()->sizeHint().height() + statusBar()->sizeHint().height();
    for (const QToolBar* bar : findChildren<QToolBar*>()) bars += bar->sizeHint().height();
    return height() - bars - (fontMetrics().height() + 8);
}

void StudioWindow::scrollWhereTooSmall(QDockWidget* dock, const QSize& room) {
    // Where a panel's controls need more room than its dock gets (a small
    // screen, a high scaling), the panel keeps the size it needs and scrolls
    // in its dock: nothing is squeezed or cut. Where it has the room (fitted
    // again, to a larger screen), it leaves the scroll area.
    // (No panel is a scroll area itself: a dock's scroll area is this one's.)
    auto* scroll = qobject_cast<QScrollArea*>(dock->widget());
    QWidget* panel = scroll ? scroll->widget() : dock->widget();
    const QSize least = panel->minimumSizeHint();
    const bool needed = least.width() > room.width() || least.height() > room.height();
    const bool narrow = least.width() > room.width();
    if (scroll ? needed && SidePanelScroll::narrow(scroll) == narrow : !needed) return;
    if (scroll) {
        scroll->takeWidget();
        dock->setWidget(panel);
        delete scroll;
    }
    if (needed) dock->setWidget(new SidePanelScroll(panel, narrow));
}

StudioWindow::~StudioWindow() {
    // The source's thread (live) ends before the widgets it reports to.
    source_.reset();
}

namespace {

// A shortcut as the menu shows it: as Windows and the keyboard name the key
// where Qt's own name differs, otherwise Qt's native text (Ctrl+O, Home).
QString shortcutText(const QKeySequence& key) {
    if (key == QKeySequence(Qt::Key_PageUp)) return q(T::keyPageUp);
    if (key == QKeySequence(Qt::Key_PageDown)) return q(T::keyPageDown);
    return key.toString(QKeySequence::NativeText);
}

}  // namespace

template <typename Slot>
QAction* StudioWindow::menuAction(QMenu* menu, const char* text, char accessKey, const QKeySequence& key, Slot slot) {
    // The menu's text carries the access key and the shortcut's name (after
    // a tab, which the menu shows in place of its own); the tool bar and the
    // tool tips show the name alone.
    QString menuText = q(T::menuItem(text, accessKey));
    if (!key.isEmpty()) menuText += QLatin1Char('\t') + shortcutText(key);
    auto* action = new QAction(menuText, this);
    action->setIconText(q(text));
    action->setToolTip(q(text));
    // Every key works whichever panel has the focus; a text field still
    // takes the keys it types or moves with (Qt asks it first).
    action->setShortcutContext(Qt::WindowShortcut);
    if (!key.isEmpty()) action->setShortcut(key);
    connect(action, &QAction::triggered, this, slot);
    menu->addAction(action);
    return action;
}

void StudioWindow::buildActions() {
    const Tools fileTools = buildFileMenu();
    buildEditMenu();
    const Tools viewTools = buildViewMenu();
    auto* bar = addToolBar(q(T::toolBar));
    bar->setObjectName(QStringLiteral("tools"));
    bar->setMovable(false);
    for (QAction* a :
         {fileTools.openFile, fileTools.openFolder, fileTools.live, pause_, record_, previous_, next_, fileTools.obsSetup})
        bar->addAction(a);
    bar->addSeparator();
    for (QAction* a : {viewTools.fit, undo_, redo_, save_}) bar->addAction(a);
    bar->addSeparator();
    bar->addAction(guideAction_);
    setSource(nullptr);
}

StudioWindow::Tools StudioWindow::buildFileMenu() {
    auto* file = menuBar()->addMenu(q(T::fileMenu));
    Tools tools;
    tools.openFile = menuAction(file, T::openFile, T::openFileKey, QKeySequence::Open, [this] {
        const QString path = QFileDialog::getOpenFileName(this, q(T::openFile), dialogFolder(), q(T::pictureFilter));
        if (!path.isEmpty()) openFile(path);
    });
    tools.openFolder = menuAction(file, T::openFolder, T::openFolderKey, QKeySequence(), [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, q(T::openFolder), dialogFolder());
        if (!dir.isEmpty()) openFolder(dir);
    });
    tools.live = menuAction(file, T::live, T::liveKey, QKeySequence(), [this] { startLive(); });
    guideAction_ = menuAction(file, UserTexts::Guide::action, UserTexts::Guide::actionKey, QKeySequence(),
                              [this](bool on) { setGuided(on); });
    guideAction_->setCheckable(true);
    guideAction_->setToolTip(q(UserTexts::Guide::actionTip));
    guideConfirm_ = new QAction(this);
    guideConfirm_->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    guideConfirm_->setShortcutContext(Qt::WindowShortcut);
    guideConfirm_->setEnabled(false);
    connect(guideConfirm_, &QAction::triggered, this, [this] { guide_->confirm(); });
    addAction(guideConfirm_);
    tools.obsSetup = menuAction(file, UserTexts::Setup::studioAction, T::obsSetupKey, QKeySequence(), [this] { openObsSetup(); });
    record_ = menuAction(file, T::record, T::recordKey, QKeySequence(), [this](bool on) { setRecording(on); });
    record_->setCheckable(true);
    record_->setToolTip(q(T::recordTip(recordLimits.cap)));
    file->addSeparator();
    save_ = menuAction(file, T::save, T::saveKey, QKeySequence::Save, [this] { save(); });
    file->addSeparator();
    menuAction(file, T::quit, T::quitKey, QKeySequence::Quit, [this] { close(); });
    return tools;
}

void StudioWindow::openObsSetup() {
    if (setupDialog_) {
        setupDialog_->raise();
        setupDialog_->activateWindow();
        return;
    }
    // The studio has no form: the link and the source chosen go into the
    // settings file, which the live picture reads when it starts, with the
    // match time kept as it is.
    ObsSetupDialog::Form current;
    try {
        const Settings now = SettingsFile::load(folders_.settingsFile());
        current = {now.port, now.password, now.source};
    } catch (const Failure&) {
        // Saving says what is wrong with the file.
    }
    const WorkFolders folders = folders_;
    auto write = [folders](const ObsSetupDialog::Form& f) {
        try {
            Settings settings = SettingsFile::load(folders.settingsFile());
            settings.port = f.port;
            settings.password = f.password;
            settings.source = f.source;
            SettingsFile::save(settings, folders.settingsFile());
            return std::string();
        } catch (const Failure& e) {
            return UserTexts::saveFailed(e);
        }
    };
    setupDialog_ = new ObsSetupDialog(folders_, current, write, this, obsConfigFolders);
    setupDialog_->setAttribute(Qt::WA_DeleteOnClose);
    setupDialog_->show();
}

void StudioWindow::buildEditMenu() {
    auto* edit = menuBar()->addMenu(q(T::editMenu));
    undo_ = menuAction(edit, T::undo, T::undoKey, QKeySequence::Undo, [this] {
        doc_.undo();
        regionsChanged();
    });
    redo_ = menuAction(edit, T::redo, T::redoKey, QKeySequence::Redo, [this] {
        doc_.redo();
        regionsChanged();
    });
    // Every key the platform redoes with (Ctrl+Shift+Z, and Ctrl+Y where
    // that is the custom), not its first only.
    redo_->setShortcuts(QKeySequence::keyBindings(QKeySequence::Redo));
}

StudioWindow::Tools StudioWindow::buildViewMenu() {
    auto* viewMenu = menuBar()->addMenu(q(T::viewMenu));
    auto onSource = [this](auto what) {
        return [this, what] {
            if (source_) what(*source_);
        };
    };
    previous_ = menuAction(viewMenu, T::previous, T::previousKey, QKeySequence(Qt::Key_PageUp),
                          onSource([](PictureSource& s) { s.previous(); }));
    next_ = menuAction(viewMenu, T::next, T::nextKey, QKeySequence(Qt::Key_PageDown), onSource([](PictureSource& s) { s.next(); }));
    first_ = menuAction(viewMenu, T::first, T::firstKey, QKeySequence(Qt::Key_Home), onSource([](PictureSource& s) { s.showAt(0); }));
    last_ = menuAction(viewMenu, T::last, T::lastKey, QKeySequence(Qt::Key_End),
                      onSource([](PictureSource& s) { s.showAt(s.count() - 1); }));
    pause_ = menuAction(viewMenu, T::pause, T::pauseKey, QKeySequence(), [this](bool on) {
        if (source_) source_->pause(on);
    });
    pause_->setCheckable(true);
    Tools tools;
    tools.fit = menuAction(viewMenu, T::fit, T::fitKey, QKeySequence(Qt::Key_F), [this] { view_->fitToWindow(); });
    // The panels of the side tabs, from the keyboard too (Alt+V, then the
    // letter); in the tabs' order (buildTabs).
    viewMenu->addSeparator();
    const std::pair<const char*, char> panels[] = {{T::scoresTab, T::scoresTabKey},
                                                   {T::templatesTab, T::templatesTabKey},
                                                   {T::reportTab, T::reportTabKey},
                                                   {UserTexts::StudioRecord::tab, T::recordTabKey}};
    for (int i = 0; i < int(std::size(panels)); ++i)
        menuAction(viewMenu, panels[i].first, panels[i].second, QKeySequence(), [this, i] { tabs_->setCurrentIndex(i); });
    return tools;
}

void StudioWindow::setSource(std::unique_ptr<PictureSource> source) {
    source_ = std::move(source);
    arrivals_.clear();
    const PictureSource::Abilities can = source_ ? source_->abilities() : PictureSource::Abilities{};
    const bool folder = can.steps;
    const bool live = can.live;
    clearCut();
    if (previous_) {
        for (QAction* a : {previous_, next_, first_, last_}) a->setEnabled(folder);
        pause_->setEnabled(live);
        pause_->setChecked(false);
        record_->setEnabled(live);
        record_->setChecked(false);
    }
    // Nothing of the source before stays while the new one reads its first
    // picture: neither its picture nor its label, count or scores.
    showNoPicture(QString(), source_ ? QString() : q(T::noPicture));
    recordLabel_->hide();
    // The strip shows the folder open, and nothing else.
    thumbnails_->setPictures(folder ? RobustnessReport::picturesIn(source_->folder().toStdString())
                                    : std::vector<std::string>());
    thumbnailsDock_->setVisible(folder);
    if (!source_) return;
    PictureSource* s = source_.get();
    connect(s, &PictureSource::recorded, this, [this](const QString& path, int count) {
        const std::string folderName = QFileInfo(path).absoluteDir().dirName().toStdString();
        recordLabel_->setText(q(UserTexts::StudioPicture::recording(count, folderName)));
    });
    connect(s, &PictureSource::recordingFull, this, [this](int) {
        recordFull_ = true;
        setRecording(false);
    });
    connect(s, &PictureSource::recordingFailed, this, [this](const QString& message) { showError(message); });
    connect(s, &PictureSource::recordingEnded, this, &StudioWindow::recordingEnded);
    connect(source_.get(), &PictureSource::pictureReady, this, &StudioWindow::showPicture);
    connect(source_.get(), &PictureSource::unusable, this, &StudioWindow::showNoPicture);
    connect(source_.get(), &PictureSource::failed, this, [this](const QString& message) {
        // A live source keeps trying by itself: its failures go to the
        // status line (its last picture stays); a file or a folder says it
        // in the picture's place.
        if (source_->abilities().live)
            setSourceText(message);
        else
            showNoPicture(message, QString());
    });
}

void StudioWindow::setSourceText(const QString& text) {
    // The status line may be narrower than its text (a long folder name, a
    // small screen): the whole text stays at hand as its tool tip.
    sourceLabel_->setText(text);
    sourceLabel_->setToolTip(text);
}

void StudioWindow::showNoPicture(const QString& message, const QString& label, const QSize& wrongSize) {
    frame_ = cv::Mat();
    clearCut();
    view_->setPicture(QImage());
    view_->setMessage(message);
    scores_->clear();
    setSourceText(label);
    checklist_->setShownPictureSize(wrongSize.width(), wrongSize.height());
}

QString StudioWindow::dialogFolder() const {
    const QString near = source_ ? source_->nearFolder() : QString();
    return near.isEmpty() ? q(folders_.screenshots()) : near;
}

void StudioWindow::openFile(const QString& path) {
    auto source = std::make_unique<FileSource>(path);
    // source_ owns the object after the move, so this pointer stays valid. load() comes after
    // setSource() because the signals are connected there; a picture or failure reported during
    // loading would otherwise be lost.
    FileSource* file = source.get();
    setSource(std::move(source));
    file->load();
}

void StudioWindow::openFolder(const QString& folder) {
    auto source = std::make_unique<FolderSource>(folder);
    FolderSource* dir = source.get();
    setSource(std::move(source));
    // The report looks at the folder the user works with.
    report_->setFolder(folder);
    checklist_->setFolder(folder);
    dir->load();
}

void StudioWindow::openPath(const QString& path) {
    // isDir() is false for a path that does not exist, so such a path is treated as a file.
    if (QFileInfo(path).isDir())
        openFolder(path);
    else
        openFile(path);
}

void StudioWindow::showInFolder(const QString& picture) {
    const int index = source_ ? source_->indexOf(picture) : -1;
    if (index >= 0) {
        source_->showAt(index);
        return;
    }
    const QString dir = QFileInfo(picture).absolutePath();
    auto source = std::make_unique<FolderSource>(dir);
    FolderSource* opened = source.get();
    setSource(std::move(source));
    opened->load(picture);
}

void StudioWindow::startLive() {
    Settings settings;
    try {
        settings = SettingsFile::load(folders_.settingsFile());
    } catch (const Failure& failure) {
        showError(q(UserTexts::StudioPicture::settingsUnusable(failure)));
        return;
    }
    auto source = std::make_unique<LiveSource>(settings);
    LiveSource* live = source.get();
    setSource(std::move(source));
    live->start();
}

void StudioWindow::setRecording(bool on) {
    PictureSource* live = source_ && source_->abilities().live ? source_.get() : nullptr;
    if (!live) {
        record_->setChecked(false);
        return;
    }
    if (!on) {
        // The folder opens when the picture being written is in it.
        live->stopRecording();
        return;
    }
    // A new folder for each recording, named by its start; a second one in
    // the same second gets a number.
    const QString base = q(folders_.screenshots());
    const QString name = q(UserTexts::StudioPicture::recordFolderName(
        QDateTime::currentDateTime().toString(QString::fromLatin1(WorkFolders::screenshotStampFormat)).toStdString()));
    QString folder = QDir(base).filePath(name);
    for (int n = 2; QFileInfo::exists(folder); ++n) folder = QDir(base).filePath(name + QLatin1Char('-') + QString::number(n));
    if (!QDir().mkpath(folder)) {
        record_->setChecked(false);
        showError(q(UserTexts::StudioPicture::recordFolderFailed(folder.toStdString())));
        return;
    }
    folder = QFileInfo(folder).absoluteFilePath();
    // A pick number appearing beside a slot is a new screen wherever the
    // layout puts it: the recorder keeps every small change that holds still.
    recordFull_ = false;
    live->startRecording(folder, recordLimits);
    record_->setChecked(true);
    recordLabel_->setText(q(UserTexts::StudioPicture::recording(0, QDir(folder).dirName().toStdString())));
    recordLabel_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    recordLabel_->show();
}

void StudioWindow::recordingEnded(const QString& folder, int count) {
    namespace P = UserTexts::StudioPicture;
    record_->setChecked(false);
    recordLabel_->setStyleSheet(QString());
    const std::string name = QDir(folder).dirName().toStdString();
    // A recording that saved nothing, or whose folder has gone (its write
    // failed), opens nothing.
    if (count == 0 || RobustnessReport::picturesIn(folder.toStdString()).empty()) {
        QDir().rmdir(folder);  // only when empty
        recordLabel_->setText(q(P::recordNothing));
        recordLabel_->setVisible(count == 0);  // otherwise the error said why
        return;
    }
    const bool full = recordFull_;
    // Opened as any folder is: the checklist and the report look at it, and
    // the strip shows its pictures.
    openFolder(folder);
    recordLabel_->setText(q(full ? P::recordFull(recordLimits.cap, name) : P::recordOpened(count, name)));
    recordLabel_->show();
}

void StudioWindow::showPicture(const QImage& display, const cv::Mat& frame, const QString& label) {
    frame_ = frame;
    view_->setPicture(display);
    view_->setMessage(QString());
    checklist_->setShownPictureSize(0, 0);
    const PictureSource::Abilities can = source_->abilities();
    if (can.steps) thumbnails_->setCurrent(source_->index());
    const bool live = can.live;
    // A crop belongs to the picture it was cut from. The live picture is the
    // same screen coming again: its crop stays until the source changes.
    if (!live) clearCut();
    if (live) {
        // The rate over the last few seconds tells the user that the live
        // picture keeps coming, and how often.
        const auto now = std::chrono::steady_clock::now();
        arrivals_.push_back(now);
        while (arrivals_.size() > 2 && now - arrivals_.front() > std::chrono::seconds(5)) arrivals_.pop_front();
        const double span = std::chrono::duration<double>(now - arrivals_.front()).count();
        setSourceText(arrivals_.size() > 1 && span > 0
                                  ? q(T::liveRate(label.toStdString(), (arrivals_.size() - 1) / span))
                                  : label);
    } else {
        setSourceText(label);
    }
    readScores();
    if (guided_) guide_->pictureShown();
}

// Runs after a new picture, a region change or a saved template. The region table is taken from
// the document here, at the time of submitting; the result arrives later through
// ReadoutWorker::ready. Before the first picture there is nothing to score.
void StudioWindow::readScores() {
    if (frame_.empty()) return;
    worker_->submit(frame_, doc_.table());
}

void StudioWindow::regionsChanged() {
    QVector<Overlay> overlays;
    // In the guided mode the picture shows no region: every drag draws the
    // box round a sign, and no label covers the picture.
    for (const auto& region : guided_ ? std::vector<RegionDocument::Region>() : doc_.regions()) {
        if (region.unset) continue;
        const Coordinate rect = doc_.inFrame(region.name, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
        overlays.push_back(Overlay{q(region.name), toQRect(rect), region.derived ? Overlay::Kind::Derived : Overlay::Kind::Region});
    }
    for (int n = 0; n < ScreenLayout::slotCount && !guided_; ++n)
        overlays.push_back(Overlay{q(T::probeLabel(n)), toQRect(ScreenLayout::probeWindow(n)), Overlay::Kind::Probe});
    view_->setOverlays(overlays);
    regions_->setRegions(doc_.regions());
    undo_->setEnabled(doc_.canUndo());
    redo_->setEnabled(doc_.canRedo());
    save_->setEnabled(doc_.modified());
    setWindowTitle(q(T::titleFor(doc_.path(), doc_.modified())));
    if (checklist_) checklist_->refresh();
    updateFitOffer();
    if (cut_) checkReplace();
    readScores();
}

// Tells both sides wherever the choice came from, so that the picture and the list agree.
void StudioWindow::select(const QString& name) {
    view_->setSelected(name);
    regions_->setSelected(name);
}

// Unknown names and derived regions are ignored. An unset region is accepted, because this is also
// how it gets its first rectangle.
void StudioWindow::placeRegion(const QString& name, const Coordinate& frameRect) {
    const std::string n = name.toStdString();
    if (!(doc_.contains(n) || doc_.isUnset(n)) || doc_.isDerived(n)) return;
    doc_.placeInFrame(n, frameRect, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
    regionsChanged();
}

void StudioWindow::nudge(int dx, int dy, bool resize) {
    const std::string name = regions_->selected().toStdString();
    // Unlike placeRegion(), this needs a region that already has a rectangle, as the step is
    // relative to it.
    if (name.empty() || !doc_.contains(name) || doc_.isDerived(name)) return;
    // The same arithmetic as a drag: moved whole inside the frame, or its
    // right and bottom sides moved, keeping at least a pixel.
    const QSize frameSize(ScreenLayout::frameWidth, ScreenLayout::frameHeight);
    const QRect now = toQRect(doc_.inFrame(name, frameSize.width(), frameSize.height()));
    // With dx 1, a region from column 100 to 150 goes to 101 to 151 when moved and to 100 to 151
    // when resized.
    const QRect next = resize ? RegionGeometry::resized(now, RegionGeometry::Handle::BottomRight, QPoint(dx, dy), frameSize)
                              : RegionGeometry::moved(now, QPoint(dx, dy), frameSize);
    const Coordinate r = toCoordinate(next);
    doc_.placeInFrame(name, r, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
    regionsChanged();
}

void StudioWindow::rectangleDrawn(const Coordinate& frameRect) {
    if (guided_) {
        guideCut(frameRect);
        return;
    }
    const QString selected = regions_->selected();
    if (!selected.isEmpty() && doc_.isUnset(selected.toStdString())) {
        placeRegion(selected, frameRect);
        select(selected);
        statusBar()->showMessage(q(T::regionAdded(selected.toStdString())), 8000);
        return;
    }
    cutRectangle(frameRect);
}

std::vector<std::pair<std::string, Coordinate>> StudioWindow::regionsInFrame() const {
    std::vector<std::pair<std::string, Coordinate>> out;
    for (const auto& region : doc_.regions())
        if (!region.unset)
            out.emplace_back(region.name, doc_.inFrame(region.name, ScreenLayout::frameWidth, ScreenLayout::frameHeight));
    return out;
}

void StudioWindow::cutRectangle(const Coordinate& frameRect, const std::string& region) {
    if (frame_.empty()) return;
    const cv::Mat crop = Crop::cut(frame_, frameRect);
    if (crop.empty()) return;
    cut_ = frameRect;
    cutHolders_ = region.empty() ? CutFit::regionsHolding(regionsInFrame(), frameRect) : std::vector<std::string>{region};
    // Where the place alone tells: a region still at the demo's value, or
    // without its template yet, says nothing of this layout, and the cut asks
    // which screen it is. A region the user named to cut from is the user's word.
    cutSilent_.clear();
    if (region.empty()) {
        std::map<std::string, Coordinate> edited;
        for (const auto& r : doc_.regions())
            if (!r.unset) edited[r.name] = r.bounds;
        std::vector<bool> present;
        for (const auto& test : TemplateCatalogue::all()) present.push_back(TemplateCut::exists(test, folders_));
        cutSilent_ = CutFit::untold(cutHolders_, edited, checklist_->demoRegions(), present);
    }
    cutChose_ = CutFit::templateFor(cutHolders_, cutSilent_);
    {
        // One update below, for the whole cut.
        const QSignalBlocker block(templates_);
        templates_->setCrop(crop.clone());
        // Nothing of the last cut stays: the template is the one this place
        // chose, or none until the user chooses.
        if (cutChose_)
            templates_->selectTemplate(cutChose_->file);
        else
            templates_->clearChoice();
        // The party region does not move with banme1: its rows tell which
        // slot a pick number was cut beside.
        const std::string party = ScreenLayout::partyRegion;
        const int slot = doc_.contains(party)
                             ? CutFit::slotOf(frameRect, doc_.inFrame(party, ScreenLayout::frameWidth, ScreenLayout::frameHeight))
                             : -1;
        templates_->setSlot(slot, slot >= 0);
    }
    // The region meant, when only one can be and it tells.
    const std::vector<std::string> candidates = CutFit::withTemplates(cutHolders_);
    select(!cutSilent_.empty()        ? QString()
           : candidates.size() == 1   ? q(candidates.front())
           : cutHolders_.size() == 1  ? q(cutHolders_.front())
                                      : QString());
    view_->setCutMark(toQRect(frameRect), q(T::cutMark));
    cutChanged();
    tabs_->setCurrentWidget(templates_);
}

void StudioWindow::clearCut() {
    cut_.reset();
    cutHolders_.clear();
    cutSilent_.clear();
    cutChose_ = nullptr;
    {
        const QSignalBlocker block(templates_);
        templates_->setCrop(cv::Mat());
        templates_->clearChoice();
        templates_->setSlot(-1, false);
    }
    view_->setCutMark(QRect());
    cutChanged();
}

void StudioWindow::cutChanged() {
    updateCutNote();
    updateFitOffer();
    checkReplace();
}

void StudioWindow::updateCutNote() {
    namespace S = UserTexts::StudioScores;
    if (!cut_) {
        templates_->setCutNote(QString());
        return;
    }
    const TemplateCatalogue::TemplateTest* chosen = templates_->chosenTest();
    std::string note;
    // Regions without a template are named only when no other holds the cut.
    const std::vector<std::string> candidates = CutFit::withTemplates(cutHolders_);
    if (cutHolders_.empty()) {
        note = S::cutInNoRegion;
    } else if (candidates.empty()) {
        note = S::noTemplateIn(cutHolders_);
    } else if (candidates.size() > 1) {
        note = S::cutInRegions(candidates);
    } else {
        const std::string& r = candidates.front();
        const auto tests = CutFit::templatesIn(r);
        const auto silent = std::find_if(cutSilent_.begin(), cutSilent_.end(),
                                         [&r](const CutFit::Untold& u) { return u.region == r; });
        if (silent != cutSilent_.end())
            note = silent->why == CutFit::Untold::Why::AtDemoValue ? S::regionAtDemoValue(r)
                                                                    : S::regionTemplateMissing(r, tests);
        else if (tests.size() > 1)
            note = S::templatesIn(r, tests);
        else if (chosen && chosen == cutChose_)
            note = S::chosenByRegion(r, *chosen);
        else
            note = S::cutInRegions(candidates);
    }
    if (!chosen) note += S::chooseTemplate;
    templates_->setCutNote(q(note));
}

std::optional<CutFit::Fit> StudioWindow::fitOfCut() const {
    const TemplateCatalogue::TemplateTest* test = templates_->chosenTest();
    if (!cut_ || !test) return std::nullopt;
    return CutFit::fitFor(*test, templates_->slot(), *cut_, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
}

void StudioWindow::updateFitOffer() {
    namespace S = UserTexts::StudioScores;
    if (!templates_) return;
    if (!cut_) {
        templates_->setFitOffer(QString(), QString(), false);
        return;
    }
    const TemplateCatalogue::TemplateTest* test = templates_->chosenTest();
    if (!test) {
        templates_->setFitOffer(q(S::fitNothingChosen), QString(), false);
        return;
    }
    const std::optional<CutFit::Fit> fit = fitOfCut();
    if (!fit) {
        if (test->isPickNumber() && templates_->slot() < 0)
            templates_->setFitOffer(q(S::fitNeedsSlot(test->regions.front())), QString(), false);
        else
            templates_->setFitOffer(QString(), QString(), false);
        return;
    }
    const bool fitted = doc_.contains(fit->region) &&
                        doc_.inFrame(fit->region, ScreenLayout::frameWidth, ScreenLayout::frameHeight) == fit->frameRect;
    templates_->setFitOffer(q(fitted ? S::fitDone(fit->region) : S::fitOffer(fit->region, fit->slot, CutFit::margin())),
                            q(S::fitNote(CutFit::margin())), !fitted);
}

void StudioWindow::checkReplace() {
    if (!replaceCheck_) return;
    const TemplateCatalogue::TemplateTest* test = templates_->chosenTest();
    const QString stepped = source_ ? source_->folder() : QString();
    const QString folder = !stepped.isEmpty() ? stepped : checklist_ ? checklist_->folder() : QString();
    if (!cut_ || !test || templates_->crop().empty() || folder.isEmpty() || !TemplateCut::exists(*test, folders_)) {
        replaceCheck_->stop();
        checked_ = nullptr;
        templates_->setReplaceLoss(false, QString());
        return;
    }
    ReplaceCheck::Job job{folder.toStdString(), test, TemplateCatalogue::path(*test, folders_), doc_.table(),
                          doc_.table(), TemplateCut::greyAsSaved(templates_->crop(), *test)};
    // The new template is tried where it will be tested once the offered fit
    // is applied.
    checkedFit_.clear();
    const std::optional<CutFit::Fit> fit = fitOfCut();
    if (fit && !(doc_.contains(fit->region) &&
                 doc_.inFrame(fit->region, ScreenLayout::frameWidth, ScreenLayout::frameHeight) == fit->frameRect)) {
        const Coordinate& r = fit->frameRect;
        job.after.addCoord(fit->region, r.top, r.bottom, r.left, r.right);
        if (fit->region == ScreenLayout::pickRegion(0)) addDerivedPickRegions(job.after, doc_.path());
        checkedFit_ = fit->region;
    }
    checked_ = test;
    templates_->setReplaceLoss(true, QString());
    replaceCheck_->start(std::move(job));
}

// The offer needs no update here: placeRegion() ends in regionsChanged(), which compares the
// region with the fit again.
void StudioWindow::applyFit() {
    const std::optional<CutFit::Fit> fit = fitOfCut();
    if (!fit) return;
    // One undo step, as any other edit of one region.
    placeRegion(q(fit->region), fit->frameRect);
    select(q(fit->region));
}

// Returns false after a failed write, which closeEvent() relies on to keep the window open. After
// a successful one, regionsChanged() takes the title and the save action from the document's new
// state.
bool StudioWindow::save() {
    try {
        doc_.save();
    } catch (const Failure& failure) {
        showError(q(T::saveFailed(failure)));
        return false;
    }
    statusBar()->showMessage(q(T::saved), 5000);
    regionsChanged();
    return true;
}

void StudioWindow::closeEvent(QCloseEvent* event) {
    if (doc_.modified()) {
        const int answer = askSave(q(T::unsavedQuestion));
        // The window stays open on Cancel and also when Save was chosen but failed, so the edits
        // are not lost. Discard falls through and closes without writing.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !save())) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
