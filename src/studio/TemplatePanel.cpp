/*
 * Keeps the panel's widgets in step with two pieces of state: the crop and the current row of the
 * combo box. The rows are filled in catalogue order, so a row number doubles as an index into
 * TemplateCatalogue::all(), and both reading and setting the choice depend on that. A new crop,
 * another row and an attempted save lead to refresh(), which rebuilds the preview, the size, the
 * file line and the save button from that state and from the disk. Saving hands the unscaled crop
 * to TemplateCut and announces the path. The fit offer and the cut note are plain texts set from
 * outside, unaffected by refresh().
 */
#include "studio/TemplatePanel.h"

#include <QDir>
#include <QFormLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>

#include <opencv2/imgproc.hpp>

#include "logic/TemplateCut.h"
#include "other/Failure.h"
#include "studio/ImageConvert.h"
#include "texts/StudioTexts.h"
#include "texts/ToolTexts.h"

namespace {

namespace T = UserTexts::StudioScores;

// fromStdString decodes UTF-8, so the texts and paths passed here have to be UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// A template's path as the user reads it: "work/../recogImg" shortened to "recogImg".
std::string shown(const std::string& path) { return QDir::cleanPath(q(path)).toStdString(); }

// The preview is shown at most this large; small crops are enlarged with
// whole pixels so that the user sees what the test compares.
const QSize kPreviewSize(360, 200);

}  // namespace

TemplatePanel::TemplatePanel(const WorkFolders& folders, QWidget* parent) : QWidget(parent), folders_(folders) {
    templates_ = new QComboBox(this);
    for (const TemplateCatalogue::TemplateTest& t : TemplateCatalogue::all()) templates_->addItem(q(t.file));
    test_ = new QLabel(this);
    preview_ = new QLabel(this);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(kPreviewSize);
    preview_->setFrameShape(QFrame::StyledPanel);
    size_ = new QLabel(this);
    file_ = new QLabel(this);
    file_->setWordWrap(true);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    save_ = new QPushButton(QString::fromUtf8(T::saveButton), this);
    cutNote_ = new QLabel(this);
    cutNote_->setWordWrap(true);
    cutNote_->hide();
    fit_ = new QPushButton(this);
    fit_->hide();
    fitNote_ = new QLabel(this);
    fitNote_->setWordWrap(true);
    fitNote_->hide();

    // Replaceable from outside, so save() can be run without a box. Only Yes returns true; closing
    // the box counts as a refusal.
    confirm = [this](const QString& question) {
        return QMessageBox::question(this, QString::fromUtf8(T::confirmTitle), question) == QMessageBox::Yes;
    };

    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8(T::templateLabel), templates_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(test_);
    layout->addWidget(cutNote_);
    layout->addWidget(preview_);
    layout->addWidget(size_);
    layout->addWidget(file_);
    layout->addWidget(save_);
    layout->addWidget(message_);
    layout->addWidget(fit_);
    layout->addWidget(fitNote_);
    layout->addStretch(1);

    // Connected after the box is filled: adding the first item changes the current index, and
    // refresh() would then run before the labels exist. The message is cleared because it speaks
    // of the template chosen before, and the signal goes last so that listeners find the panel up
    // to date.
    connect(templates_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        message_->clear();
        refresh();
        emit templateChosen();
    });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(fit_, &QPushButton::clicked, this, &TemplatePanel::fitRequested);
    // Nothing has triggered the slot yet, so the first row's details and the "no crop" text are
    // filled in here.
    refresh();
}

// The index is -1 when the box has no current row; the first template then stands in. An empty
// catalogue makes at() throw std::out_of_range.
const TemplateCatalogue::TemplateTest& TemplatePanel::currentTest() const {
    const int i = templates_->currentIndex();
    return TemplateCatalogue::all().at(i < 0 ? 0 : static_cast<std::size_t>(i));
}

bool TemplatePanel::selectTemplate(const std::string& file) {
    const TemplateCatalogue::TemplateTest* t = TemplateCatalogue::find(file);
    if (!t) return false;
    // The found test lies inside the catalogue's array, so the pointer difference is its row: the
    // third entry gives 2. Choosing the row that is already current emits nothing, so the message
    // stays and templateChosen is not sent.
    templates_->setCurrentIndex(static_cast<int>(t - TemplateCatalogue::all().data()));
    return true;
}

