// The studio window's guided mode: the guide beside the picture, and what the
// window does for it (the picture, the cut, the saves), as the free editor
// does them.
#include "studio/StudioWindow.h"

#include <QAction>
#include <QDockWidget>
#include <QSignalBlocker>
#include <QStatusBar>

#include "calibration/RobustnessReport.h"
#include "logic/Crop.h"
#include "logic/ScreenLayout.h"
#include "studio/ChecklistPanel.h"
#include "studio/GuidePanel.h"
#include "studio/PictureSource.h"
#include "studio/PictureView.h"
#include "studio/ReplaceCheck.h"
#include "studio/TemplatePanel.h"
#include "texts/GuideTexts.h"
#include "texts/StudioTexts.h"

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

}  // namespace

int StudioWindow::guideWidth(int windowWidth) {
    // 300 to 480 pixels, and never more than 38 % of a small window.
    return std::min({std::max(windowWidth * 3 / 10, 300), windowWidth * 38 / 100, 480});
}

void StudioWindow::buildGuide() {
    GuidePanel::Host host;
    host.pictures = [this] {
        return source_ && source_->abilities().steps ? RobustnessReport::picturesIn(source_->folder().toStdString())
                                                     : std::vector<std::string>();
    };
    host.shownIndex = [this] { return source_ && !frame_.empty() ? source_->index() : -1; };
    host.showPicture = [this](int index) {
        if (source_) source_->showAt(index);
    };
    host.frame = [this]() -> const cv::Mat& { return frame_; };
    host.cut = [this] { return cut_; };
    host.clearCut = [this] { clearCut(); };
    host.document = [this]() -> RegionDocument& { return doc_; };
    host.regionsEdited = [this] {
        // Each step writes the region file: the tool reads it.
        regionsChanged();
        return save();
    };
    host.saveTemplate = [this](const TemplateCatalogue::TemplateTest& test, const cv::Mat& crop) {
        // Saved by the template panel, as a cut of the free editor is: the
        // same question before a file is replaced, the same errors.
        bool ok = false;
        {
            const QSignalBlocker block(templates_);
            replaceCheck_->stop();
            templates_->setReplaceLoss(false, QString());
            templates_->setCrop(crop);
            templates_->selectTemplate(test.file);
            ok = templates_->save();
            templates_->setCrop(cv::Mat());
            templates_->clearChoice();
        }
        readScores();
        checklist_->refresh();
        return ok;
    };
    host.checklist = [this] { return checklist_->items(); };
    guide_ = new GuidePanel(folders_, std::move(host), this);
    guideDock_ = addDock(guide_, UserTexts::Guide::dockTitle, "guide", Qt::RightDockWidgetArea);
    guideDock_->hide();
    connect(checklist_, &ChecklistPanel::updated, guide_, [this](bool) { guide_->checklistChanged(); });
    connect(guide_, &GuidePanel::stepChanged, this, [this] {
        if (guideConfirm_) guideConfirm_->setEnabled(guided_);
    });
}

void StudioWindow::guideCut(const Coordinate& frameRect) {
    if (frame_.empty() || Crop::cut(frame_, frameRect).empty()) return;
    cut_ = frameRect;
    view_->setCutMark(QRect(frameRect.left, frameRect.top, frameRect.right - frameRect.left,
                            frameRect.bottom - frameRect.top),
                      q(UserTexts::Studio::cutMark));
    guide_->cutMade();
}

void StudioWindow::setGuided(bool on) {
    if (guideAction_) guideAction_->setChecked(on);
    if (on == guided_) return;
    if (on) {
        freeLayout_ = saveState();
        clearCut();
        guided_ = true;
        for (QDockWidget* d : {regionDock_, checklistDock_, tabsDock_}) d->hide();
        guideDock_->show();
        guideConfirm_->setEnabled(true);
        regionsChanged();
        guide_->start();
        // Once the guide shows its first step: where it needs more room than
        // the window has beside the picture, it scrolls.
        scrollWhereTooSmall(guideDock_, QSize(guideWidth(width()), sideHeight()));
        resizeDocks({guideDock_}, {guideWidth(width())}, Qt::Horizontal);
        view_->setFocus();
        return;
    }
    guide_->stop();
    guided_ = false;
    guideConfirm_->setEnabled(false);
    clearCut();
    guideDock_->hide();
    for (QDockWidget* d : {regionDock_, checklistDock_, tabsDock_}) d->show();
    restoreState(freeLayout_);
    regionsChanged();
}
