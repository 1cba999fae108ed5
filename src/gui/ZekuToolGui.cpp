#include "gui/ZekuToolGui.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QTime>

#include "logic/Obs.h"
#include "other/Const.h"
#include "program/LogCategories.h"
#include "files/SettingsFile.h"
#include "texts/SetupTexts.h"
#include "texts/ToolTexts.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Shows the wait cursor while it lives (the GUI thread is blocked meanwhile).
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy's
    // destructor would pop one cursor too many.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
}  // namespace

ZekuToolGui::ZekuToolGui(const WorkFolders& folders, QWidget* parent) : QWidget(parent), folders_(folders) {
    setGeometry(300, 50, 400, 200);
    setWindowTitle(QString::fromUtf8(UserTexts::windowTitle));
    dicTxtBox.clear();
    nlohmann::ordered_json config = readConfig();
    setLayout(initUI(config));
    // Worker failures reach the window as queued calls with their words; the
    // worker never waits. A message still queued when Stop ends its run is
    // dropped: the user stopped that run.
    logic = std::make_unique<Logic>([this](const Failure& failure) {
        QString t = q(UserTexts::errorTitle), m = q(UserTexts::runEnded(failure));
        const unsigned run = runNumber_;
        QMetaObject::invokeMethod(
            this,
            [this, t, m, run] {
                if (run == runNumber_) showError(t, m);
            },
            Qt::QueuedConnection);
    }, folders_);
    logic->matchWatcher().recordWords = [](const MatchHistory::Tally& t) { return UserTexts::dayRecord(t.wins, t.losses); };
    // A history that cannot be written is told in the window (once a run, by
    // the watcher); recognition goes on, so no box interrupts the stream.
    logic->matchWatcher().historyFailed = [this](const Failure& failure) {
        const QString m = q(UserTexts::historyFailed(failure));
        QMetaObject::invokeMethod(this, [this, m] { showRecordMessage(m, true); }, Qt::QueuedConnection);
    };
    if (const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen()) keepOn(on->availableGeometry());
    show();
}

void ZekuToolGui::keepOn(const QRect& available) {
    // A scaled small screen (1366 x 768 at 200 % is 683 x 384 of Qt's
    // pixels) has no room for the window at its place: it moves in, so that
    // no part of it lies beyond the screen's edge.
    const QSize frame(frameAllowance, titleAllowance);
    const QSize size = this->size().expandedTo(minimumSizeHint()).boundedTo(available.size() - frame);
    QPoint at = geometry().topLeft();
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width() - frame.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height() - frame.height())));
    setGeometry(QRect(at, size));
}

ZekuToolGui::~ZekuToolGui() {
    // Closing the window during a run ends it as Stop does: the worker is
    // joined before the window that receives its messages goes away.
    if (logic) logic->disconnectOBS();
}

nlohmann::ordered_json ZekuToolGui::readConfig() {
    nlohmann::ordered_json doc = SettingsFile::readDocument(folders_.settingsFile());
    SettingsFile::validate(doc, folders_.settingsFile());
    return doc;
}

void ZekuToolGui::addTxtBox(const std::string& label, QGridLayout* grid, const std::string& text) {
    auto* l = new QLabel(q(label), this);
    l->setAlignment(Qt::AlignRight);
    // A row index equal to rowCount() adds a row, which is why the box below uses rowCount() - 1.
    // An empty grid reports 1, so the first label goes to row 1, the count becomes 2, and the box
    // lands in row 1 too.
    grid->addWidget(l, grid->rowCount(), 1);
    auto* box = new QLineEdit(q(text), this);
    box->setFixedWidth(200);
    if (label == Const::keyPassword) box->setEchoMode(QLineEdit::Password);
    grid->addWidget(box, grid->rowCount() - 1, 2);
    // Insertion order matters: clickSave picks the boxes by position, so they must stay in the
    // order of SettingsFile::fields.
    dicTxtBox.emplace_back(label, box);
}

