#pragma once

#include <string>

#include "program/Failure.h"

// The user's words live in this folder, one file per program: the tool's
// message boxes and the words for every kind of Failure (here), the
// robustness report's (ReportTexts.h), the calibration studio's
// (StudioTexts.h). The core reports kinds; the windows and the command lines
// pick the words from here. Widget-free, so that any program can word a
// Failure the same way.
namespace UserTexts {

inline constexpr const char* errorTitle = "エラー";
// The main window: its title, its buttons and the status while a run is on.
inline constexpr const char* windowTitle = "ぜくぜくツールSV Ver0.1";
inline constexpr const char* startButton = "起動";
inline constexpr const char* stopButton = "停止";
inline constexpr const char* screenshotButton = "スクショ";
inline constexpr const char* saveButton = "設定保存";
inline constexpr const char* runningStatus = "起動中";
// The tool's command line.
inline constexpr const char* toolDescription =
    "ぜくぜくツールSV: OBS Studioの映像からゲーム画面を判別し、パーティ画像と対戦の残り時間を配信に書き出します。\n"
    "起動したフォルダ(json/ のあるフォルダ)を作業フォルダとして使います。";
inline constexpr const char* noArguments = "引数は取りません: ";
inline constexpr const char* sourceMessage =
    "認識ソースがOBS上に存在しません。OBSに映像キャプチャデバイスが配置されているか、認識ソースが間違っていないか確認してください";
inline constexpr const char* connectionMessage =
    "OBSに接続できませんでした。\n"
    "ポート、パスワードが誤っている可能性があります。\n"
    "停止ボタンを押して、ポートとパスワードを確認してください。";

// One Japanese sentence (or two) for a failure, by its kind, naming the file,
// region or source concerned where the failure carries one. Never contains
// the technical description (what()).
std::string describe(const Failure& failure);

// The line naming why the link failed, for every cause the client can tell
// (refused or nothing listening, a port text that is no port, no answer, the
// link closed, wrong password, message too large, an identification whose
// messages cannot be read); empty for any other kind.
std::string causeLine(FailureKind cause);

// The connection message, followed by the cause line on a line of its own
// when the cause is known.
std::string connectionMessageFor(FailureKind cause);

// A run that ended on a failure other than the link's identification.
std::string recognitionStopped(const Failure& failure);
// Whatever ended a run: the source message when OBS has no such source, the
// connection message when the link lost (or never had) its identification,
// otherwise recognitionStopped.
std::string runEnded(const Failure& failure);
// Start failed for a reason other than the link (the match time, ...).
std::string startFailed(const Failure& failure);
// The program cannot start (settings file, region file, ...).
std::string startupFailed(const Failure& failure);
// Save could not write the settings file.
std::string saveFailed(const Failure& failure);
// The status label once Save has written the settings file at `clock`
// ("HH:mm:ss"), after the run's own status when one runs (`running`).
std::string settingsSaved(const std::string& clock, bool running);
// The screenshot file could not be written.
std::string screenshotFailed(const std::string& path);

// The day's record for OBS's text input "record": 「7勝2敗」. A match of
// unknown result counts in neither.
std::string dayRecord(int wins, int losses);

// The tool's 新しい配信 button, beside the form, and what it says once pressed.
inline constexpr const char* newStreamButton = "新しい配信";
inline constexpr const char* newStreamTip =
    "ここから配信の戦績を0勝0敗で数え直します。OBSで配信を始めたときは、ツールが自動で数え直します。"
    "これまでの対戦は記録に残ります。";
inline constexpr const char* newStreamDone = "新しい配信の戦績を0勝0敗から数えます。";
// The match history could not be written (shown once a run, in the window):
// what failed, the file, what to do, and that recognition goes on.
std::string historyFailed(const Failure& failure);
// A second tool started on a working folder where one already runs.
std::string alreadyRunning(const std::string& folder);

}  // namespace UserTexts

// The title and the two messages of the recognition loop, also under their
// names beside the tool's paths and keys.
namespace Const {
using UserTexts::connectionMessage;
using UserTexts::errorTitle;
using UserTexts::sourceMessage;
}  // namespace Const
