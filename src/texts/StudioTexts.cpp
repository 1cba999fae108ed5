/*
 * Puts the calibration studio's results into Japanese: pictures and recording, template scores and
 * cutting, region editing, the checklist, and the match record. The functions take plain values or
 * result structs and return finished strings, without changing any shared state; the static tables
 * are constant. Larger texts are built from smaller ones, so screenName, regionLabel and the slot
 * words give a screen, region or slot the same name in the messages that use them. Slots and
 * indexes arrive counted from 0 and are shown counted from 1. In the checklist, itemText gives the
 * headline of an item and itemDetail the explanation and remedy for the same kind.
 */
#include "texts/StudioTexts.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "logic/ScreenLayout.h"

#include "texts/ReportTexts.h"
#include "texts/ShownPath.h"
#include "texts/ToolTexts.h"

// ---- The calibration studio's picture.
namespace UserTexts::StudioPicture {

std::string fileUnreadable(const std::string& path) {
    return "画像「" + shownPath(path) + "」を読み込めません。.jpg、.jpeg、.png の画像を選んでください。";
}

std::string fullSizeFrom() {
    return "1920 x 1080 の画面は、ツールの「スクショ」で撮るか（ツールはOBSにいつも 1920 x 1080 の画面を求めます）、"
           "このスタジオの「OBSから取り込む」でOBSから直接映せます。";
}

std::string fileWrongSize(const std::string& path, int cols, int rows) {
    return "画像「" + shownPath(path) + "」は " + std::to_string(cols) + " x " + std::to_string(rows) +
           " です。ツールが判別するのは 1920 x 1080 の画面です。" + fullSizeFrom();
}

std::string folderMissing(const std::string& folder) { return "フォルダ「" + shownPath(folder) + "」が見つかりません。"; }

std::string noPictures(const std::string& folder) {
    return "フォルダ「" + shownPath(folder) + "」に画像（.jpg、.jpeg、.png）がありません。";
}

std::string settingsUnusable(const Failure& f) { return "OBSの映像を表示できません。\n" + describe(f); }

std::string liveFailed(const Failure& f) {
    std::string text = "OBSの映像を取得できません。\n" + describe(f);
    // Just these four kinds get the hint about the port and password, because they are the ones
    // that saved connection settings can cause. The last sentence is added for every kind and
    // announces an automatic retry, so this text belongs to a caller that does retry.
    switch (f.kind()) {
    case FailureKind::ObsUnreachable:
    case FailureKind::ObsPortInvalid:
    case FailureKind::ObsWrongPassword:
    case FailureKind::ObsNotIdentified:
        text += "\nポートとパスワードは、ツール本体で保存した設定を使います。";
        break;
    default:
        break;
    }
    return text + "\nしばらくすると自動でもう一度試します。";
}

std::string liveLabel(const std::string& source) { return "OBS「" + source + "」"; }

std::string recordFolderName(const std::string& stamp) { return "記録-" + stamp; }

std::string recordFolderFailed(const std::string& folder) {
    return "記録用のフォルダ「" + folder + "」を作れません。screenshot フォルダに書き込めるか確認してください。";
}

std::string recordFailed(const Failure& f) {
    return "スクリーンショットを保存できないため、記録を止めました。\n" + describe(f);
}

std::string recording(int count, const std::string& folderName) {
    return "● 記録中 " + std::to_string(count) + " 枚（" + folderName + "）";
}

std::string recordFull(int cap, const std::string& folderName) {
    return std::to_string(cap) + " 枚に達したので記録を止めました（1回の記録の上限）。「" + folderName +
           "」を開きました。続きは、もう一度「OBSから取り込む」「記録」で新しいフォルダに記録します。";
}

std::string recordOpened(int count, const std::string& folderName) {
    return "記録した " + std::to_string(count) + " 枚のフォルダ「" + folderName + "」を開きました。";
}

// index counts from 0, so the first of 12 pictures is shown as "1 / 12".
std::string folderLabel(const std::string& fileName, int index, int count) {
    return fileName + "（" + std::to_string(index + 1) + " / " + std::to_string(count) + "）";
}

}  // namespace UserTexts::StudioPicture

// ---- The calibration studio: live scores and template cutting. ----

