#include "logic/ScreenStep.h"

namespace ScreenStep {

void step(Situation& s, const std::function<bool(Test)>& test, const std::function<void(Action)>& act) {
    // 1. Selection screen: both forms are tested every time.
    if (s == Situation::MATCHING || s == Situation::FLAT || s == Situation::BATTLE) {
        bool first = test(Test::Sensyutu);
        bool second = test(Test::Sensyutu2);
        if (first || second) {
            act(Action::DisarmCountdown);
            act(Action::CaptureOpponent);
            act(Action::CaptureMine);
            act(Action::TakePartyImage);
            s = Situation::SENSYUTU;
            act(Action::ResetStrip);
        }
    }
    // 2. Back from waiting for the battle to reading picks, without a test.
    if (s == Situation::BEFOREBATTLE) s = Situation::SENSYUTU;
    // 3. Picks are read while the selection marker shows.
    if (s == Situation::SENSYUTU) {
        if (test(Test::SensyutuOwari)) {
            act(Action::ReadPicks);
        } else {
            s = Situation::BEFOREBATTLE;
        }
    }
    // 4. Battle start arms the countdown.
    if (s == Situation::BEFOREBATTLE || s == Situation::SENSYUTU || s == Situation::FLAT) {
        if (test(Test::Aitewomiru)) {
            act(Action::SetStartTime);
            act(Action::ArmCountdown);
            s = Situation::BATTLE;
        }
    }
    // 5. Battle end: result or surrender, both tested every time.
    if (s == Situation::BATTLE || s == Situation::FLAT) {
        bool result = test(Test::Katimake);
        bool surrender = test(Test::Kousan);
        if (result || surrender) {
            act(Action::DisarmCountdown);
            s = Situation::MATCHING;
            act(Action::PauseAfterBattle);
        }
    }
}

}  // namespace ScreenStep
