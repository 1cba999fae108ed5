#pragma once

#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"
#include "files/WorkFolders.h"

// Cutting a template: the rectangle cut from the picture is shown as the
// chosen template's test will compare it, and the save button, which names
// the file it writes, writes it as that template's file in the working
// folder's template folders. The list names every template by its screen in
// words with the file in brackets; no template is chosen until the window or
// the user chooses one, and nothing can be saved meanwhile. For a pick-number
// template the panel also shows which party slot the number was cut beside.
// Below, the window may offer to fit the template's region around the cut
// (setFitOffer); the panel only shows the offer and reports its button.
class TemplatePanel : public QWidget {
    Q_OBJECT
public:
    explicit TemplatePanel(const WorkFolders& folders, QWidget* parent = nullptr);

    // The rectangle cut from the picture (blue-green-red; grey and
    // blue-green-red-alpha are taken as their colours); an empty picture, or
    // one of any other type, clears it.
    void setCrop(const cv::Mat& bgrCrop);
    // The crop shown (blue-green-red; empty when none).
    const cv::Mat& crop() const { return crop_; }

    // The template chosen in the list; nullptr while none is.
    const TemplateCatalogue::TemplateTest* chosenTest() const;
    // Chooses the template whose file name is `file` (".jpg" may be left
    // off); false when the catalogue has none.
    bool selectTemplate(const std::string& file);
    // Chooses no template.
    void clearChoice();

    // The party slot (0..5) a pick number was cut beside, -1 while unknown;
    // `fromParty` when it was found from the party region's rows.
    void setSlot(int slot, bool fromParty);
    int slot() const;

    // What replacing the chosen template's file would cost on the open
    // folder's screenshots: while `checking`, saving over an existing file
    // waits (the button is disabled); `loss` is the sentence put before the
    // question (empty: nothing known), shown as a warning when `warns` (the
    // new template would stop matching some).
    void setReplaceLoss(bool checking, const QString& loss, bool warns = false);

    // Saves the crop as the chosen template (the save button): asks through
    // `confirm` before replacing an existing file, shows an error box when
    // the file cannot be written. True when the file was written.
    bool save();

    // Asked before an existing template file is replaced, with the question's
    // text; true replaces it. Defaults to a yes/no message box.
    std::function<bool(const QString& question)> confirm;

    // The offer to fit a region around the cut: the button's text, a note
    // under it, and whether the button can be pressed. An empty text hides
    // both.
    void setFitOffer(const QString& button, const QString& note, bool enabled);
    // A line about the cut (which template was chosen, and why).
    void setCutNote(const QString& note);

    // The parts, for the studio's tests.
    QComboBox* templateBox() const { return templates_; }
    QLabel* previewLabel() const { return preview_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* fileLabel() const { return file_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* fitButton() const { return fit_; }
    QLabel* fitNoteLabel() const { return fitNote_; }
    QLabel* cutNoteLabel() const { return cutNote_; }
    QComboBox* slotBox() const { return slot_; }
    QLabel* slotNoteLabel() const { return slotNote_; }
    QLabel* replaceLabel() const { return replace_; }

signals:
    // A template file was written; `file` is its path.
    void templateSaved(const QString& file);
    // Another template (or none) was chosen.
    void templateChosen();
    // The user chose the party slot of a pick number.
    void slotChosen();
    // The fit offer's button was pressed.
    void fitRequested();

private:
    // The constructor's parts: the widgets, the row that chooses a pick
    // number's slot, and their order in the panel.
    void buildWidgets();
    void buildSlotRow();
    void buildLayout();
    // Shows the crop, the chosen test and its file's state.
    void refresh();

    WorkFolders folders_;
    cv::Mat crop_;
    QComboBox* templates_;
    QLabel* test_;
    QLabel* preview_;
    QLabel* size_;
    QLabel* file_;
    QLabel* message_;
    QPushButton* save_;
    QLabel* cutNote_;
    QPushButton* fit_;
    QLabel* fitNote_;
    QWidget* slotRow_;
    QComboBox* slot_;
    QLabel* slotNote_;
    QLabel* replace_;
    bool checking_ = false;
    QString loss_;
    bool warns_ = false;
};
