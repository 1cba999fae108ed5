/*
 * Turns failures, report results, checklist items and studio values into the Japanese sentences
 * and labels the user reads. describe() is the base for failures: the wrappers for start, save,
 * run and studio errors put a heading before its sentence and sometimes advice after it. The
 * colour range advice is likewise built once, in Capture, and reused by the report and the
 * checklist. The functions work from their arguments and constants and return new strings, so they
 * need no order of calls. Codes without a text of their own mostly come back as they are, as "?"
 * or as an empty string.
 */
#include "other/UserTexts.h"

#include <cstdio>

#include "logic/CaptureHealth.h"
#include "logic/Checklist.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"
#include "obsws/ObsWsErrors.h"

namespace UserTexts {

namespace {
// 「subject」, or nothing when the failure names nothing.
std::string quoted(const std::string& subject) { return subject.empty() ? std::string() : "「" + subject + "」"; }
}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// newly added kind. Until it gets a case, such a kind ends in the general sentence at the bottom,
// as Internal does.
std::string describe(const Failure& f) {
    // Already carries its brackets, or is empty when the failure names nothing, so the sentences
    // below can insert it without a test of their own.
    const std::string s = quoted(f.subject());
    switch (f.kind()) {
    case FailureKind::ObsUnreachable:
        return "OBSに接続できません。OBSが起動しているか、ポートが正しいか確認してください。";
    case FailureKind::ObsWrongPassword:
        return "パスワードが違うため、OBSが接続を断りました。";
    case FailureKind::ObsClosed:
        return "OBSが接続を切ったか、終了しました。";
    case FailureKind::ObsNoAnswer:
        return "OBSが制限時間内に応答しませんでした。";
    case FailureKind::ObsMessageTooLarge:
        return "OBSから届いたメッセージが大きさの上限を超えたため、接続を切りました。";
    case FailureKind::ObsNotIdentified:
        return "OBSとの接続が確立していません。";
    case FailureKind::ObsProtocol:
        return "OBSからの応答を読み取れませんでした。";
    // Without a subject the words for "source" and the particle after it must go too, or the
    // sentence would be broken. The code is shown in both forms.
    case FailureKind::ObsRequestFailed:
        return "OBSが" + (s.empty() ? std::string() : "ソース" + s + "の") + "画像の要求に失敗を返しました（コード " +
               std::to_string(f.code()) + "）。認識ソースを確認してください。";
    case FailureKind::Cancelled:
        return "停止ボタンで処理を中断しました。";
    case FailureKind::SourceNotFound:
        return sourceMessage;
    case FailureKind::FrameNoImageData:
        return "OBSの応答に画像データがありませんでした。";
    case FailureKind::FrameNotJpeg:
        return "OBSから届いた画像をJPEGとして読み込めませんでした。";
    case FailureKind::FrameWrongSize:
        return "OBSから届いた画像の大きさが1920 x 1080ではありません。映像キャプチャデバイスの解像度を確認してください。";
    case FailureKind::OutputFolderMissing:
        return "出力先" + s + "のフォルダがありません。";
    case FailureKind::DiskFull:
        return "ディスクに空きがないため、" + s + "を書き込めません。";
    case FailureKind::FileWriteFailed:
        return "ファイル" + s + "を書き込めません。";
    case FailureKind::TemplateUnreadable:
        return "テンプレート画像" + s + "を読み込めません。";
    case FailureKind::RegionMissing:
        return "領域" + s + "が座標ファイルにありません。";
    case FailureKind::EmptyCrop:
        return "領域" + s + "の切り抜きが空です。座標ファイルと映像の解像度を確認してください。";
    case FailureKind::NoFrameYet:
        return "認識する画像がまだありません。";
    // The detail is what tells a missing file from a malformed one, so it follows in parentheses;
    // with an empty detail the parentheses are left out as well.
    case FailureKind::SettingsFileUnusable:
        return "設定ファイル" + s + "を使えません" + (f.detail().empty() ? "" : "（" + f.detail() + "）") + "。";
    case FailureKind::RegionFileUnusable:
        return "座標ファイル" + s + "を使えません" + (f.detail().empty() ? "" : "（" + f.detail() + "）") + "。";
    case FailureKind::MatchTimeInvalid:
        return "対戦時間" + s + "を分単位の整数として読めません。半角または全角の数字で入力してください。";
    case FailureKind::Internal:
        break;
    }
    return "予期しないエラーが起きました。詳しくは標準エラー出力を確認してください。";
}

// An empty result means there is no cause worth adding, and connectionMessageFor() relies on that
// to leave out the second line. A kind such as ObsUnreachable therefore gives the plain connection
// message.
std::string causeLine(FailureKind cause) {
    switch (cause) {
    case FailureKind::ObsWrongPassword:
        return "原因: パスワードが違います（OBSが認証を断りました）。";
    case FailureKind::ObsClosed:
        return "原因: OBSが接続を切ったか、終了しました。";
    case FailureKind::ObsNoAnswer:
        return "原因: OBSが制限時間内に応答しませんでした。";
    case FailureKind::ObsMessageTooLarge:
        return "原因: OBSから届いたメッセージが大きさの上限を超えました。";
    default:
        return std::string();
    }
}

std::string connectionMessageFor(FailureKind cause) {
    const std::string line = causeLine(cause);
    return line.empty() ? std::string(connectionMessage) : std::string(connectionMessage) + "\n" + line;
}

std::string recognitionStopped(const Failure& f) {
    return "画像認識が停止しました。\n" + describe(f) + "\n停止ボタンを押してから起動ボタンを押すと再開します。";
}

// Picks the message for a run that ended by itself. The order matters: a missing source has its
// own fixed message, a connection that was not established gets the connection message, and what
// remains is reported as a stop of the recognition.
std::string runEnded(const Failure& f) {
    if (f.kind() == FailureKind::SourceNotFound) return sourceMessage;
    // Tested by type because the kind is needed for the cause: an ObsNotIdentifiedError of kind
    // ObsWrongPassword gets the connection message with the password line, while another failure
    // type of the same kind goes on to recognitionStopped().
    if (dynamic_cast<const ObsNotIdentifiedError*>(&f)) return connectionMessageFor(f.kind());
    return recognitionStopped(f);
}

std::string startFailed(const Failure& f) {
    // This sentence already tells the user which entry to correct, so it stands without the
    // heading.
    if (f.kind() == FailureKind::MatchTimeInvalid) return describe(f);
    return "起動できませんでした。\n" + describe(f);
}

std::string startupFailed(const Failure& f) { return "起動できません。\n" + describe(f); }

// The promise that the file is unchanged holds because SettingsFile::save() replaces it by a
// rename, so text added here must stay true to that.
std::string saveFailed(const Failure& f) {
    return "設定を保存できませんでした。設定ファイルは変更されていません。\n" + describe(f);
}

std::string screenshotFailed(const std::string& path) {
    return "スクリーンショットを保存できませんでした。\n" + path + "\nscreenshot フォルダがあるか確認してください。";
}

}  // namespace UserTexts

