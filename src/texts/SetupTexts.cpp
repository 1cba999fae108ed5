/*
 * Turns the results of the OBS set-up into the Japanese sentences shown to the user: what was read
 * from OBS's settings, the plan for the scene, what was done, and what the capture checks found.
 * The functions keep no state and return finished strings; fixed words such as source names and
 * button labels come from the header. Paths pass through shownPath, and a failure without its own
 * wording here falls back to describe.
 */
#include "texts/SetupTexts.h"

#include "logic/MatchTime.h"
#include "logic/Obs.h"
#include "texts/ShownPath.h"
#include "texts/ToolTexts.h"

namespace UserTexts::Setup {

namespace {
std::string q(const std::string& s) { return "「" + s + "」"; }
std::string size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }
}  // namespace

// The braces fill ScenePlan::Names by position, so this order must follow its fields: three image
// source names, then the first countdown text (for zero microseconds) and the first record (0 and
// 0).
ScenePlan::Names outputNames() {
    return {stripName, opponentName, mineName, MatchTime::countdownText(std::chrono::microseconds(0)),
            UserTexts::dayRecord(0, 0)};
}

std::string howToTurnOn() {
    return "OBSの「ツール」→「WebSocketサーバー設定」で「WebSocketサーバーを有効にする」にチェックを入れ、"
           "「OK」を押してから、もう一度読み込んでください。";
}

std::string linkValues(const ObsConfig::Server& s) {
    // The password itself never enters the string, just whether there is one. authRequired is
    // tested first, so a password that is stored while authentication is off still reads as none.
    return "ポート " + std::to_string(s.port) + "、パスワード " +
           (!s.authRequired ? std::string("なし(認証が無効)")
                            : s.password.empty() ? std::string("なし") : std::string("あり(表示しません)"));
}

std::string reading(const ObsConfig::Reading& r) {
    switch (r.state) {
    case ObsConfig::State::NotInstalled:
        return "このユーザーのOBS Studioの設定が見つかりません。OBS Studioが入っていないか、まだ一度も起動していません。"
               "OBS Studioを入れて一度起動してから、もう一度読み込んでください。";
    case ObsConfig::State::NoSettings:
        return "OBSの設定(" + shownPath(r.folder) + ")にWebSocketサーバーの設定がありません。" + howToTurnOn();
    case ObsConfig::State::ServerOff:
        return "OBSのWebSocketサーバーが無効になっています。" + howToTurnOn();
    case ObsConfig::State::Found:
        return "OBSの設定から読み込みました: " + linkValues(r.server);
    }
    // Reached just when state holds none of the listed values. Without a default label, compilers
    // can warn when a new State has no sentence.
    return {};
}

std::string tryingWindowLink(const std::string& port) {
    return "代わりに、ツールの設定のポート " + port + " とパスワードで接続してみます。";
}

std::string givenPort(const std::string& port) {
    return "読みません(--port で指定したポート " + port + " に接続します)";
}

std::string sceneHeading(const std::string& scene) { return "シーン" + q(scene); }

// What holder means depends on the step: for AddToScene it is the existing input to reuse, for
// Present the source that already shows the file, and for NameTaken the bracketed description of
// the other source. font matters for a new text source alone.
std::string planLine(const ScenePlan::Entry& e, const std::string& textKind, const std::string& font) {
    const bool image = e.output.kind == ScenePlan::Kind::Image;
    switch (e.step) {
    case ScenePlan::Step::Create:
        if (image) return "追加: 画像ソース" + q(e.output.name) + "\n　　" + shownPath(e.output.file);
        return "追加: テキストソース" + q(e.output.name) + "(フォント " + font + ")";
    case ScenePlan::Step::AddToScene:
        return "シーンに追加: " + q(e.holder) + "(OBSにある入力をそのまま使います)";
    case ScenePlan::Step::Present:
        if (e.holder != e.output.name)
            return "設定済み: " + q(e.holder) + "が" + shownPath(e.output.file) + "を表示しています";
        return "設定済み: " + q(e.output.name);
    case ScenePlan::Step::NameTaken:
        return "追加しません: " + q(e.output.name) + "という名前はすでに別のソース(" + e.holder +
               (image ? "、またはほかのファイルを表示する画像ソース" : "") +
               ")が使っています。そのソースは変更しません。OBSで名前を変えてから、もう一度読み込んでください。";
    }
    return {};
}

