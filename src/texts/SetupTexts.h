#pragma once

#include <string>
#include <vector>

#include "setup/CaptureChecks.h"
#include "setup/ObsConfig.h"
#include "setup/ObsSetup.h"
#include "setup/ScenePlan.h"

// The words of the OBS set-up: its dialog (the tool's window and the
// studio open the same one) and the obssetup command line.
namespace UserTexts::Setup {

inline constexpr const char* title = "OBSの設定";
// Two lines, so that the button beside the form keeps the window at its width.
inline constexpr const char* openButton = "OBSから\n設定…";
inline constexpr const char* studioAction = "OBSの設定…";
inline constexpr const char* linkGroup = "1. OBSのWebSocketサーバー";
inline constexpr const char* sourceGroup = "2. 認識ソース(ゲームを映しているソースを選んでください)";
inline constexpr const char* sceneGroup = "3. 現在のシーンに追加するもの";
inline constexpr const char* checkGroup = "4. 確認";
inline constexpr const char* reread = "読み込み直す";
inline constexpr const char* apply = "この内容で設定する";
inline constexpr const char* close = "閉じる";
inline constexpr const char* connecting = "OBSに接続しています…";
inline constexpr const char* loading = "OBSから読み込んでいます…";
inline constexpr const char* applying = "OBSに追加しています…";
inline constexpr const char* noChoices = "映像を出すソースがOBSにありません。OBSで映像キャプチャデバイスを追加してから「読み込み直す」を押してください。";
inline constexpr const char* nothingToAdd = "足りないものはありません。";
inline constexpr const char* allGood = "問題は見つかりませんでした。";
inline constexpr const char* chooseSource = "一覧から認識ソースを選んでください。";
inline constexpr const char* captureDevice = "映像キャプチャデバイス";
inline constexpr const char* formFilled = "ポート、パスワード、認識ソースを保存しました。";
inline constexpr const char* settingsWritten = "ポート、パスワード、認識ソースを設定ファイルに保存しました。";

// The names of the three image sources the set-up adds.
inline constexpr const char* stripName = "ぜくぜく 選出画像";
inline constexpr const char* opponentName = "ぜくぜく 相手のパーティ";
inline constexpr const char* mineName = "ぜくぜく 自分のパーティ";
// The names and the first texts of the outputs, for the plan.
ScenePlan::Names outputNames();

// How to turn the server on in OBS.
std::string howToTurnOn();
// What reading OBS's own settings found, for the dialog and the command
// line. The password is never shown: only whether there is one.
std::string reading(const ObsConfig::Reading& r);
// When OBS's settings give no link: the tool's own port and password are
// tried instead (OBS may keep them where this cannot see, or be the demo's).
std::string tryingWindowLink(const std::string& port);
// obssetup's line when --port gives the link instead of OBS's settings.
std::string givenPort(const std::string& port);
// "ポート 4455、パスワード あり(表示しません)".
std::string linkValues(const ObsConfig::Server& s);

// The heading of the plan: 「シーン「配信」」.
std::string sceneHeading(const std::string& scene);
// One line of the plan, before it is carried out.
std::string planLine(const ScenePlan::Entry& e, const std::string& textKind, const std::string& font);
// One line of what was done.
std::string doneLine(const ObsSetup::Done& d);
// The note when no Japanese font was found on this machine.
std::string noJapaneseFont(const std::string& font);
// The note when OBS has no text kind.
inline constexpr const char* noTextKind = "OBSにテキストソースの種類がないため、「time」と「record」は追加できません。";

// One check's finding, naming the setting to change.
std::string finding(const CaptureChecks::Finding& f);

// A job of the set-up failed (the link, or a request OBS refused).
std::string failed(const Failure& f);

// A source in the list: its name, and its kind for capture devices.
std::string choiceLabel(const ObsInput& in);

// The command line's options and headings.
namespace Cli {
inline constexpr const char* obsConfig = "OBSの設定フォルダ(既定: このユーザーのもの。Windows では %APPDATA%\\obs-studio、Linux では ~/.config/obs-studio)";
inline constexpr const char* port = "OBSの設定の代わりにこのポートに接続します。";
inline constexpr const char* passwordFile = "--port のときのパスワード(ファイルの1行目)";
inline constexpr const char* work = "ツールの作業フォルダ(既定: いまのフォルダ)";
inline constexpr const char* source = "確認する認識ソース(既定: 設定ファイルのもの)";
inline constexpr const char* apply = "足りない出力を現在のシーンに追加します。";
inline constexpr const char* writeSettings = "ポート、パスワード、認識ソースをツールの設定ファイルに書き込みます。";
inline constexpr const char* passwordFileUnreadable = "パスワードのファイルを読めません: ";
inline constexpr const char* obsSettings = "OBSの設定: ";
inline constexpr const char* videoSources = "映像のソース(認識ソースの候補、映像キャプチャデバイスが先):";
// 現在のシーン「scene」に追加するもの:
std::string toAdd(const std::string& scene);
// 確認(認識ソース「source」):
std::string checked(const std::string& source);
inline constexpr const char* added = "追加した結果:";
}  // namespace Cli

// The command line's description.
inline constexpr const char* cliDescription =
    "obssetup: OBS StudioをぜくぜくツールSV用に設定します。\n"
    "OBSの設定ファイルからWebSocketサーバーのポートとパスワードを読み、映像のソースの一覧、"
    "現在のシーンに追加するもの(出力画像の画像ソース3つ、テキストソース time と record)、確認の結果を表示します。\n"
    "--apply を付けると追加し、--write-settings を付けるとツールの設定ファイルに書き込みます。";

}  // namespace UserTexts::Setup
