#pragma once

// The names of the screen step's tests and actions: the template tests a
// step may ask for (TemplateCatalogue says which template each is, where and
// how) and the actions the selection-screen and battle blocks take
// (MatchStep gives them as effects).
#include "other/Situation.h"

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
    TakePartyImage,   // the party image of the selection
    ResetStrip,       // initMyPokeImage: the 1 x 1 strip
    ReadPicks,        // the pick reader (recognizeBanme)
    SetStartTime,
    ArmCountdown,
    PauseAfterBattle,
};

}  // namespace ScreenStep
