#include "gui/ZekuToolGui.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QMetaObject>

#include "logic/MatchTime.h"
#include "obsws/ObsWsErrors.h"
#include "other/Const.h"
#include "other/DataFileError.h"
#include "other/SettingsFile.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ZekuToolGui::ZekuToolGui(QWidget* parent) : QWidget(parent) {
    setGeometry(300, 50, 400, 200);
    setWindowTitle(QStringLiteral("ぜくぜくツールSV Ver0.1"));
    dicTxtBox.clear();
    nlohmann::ordered_json config = readConfig();
    setLayout(initUI(config));
    // Worker errors reach the window as queued calls; the worker never waits.
    logic = std::make_unique<Logic>([this](const std::string& title, const std::string& text) {
        QString t = q(title), m = q(text);
        QMetaObject::invokeMethod(this, [this, t, m] { showError(t, m); }, Qt::QueuedConnection);
    });
    show();
}

ZekuToolGui::~ZekuToolGui() {
    // Closing the window during a run ends it as Stop does: the worker is
    // joined before the window that receives its messages goes away.
    if (logic) logic->disconnectOBS();
}

nlohmann::ordered_json ZekuToolGui::readConfig() {
    nlohmann::ordered_json doc = SettingsFile::readDocument();
    SettingsFile::validate(doc);
    return doc;
}

void ZekuToolGui::addTxtBox(const std::string& label, QGridLayout* grid, const std::string& text) {
    auto* l = new QLabel(q(label), this);
    l->setAlignment(Qt::AlignRight);
    grid->addWidget(l, grid->rowCount(), 1);
    auto* box = new QLineEdit(q(text), this);
    box->setFixedWidth(200);
    if (label == Const::keyPassword) box->setEchoMode(QLineEdit::Password);
    grid->addWidget(box, grid->rowCount() - 1, 2);
    dicTxtBox.emplace_back(label, box);
}

QGridLayout* ZekuToolGui::initUI(const nlohmann::ordered_json& config) {
    auto* grid = new QGridLayout();
    for (const auto& f : SettingsFile::fields) addTxtBox(f.label, grid, SettingsFile::settingText(config, f.member));

    auto* row = new QHBoxLayout();
    butJikko = new QPushButton(QStringLiteral("起動"), this);
    butTeisi = new QPushButton(QStringLiteral("停止"), this);
    labelKidou = new QLabel(QString(), this);
    butScreenShot = new QPushButton(QStringLiteral("スクショ"), this);
    butSave = new QPushButton(QStringLiteral("設定保存"), this);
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
    labelKidou->setText(QStringLiteral("起動中"));
    butTeisi->setEnabled(true);
    butJikko->setEnabled(false);
    try {
        logic->connectObs(settings);
    } catch (const MatchTime::MatchTimeError& e) {
        showError(q(Const::errorTitle), q(e.what()));
        return;
    } catch (const ObsWsError&) {
        showError(q(Const::errorTitle), q(Const::connectionMessage));
        return;
    } catch (const std::exception& e) {
        showError(q(Const::errorTitle), q(std::string("起動できませんでした。\n") + e.what()));
        return;
    }
    butScreenShot->setEnabled(true);
    logic->startWorker();
}

void ZekuToolGui::clickTeisi() {
    labelKidou->setText(QString());
    logic->disconnectOBS();
    butScreenShot->setEnabled(false);
    butTeisi->setEnabled(false);
    butJikko->setEnabled(true);
}

void ZekuToolGui::clickScreenShot() {
    std::string failed;
    if (!logic->takeScreenShot(&failed))
        showError(q(Const::errorTitle),
                  q("スクリーンショットを保存できませんでした。\n" + failed +
                    "\nscreenshot フォルダがあるか確認してください。"));
}

void ZekuToolGui::clickSave() {
    std::string texts[4];
    for (int i = 0; i < 4; ++i) texts[i] = dicTxtBox[i].second->text().toStdString();
    try {
        SettingsFile::save(texts);
    } catch (const DataFileError& e) {
        showError(q(Const::errorTitle), q("設定を保存できませんでした。設定ファイルは変更されていません。\n" +
                                          e.path() + ": " + e.problem()));
    }
}

void ZekuToolGui::showError(const QString& title, const QString& text) {
    pendingErrors_.emplace_back(title, text);
    if (showingError_) return;  // the open box's loop shows it next, in order
    showingError_ = true;
    while (!pendingErrors_.empty()) {
        auto [t, m] = pendingErrors_.front();
        pendingErrors_.pop_front();
        QMessageBox box(QMessageBox::Critical, t, m, QMessageBox::Ok, this);
        box.exec();
    }
    showingError_ = false;
}
