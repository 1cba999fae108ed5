#include "logic/RecognitionStep.h"

#include "logic/PickDecision.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateCatalogue.h"

void RecognitionStep::reset() {
    blCountDown = false;
    situation = Situation::FLAT;
}

void RecognitionStep::run(cv::Mat frame) {
    recog_.setImg(frame);
    recognizeGamen(frame);
}

void RecognitionStep::recognizeGamen() { recognizeGamen(recog_.getImg()); }

void RecognitionStep::recognizeBanme() { recognizeBanme(recog_.getImg()); }

void RecognitionStep::recognizeGamen(const cv::Mat& frame) {
    using ScreenStep::Action;
    using ScreenStep::Test;
    auto test = [this, &frame](Test t) {
        const TemplateCatalogue::TemplateTest& c = TemplateCatalogue::screen(t);
        const bool found = recog_.isExistTemplate(frame, c, c.regions.front());
        if (t == Test::Katimake) resultSeen_ = found;
        if (t == Test::Kousan) surrenderSeen_ = found;
        return found;
    };
    auto act = [this, &frame](Action a) {
        switch (a) {
            case Action::DisarmCountdown: blCountDown = false; break;
            case Action::CaptureOpponent:
            case Action::CaptureMine: {
                const TemplateCatalogue::Capture& c = TemplateCatalogue::capture(a);
                recog_.saveCapture(frame, c.region, TemplateCatalogue::outputPath(c.file, recog_.folders()));
                break;
            }
            case Action::TakePartyImage: recog_.setMyPartyImg(frame); break;
            case Action::ResetStrip:
                recog_.initMyPokeImage();
                if (matchObserver.selectionEntered) matchObserver.selectionEntered();
                break;
            case Action::ReadPicks: recognizeBanme(frame); break;
            case Action::SetStartTime:
                startTime = std::chrono::system_clock::now();
                if (matchObserver.battleStarted) matchObserver.battleStarted(startTime);
                break;
            case Action::ArmCountdown: blCountDown = true; break;
            case Action::PauseAfterBattle:
                if (matchObserver.battleEnded) matchObserver.battleEnded(surrenderSeen_ && !resultSeen_);
                if (pauseAfterBattle) pauseAfterBattle();
                break;
        }
    };
    ScreenStep::step(situation, test, act);
    if (situation == Situation::MATCHING && matchObserver.passAfterBattle) matchObserver.passAfterBattle(frame);
}

void RecognitionStep::recognizeBanme(const cv::Mat& frame) {
    const std::optional<PickDecision::PickReading> reading =
        PickDecision::readFrame([this, &frame] { return recog_.recognizeBanmeUmu(frame); },
                                [this, &frame](int k) { return recog_.sensyutuNumRecognition(frame, k); });
    if (!reading) return;
    if (PickDecision::decidePicks(*reading, recog_.beforeBanmeCount, sensyutuPoke) != PickDecision::PickAction::Store)
        return;
    // A strip that another program kept from being replaced is written again
    // on the next pass: the count it stands for is not taken as shown.
    if (!recog_.createMyPokeImage(reading->list, reading->count)) return;
    recog_.setBeforeBanmeCount(reading->count);
    sensyutuPoke = reading->list;
}