QGridLayout* ZekuToolGui::initUI(const nlohmann::ordered_json& config) {
    auto* grid = new QGridLayout();
    const Settings settings = SettingsFile::settings(config);
    for (const auto& f : Settings::fields) addTxtBox(f.label, grid, settings.*f.text);

    auto* row = new QHBoxLayout();
    butJikko = new QPushButton(QString::fromUtf8(UserTexts::startButton), this);
    butTeisi = new QPushButton(QString::fromUtf8(UserTexts::stopButton), this);
    labelKidou = new QLabel(QString(), this);
    butScreenShot = new QPushButton(QString::fromUtf8(UserTexts::screenshotButton), this);
    butSave = new QPushButton(QString::fromUtf8(UserTexts::saveButton), this);
    connect(butJikko, &QPushButton::clicked, this, &ZekuToolGui::clickJikko);
    connect(butTeisi, &QPushButton::clicked, this, &ZekuToolGui::clickTeisi);
    connect(butScreenShot, &QPushButton::clicked, this, &ZekuToolGui::clickScreenShot);
    connect(butSave, &QPushButton::clicked, this, &ZekuToolGui::clickSave);
    for (QPushButton* b : {butJikko, butTeisi, butScreenShot, butSave})
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    butTeisi->setEnabled(false);
    butScreenShot->setEnabled(false);
    row->addWidget(butJikko);
    row->addWidget(butTeisi);
    row->addWidget(labelKidou);
    row->addWidget(butScreenShot);
    row->addWidget(butSave);
    grid->addLayout(row, grid->rowCount(), 1, 1, 3);

    // Beside the port and the password, which it fills in.
    butObsSetup = new QPushButton(QString::fromUtf8(UserTexts::Setup::openButton), this);
    butObsSetup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(butObsSetup, &QPushButton::clicked, this, &ZekuToolGui::clickObsSetup);
    grid->addWidget(butObsSetup, 1, 3, 2, 1, Qt::AlignCenter);

    // Beside the match settings, in the column the boxes leave free:
    // 新しい配信, and under the buttons the record's message, shown only when
    // there is one (the window keeps its size until then).
    butNewStream = new QPushButton(q(UserTexts::newStreamButton), this);
    butNewStream->setToolTip(q(UserTexts::newStreamTip));
    // It takes the width the column has, so the window keeps its size.
    butNewStream->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(butNewStream, &QPushButton::clicked, this, &ZekuToolGui::clickNewStream);
    grid->addWidget(butNewStream, 3, 3, 2, 1, Qt::AlignVCenter);
    labelRecord = new QLabel(QString(), this);
    labelRecord->setObjectName(QStringLiteral("recordMessage"));
    labelRecord->setWordWrap(true);
    labelRecord->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelRecord->setVisible(false);
    grid->addWidget(labelRecord, grid->rowCount(), 1, 1, 3);

    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(3, 1);
    return grid;
}

SettingsMap ZekuToolGui::convertTxtBoxDicToTxtDic(const TxtBoxDic& dic) {
    SettingsMap map;
    for (const auto& [label, box] : dic) map.emplace_back(label, box->text().toStdString());
    return map;
}

void ZekuToolGui::clickJikko() {
    SettingsMap settings = convertTxtBoxDicToTxtDic(dicTxtBox);
    labelKidou->setText(QString::fromUtf8(UserTexts::runningStatus));
    showRecordMessage(QString(), false);  // each run tells its own history problem
    butTeisi->setEnabled(true);
    butJikko->setEnabled(false);
    std::string failed;
    try {
        WaitCursor waiting;
        logic->connectObs(settings);
    } catch (const Failure& e) {
        if (e.link() != LinkFailure::None) {
            qCWarning(zekuLink, "cannot open the OBS link: %s", e.what());
            failed = UserTexts::connectionMessageFor(e.kind());
        } else {
            qCWarning(zekuLink, "start failed: %s", e.what());
            failed = UserTexts::startFailed(e);
        }
    } catch (const std::exception& e) {
        qCWarning(zekuLink, "start failed: %s", e.what());
        failed = UserTexts::startFailed(Failure(FailureKind::Internal, e.what()));
    }
    if (!failed.empty()) {
        showError(q(UserTexts::errorTitle), q(failed));
        return;
    }
    butScreenShot->setEnabled(true);
    logic->startWorker();
}

