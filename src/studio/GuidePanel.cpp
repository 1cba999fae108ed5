/*
 * Leads the user through the calibration steps, one after another, and records which are done or
 * skipped. Entering a step sends the folder's pictures to the worker; its facts choose a picture,
 * the host shows it, and pictureShown() then leaves the user to drag a cut or starts the party
 * fit. confirm() saves through the host and moves on, and past the last step the worker replays
 * the folder. The worker answers later by signals, so the handlers ask step() again, which is null
 * at the end, before they use an answer.
 */
#include "studio/GuidePanel.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "calibration/TemplateCut.h"
#include "logic/Crop.h"
#include "logic/ScreenLayout.h"
#include "studio/GuideWorker.h"
#include "studio/ImageConvert.h"
#include "studio/PartyPreview.h"
#include "texts/GuideTexts.h"
#include "texts/StudioTexts.h"

namespace G = GuidedCalibration;
namespace T = UserTexts::Guide;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const char* s) { return QString::fromUtf8(s); }

// The crop or the party preview, no larger than this beside the picture.
constexpr int kPreviewWidth = 360;
constexpr int kPreviewHeight = 170;

QLabel* wrapping(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    // The panel's width never follows a text: the picture keeps its scale.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

// Both conversions stay in UTF-8, so a name with non-ASCII letters does not pass through the
// system code page on Windows. "shots/a.png" gives "a.png".
std::string fileName(const std::string& path) { return std::filesystem::u8path(path).filename().u8string(); }

}  // namespace

GuidePanel::GuidePanel(const WorkFolders& folders, Host host, QWidget* parent)
    : QWidget(parent), folders_(folders), host_(std::move(host)) {
    worker_ = new GuideWorker(folders_, this);
    connect(worker_, &GuideWorker::factsReady, this, &GuidePanel::factsArrived);
    connect(worker_, &GuideWorker::partyReady, this, &GuidePanel::partyArrived);
    connect(worker_, &GuideWorker::replayReady, this,
            [this](const std::vector<Replay::FrameReport>& frames, const QString& failed) {
                // Cleared before replayShown is emitted, so a listener that asks waiting() no
                // longer finds the replay counted.
                replaying_ = false;
                replayed_ = frames;
                namespace S = UserTexts::StudioScores;
                // After a failed replay the worker sends no frames, so the table is emptied here
                // and the status line carries the reason.
                replay_->setRowCount(int(frames.size()));
                for (int r = 0; r < int(frames.size()); ++r) {
                    const auto& f = frames[std::size_t(r)];
                    // Numbered as the thumbnails are; the file in the tool tip.
                    auto* picture = new QTableWidgetItem(QString::number(r + 1));
                    picture->setToolTip(q(fileName(f.path)));
                    replay_->setItem(r, 0, picture);
                    replay_->setItem(r, 1, new QTableWidgetItem(q(S::situationWords(f.after))));
                    replay_->setItem(r, 2, new QTableWidgetItem(q(T::picks(f.picks))));
                }
                replay_->resizeColumnsToContents();
                status_->setText(failed.isEmpty() ? q(T::finished) : q(T::replayFailed(failed.toStdString())));
                emit replayShown();
            });

    auto* layout = new QVBoxLayout(this);
    title_ = wrapping(this);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    instruction_ = wrapping(this);
    // The buttons right under the title and the instruction, where they stay
    // whatever the lines below say.
    auto* buttons = new QHBoxLayout;
    back_ = new QPushButton(q(T::back), this);
    skip_ = new QPushButton(q(T::skip), this);
    confirm_ = new QPushButton(q(T::confirm), this);
    confirm_->setToolTip(q(T::confirmTip));
    confirm_->setDefault(true);
    buttons->addWidget(back_);
    buttons->addWidget(skip_);
    buttons->addStretch(1);
    buttons->addWidget(confirm_);
    connect(back_, &QPushButton::clicked, this, &GuidePanel::back);
    connect(skip_, &QPushButton::clicked, this, &GuidePanel::skip);
    connect(confirm_, &QPushButton::clicked, this, &GuidePanel::confirm);
    status_ = wrapping(this);
    // Room for three lines is kept even for a short message, so that the widgets below do not
    // jump.
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 3);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview_ = new QLabel(this);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFixedHeight(kPreviewHeight);
    preview_->setMinimumWidth(0);
    // Ignored across: a wide pixmap must not become the label's width hint and widen the panel.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    preview_->setFrameShape(QFrame::StyledPanel);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    // Every step on one line each, without scrolling (refreshList sizes it).
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideRight);
    replay_ = new QTableWidget(0, 3, this);
    replay_->setHorizontalHeaderLabels({q(T::columnPicture), q(T::columnState), q(T::columnPicks)});
    replay_->verticalHeader()->hide();
    replay_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    replay_->horizontalHeader()->setStretchLastSection(true);
    // The end's two lists share the room the steps had: never more, so the
    // window keeps its size.
    replay_->setMinimumHeight(0);
    replay_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    leftTitle_ = new QLabel(q(T::leftTitle), this);
    left_ = new QListWidget(this);
    left_->setWordWrap(true);
    left_->setMinimumHeight(0);
    left_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(title_);
    layout->addWidget(instruction_);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->addWidget(preview_);
    layout->addWidget(list_);
    layout->addWidget(replay_, 2);
    layout->addWidget(leftTitle_);
    layout->addWidget(left_, 1);
    // While the replay and the list of what is left are hidden, this takes the spare height and
    // keeps the rest at the top. Once they show, their factors 2 and 1 win over 0.
    layout->addStretch(0);
    // Must come before refreshList(), which reads both vectors at every step's index.
    done_.assign(G::steps().size(), false);
    skipped_.assign(G::steps().size(), false);
    showFinish();  // hidden until the end
    refreshList();
}

