/*
 * Carries out what MatchStep decides. A frame is wrapped in tests, MatchStep turns state and tests
 * into a list of effects, and apply performs them in order on files, hooks and state. The state
 * changes effect by effect, so a failure part way leaves the earlier effects in place.
 */
#include "logic/RecognitionStep.h"

#include "logic/PassFiles.h"
#include "logic/TemplateCatalogue.h"

void RecognitionStep::reset() {
    // Only these two fields are reset; the pick list, its count and the party image stay as they
    // are.
    state.blCountDown = false;
    state.situation = Situation::FLAT;
}

void RecognitionStep::run(cv::Mat frame) {
    // Must come before the move below, which empties this local frame.
    recog_.setImg(frame);
    recognizeGamen(PassFrame(std::move(frame)));
}

void RecognitionStep::recognizeGamen() { recognizeGamen(recog_.passFrame()); }

void RecognitionStep::recognizeBanme() { recognizeBanme(recog_.passFrame()); }

void RecognitionStep::recognizeGamen(const PassFrame& frame) {
    PassTests tests = recog_.tests(frame);
    apply(MatchStep::step(state, tests, std::chrono::system_clock::now()), frame);
}

void RecognitionStep::recognizeBanme(const PassFrame& frame) {
    PassTests tests = recog_.tests(frame);
    apply(MatchStep::readPicks(state, tests), frame);
}

void RecognitionStep::apply(const MatchStep::StepResult& result, const PassFrame& frame) {
    using MatchStep::EffectKind;
    for (const MatchStep::Effect& e : result.effects) {
        // Cases that break go on to settle below; those that continue have updated the state
        // themselves, or leave it alone, and skip it.
        switch (e.kind) {
            case EffectKind::Capture:
                PassFiles::writeCapture(TemplateCatalogue::outputPath(e.capture->file, recog_.folders()), e.pixels);
                break;
            case EffectKind::ResetStrip: recog_.initMyPokeImage(); break;
            case EffectKind::SelectionEntered:
                if (matchObserver.selectionEntered) matchObserver.selectionEntered();
                break;
            case EffectKind::StorePicks:
                // A strip that another program kept from being replaced is
                // written again on the next pass: the count it stands for is
                // not taken as shown.
                if (e.writeStrip && !recog_.createMyPokeImage(state.myPartyImg, e.picks, e.count)) continue;
                ImageRecognition::setBeforeBanmeCount(state, e.count);
                state.sensyutuPoke = e.picks;
                continue;
            case EffectKind::TakePartyImage: ImageRecognition::setMyPartyImg(state, e.pixels); continue;
            case EffectKind::BattleStarted:
                if (matchObserver.battleStarted) matchObserver.battleStarted(e.when);
                break;
            case EffectKind::BattleEnded:
                if (matchObserver.battleEnded) matchObserver.battleEnded(e.surrender);
                break;
            case EffectKind::PauseAfterBattle:
                if (pauseAfterBattle) pauseAfterBattle();
                break;
            case EffectKind::PassAfterBattle:
                if (matchObserver.passAfterBattle) matchObserver.passAfterBattle(frame);
                break;
            default: break;
        }
        // Reached only once the effect has succeeded: if a write or hook throws, this effect is
        // not settled.
        MatchStep::settle(state, e);
    }
    // Raised last, so that the effects decided before the step stopped are still carried out.
    if (result.stopped) std::rethrow_exception(result.stopped);
}
