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

// A stream that OBS reports begun up to a status interval and this much
// before the last stream line was written is the one that line began (the
// line is written at the first status request after OBS starts, its time is
// to the second, and a pass may take a while).
constexpr std::chrono::seconds kSameStreamSlack{3};

// A battle end this soon after that of the match restored at Start, with no
// selection screen between, is the same one (no selection and battle fit in it).
constexpr std::chrono::seconds kSameEndWithin{90};

MatchRecord::Match matchOf(const MatchHistory::Row& r) {
    MatchRecord::Match m;
    m.id = r.id;
    m.start = r.start;
    m.end = r.end;
    m.ending = r.ending;
    m.seconds = r.seconds;
    return m;
}

}  // namespace

MatchWatcher::MatchWatcher(ImageRecognition& recog, const WorkFolders& folders)
    : recog_(recog),
      folders_(folders),
      history_(MatchHistory::folderOf(folders)),
      stream_(MatchHistory::folderOf(folders)) {}

MatchObserver MatchWatcher::observer() {
    MatchObserver o;
    o.selectionEntered = [this] {
        restored_ = false;
        settle(tracker_.close());
    };
    o.battleStarted = [this](Clock::time_point start) { tracker_.battleStarted(start, steadyNow()); };
    o.battleEnded = [this](bool surrender) {
        const auto end = now();
        const auto steadyEnd = steadyNow();
        // After a restart the result screen of the match restored may still
        // show: that is its own end seen again, not a match of its own.
        if (restored_ && tracker_.pending()) {
            const auto since = end - tracker_.pending()->end;
            if (since >= std::chrono::seconds(0) && since < kSameEndWithin) return;
        }
        // No id the file already holds: a crash between a match's row and
        // the copy of its pictures leaves its id there without pictures.
        stream_.catchUp();
        const std::string id = history_.newId(end, [this](const std::string& candidate) {
            if (candidate == lastId_) return true;
            for (const auto& r : stream_.contents().matches)
                if (r.id == candidate) return true;
            return false;
        });
        lastId_ = id;
        restored_ = false;
        // A match still waiting is settled first, so the file keeps the order.
        settle(tracker_.battleEnded(surrender ? MatchRecord::Ending::Surrender : MatchRecord::Ending::Result, end, id,
                                    steadyEnd));
        // What is known now is on disk now: a crash before the result is
        // seen loses nothing, and a restart waits for the result again.
        try {
            history_.appendOpen(*tracker_.pending(), now());
        } catch (const std::exception& e) {
            writeFailed(e, "the match was not written");
        }
        try {
            history_.copyPictures(folders_.output(), id);
        } catch (const std::exception& e) {
            writeFailed(e, "the pictures were not kept");
        }
    };
    o.passAfterBattle = [this](const PassFrame& frame) { lookForResult(frame); };
    return o;
}

void MatchWatcher::startRun(Obs* obs) {
    obs_ = obs;
    told_ = false;
    winTestable_ = testable(recog_, Test::Win);
    lossTestable_ = testable(recog_, Test::Loss);
    recordInput_ = false;
    if (obs_) recordInput_ = FrameGrab::hasInput(*obs_, recordInput);
    stream_.load();
    // A match that a crash left open waits for its result as it did then.
    if (const auto waiting = stream_.waiting(); waiting && !tracker_.waiting()) {
        tracker_.restore(matchOf(*waiting));
        lastId_ = waiting->id;
        restored_ = true;
    }
    running_ = true;
    long long durationMs = 0;
    const std::optional<bool> streaming = obsStreaming(&durationMs);
    obsStreaming_ = streaming.value_or(false);
    nextStatus_ = steadyNow() + statusInterval;
    const Clock::time_point t = now();
    if (obsStreaming_) {
        // OBS streams: a new count unless a stream line was written since it began.
        const auto began = t - std::chrono::milliseconds(durationMs) - statusInterval - kSameStreamSlack;
        const auto last = stream_.lastStream();
        if (!last || last->start < began) beginStream(MatchHistory::StreamCause::Obs);
    } else if (const auto end = stream_.lastMatchEnd(); end && t - *end > MatchHistory::streamGap) {
        beginStream(MatchHistory::StreamCause::Gap);
    }
    writeRecord();
}

void MatchWatcher::pass(const PassFrame& frame) {
    if (restored_) {
        lookForResult(frame);
        restored_ = tracker_.waiting();
    }
    if (newStreamAsked_.exchange(false)) {
        beginStream(MatchHistory::StreamCause::Button);
        writeRecord();
    }
    if (!obs_ || steadyNow() < nextStatus_) return;
    nextStatus_ = steadyNow() + statusInterval;
    const std::optional<bool> streaming = obsStreaming();
    if (!streaming) return;
    if (*streaming && !obsStreaming_) {
        beginStream(MatchHistory::StreamCause::Obs);
        writeRecord();
    }
    obsStreaming_ = *streaming;
}

void MatchWatcher::endRun() {
    settle(tracker_.close());
    running_ = false;
    // A 新しい配信 asked for as the run ended is still written.
    if (newStreamAsked_.exchange(false)) beginStream(MatchHistory::StreamCause::Button);
    obs_ = nullptr;
    recordInput_ = false;
}

void MatchWatcher::requestNewStream() {
    newStreamAsked_ = true;
    // Between runs nobody else takes the request; whichever side takes it
    // first writes the line, once.
    if (!running_ && newStreamAsked_.exchange(false)) history_.appendStreamStart(now(), MatchHistory::StreamCause::Button);
}

std::optional<bool> MatchWatcher::obsStreaming(long long* durationMs) {
    if (!obs_) return std::nullopt;
    try {
        const auto status = obs_->getStreamStatus();
        if (!status) return std::nullopt;
        if (durationMs) *durationMs = status->durationMs;
        return status->active;
    } catch (const std::exception& e) {
        // The link's own faults show on the pass's next request.
        qCDebug(zekuRecognition, "match history: the stream status was not read: %s", e.what());
        return std::nullopt;
    }
}

void MatchWatcher::beginStream(MatchHistory::StreamCause cause) {
    try {
        history_.appendStreamStart(now(), cause);
    } catch (const std::exception& e) {
        writeFailed(e, "the new stream was not written");
        return;
    }
    stream_.catchUp();
}

void MatchWatcher::lookForResult(const PassFrame& frame) {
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
        writeFailed(e, "the match was not written");
        return;
    }
    stream_.catchUp();
    writeRecord();
}

void MatchWatcher::writeRecord() {
    if (!obs_ || !recordInput_ || !recordWords) return;
    const std::string text = recordWords(stream_.tally());
    try {
        obs_->setText(recordInput, text);
    } catch (const std::exception& e) {
        // The link's own faults show on the pass's next request.
        qCWarning(zekuRecognition, "match history: the record was not sent: %s", e.what());
    }
}

void MatchWatcher::writeFailed(const std::exception& e, const char* what) {
    qCWarning(zekuRecognition, "match history: %s: %s", what, e.what());
    if (told_ || !historyFailed) return;
    told_ = true;
    if (const auto* f = dynamic_cast<const Failure*>(&e))
        historyFailed(*f);
    else
        historyFailed(Failure(FailureKind::FileWriteFailed, e.what(), history_.path()));
}
