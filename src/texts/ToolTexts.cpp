/*
 * Turns a Failure, or a few plain values, into the Japanese messages for a run that will not
 * start, stops, or cannot save. describe() holds the basic sentence per failure kind, and most of
 * the longer messages wrap it with what happened and what to do next. Connection trouble has a
 * second path: causeLine() gives a short reason, which connectionMessageFor() puts under the
 * general connection message. runEnded() chooses between these two paths. The functions keep no
 * state, so they can be called in any order.
 */
#include "texts/ToolTexts.h"

#include "texts/ShownPath.h"

namespace UserTexts {

namespace {
// 「subject」, or nothing when the failure names nothing.
std::string quoted(const std::string& subject) { return subject.empty() ? std::string() : "「" + subject + "」"; }

// Whether the failure's subject is a file or a folder.
bool namesFile(FailureKind kind) {
    // A kind missing from this list has its subject printed exactly as given, which suits a region
    // name or the typed match time. A new kind whose subject is a path belongs here, or describe()
    // will skip shownPath() for it.
    switch (kind) {
    case FailureKind::OutputFolderMissing:
    case FailureKind::DiskFull:
    case FailureKind::FileBusy:
    case FailureKind::FileWriteFailed:
    case FailureKind::TemplateUnreadable:
    case FailureKind::SettingsFileUnusable:
    case FailureKind::RegionFileUnusable:
        return true;
    default:
        return false;
    }
}
}  // namespace

std::string describe(const Failure& f) {
    // s already carries its brackets, so the sentences below join it directly: a RegionMissing
    // with subject "banme1" reads 領域「banme1」が座標ファイルにありません。
    const std::string s = quoted(namesFile(f.kind()) ? shownPath(f.subject()) : f.subject());
    switch (f.kind()) {
    case FailureKind::ObsUnreachable:
        return "OBSに接続できません。OBSが起動しているか、ポートが正しいか確認してください。";
    case FailureKind::ObsPortInvalid:
        return "ポートが1から65535までの半角数字ではありません。";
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
    case FailureKind::ObsRequestFailed:
        // The source is optional here: with a subject the text runs OBSがソース「…」の画像の要求に…, and
        // without one it closes up to OBSが画像の要求に…, still a whole sentence.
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
    case FailureKind::FileBusy:
        return "ほかのプログラム(OBSなど)が開いたままのため、" + s + "を書き換えられません。";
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
    case FailureKind::SettingsFileUnusable:
        return "設定ファイル" + s + "を使えません" + (f.detail().empty() ? "" : "（" + f.detail() + "）") + "。";
    case FailureKind::RegionFileUnusable:
        return "座標ファイル" + s + "を使えません" + (f.detail().empty() ? "" : "（" + f.detail() + "）") + "。";
    case FailureKind::MatchTimeInvalid:
        return "対戦時間" + s + "を分単位の整数として読めません。半角または全角の数字で入力してください。";
    // Internal leaves the switch for the general sentence at the end, as would a value that
    // matches no case. Without a default label, compilers that check enum switches can point out a
    // newly added kind that has no text.
    case FailureKind::Internal:
        break;
    }
    return "予期しないエラーが起きました。詳しくは標準エラー出力を確認してください。";
}

std::string causeLine(FailureKind cause) {
    switch (cause) {
    case FailureKind::ObsUnreachable:
        return "原因: このポートで接続を受け付けるOBSがありません（OBSが起動していないか、WebSocketサーバーが無効です）。";
    case FailureKind::ObsPortInvalid:
        return "原因: ポートが1から65535までの半角数字ではありません。";
    case FailureKind::ObsWrongPassword:
        return "原因: パスワードが違います（OBSが認証を断りました）。";
    case FailureKind::ObsClosed:
        return "原因: OBSが接続を切ったか、終了しました。";
    case FailureKind::ObsNoAnswer:
        return "原因: OBSが制限時間内に応答しませんでした。";
    case FailureKind::ObsMessageTooLarge:
        return "原因: OBSから届いたメッセージが大きさの上限を超えました。";
    case FailureKind::ObsProtocol:
        return "原因: このポートから届いたメッセージを読み取れませんでした（応答しているのがOBSのWebSocketサーバーではない可能性があります）。";
    // An empty string means there is no cause to add; connectionMessageFor() tests for it, so a
    // placeholder text here would end up on screen.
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

std::string runEnded(const Failure& f) {
    // The order matters: a missing source gets its own message even if link() is Unidentified.
    // After that, an Unidentified link gives the connection message with its cause, and the rest
    // get the text on restarting recognition.
    if (f.kind() == FailureKind::SourceNotFound) return sourceMessage;
    if (f.link() == LinkFailure::Unidentified) return connectionMessageFor(f.kind());
    return recognitionStopped(f);
}

std::string startFailed(const Failure& f) {
    // A bad match time is an input mistake and describe() already says how to correct it, so the
    // heading about a failed start is left out.
    if (f.kind() == FailureKind::MatchTimeInvalid) return describe(f);
    return "起動できませんでした。\n" + describe(f);
}

std::string startupFailed(const Failure& f) { return "起動できません。\n" + describe(f); }

// The text promises that the settings file is unchanged and nothing here checks that, so call it
// only when the old file is still intact.
std::string saveFailed(const Failure& f) {
    return "設定を保存できませんでした。設定ファイルは変更されていません。\n" + describe(f);
}

std::string settingsSaved(const std::string& clock, bool running) {
    // While running, the running status stays in front, parted by a full-width space, so the save
    // notice does not replace it.
    return (running ? std::string(runningStatus) + "　" : std::string()) + "設定を保存しました（" + clock + "）";
}

std::string screenshotFailed(const std::string& path) {
    return "スクリーンショットを保存できませんでした。\n" + shownPath(path) + "\nscreenshot フォルダがあるか確認してください。";
}

std::string dayRecord(int wins, int losses) { return std::to_string(wins) + "勝" + std::to_string(losses) + "敗"; }

std::string historyFailed(const Failure& failure) {
    // The line break belongs to the path, so a failure without a subject adds no blank line at the
    // end.
    const std::string path = failure.subject().empty() ? std::string() : "\n" + shownPath(failure.subject());
    std::string what;
    switch (failure.kind()) {
    case FailureKind::DiskFull:
        what = "ディスクに空きがありません。不要なファイルを消して空きを作ってください。";
        break;
    case FailureKind::OutputFolderMissing:
        what = "history フォルダを作れません。同じ名前のファイルがないか、フォルダに書き込めるか確認してください。";
        break;
    default:
        what = "ファイルを開けないか、書き込めません。読み取り専用になっていないか、同じ名前のフォルダがないか確認してください。";
        break;
    }
    return "対戦の記録を保存できません。" + what + "認識は続けていますが、直すまでの対戦は記録に残りません。" + path;
}

std::string alreadyRunning(const std::string& folder) {
    return "この作業フォルダでは、ぜくぜくツールSVがすでに動いています。\n" + shownPath(folder) +
           "\n同じ対戦が二重に記録されないよう、こちらは起動しません。開いているウィンドウを使ってください。";
}

}  // namespace UserTexts