// The button's text decides for both widgets: a note given with an empty button text stays hidden.
void TemplatePanel::setFitOffer(const QString& button, const QString& note, bool enabled) {
    fit_->setText(button);
    fit_->setEnabled(enabled);
    fit_->setVisible(!button.isEmpty());
    fitNote_->setText(note);
    fitNote_->setVisible(!button.isEmpty() && !note.isEmpty());
}

void TemplatePanel::setCutNote(const QString& note) {
    cutNote_->setText(note);
    cutNote_->setVisible(!note.isEmpty());
}

void TemplatePanel::setCrop(const cv::Mat& bgrCrop) {
    // A grey or blue-green-red-alpha picture is taken as its colours; any
    // other kind of picture clears the crop.
    crop_.release();
    // An empty default Mat also reports type CV_8UC1, so without this check it would reach
    // cvtColor, which throws on empty input. The clone is needed because copying a Mat shares its
    // pixels with the caller's picture.
    if (!bgrCrop.empty()) {
        if (bgrCrop.type() == CV_8UC3)
            crop_ = bgrCrop.clone();
        else if (bgrCrop.type() == CV_8UC1)
            cv::cvtColor(bgrCrop, crop_, cv::COLOR_GRAY2BGR);
        else if (bgrCrop.type() == CV_8UC4)
            cv::cvtColor(bgrCrop, crop_, cv::COLOR_BGRA2BGR);
    }
    message_->clear();
    refresh();
}

void TemplatePanel::refresh() {
    const TemplateCatalogue::TemplateTest& t = currentTest();
    test_->setText(q(T::testDescription(t.thresholded, t.regions, t.accuracy)));
    const QImage seen = toQImage(TemplateCut::seenByTest(crop_, t));
    if (seen.isNull()) {
        preview_->setPixmap(QPixmap());
        preview_->setText(QString::fromUtf8(T::noCrop));
        size_->clear();
    } else {
        QPixmap pixmap = QPixmap::fromImage(seen);
        // Both branches fit the picture into 360 x 200 and keep its proportions. A 720 x 100
        // picture is halved to 360 x 50 with smoothing; a 40 x 20 one grows ninefold to 360 x 180
        // with hard pixel edges.
        if (pixmap.width() > kPreviewSize.width() || pixmap.height() > kPreviewSize.height())
            pixmap = pixmap.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else
            pixmap = pixmap.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::FastTransformation);
        preview_->setPixmap(pixmap);
        size_->setText(q(T::cropSize(crop_.cols, crop_.rows)));
    }
    const bool exists = TemplateCut::exists(t, folders_);
    file_->setText(q(T::templateFile(shown(TemplateCatalogue::path(t, folders_)), exists)));
    save_->setEnabled(!crop_.empty());
}

bool TemplatePanel::save() {
    if (crop_.empty()) return false;
    const TemplateCatalogue::TemplateTest& t = currentTest();
    const std::string path = TemplateCatalogue::path(t, folders_);
    // The question is asked only when the file exists. An empty `confirm` counts as no, so an
    // existing file is not replaced without an answer.
    if (TemplateCut::exists(t, folders_) && !(confirm && confirm(q(T::confirmReplace(shown(path)))))) return false;
    try {
        TemplateCut::save(crop_, t, folders_);
    } catch (const Failure& f) {
        refresh();
        QMessageBox::critical(this, QString::fromUtf8(UserTexts::errorTitle), q(T::saveTemplateFailed(f)));
        return false;
    } catch (const std::exception& e) {
        // Other exceptions, OpenCV's among them, are wrapped as an Internal failure because
        // saveTemplateFailed takes a Failure.
        refresh();
        QMessageBox::critical(this, QString::fromUtf8(UserTexts::errorTitle),
                              q(T::saveTemplateFailed(Failure(FailureKind::Internal, e.what()))));
        return false;
    }
    refresh();
    message_->setText(q(T::templateSaved(shown(path))));
    // Listeners get the path as the catalogue gives it, not the shortened form shown in the
    // message.
    emit templateSaved(q(path));
    return true;
}
