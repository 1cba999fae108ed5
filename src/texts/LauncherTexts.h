#pragma once

// The launcher's words (the program that the desktop menu and the Start menu
// start). Header only: the launcher links Qt and nothing of the core.
namespace LauncherTexts {

inline constexpr const char* errorTitle = "エラー";
inline constexpr const char* cannotStart = "起動できません。\n";
inline constexpr const char* programMissing = "ツールが見つかりません: ";
inline constexpr const char* programFailed = "ツールを起動できません: ";
inline constexpr const char* noUserFolder = "ユーザーのデータフォルダが決まりません。";
inline constexpr const char* noWorkFolder = "作業フォルダがありません: ";

// Filling the user's folder from the bundled working-folder template; each
// is followed by the path concerned.
inline constexpr const char* templateFolderMissing = "同梱の作業フォルダのひな形が見つかりません: ";
inline constexpr const char* cannotMakeFolder = "フォルダを作れません: ";
inline constexpr const char* cannotCopyFile = "ファイルをコピーできません: ";

// The folder of the demo match's screenshots in the user's folder, which the
// studio's menu entry opens while the user has no screenshots of their own.
inline constexpr const char* demoShotsFolder = "デモ画面";

// The demo: the simulated OBS server started beside the tool.
inline constexpr const char* demoServerMissing = "デモ用の模擬OBSサーバーが見つかりません: ";
inline constexpr const char* demoServerCannotStart = "デモ用の模擬OBSサーバーを起動できません: ";
inline constexpr const char* demoServerNoAnswer =
    "デモ用の模擬OBSサーバーが応答しません。もう一度スタートメニューから起動してください。";
inline constexpr const char* demoServerEnded =
    "デモ用の模擬OBSサーバーが終了しました。設定のポートを別のプログラム(OBSや、前に起動したデモ)が"
    "使っていないか確かめてください。\n";
// The server could not listen on the settings' port (%1): something else has it.
inline constexpr const char* demoPortTaken =
    "デモ用の模擬OBSサーバーを、ポート %1 で起動できません。このポートを別のプログラム(OBSや、前に起動したデモ)が"
    "使っています。そのプログラムを終了してから、もう一度スタートメニューから起動してください。";

}  // namespace LauncherTexts
