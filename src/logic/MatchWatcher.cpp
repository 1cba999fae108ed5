#include "logic/MatchWatcher.h"

#include <QFileInfo>

#include "logic/FrameGrab.h"
#include "logic/ImageRecognition.h"
#include "logic/Obs.h"
#include "logic/TemplateCatalogue.h"
#include "program/LogCategories.h"

const char* const MatchWatcher::recordInput = "record";

namespace {

using ScreenStep::Test;

// Whether an optional template can be tested: its region is in the table and
// its file exists (so the missing-template line is not printed every pass).
bool testable(const ImageRecognition& recog, Test test) {
    const TemplateCatalogue::TemplateTest& t = TemplateCatalogue::screen(test);
    return recog.coords.dicCoord.count(t.regions.front()) != 0 &&
           QFileInfo::exists(QString::fromStdString(TemplateCatalogue::path(t, recog.folders())));
}

}  // namespace

MatchWatcher::MatchWatcher(ImageRecognition& recog, const WorkFolders& folders)
    : recog_(recog), folders_(folders), history_(MatchHistory::folderOf(folders)) {}

MatchObserver MatchWatcher::observer() {
    MatchObserver o;
    o.selectionEntered = [this] { settle(tracker_.close()); };
    o.battleStarted = [this](MatchHistory::Clock::time_point start) { tracker_.battleStarted(start); };
    o.battleEnded = [this](bool surrender) {
        const auto end = now();
        std::string id;
        try {
            id = history_.newId(end, lastId_);
            lastId_ = id;
            history_.copyPictures(folders_.output(), id);
        } catch (const std::exception& e) {
            qCWarning(zekuRecognition, "match history: the pictures were not kept: %s", e.what());
        }
        settle(tracker_.battleEnded(surrender ? MatchRecord::Ending::Surrender : MatchRecord::Ending::Result, end, id));
    };
    o.passAfterBattle = [this](const cv::Mat& frame) { lookForResult(frame); };
    return o;
}

void MatchWatcher::startRun(Obs* obs) {
    obs_ = obs;
    winTestable_ = testable(recog_, Test::Win);
    lossTestable_ = testable(recog_, Test::Loss);
    recordInput_ = false;
    if (obs_) recordInput_ = FrameGrab::hasInput(*obs_, recordInput);
    writeRecord();
}

void MatchWatcher::endRun() {
    settle(tracker_.close());
    obs_ = nullptr;
    recordInput_ = false;
}

void MatchWatcher::lookForResult(const cv::Mat& frame) {
    if (!tracker_.waiting()) return;
    const TemplateCatalogue::TemplateTest& win = TemplateCatalogue::screen(Test::Win);
    const TemplateCatalogue::TemplateTest& loss = TemplateCatalogue::screen(Test::Loss);
    try {
        // The first of the two found settles the match.
        if (winTestable_ && recog_.isExistTemplate(frame, win, win.regions.front())) {
            settle(tracker_.resultSeen(MatchRecord::Result::Win));
        } else if (lossTestable_ && recog_.isExistTemplate(frame, loss, loss.regions.front())) {
            settle(tracker_.resultSeen(MatchRecord::Result::Loss));
        }
    } catch (const std::exception& e) {
        qCWarning(zekuRecognition, "match history: the win and loss screens were not tested: %s", e.what());
    }
}

void MatchWatcher::settle(const std::optional<MatchRecord::Match>& m) {
    if (!m) return;
    if (m->id.empty()) {
        qCWarning(zekuRecognition, "match history: a match without pictures or id is left out");
        return;
    }
    try {
        history_.appendMatch(*m, now());
    } catch (const std::exception& e) {
        qCWarning(zekuRecognition, "match history: the match was not written: %s", e.what());
        return;
    }
    writeRecord();
}

void MatchWatcher::writeRecord() {
    if (!obs_ || !recordInput_ || !recordWords) return;
    const std::string text = recordWords(MatchHistory::dayTally(history_.read(), now()));
    try {
        obs_->setText(recordInput, text);
    } catch (const std::exception& e) {
        // The link's own faults show on the pass's next request.
        qCWarning(zekuRecognition, "match history: the record was not sent: %s", e.what());
    }
}