GuidePanel::~GuidePanel() = default;

// Null at the end. The pointer goes into the list G::steps() refers to, and confirm() holds it
// across a save, so that list has to outlive the call.
const G::Step* GuidePanel::step() const {
    return finished_ || index_ >= int(G::steps().size()) ? nullptr : &G::steps()[std::size_t(index_)];
}

// Picture 0 is a valid index, so a pending picture is tested with >= 0 and -1 stands for none.
bool GuidePanel::waiting() const { return looking_ || pendingPicture_ >= 0 || partyLooking_ || replaying_; }

void GuidePanel::start() {
    finished_ = false;
    // Read once per start: the numbers exchanged with the worker and the host are indexes into
    // this list, so a change of folder needs a new start().
    pictures_ = host_.pictures();
    index_ = 0;
    while (index_ < int(done_.size()) && done_[std::size_t(index_)]) ++index_;
    // A skipped step is not done, so the search stops at it: done_ of {true, false, true} resumes
    // at 1. When all are done, the guide begins again at the first.
    if (index_ >= int(done_.size())) index_ = 0;
    enterStep();
}

void GuidePanel::stop() {
    worker_->stop();
    // Cleared by hand, since a stopped job delivers nothing that would clear them. index_ and the
    // done marks stay for the next start().
    looking_ = partyLooking_ = replaying_ = false;
    pendingPicture_ = -1;
}

// Common way into a step, from start(), back() and nextStep(). It drops the last step's party fit,
// preview and cut before asking for new facts.
void GuidePanel::enterStep() {
    const G::Step* s = step();
    showFinish();
    refreshList();
    party_.clear();
    partyPicture_ = -1;
    preview_->clear();
    if (!s) {
        updateButtons();
        emit stepChanged();
        return;
    }
    // The pick numbers start again from 1 whenever their step is entered.
    if (s->kind == G::StepKind::PickNumbers) {
        pick_ = 1;
        // confirmPick() derives the region from these fits, so those of an earlier round must not
        // count again.
        pickFits_.clear();
    }
    title_->setText(q(T::stepTitle(index_, int(G::steps().size()), *s)));
    instruction_->setText(q(T::instruction(*s, pick_)));
    // A cut left from the step before would enable the confirm button for this one.
    host_.clearCut();
    if (pictures_.empty()) {
        status_->setText(q(T::noFolder));
    } else {
        status_->setText(q(T::looking));
        lookAgain();
    }
    updateButtons();
    emit stepChanged();
}

