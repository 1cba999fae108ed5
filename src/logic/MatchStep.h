#pragma once

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "logic/ScreenLayout.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateCatalogue.h"
#include "other/ConfCoordinate.h"
#include "other/Situation.h"

// The step of one pass, as one function: from the match state and the
// frame's tests to what the pass must do. The step writes nothing and waits
// for nothing; the tool (RecognitionStep) carries its effects out, the
// replay carries them out into a folder of its own, the studio's readout
// shows them, and the benchmark times the step apart from its tests.
namespace MatchStep {

// Everything the step carries from one pass to the next.
struct MatchState {
    Situation situation = Situation::FLAT;
    bool blCountDown = false;  // the countdown is armed
    // The pick list stored last, and its count (the recorded count): the
    // count the pick strip shows.
    ScreenLayout::PickList sensyutuPoke = ScreenLayout::noPicks();
    int beforeBanmeCount = 0;
    // The party image of the selection under way (region "mySensyutu");
    // empty until a selection screen has been seen.
    cv::Mat myPartyImg;
    std::chrono::system_clock::time_point startTime;  // of the battle; read while the countdown is armed
};

// The template tests and the cuts of one frame, asked only as the step
// needs them. Each may throw where the tool's test cannot run (a region not
// in the table, a template larger than its crop, no frame): the step stops
// there.
class FrameTests {
public:
    virtual ~FrameTests() = default;
    // Template `t` in region `region`, by its own test and accuracy.
    virtual bool passes(const TemplateCatalogue::TemplateTest& t, const std::string& region) = 0;
    // Whether a near-white probe window beside the party slots is lit.
    virtual bool probesLit() = 0;
    // The pixels of region `region` by the crop rule (empty when it cuts
    // nothing).
    virtual cv::Mat cut(const std::string& region) = 0;
};

enum class EffectKind {
    DisarmCountdown,
    Capture,           // `capture`'s region, written as its file: `pixels`
    TakePartyImage,    // the party image becomes `pixels`
    Enter,             // the state becomes `situation`
    ResetStrip,        // the pick strip becomes the 1 x 1 black picture
    SelectionEntered,  // a moment for the match record: the selection screen and its captures
    ReadPicks,         // the pick reader read `picks` (`count`), or nothing while `probesLit`
    StorePicks,        // `picks` and `count` become the stored list and count; when `writeStrip`,
                       // the strip of them is written first, and a refused write stores nothing
    SetStartTime,      // the battle's start time becomes `when`
    BattleStarted,     // a moment for the match record, at `when`
    ArmCountdown,
    BattleEnded,       // a moment for the match record: by `surrender` or by the result screen
    PauseAfterBattle,
    PassAfterBattle,   // a moment for the match record: the pass ended in MATCHING
};

struct Effect {
    EffectKind kind;
    Situation situation = Situation::FLAT;
    const TemplateCatalogue::Capture* capture = nullptr;
    cv::Mat pixels;
    ScreenLayout::PickList picks = ScreenLayout::noPicks();
    int count = 0;
    bool probesLit = false;
    bool writeStrip = false;
    std::chrono::system_clock::time_point when;
    bool surrender = false;
};

struct StepResult {
    // In the order in which the pass carries them out.
    std::vector<Effect> effects;
    // What stopped the step, where a test or a cut could not run: the
    // effects before it are the pass's, and the run ends with it after them.
    std::exception_ptr stopped;
};

// One step from `state`, asking `tests` what it needs. `now` is the start
// time a battle start takes.
StepResult step(const MatchState& state, FrameTests& tests, std::chrono::system_clock::time_point now);

// The pick reader of the step alone, from `state`: its ReadPicks and, when
// the reading replaces the stored list, StorePicks.
StepResult readPicks(const MatchState& state, FrameTests& tests);

// What an effect changes in the match state (the state as the step left it
// after the effect). The applier takes StorePicks in only when the strip it
// asks for was written, or none was asked for.
void settle(MatchState& state, const Effect& e);

// The effects' state: `state` with every effect settled, as the step's pure
// answer (a refused strip write aside).
MatchState settled(MatchState state, const std::vector<Effect>& effects);

// The regions that the step from `state` reads first, whatever the answers:
// the decoder of a frame can make them ready before the first test. From
// MATCHING, FLAT and BATTLE the selection screen's region; from SENSYUTU and
// BEFOREBATTLE the selection marker's; none from BEFORESENSYUTU.
std::vector<std::string> firstRegions(Situation situation);
// Those regions' rectangles in a frame of `size` by the crop rule, in the
// same order; regions that are not in `table`, or cut nothing, are left out.
std::vector<cv::Rect> firstRects(Situation situation, const ConfCoordinate& table, cv::Size size);

}  // namespace MatchStep