namespace UserTexts::Report {

std::string folderMissing(const std::string& folder) {
    return "画像フォルダ「" + folder + "」が見つかりません。スクリーンショットのフォルダを指定してください。";
}

std::string noPictures(const std::string& folder) {
    return "フォルダ「" + folder + "」に画像（.jpg、.jpeg、.png）がありません。スクリーンショットを撮ってから実行してください。";
}

std::string noUsablePictures(const std::string& folder) {
    return "フォルダ「" + folder + "」に使える画像がありません（1920 x 1080 の画像が必要です）。";
}

std::string cannotReport(const Failure& f) { return "レポートを作れません。\n" + describe(f); }

std::string pictureUnreadable(const std::string& path) {
    return "画像「" + path + "」を読み込めないため、飛ばしました。";
}

// The size is given as columns by rows, that is width first, to match the 1920 x 1080 in the same
// sentence.
std::string pictureWrongSize(const std::string& path, int cols, int rows) {
    return "画像「" + path + "」は " + std::to_string(cols) + " x " + std::to_string(rows) +
           " で、1920 x 1080 ではないため、飛ばしました。";
}

std::string templateMissing(const std::string& path) {
    return "テンプレート画像「" + path + "」が見つかりません。このテンプレートは unused になります。";
}

std::string description() {
    return "画像フォルダのスクリーンショット（.jpg、.jpeg、.png）すべてでテンプレートを試し、\n"
           "テンプレートごとの一致数、一致度の余裕、判定（ok / fragile / unused）をCSVで標準出力に書きます。\n"
           "画像フォルダを省くと作業フォルダのスクリーンショットのフォルダを使います。";
}

// Turns a perturbation's key into words. The keys are compared whole, so their order in the table
// does not matter, and a key without an entry is shown as it is instead of being lost.
std::string perturbationLabel(const std::string& name) {
    static const std::pair<const char*, const char*> labels[] = {
        {"brightness+5%", "明るさ +5%"},       {"brightness-5%", "明るさ -5%"},
        {"contrast+5%", "コントラスト +5%"},    {"contrast-5%", "コントラスト -5%"},
        {"shift-right-1px", "右に1ピクセルずれ"}, {"shift-left-1px", "左に1ピクセルずれ"},
        {"shift-down-1px", "下に1ピクセルずれ"},  {"shift-up-1px", "上に1ピクセルずれ"},
        {"shift-right-2px", "右に2ピクセルずれ"}, {"shift-left-2px", "左に2ピクセルずれ"},
        {"shift-down-2px", "下に2ピクセルずれ"},  {"shift-up-2px", "上に2ピクセルずれ"},
        {"blur", "わずかなぼかし"},             {"jpeg70", "JPEG 画質70で再圧縮"},
    };
    // The name is a std::string, so this compares characters, not pointers.
    for (const auto& [key, label] : labels)
        if (name == key) return label;
    return name;
}

// The verdict words also steer advice(), which compares the same spellings; a new verdict needs an
// entry in both. Here an unknown one is shown unchanged.
std::string verdictLabel(const std::string& verdict) {
    if (verdict == "ok") return "良好";
    if (verdict == "fragile") return "危うい";
    if (verdict == "unused") return "一致なし";
    if (verdict == "limited_range") return "色範囲のため一致なし";
    return verdict;
}

// Builds the advice for one template. Three verdicts have a fixed answer and ignore the other
// arguments; otherwise each reason that applies adds its own lines.
std::string advice(const std::string& verdict, bool matchTooClose, bool missTooClose,
                   const std::string& breakingPerturbation) {
    if (verdict == "unused")
        return "このテンプレートに一致するスクリーンショットがありません。この画面のスクリーンショットを撮り足すか、"
               "テンプレートと領域が合っているか確かめてください。";
    // Recutting the template cannot help while white stays too dark for the thresholded test, so
    // the advice turns to the capture's settings instead.
    if (verdict == "limited_range")
        return "スクリーンショットの白が" + std::to_string(CaptureHealth::limitedWhite) +
               "付近で止まっているため、二値化テストはどのテンプレートでも一致できません。"
               "テンプレートを切り直す前に、キャプチャの色範囲を直してください。" +
               Capture::rangeSetting();
    if (verdict == "ok") return "基準まで十分な余裕があります。";
    std::string text;
    // The newline goes before each line but the first, so the text never ends in one. With both
    // flags set and "blur" as the perturbation the result has three parts; with no reason at all
    // it is empty.
    auto add = [&text](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
    if (matchTooClose)
        add("自分の画面でも一致度が基準ぎりぎりです。ずれやぼやけのないスクリーンショットから、"
            "テンプレートを切り出し直してください。");
    if (missTooClose)
        add("別の画面でも一致度が基準に近くなります。その画面と違う部分だけが入るように、"
            "テンプレートを小さく切り出してください。");
    const std::string& p = breakingPerturbation;
    // rfind() with position 0 tests for a prefix, so "shift-left-1px" and "shift-down-2px" take
    // the same branch. Non-empty names that match no prefix, such as "blur" and "jpeg70", fall to
    // the last one.
    if (p.rfind("shift-", 0) == 0)
        add("映像が1～2ピクセルずれると一致しなくなります。領域をテンプレートより上下左右に広げてください。");
    else if (p.rfind("brightness", 0) == 0 || p.rfind("contrast", 0) == 0)
        add("明るさやコントラストが少し変わると一致しなくなります。今の配信環境で撮ったスクリーンショットから"
            "切り出し直し、日を変えて撮ったスクリーンショットでも確かめてください。");
    else if (!p.empty())
        add("映像が少しぼやけたり画質が落ちたりすると一致しなくなります。細かい模様の少ない、"
            "はっきりした部分を選んで切り出してください。");
    return text;
}


// ---- The studio's report view.

namespace {
// Three decimals for scores and margins: 0.98 becomes "0.980". snprintf keeps within the buffer
// and cuts a longer number short.
std::string fixed3(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}
}  // namespace

std::string viewRunning(int pictures) {
    return "画像 " + std::to_string(pictures) + " 枚でテンプレートを試しています…";
}

std::string viewFinished(int pictures, int selection) {
    return "完了しました。画像 " + std::to_string(pictures) + " 枚（うち選出画面 " + std::to_string(selection) +
           " 枚）で試しました。";
}

// The sentence names the total first: 12 pictures of a total of 40 read as "of 40 pictures, the
// results up to 12". Swapped arguments would compile unnoticed, since both are int.
std::string viewCancelled(int pictures, int total) {
    return "中止しました。画像 " + std::to_string(total) + " 枚のうち " + std::to_string(pictures) +
           " 枚までの結果です。";
}

std::string viewTemplateMissing(const std::string& path) {
    return "テンプレート画像「" + path + "」が見つかりません。このテンプレートは「一致なし」になります。";
}

std::string viewCannotStart() { return "レポートを始められませんでした。もう一度実行してください。"; }

// Says which of the three margins is the smallest, by how much, and where it was found. The
// perturbation's name is used only when the margin is neither of the "match" nor of the "miss"
// kind.
std::string viewSmallestMargin(const std::string& marginOf, double margin, const std::string& perturbation,
                               const std::string& picture, const std::string& region) {
    std::string what;
    if (marginOf == "match")
        what = "一致の最低";
    else if (marginOf == "miss")
        what = "不一致の最高";
    else
        what = "揺らぎ（" + perturbation + "）での最低";
    // The words carry the sign, so the number is shown without it: -0.02 reads as 0.020 below the
    // threshold, 0.02 as a margin of 0.020. A margin of exactly 0 counts as not below.
    const std::string amount =
        margin < 0 ? "基準を " + fixed3(-margin) + " 下回ります。" : "余裕は " + fixed3(margin) + " です。";
    return what + "の余裕が最も小さく、" + amount + "場所: 画像「" + picture + "」の領域「" + region + "」";
}

std::string viewAccuracy(double accuracy) { return "基準の一致度: " + fixed3(accuracy); }

// Splits a problem code at its first colon: "too_large:abc" gives the kind "too_large" and the
// region "abc". Later colons stay in the region's name, and an unknown kind is returned whole.
std::string problemLabel(const std::string& problem) {
    const auto colon = problem.find(':');
    // Without a colon the position is npos, and substr() then takes the entire code as the kind,
    // as "missing" needs.
    const std::string kind = problem.substr(0, colon);
    const std::string region = colon == std::string::npos ? std::string() : problem.substr(colon + 1);
    if (kind == "missing") return "テンプレート画像が見つかりません。";
    if (kind == "too_large") return "テンプレートが領域「" + region + "」より大きいため、試せませんでした。";
    if (kind == "empty_region") return "領域「" + region + "」の切り抜きが空になるため、試せませんでした。";
    if (kind == "no_region") return "領域「" + region + "」が座標ファイルにないため、試せませんでした。";
    return problem;
}

}  // namespace UserTexts::Report

// ---- The calibration studio's picture.
namespace UserTexts::StudioPicture {

std::string fileUnreadable(const std::string& path) {
    return "画像「" + path + "」を読み込めません。.jpg、.jpeg、.png の画像を選んでください。";
}

std::string fileWrongSize(const std::string& path, int cols, int rows) {
    return "画像「" + path + "」は " + std::to_string(cols) + " x " + std::to_string(rows) +
           " です。1920 x 1080 のスクリーンショットを選んでください。";
}

std::string folderMissing(const std::string& folder) { return "フォルダ「" + folder + "」が見つかりません。"; }

std::string noPictures(const std::string& folder) {
    return "フォルダ「" + folder + "」に画像（.jpg、.jpeg、.png）がありません。";
}

std::string settingsUnusable(const Failure& f) { return "OBSの映像を表示できません。\n" + describe(f); }

// The reason comes first, then a hint about the settings where they can be the cause, and last the
// note that another attempt follows.
std::string liveFailed(const Failure& f) {
    std::string text = "OBSの映像を取得できません。\n" + describe(f);
    // Only these three kinds can be cured by the saved port and password; for others the hint
    // would send the user to the wrong place.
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

// The index counts from 0 and is shown from 1: index 0 of 12 reads "1 / 12".
std::string folderLabel(const std::string& fileName, int index, int count) {
    return fileName + "（" + std::to_string(index + 1) + " / " + std::to_string(count) + "）";
}

}  // namespace UserTexts::StudioPicture

// ---- The capture's colour range.

namespace UserTexts::Capture {

namespace {

// The separator is written only once there is text before it, so the result neither starts nor
// ends with one, and an empty list gives an empty string.
std::string joinedBy(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

// The thresholded templates of the catalogue: "katimake.jpg・kousan.jpg".
std::string thresholdedTemplates() {
    // Read from the catalogue on each call, so the messages name the right files when a template's
    // threshold setting changes.
    std::vector<std::string> files;
    for (const auto& t : TemplateCatalogue::all())
        if (t.thresholded) files.push_back(t.file);
    return joinedBy(files, "・");
}

// An opening sentence shared by the three messages on limited range. It has no subject of its own,
// so that a caller can put one before it, as folderLimited() and picturesLimited() do.
std::string whiteStops() {
    return "白が" + std::to_string(CaptureHealth::limitedWhite) + "付近で止まっています（限定範囲 " +
           std::to_string(CaptureHealth::limitedBlack) + "〜" + std::to_string(CaptureHealth::limitedWhite) +
           " のまま映っています）。";
}

}  // namespace

// Offers two remedies because either end can be adapted: OBS to the range the card sends, or the
// console or card to full range.
std::string rangeSetting() {
    return "OBSの映像キャプチャデバイスのプロパティで「色範囲」をキャプチャカードが送る範囲に合わせる"
           "（多くは「リミテッド」）か、ゲーム機やキャプチャカードのRGB範囲を「フル」にしてください。";
}

// The first line is written for every capture: the darkest and brightest level, then for each
// thresholded region whether it holds anything above the threshold. The warning follows on a new
// line only when the range is judged limited.
std::string healthLine(const CaptureHealth::Health& h) {
    std::string line = "明るさ " + std::to_string(h.levels.darkest) + "〜" + std::to_string(h.levels.brightest) +
                       "　二値化テストの領域で" + std::to_string(TemplateScore::brightThreshold) + "を超える明るさ: ";
    std::vector<std::string> regions;
    // Presence is tested first, so a region that is absent is reported as such and canFire() is
    // not asked about it.
    for (const auto& r : h.thresholded)
        regions.push_back(r.region + (r.present ? (r.canFire() ? " あり" : " なし") : " 領域なし"));
    line += joinedBy(regions, "、");
    if (h.range == CaptureHealth::Range::Limited)
        line += "\n" + whiteStops() + "このままでは二値化テスト（" + thresholdedTemplates() +
                "）はどんなテンプレートでも一致せず、勝敗画面と降参画面を判別できません。" + rangeSetting();
    return line;
}

// Adds that recutting templates will not help, which picturesLimited() leaves out because there
// only some pictures are affected.
std::string folderLimited() {
    return "どのスクリーンショットも" + whiteStops() + "このままでは二値化テスト（" + thresholdedTemplates() +
           "）が一致せず、勝敗画面と降参画面を判別できません。テンプレートを切り直しても直りません。" + rangeSetting();
}

// Both lists are expected to hold something: an empty one would leave a gap in the sentence.
std::string picturesLimited(const std::vector<std::string>& pictures, const std::vector<std::string>& templates) {
    return "次のスクリーンショットは" + whiteStops() + "色範囲を直すと " + joinedBy(templates, "・") +
           " が一致します: " + joinedBy(pictures, "、") + "。" + rangeSetting();
}

}  // namespace UserTexts::Capture

// ---- The checklist.

namespace UserTexts::Checklist {

using ::Checklist::Item;
using ::Checklist::Kind;

// Names the screen a test looks for. Pick numbers are handled first because they are told apart by
// their number and not by the screen; a screen without a case falls back to the template's file
// name.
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

// The short line of a checklist entry; itemDetail() gives the longer advice for the same kinds, so
// a new kind needs a case in both. The pointer item.test is followed only for ScreenshotMissing
// and TemplateMissing and must be set for them, while the region kinds read item.region.
std::string itemText(const Item& item) {
    switch (item.kind) {
    case Kind::CaptureLimited:
        return "スクリーンショットの白が" + std::to_string(CaptureHealth::limitedWhite) +
               "付近で止まっています。キャプチャの色範囲を直してください";
    case Kind::NoScreenshots: return "スクリーンショットがありません";
    case Kind::ScreenshotMissing:
        // A pick number is something that appears on a screen, not a screen itself, so it needs
        // different wording.
        return item.test->isPickNumber() ? screenName(*item.test) + "が出ているスクリーンショットがありません"
                                         : screenName(*item.test) + "のスクリーンショットがありません";
    case Kind::RegionUnset: return "領域「" + item.region + "」が未設定です";
    case Kind::RegionAtDemoValue: return "領域「" + item.region + "」がデモの値のままです";
    case Kind::TemplateMissing: return "テンプレート「" + item.test->file + "」（" + screenName(*item.test) + "）がありません";
    }
    return std::string();
}

// Tells the user what to do about the entry. As in itemText(), item.test must be set for the two
// kinds about a template or its screenshot.
std::string itemDetail(const Item& item) {
    switch (item.kind) {
    case Kind::CaptureLimited: return Capture::folderLimited();
    case Kind::NoScreenshots:
        return "ツールの「スクショ」でゲームの各画面を撮り、「フォルダを開く…」でそのフォルダを開いてください。";
    case Kind::ScreenshotMissing:
        return "フォルダのどの画像でも「" + item.test->file + "」が一致しません。その画面のスクリーンショットを撮り足すか、"
               "撮ってあるならテンプレートと領域が合っているか確かめてください。";
    case Kind::RegionUnset:
        return "ツールは領域ファイルからこの領域を読みます。画像の上で位置を決めて保存してください。";
    case Kind::RegionAtDemoValue:
        return "同梱のデモ画面に合わせた値です。自分のキャプチャのスクリーンショットで位置を合わせてください。";
    case Kind::TemplateMissing:
        return screenName(*item.test) + "のスクリーンショットを表示し、画像の上で範囲を選んで切り出し、保存してください。";
    }
    return std::string();
}

}  // namespace UserTexts::Checklist

// ---- The calibration studio: live scores and template cutting. ----

namespace UserTexts::StudioScores {

// Only Scored means that a comparison took place; the other labels say why there is no score.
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

// An error outranks the result: when the test stops the step, passed is not looked at.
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

// stepActions() joins these labels in the order of the actions, so each must read well as one item
// of a list.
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

// Two lines for one table cell: the enumerator's name above, the plain words below.
std::string situationCell(Situation s) { return std::string(situationName(s)) + "\n" + situationWords(s); }

// Equal states are shown as "unchanged", so that a real change of state stands out.
std::string nextState(Situation from, Situation to) { return to == from ? "そのまま" : situationCell(to); }

// Lists what a step did, and whether an error ended it. Actions carried out before the error stay
// in the list.
std::string stepActions(const std::vector<ScreenStep::Action>& actions, bool stopped) {
    std::string done;
    for (ScreenStep::Action a : actions) done += (done.empty() ? "" : "、") + actionLabel(a);
    // The space belongs to the list, so with no actions the text starts at the arrow. "None" is
    // written only for a step that did nothing and was not stopped.
    if (stopped) return (done.empty() ? std::string() : done + " ") + "→ エラーで停止";
    return done.empty() ? "なし" : done;
}

// One entry per slot, in slot order, with the pick number found in it. This is the reverse view of
// pickList(), which goes by pick order and names the slots.
std::string slotPicks(const std::array<int, 6>& slotPick) {
    std::string text;
    // Slots are counted from 0 here and from 1 in the text, and a value of 0 or less means no
    // number: with {0, 2, ...} slot 1 shows the placeholder and slot 2 shows 2.
    for (std::size_t s = 0; s < slotPick.size(); ++s)
        text += (s ? "　" : "") + std::string("枠") + std::to_string(s + 1) + ": " +
                (slotPick[s] > 0 ? std::to_string(slotPick[s]) : std::string(noScore));
    return text;
}

// The first count entries of picks are slot indices from 0 in the order picked: {2, 0} with a
// count of 2 reads as slot 3, then slot 1. The count must not exceed 4, the size of the array.
std::string pickList(const std::array<int, 4>& picks, int count, bool probesLit) {
    // Comes before the count, so that covered slots are explained even when a count is passed
    // along.
    if (probesLit) return "確認の画面が枠を覆っているため、選出番号は読みません。";
    if (count <= 0) return "選出順: なし";
    std::string text = "選出順: ";
    for (int k = 0; k < count; ++k) text += (k ? " → " : "") + std::string("枠") + std::to_string(picks[k] + 1);
    return text;
}

// Describes a test in two lines: the method, then its regions and the required accuracy.
std::string testDescription(bool thresholded, const std::vector<std::string>& regions, double accuracy) {
    std::string where;
    for (const auto& r : regions) where += (where.empty() ? "" : ", ") + r;
    // Room for two decimals of a small number such as "0.95"; snprintf would cut a longer one
    // short.
    char acc[16];
    std::snprintf(acc, sizeof acc, "%.2f", accuracy);
    return std::string(thresholded ? "二値化テスト（画面の明るい部分だけを比べます）" : "通常テスト（グレーで比べます）") +
           "\n領域: " + where + "　精度: " + acc;
}

std::string cropSize(int width, int height) {
    return "幅 " + std::to_string(width) + " x 高さ " + std::to_string(height) + " ピクセル";
}

std::string templateFile(const std::string& path, bool exists) {
    return path + (exists ? "（作成済み）" : "（未作成）");
}

std::string confirmReplace(const std::string& path) {
    return "テンプレート「" + path + "」はすでにあります。置き換えますか？";
}

std::string saveTemplateFailed(const Failure& f) {
    return "テンプレートを保存できませんでした。テンプレートは変更されていません。\n" + describe(f);
}

std::string templateSaved(const std::string& path) { return "テンプレート「" + path + "」を保存しました。"; }

}  // namespace UserTexts::StudioScores

namespace UserTexts::Studio {

// Counted from 0 by the caller, from 1 on the screen: 0 gives the label with 1.
std::string probeLabel(int n) { return "白検出" + std::to_string(n + 1); }

std::string pixelAt(int x, int y, int red, int green, int blue) {
    return "X " + std::to_string(x) + "  Y " + std::to_string(y) + "  色 R " + std::to_string(red) + " G " +
           std::to_string(green) + " B " + std::to_string(blue);
}

// One decimal keeps slow rates readable: 0.5 pictures per second would otherwise show as 0 or 1.
std::string liveRate(const std::string& label, double picturesPerSecond) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", picturesPerSecond);
    return label + "　" + rate + " 枚/秒";
}

// The leading asterisk marks unsaved changes and the file comes before the program's name, so both
// stay visible in a shortened title.
std::string titleFor(const std::string& regionFile, bool modified) {
    return std::string(modified ? "* " : "") + regionFile + " - " + windowTitle;
}

// Tells the user that the old file is still whole, so callers may use it only when a failed save
// leaves the file as it was.
std::string saveFailed(const Failure& failure) {
    return "領域ファイルを保存できませんでした。ファイルは変更されていません。\n" + describe(failure);
}

std::string cannotStart(const Failure& failure) {
    return "調整スタジオを起動できません。\n" + describe(failure);
}

}  // namespace UserTexts::Studio
