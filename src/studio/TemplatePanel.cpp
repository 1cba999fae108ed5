#include "studio/TemplatePanel.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QVBoxLayout>

#include <opencv2/imgproc.hpp>

#include "logic/ScreenLayout.h"
#include "calibration/TemplateCut.h"
#include "program/Failure.h"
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
    buildWidgets();
    buildSlotRow();
    confirm = [this](const QString& question) {
        return QMessageBox::question(this, QString::fromUtf8(T::confirmTitle), question) == QMessageBox::Yes;
    };
    buildLayout();
    connect(templates_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        message_->clear();
        refresh();
        emit templateChosen();
    });
    connect(slot_, QOverload<int>::of(&QComboBox::activated), this, [this] {
        slotNote_->clear();
        emit slotChosen();
    });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(fit_, &QPushButton::clicked, this, &TemplatePanel::fitRequested);
    refresh();
}

namespace {
// A label whose text wraps, hidden until it has something to say when `hidden`.
QLabel* wrappingLabel(QWidget* parent, bool hidden) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    if (hidden) label->hide();
    return label;
}
}  // namespace

void TemplatePanel::buildWidgets() {
    templates_ = new QComboBox(this);
    // Entry 0 chooses nothing; entry i + 1 is the catalogue's template i.
    templates_->addItem(QString::fromUtf8(T::noTemplateChosen));
    for (const TemplateCatalogue::TemplateTest& t : TemplateCatalogue::all()) templates_->addItem(q(T::templateChoice(t)));
    templates_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    test_ = new QLabel(this);
    preview_ = new QLabel(this);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(kPreviewSize);
    preview_->setFrameShape(QFrame::StyledPanel);
    size_ = new QLabel(this);
    file_ = wrappingLabel(this, false);
    message_ = wrappingLabel(this, false);
    save_ = new QPushButton(QString::fromUtf8(T::saveButton), this);
    cutNote_ = wrappingLabel(this, true);
    fit_ = new QPushButton(this);
    fit_->hide();
    fitNote_ = wrappingLabel(this, true);
    replace_ = wrappingLabel(this, true);
}

