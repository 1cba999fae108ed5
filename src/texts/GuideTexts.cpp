/*
 * Builds the guide's sentences from a step and its state. stepName, instruction and listEntry
 * share one pattern: the switch returns the text of the two special kinds, and Screen breaks out
 * to the code below it, which reads the step's template test. Numbers that count from 0 in the
 * program are shown from 1.
 */
#include "texts/GuideTexts.h"

#include "texts/ShownPath.h"
#include "texts/StudioTexts.h"

namespace UserTexts::Guide {

namespace G = GuidedCalibration;
namespace C = UserTexts::Checklist;

// step.test is followed only after the switch, so a Screen step must point to a test, while the
// party and pick-number steps are named without looking at it.
std::string stepName(const G::Step& step) {
    switch (step.kind) {
    case G::StepKind::Party: return "パーティの3つの領域";
    case G::StepKind::PickNumbers: return "選出番号1〜4（banme1.jpg〜banme4.jpg）";
    case G::StepKind::Screen: break;
    }
    return C::screenLabel(*step.test) + (step.optional ? "（なくても動きます）" : "");
}

// The index counts from 0 and the count is shown as it is: index 2 of 10 reads "手順 3 / 10".
std::string stepTitle(int index, int count, const G::Step& step) {
    return "手順 " + std::to_string(index + 1) + " / " + std::to_string(count) + "：" + stepName(step);
}

// pick matters only in the pick-number step and is shown unchanged, so it has to count from 1
// already.
std::string instruction(const G::Step& step, int pick) {
    switch (step.kind) {
    case G::StepKind::Party: return partyFound;
    case G::StepKind::PickNumbers:
        return "選出番号が4つ出ている画像です。番号「" + std::to_string(pick) +
               "」を囲むようにドラッグして、「決定」を押します（1から4まで、1つずつ）。"
               "banme1 の領域は、番号の横の枠から合わせます。";
    case G::StepKind::Screen: break;
    }
    // front() needs the test to have at least one region; further regions are not mentioned.
    std::string s = "この画面にだけ出るもの（" + C::regionWords(step.test->regions.front()) +
                    "）を囲むようにドラッグして、「決定」を押します。テンプレート " + step.test->file +
                    " を保存し、領域 " + step.test->regions.front() + " をその周りに合わせます。";
    if (step.optional) s += "この画面がないときや使わないときは「飛ばす」を押します。";
    return s;
}

// One mark is chosen in order of precedence: the step shown wins over done, and done over skipped.
// A step with none of these gets a full-width space, which keeps the names roughly in line.
std::string listEntry(const G::Step& step, bool done, bool skipped, bool current) {
    const char* mark = current ? "▶ " : done ? "✓ " : skipped ? "－ " : "　 ";
    switch (step.kind) {
    case G::StepKind::Party: return mark + std::string("パーティの3つの領域");
    case G::StepKind::PickNumbers: return mark + std::string("選出番号1〜4");
    case G::StepKind::Screen: break;
    }
    return mark + C::screenLabel(*step.test) + (step.optional ? "（任意）" : "");
}

std::string pictureChosen(int number, const std::string& picture) {
    return "画像 " + std::to_string(number) + "（" + shownPath(picture) + "）を表示しています。違う画面なら、下の画像の一覧から選び直します。";
}

std::string partyLine(const std::string& region, const Coordinate& b) {
    return region + ": 上 " + std::to_string(b.top) + "・下 " + std::to_string(b.bottom) + "・左 " +
           std::to_string(b.left) + "・右 " + std::to_string(b.right);
}

std::string templateDone(const TemplateCatalogue::TemplateTest& test, const std::string& region) {
    return C::screenLabel(test) + " を保存し、領域 " + region + " を合わせて保存しました。";
}

std::string saveFailed(const std::string& what) { return "保存できませんでした。" + what; }

std::string replayFailed(const std::string& why) { return "フォルダを再生できませんでした。" + why; }

// Slots count from 0 and a negative one means no pick. {2, 0, 5, 3} gives "枠3・枠1・枠6・枠4"; {2, -1,
// -1, -1} gives just "枠3", as gaps leave no trace, and four negatives give the dash.
std::string picks(const std::array<int, 4>& slots) {
    std::string out;
    for (int s : slots) {
        if (s < 0) continue;
        if (!out.empty()) out += "・";
        out += "枠" + std::to_string(s + 1);
    }
    return out.empty() ? "—" : out;
}

}  // namespace UserTexts::Guide
