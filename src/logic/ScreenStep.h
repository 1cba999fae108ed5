#pragma once

#include <functional>

#include "other/Situation.h"

// One step of the screen state machine, free of images and files: the
// template tests are asked through `test`, and what the step decides is told
// through `act` in order. Logic maps both onto the real tests and actions.
namespace ScreenStep {

enum class Test {
    Sensyutu,       // "sensyutu.jpg" in "sensyutu"
    Sensyutu2,      // "sensyutu2.jpg" in "sensyutu"
    SensyutuOwari,  // "sensyutuowari.jpg" in "sensyutuowari"
    Aitewomiru,     // "aitewomiru.jpg" in "aitewomiru"
    Katimake,       // "katimake.jpg" in "syoubuni" (thresholded)
    Kousan,         // "kousan.jpg" in "kousan" (thresholded)
};

enum class Action {
    DisarmCountdown,
    CaptureOpponent,  // "opoPokemon" -> opoPokemon.jpg
    CaptureMine,      // "myPokemon" -> myPokemon.jpg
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