std::string doneLine(const ObsSetup::Done& d) {
    const std::string name = d.entry.step == ScenePlan::Step::AddToScene ? d.entry.holder : d.entry.output.name;
    // The order of the tests decides the line: a failure wins over changed, and NameTaken must be
    // caught before the last return, which would report the output as already set up. Its branch
    // of planLine reads neither text argument, so both can be empty.
    if (!d.failure.empty()) return "追加できませんでした: " + q(name) + "(OBSの応答: " + d.failure + ")";
    if (d.changed) return "追加しました: " + q(name);
    if (d.entry.step == ScenePlan::Step::NameTaken) return planLine(d.entry, {}, {});
    return "設定済み: " + q(name);
}

std::string noJapaneseFont(const std::string& font) {
    return "このPCに日本語のフォントが見つかりませんでした。「time」と「record」には" + font +
           "を指定しますが、入っていないと「勝」「敗」「：」が四角になります。"
#ifdef _WIN32
           "日本語のフォントを入れてください。";
#else
           "日本語のフォント(Debianでは fonts-noto-cjk)を入れてください。";
#endif
}

std::string finding(const CaptureChecks::Finding& f) {
    using CaptureChecks::Kind;
    switch (f.kind) {
    case Kind::CanvasSize:
        return "OBSの基本(キャンバス)解像度が " + size(f.width, f.height) +
               " です。OBSの「設定」→「映像」で「基本(キャンバス)解像度」を 1920x1080 にしてください。";
    case Kind::SourceMissing:
        return "認識ソース" + q(f.source) + "がOBSにありません(大文字と小文字も区別します)。一覧から選んでください。";
    case Kind::SourceNoPicture:
        return "認識ソース" + q(f.source) +
               "の映像をOBSが出せません。デバイスがつながっていないか、選ばれていません。"
               "OBSでソースのプロパティを開き、「デバイス」を選んでください。";
    case Kind::SourceBlank:
        return "認識ソース" + q(f.source) +
               "は一色だけで、ゲーム画面が映っていません。ゲーム機の電源とケーブル、ソースのプロパティの「デバイス」を確認してください。";
    case Kind::SourceSmall:
        return "認識ソース" + q(f.source) + "の映像は " + size(f.width, f.height) +
               " です。ツールは1920 x 1080に拡大された画像を受け取るため、ぼやけて判定が不安定になります。"
               "ソースのプロパティで解像度を1920x1080にしてください。";
    case Kind::DeviceResolution:
        return "映像キャプチャデバイス" + q(f.source) + "の解像度が " + size(f.width, f.height) +
               " に設定されています。1920 x 1080でないと、ツールが受け取る画像がぼやけます。" +
               (f.captureCard ? "プロパティで「解像度/FPS タイプ」を「カスタム」にし、「解像度」を 1920x1080 にしてください。"
                              : "プロパティで「解像度」を 1920x1080 にしてください。");
    case Kind::DeviceFullRange:
        return "映像キャプチャデバイス" + q(f.source) +
               "の「色範囲」が「フル」に設定されています。多くのキャプチャカードはリミテッドの映像を送るため、"
               "このままでは黒が灰色に、白が薄く(235付近で止まり)映り、勝敗画面と降参画面を判別できません。"
               "プロパティで「色範囲」を「既定」か「リミテッド」にしてください。";
    }
    return {};
}

std::string failed(const Failure& f) {
    // Link failures come first and share one sentence, with the cause on its own line when
    // causeLine has one. A refused request shows OBS's code and, if there is one, its detail: code
    // 600 with detail "x" gives "コード 600: x".
    if (f.link() != LinkFailure::None) {
        const std::string cause = causeLine(f.kind());
        return "OBSに接続できませんでした。" + (cause.empty() ? std::string() : "\n" + cause) +
               "\nOBSが起動していて、WebSocketサーバーが有効か確認してから「" + reread + "」を押してください。";
    }
    if (f.kind() == FailureKind::ObsRequestFailed)
        return "OBSが要求「" + f.subject() + "」に失敗を返しました(コード " + std::to_string(f.code()) +
               (f.detail().empty() ? "" : ": " + f.detail()) + ")。OBSを新しくするか、もう一度読み込んでください。";
    return describe(f);
}

std::string choiceLabel(const ObsInput& in) {
    if (VideoInputs::isCaptureDevice(in.unversionedKind)) return in.name + "\n(" + captureDevice + ")";
    return in.name + "\n(" + in.unversionedKind + ")";
}

std::string Cli::toAdd(const std::string& scene) { return "現在のシーン「" + scene + "」に追加するもの:"; }

std::string Cli::checked(const std::string& source) { return "確認(認識ソース「" + source + "」):"; }

}  // namespace UserTexts::Setup
