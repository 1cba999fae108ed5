#pragma once

#include <array>
#include <string>

#include "calibration/GuidedCalibration.h"

// The words of the studio's guided first calibration.
namespace UserTexts::Guide {

// The action that starts and ends the guide, and its tool tip.
inline constexpr const char* action = "ガイド付きで調整";
inline constexpr char actionKey = 'G';  // its access key in the file menu
inline constexpr const char* actionTip =
    "記録したフォルダの画像で、テンプレートと領域を試合の順に1つずつ作ります（ドラッグして「決定」）";
inline constexpr const char* dockTitle = "ガイド付きの調整";

// The step's name in the list of steps and as the title: "選出画面（sensyutu.jpg）".
std::string stepName(const GuidedCalibration::Step& step);
// "手順 3 / 10：選出番号1〜4".
std::string stepTitle(int index, int count, const GuidedCalibration::Step& step);
// What to do in the step; `pick` is the pick number to cut next (1..4) in
// the pick-number step.
std::string instruction(const GuidedCalibration::Step& step, int pick);
// A step in the list of steps, short, with its mark: done, skipped, the
// step shown.
std::string listEntry(const GuidedCalibration::Step& step, bool done, bool skipped, bool current);

inline constexpr const char* confirm = "決定";
inline constexpr const char* skip = "飛ばす";
inline constexpr const char* back = "戻る";
inline constexpr const char* finish = "ガイドを終える";
inline constexpr const char* confirmTip = "Enter でも押せます";

// While the folder is being looked at for the step's picture.
inline constexpr const char* looking = "フォルダの画像を調べています…";
// Without a folder of screenshots.
inline constexpr const char* noFolder =
    "まず、記録したフォルダを開いてください（「OBSから取り込む」「記録」で1試合を記録するか、「フォルダを開く…」）。";
// The picture shown for the step: its number in the thumbnails (from 1) and
// its file.
std::string pictureChosen(int number, const std::string& picture);
// No rectangle dragged yet.
inline constexpr const char* dragFirst = "まだ囲んでいません。画像の上でドラッグしてください。";
// The party step: what was found, and when nothing was.
inline constexpr const char* partyFound =
    "見つかったパーティの枠（緑）に、3つの領域（白の点線）を合わせます。よければ「決定」を押します。";
inline constexpr const char* partyNotFound =
    "この画像にはパーティの6つの枠が見つかりません。下の一覧から、選出画面の画像を選んでください。";
// A region of the party step and where it goes, on one line: "myPokemon: 上 230・下 910・左 100・右 670".
std::string partyLine(const std::string& region, const Coordinate& bounds);
// A step done: what was written.
std::string templateDone(const TemplateCatalogue::TemplateTest& test, const std::string& region);
inline constexpr const char* partyDone = "パーティの領域（opoPokemon・myPokemon・mySensyutu）を合わせて保存しました。";
// A save that failed.
std::string saveFailed(const std::string& what);

// The end: the replay of the folder and what is left.
inline constexpr const char* finishedTitle = "ガイドの手順はすべて終わりました";
inline constexpr const char* finished =
    "下は、作った調整でフォルダを再生した結果です（画像の番号は画像の一覧と同じ、状態と選出順はツール自身の認識のとおり）。";
inline constexpr const char* replaying = "フォルダを再生しています…";
std::string replayFailed(const std::string& why);
inline constexpr const char* columnPicture = "画像";  // its number in the thumbnails
inline constexpr const char* columnState = "状態";
inline constexpr const char* columnPicks = "選出順";
// A pick list: "枠3・枠1・枠6・枠4", or "—" for none.
std::string picks(const std::array<int, 4>& slots);
inline constexpr const char* leftTitle = "残りの作業";

}  // namespace UserTexts::Guide
