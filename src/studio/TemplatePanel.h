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
// template folders.
class TemplatePanel : public QWidget {
    Q_OBJECT
public:
    explicit TemplatePanel(const WorkFolders& folders, QWidget* parent = nullptr);

    // The rectangle cut from the picture (blue-green-red); an empty picture
    // clears it.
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

    // The parts, for the studio's tests.
    QComboBox* templateBox() const { return templates_; }
    QLabel* previewLabel() const { return preview_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* fileLabel() const { return file_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* saveButton() const { return save_; }

signals:
    // A template file was written; `file` is its path.
    void templateSaved(const QString& file);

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
};
