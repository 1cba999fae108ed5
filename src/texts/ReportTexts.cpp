/*
 * Turns the robustness report's codes, numbers and findings into sentences for the command line
 * and the studio's view. Verdicts, perturbations and problems arrive as plain strings, and the
 * label functions hand back an unknown one unchanged, so a new code still shows up. The lines on
 * the capture are built in layers: captureLines joins rangeLine and upscaleLine, which choose by
 * the report's findings and end in the setting to change. The colour levels quoted come from
 * CaptureHealth and ScreenLayout, so the words follow those constants.
 */
#include "texts/ReportTexts.h"

#include "texts/ShownPath.h"

#include <cstdio>
#include <utility>

#include <filesystem>
#include <vector>

#include "calibration/CaptureHealth.h"
#include "logic/ScreenLayout.h"
#include "logic/TemplateCatalogue.h"
#include "texts/ToolTexts.h"

namespace UserTexts::Report {

std::string folderMissing(const std::string& folder) {
    return "画像フォルダ「" + shownPath(folder) + "」が見つかりません。スクリーンショットのフォルダを指定してください。";
}

std::string noPictures(const std::string& folder) {
    return "フォルダ「" + shownPath(folder) + "」に画像（.jpg、.jpeg、.png）がありません。スクリーンショットを撮ってから実行してください。";
}

std::string noUsablePictures(const std::string& folder) {
    return "フォルダ「" + shownPath(folder) + "」に使える画像がありません（1920 x 1080 の画像が必要です）。";
}

std::string cannotReport(const Failure& f) { return "レポートを作れません。\n" + describe(f); }

// The path is shown as given here, without the shownPath that the folder messages above apply.
std::string pictureUnreadable(const std::string& path) {
    return "画像「" + path + "」を読み込めないため、飛ばしました。";
}

std::string pictureWrongSize(const std::string& path, int cols, int rows) {
    return "画像「" + path + "」は " + std::to_string(cols) + " x " + std::to_string(rows) +
           " で、1920 x 1080 ではないため、飛ばしました。";
}

// Names the verdict by its code, "unused", as the CSV prints it; viewTemplateMissing is the
// counterpart for the view and uses the verdict's label instead.
std::string templateMissing(const std::string& path) {
    return "テンプレート画像「" + path + "」が見つかりません。このテンプレートは unused になります。";
}

std::string description() {
    return "画像フォルダのスクリーンショット（.jpg、.jpeg、.png）すべてでテンプレートを試し、\n"
           "テンプレートごとの一致数、一致度の余裕、判定（ok / fragile / unused）をCSVで標準出力に書きます。\n"
           "画像フォルダを省くと作業フォルダのスクリーンショットのフォルダを使います。";
}

// The keys must equal the report's perturbation names character for character, as the lookup is an
// exact comparison. The table is built once, on the first call.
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
    for (const auto& [key, label] : labels)
        if (name == key) return label;
    return name;
}

std::string verdictLabel(const std::string& verdict) {
    if (verdict == "ok") return "良好";
    if (verdict == "fragile") return "危うい";
    if (verdict == "unused") return "一致なし";
    if (verdict == "limited_range") return "色範囲のため一致なし";
    return verdict;
}