// Done at every step entry, as the facts depend on the regions and templates, which the step
// before may just have changed.
void GuidePanel::lookAgain() {
    looking_ = true;
    worker_->lookAt(pictures_, host_.document().table());
}

void GuidePanel::factsArrived(const std::vector<G::PictureFacts>& facts) {
    // Has to fall before showPicture() below: pictureShown() returns early while it is set and
    // would not start the party fit.
    looking_ = false;
    facts_ = facts;
    const G::Step* s = step();
    if (!s) return;
    // Negative when no picture suits the step: the one shown stays, the status is left blank, and
    // the user picks a thumbnail.
    const int picture = G::likelyPicture(*s, facts_, usedFor_);
    status_->clear();
    if (picture >= 0) {
        status_->setText(q(T::pictureChosen(picture + 1, fileName(pictures_[std::size_t(picture)]))));
        emit pictureChosen(picture);
        // Shown afresh even when it is shown already: the step starts on it
        // with nothing cut.
        pendingPicture_ = picture;
        // pendingPicture_ is set before this call because the host may answer with pictureShown()
        // from inside it. Set afterwards, it would undo that reset to -1 and waiting() would stay
        // true.
        host_.showPicture(picture);
    }
    updateButtons();
}

void GuidePanel::pictureShown() {
    // The step's picture, or another the user chose meanwhile.
    pendingPicture_ = -1;
    const G::Step* s = step();
    // During a look the facts still to come decide on the picture, so one shown now starts
    // nothing.
    if (!s || looking_) return;
    const int shown = host_.shownIndex();
    if (shown >= 0 && shown < int(pictures_.size()))
        status_->setText(q(T::pictureChosen(shown + 1, fileName(pictures_[std::size_t(shown)]))));
    preview_->clear();
    if (s->kind == G::StepKind::Party && !host_.frame().empty()) {
        // The cards are looked for off the GUI thread.
        partyLooking_ = true;
        party_.clear();
        // The index travels with the request and comes back with the result, so that
        // partyArrived() can tell which picture was measured.
        worker_->fitParty(host_.frame(), shown);
    }
    updateButtons();
}

void GuidePanel::partyArrived(const std::vector<PartyRegions::Fitted>& fitted, int picture) {
    partyLooking_ = false;
    // A fit asked for on picture 4 is dropped when 7 is shown by the time it arrives.
    if (!step() || step()->kind != G::StepKind::Party || picture != host_.shownIndex()) return;
    party_ = fitted;
    partyPicture_ = picture;
    QStringList lines;
    if (party_.empty()) {
        lines << q(T::partyNotFound);
    } else {
        // The preview as the checklist draws it: the cards found and the
        // regions that will be saved.
        Checklist::Selection selection;
        selection.picture = picture >= 0 ? pictures_[std::size_t(picture)] : std::string();
        // The regions as fitted, not the document's, which keeps its old values until
        // confirmParty().
        std::map<std::string, Coordinate> regions;
        for (const auto& f : party_) {
            Checklist::PartyFit fit;
            fit.region = f.region;
            fit.cards = f.cards;
            fit.fitted = f.bounds;
            // Crop::rect() takes the height before the width, the reverse of placeInFrame() and
            // CutFit::fitFor().
            const cv::Rect crop = Crop::rect(f.bounds, ScreenLayout::frameHeight, ScreenLayout::frameWidth);
            fit.sides = f.region == ScreenLayout::partyRegion ? PartyFrame::fitTiles(crop, f.cards)
                                                              : PartyFrame::fitCrop(crop, f.cards);
            selection.party.push_back(fit);
            regions[f.region] = f.bounds;
            lines << q(T::partyLine(f.region, f.bounds));
        }
        showCrop(cv::Mat());
        const QImage drawn = PartyPreview::render(host_.frame(), selection, regions);
        preview_->setPixmap(QPixmap::fromImage(drawn).scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation));
    }
    status_->setText(lines.join(QLatin1Char('\n')));
    updateButtons();
}

