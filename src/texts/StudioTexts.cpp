#include "texts/StudioTexts.h"

#include <cstdio>

#include "texts/ReportTexts.h"
#include "texts/ShownPath.h"
#include "texts/ToolTexts.h"

// ---- The calibration studio's picture.
namespace UserTexts::StudioPicture {

std::string fileUnreadable(const std::string& path) {
    return "画像「" + shownPath(path) + "」を読み込めません。.jpg、.jpeg、.png の画像を選んでください。";
}

std::string fileWrongSize(const std::string& path, int cols, int rows) {
    return "画像「" + shownPath(path) + "」は " + std::to_string(cols) + " x " + std::to_string(rows) +
           " です。1920 x 1080 のスクリーンショットを選んでください。";
}

std::string folderMissing(const std::string& folder) { return "フォルダ「" + shownPath(folder) + "」が見つかりません。"; }

std::string noPictures(const std::string& folder) {
    return "フォルダ「" + shownPath(folder) + "」に画像（.jpg、.jpeg、.png）がありません。";
}

std::string settingsUnusable(const Failure& f) { return "OBSの映像を表示できません。\n" + describe(f); }

std::string liveFailed(const Failure& f) {
    std::string text = "OBSの映像を取得できません。\n" + describe(f);
    switch (f.kind()) {
    case FailureKind::ObsUnreachable:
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
    return "?";
}

std::string methodLabel(bool thresholded) { return thresholded ? "二値化" : "通常"; }

std::string resultLabel(bool passed, bool stopsStep) {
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

std::string situationCell(Situation s) { return situationWords(s) + "\n" + situationName(s); }

std::string nextState(Situation from, Situation to) { return to == from ? "そのまま" : situationCell(to); }

std::string stepActions(const std::vector<ScreenStep::Action>& actions, bool stopped) {
    std::string done;
    for (ScreenStep::Action a : actions) done += (done.empty() ? "" : "、") + actionLabel(a);
    if (stopped) return (done.empty() ? std::string() : done + " ") + "→ エラーで停止";
    return done.empty() ? "なし" : done;
}

std::string slotPicks(const std::array<int, 6>& slotPick) {
    std::string text;
    for (std::size_t s = 0; s < slotPick.size(); ++s)
        text += (s ? "　" : "") + std::string("枠") + std::to_string(s + 1) + ": " +
                (slotPick[s] > 0 ? std::to_string(slotPick[s]) : std::string(noScore));
    return text;
}

std::string pickList(const std::array<int, 4>& picks, int count, bool probesLit) {
    if (probesLit) return "確認の画面が枠を覆っているため、選出番号は読みません。";
    if (count <= 0) return "選出順: なし";
    std::string text = "選出順: ";
    for (int k = 0; k < count; ++k) text += (k ? " → " : "") + std::string("枠") + std::to_string(picks[k] + 1);
    return text;
}

std::string testDescription(bool thresholded, const std::vector<std::string>& regions, double accuracy) {
    std::string where;
    for (const auto& r : regions) where += (where.empty() ? "" : ", ") + r;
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

std::string fitOffer(const std::string& region, const std::string& through, int margin) {
    const std::string room = "周囲" + std::to_string(margin) + "ピクセル";
    if (!through.empty())
        return "領域 " + region + " を合わせる（" + through + " での切り出しから、" + room + "）";
    return "領域 " + region + " をこの切り出しに合わせる（" + room + "）";
}

std::string fitDone(const std::string& region) { return "領域 " + region + " はこの切り出しに合っています"; }

std::string fitNote(int margin) {
    return "安定性レポートのずれ（最大" + std::to_string(margin) +
           "ピクセル）でもテンプレートが領域に収まるよう、切り出しの周りに余白を取ります。「元に戻す」（Ctrl+Z）で戻せます。";
}

std::string chosenByRegion(const std::string& region, const std::string& file) {
    return "切り出した位置の領域 " + region + " から、テンプレート " + file + " を選びました。";
}

std::string noTemplateIn(const std::string& region) {
    return "領域 " + region + " で比べるテンプレートはありません。作るテンプレートを選んでください。";
}

namespace {

std::string joinedBy(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

}  // namespace

std::string healthLine(const CaptureHealth::Health& h) {
    std::string line = "明るさ " + std::to_string(h.levels.darkest) + "〜" + std::to_string(h.levels.brightest) +
                       "　二値化テストの領域で" + std::to_string(TemplateScore::brightThreshold) + "を超える明るさ: ";
    std::vector<std::string> regions;
    std::vector<std::string> templates;
    for (const auto& r : h.thresholded) {
        regions.push_back(r.region + (r.present ? (r.canFire() ? " あり" : " なし") : " 領域なし"));
        templates.push_back(r.test->file);
    }
    line += joinedBy(regions, "、");
    if (h.range == CaptureHealth::Range::Limited)
        line += "\n白が" + std::to_string(CaptureHealth::limitedWhite) + "付近で止まっています（限定範囲 " +
                std::to_string(CaptureHealth::limitedBlack) + "〜" + std::to_string(CaptureHealth::limitedWhite) +
                " のまま映っています）。このままでは二値化テスト（" + joinedBy(templates, "・") +
                "）はどんなテンプレートでも一致せず、勝敗画面と降参画面を判別できません。" + Report::rangeSetting();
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

std::string titleFor(const std::string& regionFile, bool modified) {
    return std::string(modified ? "* " : "") + shownPath(regionFile) + " - " + windowTitle;
}

std::string saveFailed(const Failure& failure) {
    return "領域ファイルを保存できませんでした。ファイルは変更されていません。\n" + describe(failure);
}

std::string cannotStart(const Failure& failure) {
    return "調整スタジオを起動できません。\n" + describe(failure);
}

}  // namespace UserTexts::Studio

// ---- The checklist.
namespace UserTexts::Checklist {

using ::Checklist::Item;
using ::Checklist::Kind;

std::string screenName(const TemplateCatalogue::TemplateTest& test) {
    if (test.isPickNumber()) return "選出番号" + std::to_string(test.pickNumber);
    using ScreenStep::Test;
    switch (test.screen) {
    case Test::Sensyutu: return "選出画面";
    case Test::Sensyutu2: return "選出画面（2つ目の形）";
    case Test::SensyutuOwari: return "選出中の画面";
    case Test::Aitewomiru: return "対戦開始の画面";
    case Test::Katimake: return "勝敗画面";
    case Test::Kousan: return "降参画面";
    }
    return test.file;
}

std::string itemText(const Item& item) {
    switch (item.kind) {
    case Kind::CaptureLimited:
        return "スクリーンショットの白が" + std::to_string(CaptureHealth::limitedWhite) +
               "付近で止まっています。キャプチャの色範囲を直してください";
    case Kind::NoScreenshots: return "スクリーンショットがありません";
    case Kind::ScreenshotMissing:
        return item.test->isPickNumber() ? screenName(*item.test) + "が出ているスクリーンショットがありません"
                                         : screenName(*item.test) + "のスクリーンショットがありません";
    case Kind::RegionUnset: return "領域「" + item.region + "」が未設定です";
    case Kind::RegionAtDemoValue: return "領域「" + item.region + "」がデモの値のままです";
    case Kind::TemplateMissing:
        return "テンプレート「" + item.test->file + "」（" + screenName(*item.test) + "）がありません";
    }
    return std::string();
}

std::string itemDetail(const Item& item) {
    switch (item.kind) {
    case Kind::CaptureLimited: return Report::folderLimited();
    case Kind::NoScreenshots:
        return "ツールの「スクショ」でゲームの各画面を撮り、「フォルダを開く…」でそのフォルダを開いてください。";
    case Kind::ScreenshotMissing:
        return "フォルダのどの画像でも「" + item.test->file +
               "」が一致しません。その画面のスクリーンショットを撮り足すか、"
               "撮ってあるならテンプレートと領域が合っているか確かめてください。";
    case Kind::RegionUnset:
        return "ツールは領域ファイルからこの領域を読みます。画像の上で位置を決めて保存してください。";
    case Kind::RegionAtDemoValue:
        return "同梱のデモ画面に合わせた値です。自分のキャプチャのスクリーンショットで位置を合わせてください。";
    case Kind::TemplateMissing:
        return screenName(*item.test) +
               "のスクリーンショットを表示し、画像の上で範囲を選んで切り出し、保存してください。";
    }
    return std::string();
}

}  // namespace UserTexts::Checklist