// The first three verdicts return at once and ignore the other arguments. What remains, normally
// "fragile", collects one line per cause, and the text stays empty if no cause applies and the
// capture is not upscaled.
std::string advice(const std::string& verdict, bool matchTooClose, bool missTooClose,
                   const std::string& breakingPerturbation, bool upscaledCapture) {
    if (verdict == "unused")
        return "このテンプレートに一致するスクリーンショットがありません。この画面のスクリーンショットを撮り足すか、"
               "テンプレートと領域が合っているか確かめてください。";
    if (verdict == "limited_range")
        return "スクリーンショットの白が" + std::to_string(CaptureHealth::limitedWhite) +
               "付近で止まっているため、二値化テストはどのテンプレートでも一致できません。"
               "テンプレートを切り直す前に、キャプチャの色範囲を直してください。" +
               rangeSetting();
    if (verdict == "ok") return "基準まで十分な余裕があります。";
    std::string text;
    // Puts the line break before every line but the first, so the text neither starts nor ends
    // with one.
    auto add = [&text](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
    const std::string& p = breakingPerturbation;
    if (upscaledCapture) {
        // A cut from a soft picture is just as soft: only the capture helps.
        add("スクリーンショットが拡大された映像でぼやけているため、余裕が足りません。テンプレートを切り直しても直りません。" +
            resolutionSetting());
        // rfind with position 0 can match only at the start, which makes it a prefix test. The
        // shift line is kept for a soft capture because its remedy is a wider region, not a new
        // cut.
        if (p.rfind("shift-", 0) == 0)
            add("映像が1～2ピクセルずれると一致しなくなります。領域をテンプレートより上下左右に広げてください。");
        return text;
    }
    // These two causes are independent and may both add a line, before the one for the
    // perturbation. A close match that also breaks at "shift-left-2px" therefore gives two lines.
    if (matchTooClose)
        add("自分の画面でも一致度が基準ぎりぎりです。ずれやぼやけのないスクリーンショットから、"
            "テンプレートを切り出し直してください。");
    if (missTooClose)
        add("別の画面でも一致度が基準に近くなります。その画面と違う部分だけが入るように、"
            "テンプレートを小さく切り出してください。");
    // At most one line comes from this chain. Names that are neither shift, brightness nor
    // contrast, such as "blur" and "jpeg70", share the last branch, and an empty name adds
    // nothing.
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
// Always three decimals, rounded: 0.8 becomes "0.800". snprintf cuts the text to the buffer
// instead of writing past it.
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

// The sentence names the total first, the reverse of the parameters: (12, 40) reads as 12 of 40
// pictures.
std::string viewCancelled(int pictures, int total) {
    return "中止しました。画像 " + std::to_string(total) + " 枚のうち " + std::to_string(pictures) +
           " 枚までの結果です。";
}

std::string viewTemplateMissing(const std::string& path) {
    return "テンプレート画像「" + path + "」が見つかりません。このテンプレートは「一致なし」になります。";
}

std::string viewCannotStart() { return "レポートを始められませんでした。もう一度実行してください。"; }

// Any marginOf other than "match" and "miss" is worded as a perturbation, and only then is the
// perturbation argument used; it is inserted as given, so it should already be a label.
std::string viewSmallestMargin(const std::string& marginOf, double margin, const std::string& perturbation,
                               const std::string& picture, const std::string& region) {
    std::string what;
    if (marginOf == "match")
        what = "一致の最低";
    else if (marginOf == "miss")
        what = "不一致の最高";
    else
        what = "揺らぎ（" + perturbation + "）での最低";
    // A negative margin is shown without its sign, since the words say that it falls below: -0.012
    // reads "基準を 0.012 下回ります". Zero still counts as a margin, of 0.000.
    const std::string amount =
        margin < 0 ? "基準を " + fixed3(-margin) + " 下回ります。" : "余裕は " + fixed3(margin) + " です。";
    return what + "の余裕が最も小さく、" + amount + "場所: 画像「" + picture + "」の領域「" + region + "」";
}

std::string viewAccuracy(double accuracy) { return "基準の一致度: " + fixed3(accuracy); }
std::string viewTemplateLine(const std::string& templ, double accuracy) {
    return templ + "　" + viewAccuracy(accuracy);
}

// Splits at the first colon: "too_large:myPokemon" gives the kind "too_large" and the region
// "myPokemon". Without a colon the whole string is the kind.
std::string problemLabel(const std::string& problem) {
    const auto colon = problem.find(':');
    const std::string kind = problem.substr(0, colon);
    // The check for npos is needed: npos + 1 wraps round to 0, and the whole problem would be
    // taken for the region.
    const std::string region = colon == std::string::npos ? std::string() : problem.substr(colon + 1);
    if (kind == "missing") return "テンプレート画像が見つかりません。";
    if (kind == "too_large") return "テンプレートが領域「" + region + "」より大きいため、試せませんでした。";
    if (kind == "empty_region") return "領域「" + region + "」の切り抜きが空になるため、試せませんでした。";
    if (kind == "no_region") return "領域「" + region + "」が座標ファイルにないため、試せませんでした。";
    return problem;
}

// ---- The capture's colour range.

namespace {

// The separator goes in only once something has been written, so an empty list gives an empty
// string and a single part stands alone.
std::string joinedBy(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

// The thresholded templates of the catalogue: "katimake.jpg・kousan.jpg".
std::string thresholdedTemplates() {
    // Read from the catalogue on each call, so the sentences that list these files follow a change
    // to the templates' thresholded flag.
    std::vector<std::string> files;
    for (const auto& t : TemplateCatalogue::all())
        if (t.thresholded) files.push_back(t.file);
    return joinedBy(files, "・");
}

// Has no subject of its own: callers put the pictures meant in front of it. It ends with a full
// stop, so the next sentence can follow directly.
std::string whiteStops() {
    return "白が" + std::to_string(CaptureHealth::limitedWhite) + "付近で止まっています（限定範囲 " +
           std::to_string(CaptureHealth::limitedBlack) + "〜" + std::to_string(CaptureHealth::limitedWhite) +
           " のまま映っています）。";
}

}  // namespace

// Shared by advice, folderLimited and rangeLine, which each put it last, after the reason for the
// change.
std::string rangeSetting() {
    return "OBSの映像キャプチャデバイスのプロパティで「色範囲」をキャプチャカードが送る範囲に合わせる"
           "（多くは「リミテッド」）か、ゲーム機やキャプチャカードのRGB範囲を「フル」にしてください。";
}

// The claim holds only while nearWhiteLow lies above the level where a limited capture's white
// stops; nothing here compares the two constants.
std::string probeLost() {
    return "選出番号の横の白検出（確認の窓が出ている間は選出番号を読まない仕組み）も明るさ" +
           std::to_string(ScreenLayout::nearWhiteLow) +
           "以上の白を探すため働かず、確認の窓が出ている画面の数字を選出として読んでしまいます。";
}

std::string folderLimited() {
    return "どのスクリーンショットも" + whiteStops() + "このままでは二値化テスト（" + thresholdedTemplates() +
           "）が一致せず、勝敗画面と降参画面を判別できません。" + probeLost() +
           "テンプレートを切り直しても直りません。" + rangeSetting();
}

// A folder that looks limited as a whole takes precedence, and its single pictures are then not
// listed. Otherwise an empty limitedPictures means there is nothing to say.
std::string rangeLine(const RobustnessReport::Report& report) {
    if (report.range == CaptureHealth::Range::Limited) return folderLimited();
    if (report.limitedPictures.empty()) return std::string();
    std::vector<std::string> names, templates;
    // u8path and u8string keep the name in UTF-8 both ways, so Japanese file names survive on
    // Windows, where a path made from a plain string would be read in the system's code page.
    for (const auto& p : report.limitedPictures) names.push_back(std::filesystem::u8path(p).filename().u8string());
    // Only templates that gain a match once the picture is stretched to full range are named,
    // since those are what the setting would bring back.
    for (const auto& row : report.rows)
        if (row.matchesInFullRange > 0) templates.push_back(row.templ);
    return "次のスクリーンショットは" + whiteStops() + "色範囲を直すと " + joinedBy(templates, "・") +
           " が一致します: " + joinedBy(names, "、") + "。" + probeLost() + rangeSetting();
}

// ---- A capture scaled up from a smaller picture.

std::string resolutionSetting() {
    return "OBSで映像キャプチャデバイスのプロパティを開き、「解像度/FPS タイプ」を「カスタム」、「解像度」を 1920x1080 に"
           "してください（ゲーム機の映像出力も 1080p に）。直したらスクリーンショットを撮り直してください。";
}

// The sizes are written into the words, so they do not follow a change of the sharpness check.
std::string folderUpscaled() {
    return "どのスクリーンショットも細かい部分がなく、1280 x 720 以下の映像を 1920 x 1080 に拡大した画面に見えます"
           "（キャプチャデバイスの解像度が 1920 x 1080 になっていません）。このままでは二値化テスト（" +
           thresholdedTemplates() +
           "）の白い文字の縁がぼやけて、勝敗画面と降参画面の判別が不安定になります。テンプレートを切り直しても直りません。" +
           resolutionSetting();
}

std::string upscaleLine(const RobustnessReport::Report& report) {
    return report.sharpness == CaptureHealth::Sharpness::Upscaled ? folderUpscaled() : std::string();
}

// Both lines are built before the loop starts, and the empty ones are dropped so that joining
// leaves no blank line. A capture with both troubles gives two lines, range first.
std::string captureLines(const RobustnessReport::Report& report) {
    std::vector<std::string> lines;
    for (const std::string& line : {rangeLine(report), upscaleLine(report)})
        if (!line.empty()) lines.push_back(line);
    return joinedBy(lines, "\n");
}

}  // namespace UserTexts::Report
