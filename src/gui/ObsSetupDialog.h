#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/WorkFolders.h"
#include "setup/ObsConfig.h"
#include "setup/ObsSetup.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class SetupLink;

// OBS set up for the tool in one dialog, the same for the tool's window and
// the studio: the link read from OBS's own settings, the recognition source
// chosen from OBS's video inputs (each with a small picture), what the
// current program scene lacks of the tool's outputs, and the checks of the
// chosen source. 「この内容で設定する」 hands the link and the source to the
// caller (the window fills its form as if typed and saves it) and adds the
// outputs to the scene. Every request runs on a link and thread of the
// dialog's own (SetupLink); nothing waits on OBS on the GUI thread, and
// closing the dialog cancels what is under way.
class ObsSetupDialog : public QDialog {
    Q_OBJECT
public:
    struct Form {
        std::string port;
        std::string password;
        std::string source;
    };
    // What the caller does with the link and the source chosen; returns the
    // words of a failure, or nothing.
    using Apply = std::function<std::string(const Form&)>;

    // `current`: the form's texts now (the link used when OBS's settings
    // give none, the source chosen first). `obsFolders`: OBS's
    // configuration folders to read (empty: this user's).
    ObsSetupDialog(const WorkFolders& folders, Form current, Apply apply, QWidget* parent = nullptr,
                   std::vector<std::string> obsFolders = {});
    ~ObsSetupDialog() override;

    // Keeps the dialog on a screen whose free area is `available` (with the
    // frame a window manager adds); done on its screen when it is made.
    void fitTo(const QRect& available);
    static constexpr int frameAllowance = 16;
    static constexpr int titleAllowance = 40;

    // Reads OBS's settings again and asks OBS anew.
    void reload();
    // Hands the link and the chosen source to the caller and adds what the
    // scene lacks (the button 「この内容で設定する」).
    void applyAll();

    QLabel* linkLabel() const { return link_; }
    QListWidget* sourceList() const { return sources_; }
    QPlainTextEdit* planText() const { return plan_; }
    QPlainTextEdit* checkText() const { return checks_; }
    QPushButton* applyButton() const { return apply_; }
    const ObsConfig::Reading& obsReading() const { return reading_; }
    // The form the apply hands over.
    Form chosen() const;

signals:
    // The survey (inputs, plan) is shown; the previews follow.
    void surveyShown();
    void previewShown(const QString& source);
    void checksShown();
    // The outputs were added and the scene read again.
    void applied();
    void failed(const QString& message);

private:
    void showSurvey(unsigned generation, const ObsSetup::Survey& survey);
    void showPreview(unsigned generation, const std::string& source, const std::string& jpeg);
    void showChecks(unsigned generation, const std::string& source, const std::vector<CaptureChecks::Finding>& findings);
    void showDone(unsigned generation, const std::vector<ObsSetup::Done>& done, const ObsSetup::Survey& survey);
    void showFailure(unsigned generation, const QString& message);
    void askSurvey(bool withPreviews);
    void askChecks();
    void showPlan(const ObsSetup::Survey& survey, const std::vector<std::string>& doneLines);

    WorkFolders folders_;
    Form current_;
    Apply applyToForm_;
    std::vector<std::string> obsFolders_;
    ObsConfig::Reading reading_;
    std::string port_;      // the link used
    std::string password_;
    ObsSetup::Survey survey_;
    bool haveSurvey_ = false;
    unsigned generation_ = 0;  // counts the links; results of an older one are dropped
    std::unique_ptr<SetupLink> setupLink_;

    QLabel* link_ = nullptr;
    QWidget* parts_ = nullptr;
    QListWidget* sources_ = nullptr;
    QPlainTextEdit* plan_ = nullptr;
    QPlainTextEdit* checks_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* reload_ = nullptr;
    QPushButton* apply_ = nullptr;
};