void TemplatePanel::buildSlotRow() {
    slotRow_ = new QWidget(this);
    slot_ = new QComboBox(slotRow_);
    slot_->addItem(QString::fromUtf8(T::slotUnknown));
    for (int n = 0; n < ScreenLayout::slotCount; ++n) slot_->addItem(q(T::slotName(n)));
    slotNote_ = wrappingLabel(slotRow_, false);
    auto* slotLayout = new QFormLayout(slotRow_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addRow(QString::fromUtf8(T::slotLabel), slot_);
    slotLayout->addRow(slotNote_);
    slotRow_->hide();
}

void TemplatePanel::buildLayout() {
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8(T::templateLabel), templates_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The two buttons first, under the list: the lines below them change
    // with every cut and save (a note appears, a file's state changes), and
    // they move no button.
    for (QWidget* w : std::initializer_list<QWidget*>{save_, fit_, test_, cutNote_, slotRow_, preview_, size_, file_,
                                                      replace_, fitNote_, message_})
        layout->addWidget(w);
    layout->addStretch(1);
}

const TemplateCatalogue::TemplateTest* TemplatePanel::chosenTest() const {
    const int i = templates_->currentIndex();
    const auto& all = TemplateCatalogue::all();
    if (i < 1 || static_cast<std::size_t>(i) > all.size()) return nullptr;
    return &all[static_cast<std::size_t>(i - 1)];
}

bool TemplatePanel::selectTemplate(const std::string& file) {
    const TemplateCatalogue::TemplateTest* t = TemplateCatalogue::find(file);
    if (!t) return false;
    templates_->setCurrentIndex(static_cast<int>(t - TemplateCatalogue::all().data()) + 1);
    return true;
}

void TemplatePanel::clearChoice() { templates_->setCurrentIndex(0); }

void TemplatePanel::setSlot(int slot, bool fromParty) {
    const bool known = slot >= 0 && slot < ScreenLayout::slotCount;
    slot_->setCurrentIndex(known ? slot + 1 : 0);
    slotNote_->setText(q(T::slotNote(known && fromParty, ScreenLayout::partyRegion)));
    refresh();
}

int TemplatePanel::slot() const { return slot_->currentIndex() - 1; }

void TemplatePanel::setReplaceLoss(bool checking, const QString& loss, bool warns) {
    checking_ = checking;
    loss_ = loss;
    warns_ = warns;
    refresh();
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
    const TemplateCatalogue::TemplateTest* t = chosenTest();
    // Without a test the note on the cut says what to do.
    test_->setText(t ? q(T::testDescription(t->thresholded, t->regions, t->accuracy)) : QString());
    test_->setVisible(t != nullptr);
    // Without a test the crop is shown as it is.
    const QImage seen = toQImage(t ? TemplateCut::seenByTest(crop_, *t) : crop_);
    if (seen.isNull()) {
        preview_->setPixmap(QPixmap());
        preview_->setText(QString::fromUtf8(T::noCrop));
        size_->clear();
    } else {
        QPixmap pixmap = QPixmap::fromImage(seen);
        if (pixmap.width() > kPreviewSize.width() || pixmap.height() > kPreviewSize.height())
            pixmap = pixmap.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else
            pixmap = pixmap.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::FastTransformation);
        preview_->setPixmap(pixmap);
        size_->setText(q(T::cropSize(crop_.cols, crop_.rows)));
    }
    slotRow_->setVisible(t && t->isPickNumber() && !crop_.empty());
    slotNote_->setVisible(!slotNote_->text().isEmpty());
    const bool exists = t && TemplateCut::exists(*t, folders_);
    if (t)
        file_->setText(q(T::templateFile(shown(TemplateCatalogue::path(*t, folders_)), exists)));
    else
        file_->clear();
    save_->setText(t ? q(T::saveAs(*t, exists)) : QString::fromUtf8(T::saveNothingChosen));
    // A replace waits for what it would cost on the folder's screenshots.
    const bool waiting = exists && checking_;
    save_->setEnabled(t && !crop_.empty() && !waiting);
    const QString replaceText = !t || crop_.empty() || !exists ? QString()
                                : waiting                      ? QString::fromUtf8(T::replaceChecking)
                                                               : loss_;
    replace_->setText(replaceText);
    replace_->setVisible(!replaceText.isEmpty());
    replace_->setStyleSheet(!waiting && warns_ ? QStringLiteral("color: #b00020; font-weight: bold;") : QString());
}

bool TemplatePanel::save() {
    const TemplateCatalogue::TemplateTest* chosen = chosenTest();
    if (crop_.empty() || !chosen) return false;
    const TemplateCatalogue::TemplateTest& t = *chosen;
    const std::string path = TemplateCatalogue::path(t, folders_);
    if (TemplateCut::exists(t, folders_)) {
        if (checking_) return false;
        // The whole path: the studio runs in its working folder, where the
        // template's own path begins with "..", which says nothing to a user.
        QString question = q(T::confirmReplace(shown(QFileInfo(q(path)).absoluteFilePath().toStdString())));
        if (!loss_.isEmpty()) question = loss_ + QStringLiteral("\n") + question;
        if (!(confirm && confirm(question))) return false;
    }
    try {
        TemplateCut::save(crop_, t, folders_);
    } catch (const Failure& f) {
        refresh();
        QMessageBox::critical(this, QString::fromUtf8(UserTexts::errorTitle), q(T::saveTemplateFailed(f)));
        return false;
    } catch (const std::exception& e) {
        refresh();
        QMessageBox::critical(this, QString::fromUtf8(UserTexts::errorTitle),
                              q(T::saveTemplateFailed(Failure(FailureKind::Internal, e.what()))));
        return false;
    }
    refresh();
    message_->setText(q(T::templateSaved(shown(path))));
    emit templateSaved(q(path));
    return true;
}
