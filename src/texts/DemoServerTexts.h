/*
 * Holds the wording of the simulated server's command line: its help entries, its complaints and
 * the default names it uses. Nearly everything is a compile-time constant; badPort alone builds a
 * string, because it sets the rejected value inside the sentence. Messages that end in a colon and
 * a space are openings, to be followed directly by the value or path concerned, while the others
 * are complete sentences.
 */
#pragma once

#include <string>

// The words of the simulated OBS (simobs), the demo's server: its command
// line and what it prints.
namespace UserTexts::DemoServer {

// The adjacent literals join into one string, so each line break has to be spelled as \n. The
// option names are repeated here by hand and must be kept in step with the entries below.
inline constexpr const char* description =
    "127.0.0.1 で模擬OBS Studio(WebSocketサーバー)を動かします。デモの対戦を流すか、\n"
    "--folder のフォルダの画像を名前順に見せ、テキストソース「time」と「record」に書かれた文字を表示します。\n"
    "  simobs --config SETTINGS_FILE [--folder DIR] [--seconds S] [--streaming] [--layout demo|other]\n"
    "  simobs --port PORT --password-file FILE [--source NAME] [--folder DIR] [--seconds S] [--streaming]\n"
    "  simobs --write-demo-files DEPLOY_DIR [--layout demo|other]\n"
    "  simobs --write-demo-shots DIR [--layout demo|other]\n"
    "Runs a simulated OBS Studio WebSocket server on 127.0.0.1.";
inline constexpr const char* config = "ツールの設定ファイルからポート、パスワード、ソース名を読みます。";
inline constexpr const char* port = "待ち受けるポート";
inline constexpr const char* passwordFile = "1行目がパスワードのファイル(空ならパスワードなし)";
inline constexpr const char* source = "映像ソースの名前(既定: 映像キャプチャデバイス)";
// The video source's name when none is given: the name OBS gives a first
// video capture device in a Japanese OBS.
inline constexpr const char* defaultSource = "映像キャプチャデバイス";
inline constexpr const char* folder = "デモの対戦の代わりに DIR の .jpg/.png 画像を名前順に見せます。";
// The default and the factor are written into the words: at 3 seconds a screen, a match screen is
// announced as 12. A changed default must be changed here as well.
inline constexpr const char* seconds = "1画面を見せる秒数(既定 3。対戦中はその4倍)";
inline constexpr const char* demoFiles =
    "デモ画面に合う座標ファイルとテンプレートを配置フォルダ DEPLOY_DIR に書き出して終わります\n"
    "(DEPLOY_DIR/work/json/coordinate.json, DEPLOY_DIR/recogImg/...)。";
inline constexpr const char* demoShots =
    "デモの試合の各画面をスクリーンショットとしてフォルダ DIR に書き出して終わります\n"
    "(調整スタジオと安定性レポートを試すため)。";
// There is no \n between these two literals, so they form one unbroken line, unlike the entries
// around them.
inline constexpr const char* streaming =
    "起動したときから配信中として答えます(GetStreamStatus)。"
    "配信の開始と終了は StartStream と StopStream の要求でも切り替わります。";
inline constexpr const char* layout =
    "デモの対戦の画面の配置: demo(既定、同梱の座標ファイルに合う)か other(位置・大きさ・色が\n"
    "すべて違う。同梱の座標ファイルとテンプレートは合わないので、ガイド付きの調整を試すため)。\n"
    "--write-demo-files と --write-demo-shots にも効きます。";
inline constexpr const char* badLayout = "--layout は demo か other にしてください: ";
inline constexpr const char* extraArguments = "余分な引数があります: ";
inline constexpr const char* badSeconds = "--seconds は 0 より大きい数にしてください";
inline constexpr const char* noPort = "--config か --port を指定してください";
inline constexpr const char* notAPicture = "画像ではないので飛ばします: ";
inline constexpr const char* unreadable = "読み込めません: ";
inline constexpr const char* shotUnwritable = "スクリーンショットを書き込めません: ";
inline constexpr const char* regionsUnwritable = "座標ファイルを書き込めません: ";
inline constexpr const char* noPictures = "画像がありません: ";
inline constexpr const char* cannotStart = "サーバーを起動できません: ";
inline constexpr const char* sceneName = "シーン";

// Takes the port as text, not as a number, so that input that is no number at all can be shown
// too. The quotes make an empty argument visible: "70000" is shown as typed, and nothing as "".
inline std::string badPort(const std::string& port) {
    return "ポートは 1 から 65535 の整数で指定してください: \"" + port + "\"";
}

}  // namespace UserTexts::DemoServer