void GuidePanel::showCrop(const cv::Mat& picture) {
    if (picture.empty()) {
        preview_->clear();
        return;
    }
    const QImage image = toQImage(picture);
    // Small crops are enlarged too: 40 x 20 grows by the lesser of 360/40 and 170/20, 8.5, to 340
    // x 170.
    preview_->setPixmap(QPixmap::fromImage(image).scaled(kPreviewWidth, kPreviewHeight, Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
}

void GuidePanel::cutMade() {
    const G::Step* s = step();
    if (!s || s->kind == G::StepKind::Party) return;
    const auto cut = host_.cut();
    if (!cut) return;
    const cv::Mat crop = Crop::cut(host_.frame(), *cut);
    // pick_ counts from 1 and the catalogue from 0, so number 3 is pick(2). The pick-number step
    // takes its test from pick_, the screen steps from the step itself.
    const TemplateCatalogue::TemplateTest& test =
        s->kind == G::StepKind::PickNumbers ? TemplateCatalogue::pick(pick_ - 1) : *s->test;
    // As the test will see it: grey, or the bright parts only.
    showCrop(TemplateCut::seenByTest(crop, test));
    updateButtons();
}

void GuidePanel::updateButtons() {
    const G::Step* s = step();
    back_->setEnabled(!finished_ && index_ > 0);
    // Skipping stays possible during a look: the request made by the next step, or by the replay,
    // replaces it.
    skip_->setEnabled(s != nullptr);
    bool can = false;
    // Decides for confirm() as well, which goes by the button's state. The party step needs cards
    // found on the very picture shown, a template step a cut.
    if (s && !looking_ && !partyLooking_) {
        if (s->kind == G::StepKind::Party)
            can = !party_.empty() && partyPicture_ == host_.shownIndex();
        else
            can = host_.cut().has_value();
    }
    confirm_->setEnabled(can);
}

void GuidePanel::confirm() {
    const G::Step* s = step();
    // The keys come here without the button, so its state is checked again.
    if (!s || !confirm_->isEnabled()) return;
    bool ok = false;
    switch (s->kind) {
        case G::StepKind::Screen: ok = confirmScreen(*s->test); break;
        case G::StepKind::PickNumbers: ok = confirmPick(); break;
        case G::StepKind::Party: ok = confirmParty(); break;
    }
    // When a save fails or is declined, the user stays on this step and can try again.
    if (!ok) return;
    // The next pick number stays on this picture; every other step is done.
    if (s->kind == G::StepKind::PickNumbers && pick_ <= 4) {
        host_.clearCut();
        instruction_->setText(q(T::instruction(*s, pick_)));
        preview_->clear();
        updateButtons();
        return;
    }
    done_[std::size_t(index_)] = true;
    skipped_[std::size_t(index_)] = false;
    nextStep();
}

bool GuidePanel::confirmScreen(const TemplateCatalogue::TemplateTest& test) {
    const auto cut = host_.cut();
    // The fit comes before any write, so a cut without a fitting region leaves the files alone.
    // The template follows, and the region is moved only once that is written. -1 stands for no
    // slot.
    const auto fit = cut ? CutFit::fitFor(test, -1, *cut, ScreenLayout::frameWidth, ScreenLayout::frameHeight)
                         : std::nullopt;
    if (!fit) return false;
    if (!host_.saveTemplate(test, Crop::cut(host_.frame(), *cut))) return false;
    host_.document().placeInFrame(fit->region, fit->frameRect, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
    if (!host_.regionsEdited()) return false;
    usedFor_[test.file] = host_.shownIndex();
    status_->setText(q(T::templateDone(test, fit->region)));
    return true;
}

bool GuidePanel::confirmPick() {
    const auto cut = host_.cut();
    if (!cut) return false;
    const TemplateCatalogue::TemplateTest& test = TemplateCatalogue::pick(pick_ - 1);
    // The slot the number stands beside, by the rows of the party image.
    RegionDocument& doc = host_.document();
    const std::string party = ScreenLayout::partyRegion;
    // Without a party region in the document there are no rows to compare with, and the slot stays
    // -1. If the fit then fails, the status says that a slot is needed.
    const int slot = doc.contains(party)
                         ? CutFit::slotOf(*cut, doc.inFrame(party, ScreenLayout::frameWidth, ScreenLayout::frameHeight))
                         : -1;
    const auto fit = CutFit::fitFor(test, slot, *cut, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
    if (!fit) {
        status_->setText(q(UserTexts::StudioScores::fitNeedsSlot(test.regions.front())));
        return false;
    }
    if (!host_.saveTemplate(test, Crop::cut(host_.frame(), *cut))) return false;
    pickFits_.push_back(*fit);
    const auto banme1 = G::pickRegionOf(pickFits_);
    doc.placeInFrame(fit->region, *banme1, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
    if (!host_.regionsEdited()) return false;
    usedFor_[test.file] = host_.shownIndex();
    status_->setText(q(T::templateDone(test, fit->region)));
    // Raised last, so a failure above leaves the same number due.
    ++pick_;
    return true;
}

bool GuidePanel::confirmParty() {
    RegionDocument& doc = host_.document();
    // All regions are placed first, so that one regionsEdited() writes them together.
    for (const auto& f : party_) doc.placeInFrame(f.region, f.bounds, ScreenLayout::frameWidth, ScreenLayout::frameHeight);
    if (!host_.regionsEdited()) return false;
    status_->setText(q(T::partyDone));
    return true;
}

void GuidePanel::skip() {
    if (!step()) return;
    // Passing over a step done earlier keeps its done mark and does not call it skipped.
    skipped_[std::size_t(index_)] = !done_[std::size_t(index_)];
    nextStep();
}

void GuidePanel::back() {
    // There is no way back from the end; start() clears finished_.
    if (finished_ || index_ == 0) return;
    --index_;
    enterStep();
}

// Goes on by exactly one, also onto a step already done, unlike start(), which looks for an open
// one.
void GuidePanel::nextStep() {
    ++index_;
    if (index_ >= int(G::steps().size())) {
        // Set before the calls below, as showFinish(), refreshList(), updateButtons() and
        // checklistChanged() all read it.
        finished_ = true;
        host_.clearCut();
        showFinish();
        refreshList();
        updateButtons();
        status_->setText(q(T::replaying));
        replaying_ = true;
        worker_->replay(pictures_);
        checklistChanged();
        emit stepChanged();
        return;
    }
    enterStep();
}

void GuidePanel::showFinish() {
    for (QWidget* w : {static_cast<QWidget*>(replay_), static_cast<QWidget*>(leftTitle_), static_cast<QWidget*>(left_)})
        w->setVisible(finished_);
    // At the end the list of steps (all done or skipped) gives its room to
    // the replay and what is left.
    for (QWidget* w : {static_cast<QWidget*>(preview_), static_cast<QWidget*>(instruction_), static_cast<QWidget*>(list_)})
        w->setVisible(!finished_);
    if (finished_) title_->setText(q(T::finishedTitle));
}

void GuidePanel::checklistChanged() {
    // The list is hidden until the end, and nextStep() fills it then, so earlier changes need no
    // work.
    if (!finished_) return;
    left_->clear();
    for (const auto& item : host_.checklist()) left_->addItem(q(UserTexts::Checklist::itemText(item)));
    if (left_->count() == 0) left_->addItem(q(UserTexts::Checklist::nothingLeft));
}

void GuidePanel::refreshList() {
    list_->clear();
    const auto& all = G::steps();
    for (std::size_t i = 0; i < all.size(); ++i)
        list_->addItem(q(T::listEntry(all[i], done_[i], skipped_[i], !finished_ && int(i) == index_)));
    // The first row's height serves for all, as each entry is one line. Eight rows of 20 with a
    // frame of 1 give 160 + 2 + 2 = 164.
    list_->setFixedHeight(list_->sizeHintForRow(0) * list_->count() + 2 * list_->frameWidth() + 2);
}
