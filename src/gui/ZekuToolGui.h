#pragma once

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui/ObsSetupDialog.h"
#include "logic/Logic.h"
#include "files/WorkFolders.h"

// Label text -> text box, in form order.
using TxtBoxDic = std::vector<std::pair<std::string, QLineEdit*>>;

// The tool's one window: four settings, Start, Stop, Screenshot and Save.
class ZekuToolGui : public QWidget {
    Q_OBJECT
public:
    // Reads the settings file and the region file of `folders`; throws
    // DataFileError when either cannot be used (no window is shown then).
    explicit ZekuToolGui(const WorkFolders& folders, QWidget* parent = nullptr);
    ~ZekuToolGui();

    // Keeps the window on a screen whose free area is `available`: its place
    // and size as they are where they fit (with the frame a window manager
    // adds), else moved in from the right and bottom edges, and made no
    // larger than the area (done on the window's screen when it is made).
    void keepOn(const QRect& available);
    static constexpr int frameAllowance = 16;
    static constexpr int titleAllowance = 40;

    void addTxtBox(const std::string& label, QGridLayout* grid, const std::string& text);
    QGridLayout* initUI(const nlohmann::ordered_json& config);
    static SettingsMap convertTxtBoxDicToTxtDic(const TxtBoxDic& dic);
    nlohmann::ordered_json readConfig();

    TxtBoxDic dicTxtBox;
    std::unique_ptr<Logic> logic;
    QPushButton* butJikko = nullptr;
    QPushButton* butTeisi = nullptr;
    QLabel* labelKidou = nullptr;
    QPushButton* butScreenShot = nullptr;
    QPushButton* butSave = nullptr;
    // Beside the form: 新しい配信, and the record's own message (a history
    // that cannot be written, a new stream begun).
    QPushButton* butNewStream = nullptr;
    QLabel* labelRecord = nullptr;
    // Beside the form: opens the OBS set-up, which fills the port, the
    // password and the recognition source as if typed, and saves them.
    QPushButton* butObsSetup = nullptr;
    // OBS's configuration folders the set-up reads (empty: this user's).
    std::vector<std::string> obsConfigFolders;
    ObsSetupDialog* obsSetupDialog() const { return setupDialog_; }

public slots:
    void clickJikko();
    void clickTeisi();
    void clickScreenShot();
    void clickSave();
    void clickNewStream();
    void clickObsSetup();
    // Shows an error box; messages arriving while a box is open wait their turn.
    void showError(const QString& title, const QString& text);

private:
    // The record's message: a problem in red, news in the usual colour.
    void showRecordMessage(const QString& text, bool problem);

    WorkFolders folders_;
    std::deque<std::pair<QString, QString>> pendingErrors_;
    // Counts the runs that Stop has ended; read by the worker's hand-over.
    std::atomic<unsigned> runNumber_{0};
    bool recordProblem_ = false;  // the record's message tells a problem of this run
    bool showingError_ = false;
    QPointer<ObsSetupDialog> setupDialog_;
};