void ZekuToolGui::clickTeisi() {
    labelKidou->setText(QString());
    logic->disconnectOBS();
    // Advanced only after disconnectOBS returns, so a failure reported while the run is ending
    // still carries the old number and is dropped.
    ++runNumber_;
    butScreenShot->setEnabled(false);
    butTeisi->setEnabled(false);
    butJikko->setEnabled(true);
}

void ZekuToolGui::clickScreenShot() {
    std::string failed;
    if (!logic->takeScreenShot(&failed)) {
        qCWarning(zekuRecognition, "cannot write the screenshot %s", failed.c_str());
        showError(q(UserTexts::errorTitle), q(UserTexts::screenshotFailed(failed)));
    }
}

void ZekuToolGui::clickSave() {
    try {
        SettingsFile::save(Settings::fromMap(convertTxtBoxDicToTxtDic(dicTxtBox)), folders_.settingsFile());
    } catch (const Failure& e) {
        qCWarning(zekuSettings, "cannot save the settings: %s", e.what());
        // No earlier "saved" stays beside a save that failed.
        labelKidou->setText(butTeisi->isEnabled() ? QString::fromUtf8(UserTexts::runningStatus) : QString());
        showError(q(UserTexts::errorTitle), q(UserTexts::saveFailed(e)));
        return;
    }
    // The status line says that the file was written, and when, so that a
    // second save shows too; Start and Stop put the run's own status back.
    const std::string clock = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
    labelKidou->setText(q(UserTexts::settingsSaved(clock, butTeisi->isEnabled())));
}

void ZekuToolGui::clickNewStream() {
    try {
        logic->matchWatcher().requestNewStream();
        if (!recordProblem_) showRecordMessage(q(UserTexts::newStreamDone), false);
    } catch (const Failure& e) {
        qCWarning(zekuRecognition, "cannot write the new stream: %s", e.what());
        showRecordMessage(q(UserTexts::historyFailed(e)), true);
    }
}

void ZekuToolGui::showRecordMessage(const QString& text, bool problem) {
    recordProblem_ = problem;
    labelRecord->setStyleSheet(problem ? QStringLiteral("color: #b00020;") : QString());
    labelRecord->setText(text);
    labelRecord->setVisible(!text.isEmpty());
    // The window grows to show the whole message (it keeps its width).
    layout()->activate();
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) resize(width(), needed);
}

void ZekuToolGui::clickObsSetup() {
    if (setupDialog_) {
        setupDialog_->raise();
        setupDialog_->activateWindow();
        return;
    }
    const SettingsMap now = convertTxtBoxDicToTxtDic(dicTxtBox);
    ObsSetupDialog::Form current{now[0].second, now[1].second, now[2].second};
    // The chosen link and source go into the boxes as if typed, and Save
    // writes them with the match time as it stands in its box.
    auto fill = [this](const ObsSetupDialog::Form& f) {
        dicTxtBox[0].second->setText(q(f.port));
        dicTxtBox[1].second->setText(q(f.password));
        dicTxtBox[2].second->setText(q(f.source));
        clickSave();
        return std::string();
    };
    setupDialog_ = new ObsSetupDialog(folders_, current, fill, this, obsConfigFolders);
    setupDialog_->setAttribute(Qt::WA_DeleteOnClose);
    setupDialog_->show();
}

void ZekuToolGui::showError(const QString& title, const QString& text) {
    pendingErrors_.emplace_back(title, text);
    if (showingError_) return;  // the open box's loop shows it next, in order
    showingError_ = true;
    while (!pendingErrors_.empty()) {
        // Copied and removed before exec(), whose nested event loop can re-enter showError. If B
        // arrives while A is open, that inner call only queues B and returns; closing A lets this
        // loop show B.
        auto [t, m] = pendingErrors_.front();
        pendingErrors_.pop_front();
        QMessageBox box(QMessageBox::Critical, t, m, QMessageBox::Ok, this);
        box.exec();
    }
    showingError_ = false;
}
