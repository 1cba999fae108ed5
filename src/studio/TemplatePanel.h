#pragma once

#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <opencv2/core.hpp>

#include "logic/TemplateCatalogue.h"
#include "other/WorkFolders.h"

// Cutting a template: the user picks one of the catalogue's templates, the
// rectangle cut from the picture is shown as the template's test will compare
// it, and 保存 writes it as that template's file in the working folder's
// template folders. Below, the window may offer to fit the template's region
// around the cut (setFitOffer); the panel only shows the offer and reports
// its button.
class TemplatePanel : public QWidget {
    Q_OBJECT
public:
    explicit TemplatePanel(const WorkFolders& folders, QWidget* parent = nullptr);

    // The rectangle cut from the picture (blue-green-red; grey and
    // blue-green-red-alpha are taken as their colours); an empty picture, or
    // one of any other type, clears it.
    void setCrop(const cv::Mat& bgrCrop);

    // The template chosen in the combo box.
    const TemplateCatalogue::TemplateTest& currentTest() const;
    // Chooses the template whose file name is `file` (".jpg" may be left
    // off); false when the catalogue has none.
    bool selectTemplate(const std::string& file);

    // Saves the crop as the chosen template (the 保存 button): asks through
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

signals:
    // A template file was written; `file` is its path.
    void templateSaved(const QString& file);
    // The user chose another template.
    void templateChosen();
    // The fit offer's button was pressed.
    void fitRequested();

private:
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
};
