#pragma once

#include <functional>

#include "other/Situation.h"

// One step of the screen state machine, free of images and files: the
// template tests are asked through `test`, and what the step decides is told
// through `act` in order. Logic maps both onto the real tests and actions.
namespace ScreenStep {

// The screen tests, in the order in which a step may ask for them; which
// template each looks for, where and how, is in TemplateCatalogue.
enum class Test {
    Sensyutu,       // the selection screen
    Sensyutu2,      // the selection screen, second form
    SensyutuOwari,  // the selection under way
    Aitewomiru,     // the battle start
    Katimake,       // the battle result (thresholded)
    Kousan,         // the surrender (thresholded)
    // Looked for by the match record only, never by the step: the win and
    // the loss screens that follow a battle end (optional templates).
    Win,
    Loss,
};

enum class Action {
    DisarmCountdown,
    CaptureOpponent,  // the opponent's party (TemplateCatalogue::captures)
    CaptureMine,      // the player's party
    TakePartyImage,   // setMyPartyImg
    ResetStrip,       // initMyPokeImage
    ReadPicks,        // recognizeBanme
    SetStartTime,
    ArmCountdown,
    PauseAfterBattle,
};

// Runs the five blocks in order on `s`. Each block looks at the state as it
// stands when the block begins; `s` is updated in place, so an exception from
// a test or an action leaves the state the step had reached.
void step(Situation& s, const std::function<bool(Test)>& test, const std::function<void(Action)>& act);

}  // namespace ScreenStep