namespace UserTexts::StudioScores {

std::string statusLabel(TemplateScore::Status status) {
    using TemplateScore::Status;
    switch (status) {
    case Status::Scored: return "比較済み";
    case Status::Missing: return "テンプレートなし";
    case Status::TooLarge: return "領域より大きい";
    case Status::EmptyRegion: return "領域が空";
    case Status::NoRegion: return "領域なし";
    }
    // The label functions in this namespace end their switch this way: no default label, so
    // compilers can warn about a new enumerator, and a "?" on screen for a value without a label.
    return "?";
}

std::string methodLabel(bool thresholded) { return thresholded ? "二値化" : "通常"; }

std::string resultLabel(bool passed, bool stopsStep) {
    // stopsStep outranks passed: a test that stops the step is shown as an error whatever its
    // comparison gave.
    if (stopsStep) return "エラー";
    return passed ? "一致" : "不一致";
}

std::string situationWords(Situation s) {
    switch (s) {
    case Situation::SENSYUTU: return "選出中";
    case Situation::BATTLE: return "対戦中";
    case Situation::MATCHING: return "対戦終了後";
    case Situation::FLAT: return "開始直後";
    case Situation::BEFOREBATTLE: return "対戦開始待ち";
    case Situation::BEFORESENSYUTU: return "選出前・未使用";
    }
    return "?";
}

std::string actionLabel(ScreenStep::Action a) {
    using ScreenStep::Action;
    switch (a) {
    case Action::DisarmCountdown: return "カウントダウン停止";
    case Action::CaptureOpponent: return "相手のパーティを保存";
    case Action::CaptureMine: return "自分のパーティを保存";
    case Action::TakePartyImage: return "パーティ画像を記憶";
    case Action::ResetStrip: return "選出画像をリセット";
    case Action::ReadPicks: return "選出番号を読む";
    case Action::SetStartTime: return "開始時刻を記録";
    case Action::ArmCountdown: return "カウントダウン開始";
    case Action::PauseAfterBattle: return "対戦後の一時停止";
    }
    return "?";
}

// Two lines for a table cell: the Japanese words first, then the name from situationName.
std::string situationCell(Situation s) { return situationWords(s) + "\n" + situationName(s); }

std::string nextState(Situation from, Situation to) { return to == from ? "そのまま" : situationCell(to); }

// Lists the actions in the order given, separated by "、". No actions gives "なし", unless the step
// stopped: then the text is just "→ エラーで停止", since a step that stops with an error should not read
// as one with nothing to do.
std::string stepActions(const std::vector<ScreenStep::Action>& actions, bool stopped) {
    std::string done;
    for (ScreenStep::Action a : actions) done += (done.empty() ? "" : "、") + actionLabel(a);
    if (stopped) return (done.empty() ? std::string() : done + " ") + "→ エラーで停止";
    return done.empty() ? "なし" : done;
}

std::string slotPicks(const std::array<int, 6>& slotPick) {
    std::string text;
    // std::string("枠") is needed because two character pointers cannot be added. A pick of 0 or
    // less means the slot has no number and shows noScore: picks that start 0, 2 give "枠1: " with
    // noScore, then "枠2: 2".
    for (std::size_t s = 0; s < slotPick.size(); ++s)
        text += (s ? "　" : "") + std::string("枠") + std::to_string(s + 1) + ": " +
                (slotPick[s] > 0 ? std::to_string(slotPick[s]) : std::string(noScore));
    return text;
}

std::string pickList(const ScreenLayout::PickList& picks, int count, bool probesLit) {
    // Lit probes are reported before count is looked at, so a leftover count cannot show an order
    // for a screen whose slots are covered.
    if (probesLit) return "確認の画面が枠を覆っているため、選出番号は読みません。";
    if (count <= 0) return "選出順: なし";
    std::string text = "選出順: ";
    // picks holds slots in the order they were picked, counted from 0: 2, 0, 4 with count 3 gives
    // "枠3 → 枠1 → 枠5". count is not checked against the size of picks, so the caller must keep it
    // within range.
    for (int k = 0; k < count; ++k) text += (k ? " → " : "") + std::string("枠") + std::to_string(picks[k] + 1);
    return text;
}

std::string testDescription(bool thresholded, const std::vector<std::string>& regions, double accuracy) {
    std::string where;
    for (const auto& r : regions) where += (where.empty() ? "" : ", ") + r;
    // Sixteen bytes hold up to 12 digits before the point with two after it; snprintf cuts off
    // anything longer instead of writing past the end.
    char acc[16];
    std::snprintf(acc, sizeof acc, "%.2f", accuracy);
    return std::string(thresholded ? "二値化テスト（画面の明るい部分だけを比べます）" : "通常テスト（グレーで比べます）") +
           "\n領域: " + where + "　精度: " + acc;
}

std::string cropSize(int width, int height) {
    return "幅 " + std::to_string(width) + " x 高さ " + std::to_string(height) + " ピクセル";
}

std::string templateFile(const std::string& path, bool exists) {
    return shownPath(path) + (exists ? "（作成済み）" : "（未作成）");
}

std::string confirmReplace(const std::string& path) {
    return "テンプレート「" + shownPath(path) + "」はすでにあります。置き換えますか？";
}

std::string saveTemplateFailed(const Failure& f) {
    return "テンプレートを保存できませんでした。テンプレートは変更されていません。\n" + describe(f);
}

std::string templateSaved(const std::string& path) { return "テンプレート「" + shownPath(path) + "」を保存しました。"; }

std::string templateChoice(const TemplateCatalogue::TemplateTest& test) {
    // "選出画面（sensyutu.jpg）": the screen in words, the file in brackets.
    return Checklist::screenName(test) + "（" + test.file + "）";
}

std::string saveAs(const TemplateCatalogue::TemplateTest& test, bool replaces) {
    return templateChoice(test) + (replaces ? "を置き換えて保存" : "として保存");
}

// matched counts the places where the current template matches, and lost how many of those the new
// one would miss, so lost must lie between 0 and matched. With matched 5 and lost 2, the text says
// that it matches 5 and that 2 of them will be lost. Pick numbers are counted in slots (か所), not
// pictures (枚), because one screenshot can show a number beside any of several slots.
std::string replaceLoss(const TemplateCatalogue::TemplateTest& test, int matched, int lost,
                        const std::string& fittedRegion) {
    const std::string unit = test.isPickNumber() ? " か所" : " 枚";
    const std::string places = test.isPickNumber() ? "スクリーンショットの枠" : "スクリーンショット";
    // This return has to come first: with matched at 0, lost would equal both 0 and matched, and
    // the next sentence would claim that the new template matches all of nothing.
    if (matched == 0) return "今の " + test.file + " は、開いているフォルダのどの" + places + "にも一致していません。";
    std::string text = "今の " + test.file + " は、開いているフォルダの" + places + " " + std::to_string(matched) + unit +
                       "に一致しています。";
    if (lost == 0)
        text += "新しいテンプレートも、そのすべてに一致します。";
    else if (lost == matched)
        text += "置き換えると、そのすべて（" + std::to_string(lost) + unit + "）に一致しなくなります。";
    else
        text += "置き換えると、そのうち " + std::to_string(lost) + unit + "に一致しなくなります。";
    // An empty fittedRegion means the comparison used the region as it is. Otherwise the user must
    // know that the counts hold for the region moved to the cutting.
    if (!fittedRegion.empty()) text += "（新しいテンプレートは、領域 " + fittedRegion + " を切り出しに合わせた位置で比べました）";
    return text;
}

std::string slotName(int slot) { return "枠" + std::to_string(slot + 1); }

std::string slotNote(bool fromParty, const std::string& partyRegion) {
    if (fromParty) return "枠は領域 " + partyRegion + " の行から決めました。違うときは選び直してください。";
    return "領域 " + partyRegion + " の行からは枠が決まりません。番号が出ている枠を選んでください。";
}

// slot is the row the cutting came from, counted from 0, and the region belongs to the top row. So
// slot serves twice: slot 2 is named 枠3, and the region is offered two slots further up. Slot 0
// needs no such shift, and a negative slot means that no slot applies, so none is mentioned.
std::string fitOffer(const std::string& region, int slot, int margin) {
    const std::string room = "周囲" + std::to_string(margin) + "ピクセル";
    if (slot > 0)
        return "領域 " + region + " を合わせる（" + slotName(slot) + "の切り出しから" + std::to_string(slot) +
               "枠上、" + room + "）";
    if (slot == 0) return "領域 " + region + " をこの切り出しに合わせる（" + slotName(slot) + "、" + room + "）";
    return "領域 " + region + " をこの切り出しに合わせる（" + room + "）";
}

std::string fitNeedsSlot(const std::string& region) {
    return "領域 " + region + " を合わせる（番号の横の枠を選んでください）";
}

std::string fitDone(const std::string& region) { return "領域 " + region + " はこの切り出しに合っています"; }

// margin appears in the text as the largest shift the stability report tries, so the caller must
// pass the value that report uses, or the explanation of the spare border no longer holds.
std::string fitNote(int margin) {
    return "安定性レポートのずれ（最大" + std::to_string(margin) +
           "ピクセル）でもテンプレートが領域に収まるよう、切り出しの周りに余白を取ります。「元に戻す」（Ctrl+Z）で戻せます。";
}

std::string cutInRegions(const std::vector<std::string>& regions) {
    std::string names;
    for (const auto& r : regions) names += (names.empty() ? "" : "、") + r;
    return "切り出した位置は、領域 " + names + " の中です。";
}

std::string chosenByRegion(const std::string& region, const TemplateCatalogue::TemplateTest& test) {
    return "切り出した位置の領域 " + region + " から、" + templateChoice(test) + "を選びました。";
}

std::string noTemplateIn(const std::vector<std::string>& regions) {
    std::string names;
    for (const auto& r : regions) names += (names.empty() ? "" : "、") + r;
    return "領域 " + names + " で比べるテンプレートはありません。";
}

std::string regionAtDemoValue(const std::string& region) {
    return "切り出した位置の領域 " + region + " は、同梱のデモの値のままです。この画面が何かは、位置からは分かりません。";
}

std::string regionTemplateMissing(const std::string& region,
                                  const std::vector<const TemplateCatalogue::TemplateTest*>& tests) {
    std::string names;
    // The pointers are followed without a test, so tests must hold no null entries. They are
    // needed just for the duration of the call, as the names are copied into the string.
    for (const auto* t : tests) names += (names.empty() ? "" : "、") + templateChoice(*t);
    return "切り出した位置の領域 " + region + " で比べる " + names +
           " はまだありません。この画面が何かは、位置からは分かりません。";
}

std::string templatesIn(const std::string& region, const std::vector<const TemplateCatalogue::TemplateTest*>& tests) {
    std::string names;
    for (const auto* t : tests) names += (names.empty() ? "" : "、") + templateChoice(*t);
    return "領域 " + region + " で比べるテンプレートは " + names + " です。";
}

namespace {

// Joins without a leading or trailing separator; an empty list gives an empty string. The test
// looks at out and not at a position, so empty parts at the front add no separator either.
std::string joinedBy(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

}  // namespace

// Describes one picture's levels in a first line and adds a warning line for limited range and
// another for upscaling. The two tests are independent, so a picture with both problems gets both
// lines.
std::string healthLine(const CaptureHealth::Health& h) {
    std::string line = "明るさ " + std::to_string(h.levels.darkest) + "〜" + std::to_string(h.levels.brightest) +
                       "　二値化テストの領域で" + std::to_string(TemplateScore::brightThreshold) + "を超える明るさ: ";
    std::vector<std::string> regions;
    std::vector<std::string> templates;
    // One pass fills two lists: region states for the first line, and template file names for the
    // warnings below. A missing region is reported as such and canFire is not asked about it. test
    // must be set in each entry.
    for (const auto& r : h.thresholded) {
        regions.push_back(r.region + (r.present ? (r.canFire() ? " あり" : " なし") : " 領域なし"));
        templates.push_back(r.test->file);
    }
    line += joinedBy(regions, "、");
    // The levels in this sentence come from the CaptureHealth constants, so the numbers follow a
    // change there, but the words around them do not. The closing sentences come from Report,
    // which keeps the advice on the range setting the same in both places.
    if (h.range == CaptureHealth::Range::Limited)
        line += "\n白が" + std::to_string(CaptureHealth::limitedWhite) + "付近で止まっています（限定範囲 " +
                std::to_string(CaptureHealth::limitedBlack) + "〜" + std::to_string(CaptureHealth::limitedWhite) +
                " のまま映っています）。このままでは二値化テスト（" + joinedBy(templates, "・") +
                "）はどんなテンプレートでも一致せず、勝敗画面と降参画面を判別できません。" + Report::probeLost() +
                Report::rangeSetting();
    if (h.detail.sharpness == CaptureHealth::Sharpness::Upscaled)
        line += "\n細かい部分がなく、1280 x 720 以下の映像を拡大した画面に見えます。このままでは二値化テスト（" +
                joinedBy(templates, "・") + "）の白い文字の縁がぼやけて、一致が不安定になります。" +
                Report::resolutionSetting();
    return line;
}

}  // namespace UserTexts::StudioScores

namespace UserTexts::Studio {

std::string probeLabel(int n) { return "白検出" + std::to_string(n + 1); }

std::string regionAdded(const std::string& region) {
    return "領域 " + region + " を追加しました。「保存」で領域ファイルに書き込みます。";
}

std::string pixelAt(int x, int y, int red, int green, int blue) {
    return "X " + std::to_string(x) + "  Y " + std::to_string(y) + "  色 R " + std::to_string(red) + " G " +
           std::to_string(green) + " B " + std::to_string(blue);
}

std::string liveRate(const std::string& label, double picturesPerSecond) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", picturesPerSecond);
    return label + "　" + rate + " 枚/秒";
}

std::string menuItem(const char* name, char accessKey) {
    // The key goes before a closing ellipsis: 「フォルダを開く(D)…」.
    static const std::string ellipsis = "…";
    std::string text = name;
    std::string tail;
    // The length is tested first because the sizes are unsigned: for a name shorter than the
    // ellipsis, the subtraction would wrap round to a huge position. The ellipsis takes several
    // bytes in UTF-8, so it is compared and removed as a whole; cutting one byte would leave a
    // broken character.
    if (text.size() >= ellipsis.size() && text.compare(text.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
        text.resize(text.size() - ellipsis.size());
        tail = ellipsis;
    }
    // Qt menus read the "&" as the mark of the access key and do not show it; the letter after it
    // is shown in the brackets. Japanese names have no Latin letter to underline, hence the added
    // one.
    return text + "(&" + accessKey + ")" + tail;
}

std::string recordTip(int cap) {
    return "OBSの映像で画面が変わるたびに、スクリーンショットを screenshot フォルダの新しいフォルダ「記録-日付-時刻」に"
           "保存します（1秒に1枚まで、" +
           std::to_string(cap) + "枚まで）。もう一度押すと止まり、そのフォルダが開きます。";
}

std::string titleFor(const std::string& regionFile, bool modified) {
    return std::string(modified ? "* " : "") + shownPath(regionFile) + " - " + windowTitle;
}

std::string saveFailed(const Failure& failure) {
    return "領域ファイルを保存できませんでした。ファイルは変更されていません。\n" + describe(failure);
}

std::string cannotStart(const Failure& failure) {
    return "調整スタジオを起動できません。\n" + describe(failure);
}

std::string coveredPixels(int top, int rows, int left, int cols) {
    // An empty or negative area has no last row or column to name, so it gets its own sentence,
    // with negative sizes shown as 0.
    if (rows <= 0 || cols <= 0) return "画面の中で空です（高さ " + std::to_string(std::max(rows, 0)) + "・幅 " +
                                        std::to_string(std::max(cols, 0)) + " ピクセル）";
    // The ranges name the last pixel that is covered, hence the - 1: top 150 with 680 rows gives
    // "行 150〜829", and left 560 with 570 columns gives "列 560〜1129".
    return "行 " + std::to_string(top) + "〜" + std::to_string(top + rows - 1) + "・列 " + std::to_string(left) + "〜" +
           std::to_string(left + cols - 1) + "（高さ " + std::to_string(rows) + "・幅 " + std::to_string(cols) +
           " ピクセル）";
}

}  // namespace UserTexts::Studio

// ---- The checklist.
namespace UserTexts::Checklist {

using ::Checklist::Item;
using ::Checklist::Kind;

std::string screenName(const TemplateCatalogue::TemplateTest& test) {
    // Tests for pick numbers must be caught here, before the switch, which goes by screen alone
    // and has no words for a number.
    if (test.isPickNumber()) return "選出番号" + std::to_string(test.pickNumber);
    using ScreenStep::Test;
    switch (test.screen) {
    case Test::Sensyutu: return "選出画面";
    case Test::Sensyutu2: return "選出画面の2つ目の形";
    case Test::SensyutuOwari: return "選出中の画面";
    case Test::Aitewomiru: return "対戦開始の画面";
    case Test::Katimake: return "勝敗画面";
    case Test::Kousan: return "降参画面";
    case Test::Win: return "勝ち画面";
    case Test::Loss: return "負け画面";
    }
    // A screen without words here is shown by its template's file name, so the user still sees
    // which template is meant.
    return test.file;
}

std::string regionWords(const std::string& region) {
    // Searched from the top by exact name. A region that is not listed, such as banme2, is
    // returned as it is, so regionLabel then gives the name twice: "banme2の領域（banme2）". A new
    // region works without an entry but reads better with one.
    static const std::pair<const char*, const char*> words[] = {
        {"sensyutu", "選出画面の見出し"},      {"sensyutuowari", "選出中の印"},
        {"aitewomiru", "対戦開始の画面"},      {"syoubuni", "勝敗画面の文字"},
        {"kousan", "降参画面の文字"},          {"opoPokemon", "相手のパーティ"},
        {"myPokemon", "自分のパーティ"},       {"mySensyutu", "選出画像の6枠"},
        {"banme1", "選出番号（いちばん上の枠）"},
        {"kati", "勝ち画面の文字"},            {"make", "負け画面の文字"},
    };
    for (const auto& [name, w] : words)
        if (region == name) return w;
    return region;
}

std::string regionLabel(const std::string& region) { return regionWords(region) + "の領域（" + region + "）"; }

std::string screenLabel(const TemplateCatalogue::TemplateTest& test) {
    return screenName(test) + "（" + test.file + "）";
}

namespace {

std::string fileName(const std::string& path) {
    // Both separators are looked for, so a path gives its last part in either form: "shots/a.png"
    // and "shots\a.png" both give "a.png". A path that ends in a separator gives an empty string.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string slotWords(int slot) { return "枠" + std::to_string(slot + 1); }

// "上20・左15ピクセル": the sides that are off.
std::string sidesWords(const std::array<int, PartyFrame::sideCount>& sides) {
    // The names are picked by index, so they must stay in the order in which PartyFrame numbers
    // its sides, and sideCount must not exceed four.
    static const char* const names[] = {"上", "下", "左", "右"};
    std::string out;
    for (int s = 0; s < PartyFrame::sideCount; ++s) {
        // Sides at 0 are left out. If all were 0, just the word "ピクセル" would remain, so callers
        // should pass at least one side that is off; previewCaption tests for that first.
        if (sides[s] == 0) continue;
        if (!out.empty()) out += "・";
        out += names[s] + std::to_string(sides[s]);
    }
    return out + "ピクセル";
}

// "上 150・下 830・左 560・右 1130": a region's four bounds.
std::string boundsWords(const Coordinate& c) {
    return "上 " + std::to_string(c.top) + "・下 " + std::to_string(c.bottom) + "・左 " + std::to_string(c.left) +
           "・右 " + std::to_string(c.right);
}

// Where the region fits the cards, said as bounds, when it is known.
std::string fittedSentence(const Item& item, const std::string& lead) {
    // Returns an empty string when no fit is known, so callers can append it without a test. lead
    // has to end so that the bounds can follow it directly, as in "位置は、".
    if (!item.fitted) return std::string();
    // bottom and right are one past the last pixel: a region from top 150 to bottom 830 covers
    // rows 150 to 829, which is 680 rows.
    return lead + boundsWords(*item.fitted) + " です（下と右は、最後の画素の次の位置です）。";
}

std::string score2(double v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The image the tool writes from a party crop: "myPokemon.jpg".
std::string captureFile(const std::string& region) {
    // The file name comes from the catalogue of captures, so the message names the file listed
    // there; the region's name with ".jpg" is just the fallback for a region the catalogue does
    // not list.
    for (const auto& c : TemplateCatalogue::captures())
        if (c.region == region) return c.file;
    return region + ".jpg";
}

// Empty when the item has no picture, so it can be added to any sentence as it stands.
std::string seenOn(const Item& item) { return item.picture.empty() ? "" : "（" + fileName(item.picture) + "）"; }

}  // namespace

// Gives the one-line headline of an item. Which fields are read depends on kind: the missing or
// unmatched screenshot kinds and the two missing template kinds follow test without checking it,
// so whoever builds such an item must set it. A new Kind needs a case here and in itemDetail;
// without one both return an empty string.
std::string itemText(const Item& item) {
    switch (item.kind) {
    case Kind::CaptureLimited:
        return "スクリーンショットの白が" + std::to_string(CaptureHealth::limitedWhite) +
               "付近で止まっています。キャプチャの色範囲を直してください";
    case Kind::PictureSizeWrong:
        // pictures above 0 means that the size was found in that many pictures of the folder;
        // otherwise the sentence speaks of the one picture on display.
        return (item.pictures > 0 ? "フォルダの画像 " + std::to_string(item.pictures) + " 枚" : std::string("表示した画像")) +
               "が " + std::to_string(item.cols) + " x " + std::to_string(item.rows) + " です（1920 x 1080 が必要です）";
    case Kind::CaptureUpscaled:
        return "スクリーンショットが拡大された映像です。キャプチャデバイスの解像度を 1920x1080 にしてください";
    case Kind::NoScreenshots: return "スクリーンショットがありません";
    case Kind::ScreenshotMissing:
        // A pick number is something that appears on a screen and not a screen of its own, so the
        // sentence asks for a screenshot in which it is showing.
        return item.test->isPickNumber() ? screenLabel(*item.test) + "が出ているスクリーンショットがありません"
                                         : screenLabel(*item.test) + "のスクリーンショットがありません";
    case Kind::ScreenshotNotMatching:
        return screenLabel(*item.test) + "のテンプレートが、撮ってある画面に一致しません（" + fileName(item.picture) +
               " で " + score2(item.score) + "）";
    case Kind::RegionUnset: return regionLabel(item.region) + "が未設定です";
    case Kind::RegionAtDemoValue: return regionLabel(item.region) + "がデモの値のままです";
    case Kind::DemoRegionsUnknown: return "同梱のデモの値が見つからないため、デモの値のままの領域を調べられません";
    case Kind::PartyNotFound:
        return regionLabel(item.region) + "に合わせるパーティの6つの枠が見つかりません" + seenOn(item);
    case Kind::PartyRegionOff:
        return regionLabel(item.region) + "がパーティの枠から外れています" +
               (item.fitted ? "（枠は " + boundsWords(*item.fitted) + "）" : std::string());
    case Kind::PartyImageSmall:
        return regionLabel(item.region) + "が " + std::to_string(item.cols) + " x " + std::to_string(item.rows) +
               " ピクセルで、選出画像のタイル6枚（" + std::to_string(ScreenLayout::partyWidth) + " x " +
               std::to_string(ScreenLayout::partyHeight) + "）に足りません";
    case Kind::PartyCropCuts: return regionLabel(item.region) + "が枠を切っています（" + sidesWords(item.sides) + "）";
    case Kind::PartyCropWide:
        return regionLabel(item.region) + "が枠より広すぎます（余白 " + sidesWords(item.sides) + "）";
    case Kind::PartyTilesCut:
        return regionLabel(item.region) + "のタイルが枠を切っています（" + sidesWords(item.sides) + "）";
    case Kind::PickNumberUnread:
        return "選出番号" + std::to_string(item.pick) + "は" + slotWords(item.slot) + "の横に出ていますが、読めません" +
               seenOn(item);
    case Kind::PickNumberWrongSlot:
        return "選出番号" + std::to_string(item.pick) + "は" + slotWords(item.slot) + "の横に出ていますが、" +
               slotWords(item.otherSlot) + "として読まれます" + seenOn(item);
    case Kind::ProbesOffSlots:
        return "白検出の位置が、枠から" + std::to_string(item.pixels) + "ピクセル外れています";
    case Kind::ProbesAlwaysLit: return "白検出が、どの選出画面でも反応します（選出番号を読みません）";
    case Kind::UnsavedChanges: return "領域の変更が保存されていません";
    case Kind::TemplateMissing: return screenName(*item.test) + "のテンプレート（" + item.test->file + "）がありません";
    case Kind::OptionalTemplateMissing:
        return screenName(*item.test) + "のテンプレート（" + item.test->file + "、任意）がまだありません";
    }
    return std::string();
}

// Gives the longer text that belongs to itemText's headline: what the problem leads to and what to
// do about it. It relies on the same fields being set for each kind.
std::string itemDetail(const Item& item) {
    switch (item.kind) {
    case Kind::CaptureLimited: return Report::folderLimited();
    case Kind::PictureSizeWrong:
        return "ツールは 1920 x 1080 の画面しか判別せず、この画像では調整できません。" + StudioPicture::fullSizeFrom();
    case Kind::CaptureUpscaled: return Report::folderUpscaled();
    case Kind::NoScreenshots:
        return "ツールの「スクショ」でゲームの各画面を撮り、「フォルダを開く…」でそのフォルダを開いてください。";
    case Kind::ScreenshotMissing:
        return "フォルダのどの画像でも「" + item.test->file + "」が一致せず、" + screenName(*item.test) +
               "に近い画像もありません。その画面のスクリーンショットを撮り足すか、"
               "撮ってあるならテンプレートと領域が合っているか確かめてください。";
    case Kind::ScreenshotNotMatching:
        // Both the score and the accuracy the test asks for are shown, so the user can judge how
        // far the closest picture is from matching.
        return "「" + fileName(item.picture) + "」が" + screenName(*item.test) + "にいちばん近く（スコア " +
               score2(item.score) + "、精度 " + score2(item.test->accuracy) +
               "）、ほかの画面ではこれほど近くなりません。その画像を開いて、テンプレートを切り出し直すか、"
               "領域を合わせてください。別の画面だったなら、" + screenName(*item.test) +
               "のスクリーンショットを撮り足してください。";
    case Kind::RegionUnset:
        return "ツールは領域ファイルからこの領域を読みます。画像の上で位置を決めて保存してください。";
    case Kind::RegionAtDemoValue:
        return "同梱のデモ画面に合わせた値です。自分のキャプチャのスクリーンショットで位置を合わせてください。";
    // The empty list leaves out the part about the places searched, which an item does not carry.
    case Kind::DemoRegionsUnknown: return demoNotFound({});
    case Kind::PartyNotFound:
        return "選出画面の画像" + seenOn(item) +
               "に、115ピクセルおきに縦に並ぶ6つの枠が見つかりません。枠が背景と見分けにくい画面か、"
               "選出画面でない画像です。「パーティの切り出しを見る…」で確かめてください。";
    case Kind::PartyRegionOff:
        return "この領域は、選出画面" + seenOn(item) + "のパーティの枠の半分も含んでいません。" +
               fittedSentence(item, "枠にぴったり合う位置は、");
    case Kind::PartyImageSmall:
        // The tile and party sizes come from ScreenLayout. The rule "right = left + width" holds
        // because right and bottom are one past the last pixel; no 1 is to be subtracted.
        return std::string("選出画像（") + TemplateCatalogue::stripFile + "）のタイルは、この領域から " +
               std::to_string(ScreenLayout::tileWidth) + " x " + std::to_string(ScreenLayout::tileHeight) +
               " ピクセルずつ切り出されます。足りない列や行は、タイルの境目の黒い線になります。"
               "下と右は最後の画素の次の位置なので、右は 左 + " + std::to_string(ScreenLayout::partyWidth) +
               "、下は 上 + " + std::to_string(ScreenLayout::partyHeight) + " にしてください。";
    case Kind::PartyCropCuts:
        return "配信に出す画像「" + captureFile(item.region) + "」で、パーティの枠の一部が切れます" + seenOn(item) +
               "。書いた辺を外側へ広げてください。" + fittedSentence(item, "枠にぴったり合う位置は、");
    case Kind::PartyCropWide:
        return "配信に出す画像「" + captureFile(item.region) + "」に、枠の外の背景が入ります" + seenOn(item) +
               "。余白が、枠と枠のすきまより広くなっています。書いた辺を内側へ寄せてください。" +
               fittedSentence(item, "枠にぴったり合う位置は、");
    case Kind::PartyTilesCut:
        // The spacing and tile size are written out in the text, so a change of the layout must be
        // carried over by hand. They fit together: the sixth tile starts 5 x 115 = 575 pixels
        // below the region's top and ends at 575 + 105 = 680.
        return std::string("選出画像（") + TemplateCatalogue::stripFile +
               "）のタイルは、この領域の上端と左端から、115ピクセルおきに 570 x 105 ピクセルずつ切り出されます。"
               "タイルが枠の一部を切っています" + seenOn(item) + "。領域の大きさは変えずに動かしてください。" +
               fittedSentence(item, "どのタイルにも枠がまん中に入る位置は、");
    case Kind::PickNumberUnread:
        return "番号の出る位置に banme1（とその下の banme2〜6）がありません。その画像で番号を囲んで切り出し、"
               "banme1 を合わせてください。";
    case Kind::PickNumberWrongSlot:
        return "banme1 は、いちばん上の枠の番号の位置です（banme2〜6 は115ピクセルずつ下）。いまは" +
               slotWords(item.otherSlot) + "の行にあるため、" + slotWords(item.slot) +
               "の番号を別の枠として読みます。banme1 をいちばん上の枠の行に動かしてください。";
    case Kind::ProbesOffSlots:
        // The probe positions are literal text, here and in the next case, so both sentences must
        // be edited if the probes move. The advice is to correct the source in OBS, because these
        // positions are fixed and no region can move them.
        return "確認の窓が出ているかを調べる白検出は、画面の決まった位置（上から165ピクセル、そこから115ピクセルおき、"
               "左から1144〜1152ピクセル）を見ます。このキャプチャでは枠がそこから上下にずれているため、"
               "確認の窓が出ていても選出番号を読んでしまうことがあります。OBSでソースの位置と大きさ"
               "（「変換」→「画面に合わせる」）を直してください。";
    case Kind::ProbesAlwaysLit:
        return "白検出の位置（上から165ピクセル、そこから115ピクセルおき、左から1144〜1152ピクセル）に、"
               "確認の窓のない画面でも白いものが映っています。その間ツールは選出番号を読みません。"
               "OBSでソースの位置と大きさを直してください。";
    case Kind::UnsavedChanges: return "ツールは領域ファイルを読みます。「保存」（Ctrl+S）で書き込んでください。";
    case Kind::TemplateMissing:
        return screenName(*item.test) +
               "のスクリーンショットを表示し、画像の上で範囲を選んで切り出し、保存してください。";
    case Kind::OptionalTemplateMissing:
        // front() needs at least one region in the test; an empty list here would be undefined
        // behaviour.
        return "勝ち画面と負け画面のテンプレートは任意です。なくてもツールは動き、戦績の勝敗は「不明」になります。"
               "勝敗を残すなら、" + screenName(*item.test) +
               "のスクリーンショットを表示し、範囲を選んで切り出し、保存してください。使わないなら、領域ファイルから領域「" +
               item.test->regions.front() + "」を除くとこの項目は出なくなります。";
    }
    return std::string();
}

std::string previewSlot(int slot) { return slotWords(slot); }

std::string previewOf(const std::string& picture) { return "「" + fileName(picture) + "」で測りました。"; }

// Sums up how one party region fits the cards that were found. The two early returns must stay in
// front: without cards there is nothing to measure, and the last line follows fit.cards; for a
// region off the cards, the distances of the sides would say little.
std::string previewCaption(const ::Checklist::PartyFit& fit) {
    std::string text = regionLabel(fit.region) + ": ";
    if (!fit.cards) return text + "枠が見つかりません";
    if (fit.offCards) return text + "パーティの枠から外れています";
    // Cuts and spare room are kept in separate arrays, with 0 for sides of the other sort, so that
    // sidesWords skips them. A top side cutting 20 and a left side 15 too wide give
    // "枠を切っています（上20ピクセル）" and "広すぎます（余白 左15ピクセル）".
    std::array<int, PartyFrame::sideCount> cuts{}, wide{};
    for (int s = 0; s < PartyFrame::sideCount; ++s) {
        if (fit.sides[s].fit == PartyFrame::Fit::Cuts) cuts[s] = fit.sides[s].pixels;
        if (fit.sides[s].fit == PartyFrame::Fit::Wide) wide[s] = fit.sides[s].pixels;
    }
    const bool anyCut = cuts != std::array<int, PartyFrame::sideCount>{};
    const bool anyWide = wide != std::array<int, PartyFrame::sideCount>{};
    std::vector<std::string> said;
    if (fit.fits()) said.push_back("合っています");
    if (anyCut) said.push_back("枠を切っています（" + sidesWords(cuts) + "）");
    if (anyWide) said.push_back("広すぎます（余白 " + sidesWords(wide) + "）");
    if (fit.tilesShort)
        said.push_back("タイル6枚（" + std::to_string(ScreenLayout::partyWidth) + " x " +
                       std::to_string(ScreenLayout::partyHeight) + "）に足りません");
    // None of the phrases applied, so the sides could not be judged; saying so avoids a caption
    // that jumps from the region's name straight to the card height.
    if (said.empty()) said.push_back("辺が分かりません");
    for (size_t i = 0; i < said.size(); ++i) text += (i ? "、" : "") + said[i];
    return text + "　枠の高さ " + std::to_string(fit.cards->height) + "、すきま " + std::to_string(fit.cards->gap());
}

std::string demoNotFound(const std::vector<std::string>& looked) {
    std::string text =
        "同梱のひな形（work/json/coordinate.json）が見つかりません。領域がデモの値のままかどうかは分かりません。";
    if (!looked.empty()) {
        text += "探した場所:";
        for (const auto& l : looked) text += "\n" + l;
    }
    return text;
}

}  // namespace UserTexts::Checklist

namespace UserTexts::StudioRecord {

std::string result(MatchRecord::Result r, bool corrected) {
    // Anything other than a win or a loss reads as unknown, and the mark for a correction can
    // follow any of the three.
    std::string s = r == MatchRecord::Result::Win ? "勝ち" : r == MatchRecord::Result::Loss ? "負け" : "不明";
    return corrected ? s + "（訂正）" : s;
}

std::string length(long long seconds) {
    // A negative length stands for "not known"; 0 is a real length and gives "0分0秒". There is no
    // unit for hours and no padding: 3725 seconds give "62分5秒".
    if (seconds < 0) return unknownLength;
    return std::to_string(seconds / 60) + "分" + std::to_string(seconds % 60) + "秒";
}

std::string totals(int wins, int losses, int unknown) {
    std::string s = std::to_string(wins) + "勝" + std::to_string(losses) + "敗";
    if (unknown > 0) s += "（不明" + std::to_string(unknown) + "）";
    // Unknown results are left out of the rate. Adding half the divisor before the integer
    // division rounds to the nearest percent: 2 wins and 1 loss give (200 + 1) / 3 = 67. The
    // condition also keeps the divisor from being 0.
    if (wins + losses > 0) s += "　勝率" + std::to_string((wins * 100 + (wins + losses) / 2) / (wins + losses)) + "%";
    return s;
}

std::string writeFailed(const std::string& path) {
    return "戦績ファイルに書き込めませんでした。訂正や新しい配信は記録されていません。\n"
           "ファイルが読み取り専用になっていないか、同じ名前のフォルダがないか、ディスクに空きがあるか確認して、もう一度押してください。\n" +
           path;
}

std::string streamCause(const std::optional<MatchHistory::StreamCause>& cause) {
    // A stream without a recorded cause is described as matches after a gap, so this must be
    // tested before the value is read.
    if (!cause) return "間があいた後の対戦";
    switch (*cause) {
    case MatchHistory::StreamCause::Obs: return "OBSの配信開始";
    case MatchHistory::StreamCause::Gap: return "4時間より長くあいた後の起動";
    // Leaves the switch for the return below, which therefore also serves any value that has no
    // case.
    case MatchHistory::StreamCause::Button: break;
    }
    return "「新しい配信」ボタン";
}

std::string streamItem(MatchHistory::Clock::time_point start, const std::optional<MatchHistory::StreamCause>& cause,
                       int wins, int losses) {
    // Keeps the first 16 characters of the time. That number depends on the layout timeText
    // writes, so check it, here and in streamTotals, if that layout changes; a shorter text would
    // be kept whole.
    return MatchHistory::timeText(start).substr(0, 16) + "　" + streamCause(cause) + "　" + std::to_string(wins) + "勝" +
           std::to_string(losses) + "敗";
}

std::string streamTotals(MatchHistory::Clock::time_point start, const std::optional<MatchHistory::StreamCause>& cause,
                         const std::string& totals) {
    // totals is the parameter here and hides the function of the same name: the caller passes the
    // finished text.
    return MatchHistory::timeText(start).substr(0, 16) + "から（" + streamCause(cause) + "）　" + totals;
}

// Returns an empty string when both counts are 0, so there is no note to show. The wide space is
// added just when both parts are present.
std::string notes(int skippedLines, int loosePictures) {
    std::string s;
    if (skippedLines > 0) s += "読めなかった行: " + std::to_string(skippedLines) + "行（壊れた行や、ほかのプログラムが書いた行）";
    if (loosePictures > 0) {
        if (!s.empty()) s += "　";
        s += "記録の行がない画像: " + std::to_string(loosePictures) + "件（表の「" + std::string(looseResult) + "」）";
    }
    return s;
}

}  // namespace UserTexts::StudioRecord
