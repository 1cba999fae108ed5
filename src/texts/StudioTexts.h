#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "calibration/CaptureHealth.h"
#include "calibration/Checklist.h"
#include "logic/MatchHistory.h"
#include "logic/MatchRecord.h"
#include "logic/ScreenLayout.h"
#include "logic/ScreenStep.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateScore.h"
#include "program/Failure.h"
#include "other/Situation.h"

// The calibration studio's words: its picture, its scores and template
// cutting, its window and its command line. The report view's are in
// ReportTexts.h.

// ---- The calibration studio's picture: screenshot files, folders of
// screenshots and the live picture from OBS.
namespace UserTexts::StudioPicture {

// A picture file that cannot be read as a picture.
std::string fileUnreadable(const std::string& path);
// Where pictures of the frame's size come from: the tool's スクショ, or the
// studio's own live picture.
std::string fullSizeFrom();
// A picture file that is not of the frame's size (1920 x 1080), and where
// such pictures come from.
std::string fileWrongSize(const std::string& path, int cols, int rows);
// A folder of screenshots that does not exist.
std::string folderMissing(const std::string& folder);
// A folder without .jpg, .jpeg or .png files.
std::string noPictures(const std::string& folder);
// The settings file that names OBS's port, password and source cannot be used.
std::string settingsUnusable(const Failure& failure);
// The live picture failed (the link, the source, a frame); it is tried again
// by itself after a pause.
std::string liveFailed(const Failure& failure);
// Under the picture: where it comes from.
std::string liveLabel(const std::string& source);
// Recording the live picture (「記録」): the name of the new folder for one
// recording, inside the screenshot folder, from its local start time
// ("2027-01-03-141500"); letters that every system allows in a file name.
std::string recordFolderName(const std::string& stamp);
// The recording's folder cannot be made.
std::string recordFolderFailed(const std::string& folder);
// A picture of the recording cannot be written: the recording has stopped.
std::string recordFailed(const Failure& failure);
// Beside the status line while recording, and after it.
std::string recording(int count, const std::string& folderName);
std::string recordFull(int cap, const std::string& folderName);
std::string recordOpened(int count, const std::string& folderName);
inline constexpr const char* recordNothing =
    "記録を止めました。画面が変わらなかったため、保存した画像はありません。";
std::string folderLabel(const std::string& fileName, int index, int count);  // index from 0

}  // namespace UserTexts::StudioPicture

// ---- The calibration studio: live scores and template cutting. ----

namespace UserTexts::StudioScores {

// The scores table's column titles.
inline constexpr const char* columnTemplate = "テンプレート";
inline constexpr const char* columnRegion = "領域";
inline constexpr const char* columnStatus = "方式";
inline constexpr const char* columnScore = "スコア";
inline constexpr const char* columnAccuracy = "精度";
inline constexpr const char* columnResult = "結果";
// A score that could not be taken.
inline constexpr const char* noScore = "—";

// What a template test met in its region ("比較済み", "テンプレートなし", ...).
std::string statusLabel(TemplateScore::Status status);
// The test of a scored row: the plain test or the thresholded one.
std::string methodLabel(bool thresholded);
// The tool's answer: "一致", "不一致", or "エラー" where the test cannot run
// and the recognition stops.
std::string resultLabel(bool passed, bool stopsStep);
// The tool tip of a test that cannot run.
inline constexpr const char* testStops = "この領域では比べられないため、認識がエラーで止まります。";

// A screen state's Japanese name: "開始直後".
std::string situationWords(Situation s);
// A screen state by its Japanese name, with the code's name of the state
// (as the tool's console and the docs name it) on a second line: "開始直後\nFLAT".
std::string situationCell(Situation s);
// What a step does, in words.
std::string actionLabel(ScreenStep::Action a);
// Where one step from a state leads: the state's two names on two lines
// ("選出中\nSENSYUTU"), or "そのまま".
std::string nextState(Situation from, Situation to);
// What one step does, joined by "、", with the error note when the step
// stops with an error; "なし" when it does nothing.
std::string stepActions(const std::vector<ScreenStep::Action>& actions, bool stopped);
// The note on a step that stops with an error (a tool tip).
inline constexpr const char* stepStops = "この画像では比べられない領域があるため、認識がここでエラーになり止まります。";

inline constexpr const char* statesTitle = "この画像で認識が1回進んだとき（状態ごと）";
inline constexpr const char* columnFrom = "いまの状態";
inline constexpr const char* columnTo = "次の状態";
inline constexpr const char* columnActions = "すること";
inline constexpr const char* picksTitle = "選出番号";
inline constexpr const char* stripTitle = "選出画像のプレビュー";
inline constexpr const char* noStrip = "選出画像はありません。";
// The pick number read beside each of the six slots: "枠1: 2　枠2: —　…".
std::string slotPicks(const std::array<int, 6>& slotPick);
// The pick list the tool would build, or why there is none.
std::string pickList(const ScreenLayout::PickList& picks, int count, bool probesLit);

// The template panel.
inline constexpr const char* templateLabel = "テンプレート";
inline constexpr const char* saveButton = "保存";
inline constexpr const char* noCrop = "画像の上で範囲を選んでください。";
// A template of the list in words, its file in brackets: "選出画面（sensyutu.jpg）".
std::string templateChoice(const TemplateCatalogue::TemplateTest& test);
// The list's entry while no template is chosen.
inline constexpr const char* noTemplateChosen = "（作るテンプレートを選んでください）";
inline constexpr const char* chooseTemplate = "作るテンプレートを一覧から選んでください。";
// The save button: which file it writes, and whether it replaces one.
std::string saveAs(const TemplateCatalogue::TemplateTest& test, bool replaces);
inline constexpr const char* saveNothingChosen = "保存（作るテンプレートを選んでください）";
// While the open folder's screenshots are looked at for a replace.
inline constexpr const char* replaceChecking = "開いているフォルダのスクリーンショットで、置き換えたときの一致を調べています…";
// What replacing the template would cost on the open folder's screenshots:
// `matched` places (pictures, or slots for a pick number) where the file
// there now matches, `lost` of them where the new template would not.
// `fittedRegion` names the region when the new template was tried in it as
// the offered fit will place it.
std::string replaceLoss(const TemplateCatalogue::TemplateTest& test, int matched, int lost,
                        const std::string& fittedRegion);
// The party slot a pick number was cut beside.
inline constexpr const char* slotLabel = "番号の横の枠";
inline constexpr const char* slotUnknown = "（選んでください）";
std::string slotName(int slot);  // "枠1" for slot 0
// Where the slot was found: from the party region's rows, or not at all.
std::string slotNote(bool fromParty, const std::string& partyRegion);
// The template's file and whether it is there: "…/kousan.jpg（作成済み）" or "（未作成）".
std::string templateFile(const std::string& path, bool exists);
inline constexpr const char* confirmTitle = "確認";
// How the chosen test compares, its regions and accuracy.
std::string testDescription(bool thresholded, const std::vector<std::string>& regions, double accuracy);
// "幅 120 x 高さ 40 ピクセル".
std::string cropSize(int width, int height);
// Asked before an existing template file is replaced.
std::string confirmReplace(const std::string& path);
// The template could not be saved; nothing was changed.
std::string saveTemplateFailed(const Failure& failure);
// Shown after a successful save.
std::string templateSaved(const std::string& path);

// Cut and fit: the offer to set the region around a cut.
// The button: set `region` around the cut with `margin` pixels of room; a
// pick number's cut beside party slot `slot` (0..5; -1 for a screen) fits
// banme1 that many slots above it.
std::string fitOffer(const std::string& region, int slot, int margin);
// The button while no template is chosen, and while a pick number's slot is
// not known.
inline constexpr const char* fitNothingChosen = "領域を合わせる（作るテンプレートを選んでください）";
std::string fitNeedsSlot(const std::string& region);
// The button once the region already lies so.
std::string fitDone(const std::string& region);
// Why the room: the report's shifts; and how to take it back.
std::string fitNote(int margin);
// Where the cut lies: in no region, or in these regions.
inline constexpr const char* cutInNoRegion = "切り出した位置は、どの領域の中でもありません。";
std::string cutInRegions(const std::vector<std::string>& regions);
// The template was chosen by the region that holds the cut.
std::string chosenByRegion(const std::string& region, const TemplateCatalogue::TemplateTest& test);
// The regions the cut lies in have no template.
std::string noTemplateIn(const std::vector<std::string>& regions);
// The one region with templates that holds a cut says nothing of this
// layout: still at the demo's value, or none of its templates made yet.
std::string regionAtDemoValue(const std::string& region);
std::string regionTemplateMissing(const std::string& region,
                                  const std::vector<const TemplateCatalogue::TemplateTest*>& tests);
// The region the cut lies in has several templates.
std::string templatesIn(const std::string& region, const std::vector<const TemplateCatalogue::TemplateTest*>& tests);

// The line above the scores on the picture's levels: its darkest and
// brightest grey level, and for each thresholded test's region whether pixels
// survive the test's threshold; on a picture that looks limited range, or
// scaled up from a smaller capture, why that matters and what to change (a
// line for each).
std::string healthLine(const CaptureHealth::Health& health);

}  // namespace UserTexts::StudioScores

// ---- The checklist of what is left to calibrate (Checklist).
namespace UserTexts::Checklist {

inline constexpr const char* dockTitle = "残りの作業";
inline constexpr const char* nothingLeft = "残りの作業はありません。配信の前に「安定性レポート」で確かめてください。";
inline constexpr const char* looking = "スクリーンショットを調べています…";
// The screen that a template of the catalogue recognises: "勝敗画面"; for a
// pick-number template, the pick number shown beside a slot.
std::string screenName(const TemplateCatalogue::TemplateTest& test);
// A screen with its template's file in brackets: "勝敗画面（katimake.jpg）".
std::string screenLabel(const TemplateCatalogue::TemplateTest& test);
// What a region of the region file frames, in words: "勝敗画面の文字";
// the name itself for a region the tool does not read.
std::string regionWords(const std::string& region);
// A region in words with its name in brackets: "勝敗画面の文字の領域（syoubuni）".
std::string regionLabel(const std::string& region);
// One item, short: "勝敗画面（katimake.jpg）のスクリーンショットがありません".
std::string itemText(const ::Checklist::Item& item);
// What to do about it (a tool tip).
std::string itemDetail(const ::Checklist::Item& item);
// The bundled template was not found: where it was looked for (a tool tip).
std::string demoNotFound(const std::vector<std::string>& looked);

// The preview of the party regions on a selection screenshot.
inline constexpr const char* previewButton = "パーティの切り出しを見る…";
inline constexpr const char* previewTitle = "パーティの切り出し";
// Before the folder holds a selection screenshot.
inline constexpr const char* previewNone =
    "選出画面のスクリーンショットがまだありません。フォルダに選出画面の画像を入れてください。";
// Above the preview: the screenshot it was measured on.
std::string previewOf(const std::string& picture);
// A tile's label in the preview: "枠1" for slot 0.
std::string previewSlot(int slot);
// The legend under the preview.
inline constexpr const char* previewLegend =
    "緑: 見つかった枠　白の点線: 領域とタイルの境目　赤: 枠を切っている辺・広すぎる辺";
// One party region's caption: "自分のパーティの領域（myPokemon）: 合っています".
std::string previewCaption(const ::Checklist::PartyFit& fit);

}  // namespace UserTexts::Checklist

// The calibration studio's window: its title, actions, lists and boxes.
namespace UserTexts::Studio {

inline constexpr const char* windowTitle = "ぜくぜくツールSV 調整スタジオ";

// The list of regions and the bound editors.
inline constexpr const char* regionColumn = "領域";
inline constexpr const char* boundNames[4] = {"上", "下", "左", "右"};
// The bound editors' labels and tips: bottom and right are one past the
// region's last row and column, as the region file has them.
inline constexpr const char* boundFieldNames[4] = {"上", "下（最後の行の次）", "左", "右（最後の列の次）"};
inline constexpr const char* boundTips[4] = {
    "領域のいちばん上の行です。",
    "領域の最後の行の、次の行です（最後の行 + 1）。高さは 下 − 上 です。",
    "領域のいちばん左の列です。",
    "領域の最後の列の、次の列です（最後の列 + 1）。幅は 右 − 左 です。",
};
// The pixels a region covers in the 1920 x 1080 frame, by the crop rule:
// "行 150〜829・列 560〜1129（高さ 680・幅 570 ピクセル）", or that it is empty.
std::string coveredPixels(int top, int rows, int left, int cols);
inline constexpr const char* derivedSuffix = "（banme1から）";
// A region the tool looks up that the file lacks: listed without bounds.
inline constexpr const char* unsetSuffix = "（未設定）";
inline constexpr const char* unsetBound = "－";
inline constexpr const char* unsetNote =
    "この領域は領域ファイルにありません。一覧で選んだまま画像の上で長方形をドラッグすると、その位置で追加されます"
    "（テンプレートを切り出してからその領域のテンプレートを選び、「領域 … をこの切り出しに合わせる」を押しても追加できます）。"
    "「保存」でファイルに書き込みます。";
inline constexpr const char* cutFromRegion = "この領域をテンプレートに切り出す";
inline constexpr const char* noRegionSelected = "一覧か画像で領域を選んでください。";
inline constexpr const char* derivedNote =
    "banme2～banme6 は banme1 を115ピクセルずつ下にずらした位置です。banme1 を動かしてください。";
inline constexpr const char* negativeNote =
    "マウスで動かす、矢印キー（画像でもこの一覧でも）で1ピクセルずつ（Shiftで10ピクセル、Ctrlで大きさ）動かす、"
    "または数値を入力します。負の値は下端・右端から数えた位置です。";

// Actions of the tool bar and the menus.
inline constexpr const char* openFile = "画像を開く…";
inline constexpr const char* openFolder = "フォルダを開く…";
inline constexpr const char* live = "OBSから取り込む";
inline constexpr const char* pause = "一時停止";
inline constexpr const char* record = "記録";
// What 「記録」 does, with the recording's cap.
std::string recordTip(int cap);
// The strip of thumbnails under the picture.
inline constexpr const char* thumbnailsDock = "画像の一覧";
inline constexpr const char* previous = "前の画像";
inline constexpr const char* next = "次の画像";
inline constexpr const char* first = "最初の画像";
inline constexpr const char* last = "最後の画像";
inline constexpr const char* fit = "全体を表示";
inline constexpr const char* save = "保存";
inline constexpr const char* undo = "元に戻す";
inline constexpr const char* redo = "やり直す";
inline constexpr const char* quit = "終了";
// The access key of each of them in its menu, one letter per menu, written
// after the name as Japanese Windows programs write it: 「画像を開く(O)…」.
inline constexpr char openFileKey = 'O', openFolderKey = 'D', liveKey = 'L', recordKey = 'R', saveKey = 'S',
                      quitKey = 'X', obsSetupKey = 'B';
inline constexpr char undoKey = 'U', redoKey = 'R';
inline constexpr char previousKey = 'P', nextKey = 'N', firstKey = 'H', lastKey = 'E', pauseKey = 'A', fitKey = 'F';
// A menu item's text with its access key.
std::string menuItem(const char* name, char accessKey);
// Keys as Windows and the keyboard name them, where Qt's own names differ
// (Qt writes PgUp, PgDown).
inline constexpr const char* keyPageUp = "Page Up";
inline constexpr const char* keyPageDown = "Page Down";
// The menus with their access keys, written as Japanese Windows programs
// write them: Alt+F opens 「ファイル(F)」.
inline constexpr const char* fileMenu = "ファイル(&F)";
inline constexpr const char* editMenu = "編集(&E)";
inline constexpr const char* viewMenu = "表示(&V)";
inline constexpr const char* toolBar = "ツールバー";
inline constexpr const char* pictureFilter = "画像 (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)";

// The panels.
inline constexpr const char* regionsDock = "領域";
inline constexpr const char* scoresTab = "スコア";
inline constexpr const char* templatesTab = "テンプレート";
inline constexpr const char* reportTab = "安定性レポート";

// The mark of the rectangle a template was cut from.
inline constexpr const char* cutMark = "切り出し";
// A region drawn where the file had none.
std::string regionAdded(const std::string& region);

inline constexpr const char* noPicture =
    "画像がありません。「画像を開く」「フォルダを開く」または「OBSから取り込む」で画面を表示してください。";

// The label of near-white probe window n (0..5) over the picture.
std::string probeLabel(int n);
// The live picture's label with the pictures shown per second.
std::string liveRate(const std::string& label, double picturesPerSecond);
// The pixel under the mouse in the status bar.
std::string pixelAt(int x, int y, int red, int green, int blue);
// The window title with the region file's name, and a mark while it has
// unsaved changes.
std::string titleFor(const std::string& regionFile, bool modified);

inline constexpr const char* unsavedTitle = "保存されていない変更";
inline constexpr const char* unsavedQuestion = "領域ファイルの変更が保存されていません。保存しますか？";
inline constexpr const char* saved = "領域ファイルを保存しました。";
// Save could not write the region file: what failed, and that the file on
// disk is unchanged.
std::string saveFailed(const Failure& failure);
// The studio cannot open the working folder's region file.
std::string cannotStart(const Failure& failure);
// The command line's help texts.
inline constexpr const char* description =
    "ぜくぜくツールSVの調整スタジオです。自分のキャプチャ画面に合わせて、領域とテンプレートを調整します。";
inline constexpr const char* pictureArgument = "開く画像ファイル、またはスクリーンショットのフォルダ。";
inline constexpr const char* reportOption = "ウィンドウを出さずに、フォルダの画像で安定性レポートを作り、CSVで標準出力に書きます。";
inline constexpr const char* folderValue = "フォルダ";
inline constexpr const char* noPerturbationsOption = "レポートで、明るさやずれを変えた再判定をしません（速くなります）。";
inline constexpr const char* tooManyArguments = "開く画像またはフォルダは1つだけ指定してください。";
inline constexpr const char* pathMissing = "指定された画像またはフォルダがありません: ";

}  // namespace UserTexts::Studio

// The 戦績 tab: the matches of a day from the match history.
namespace UserTexts::StudioRecord {
inline constexpr const char* tab = "戦績";
inline constexpr const char* dayLabel = "日付";
inline constexpr const char* noMatches = "この日の対戦はまだありません。";
// The columns of the match table.
inline constexpr const char* colTime = "時刻";
inline constexpr const char* colOpponent = "相手のパーティ";
inline constexpr const char* colPicks = "選出";
inline constexpr const char* colResult = "結果";
inline constexpr const char* colLength = "対戦時間";
inline constexpr const char* colEnding = "終わり方";
inline constexpr const char* endingResult = "勝負あり";
inline constexpr const char* endingSurrender = "降参";
inline constexpr const char* unknownLength = "—";
std::string result(MatchRecord::Result r, bool corrected);
// "9分42秒".
std::string length(long long seconds);
// "7勝2敗（不明1） 勝率78%".
std::string totals(int wins, int losses, int unknown);
inline constexpr const char* correctLabel = "結果を直す:";
inline constexpr const char* correctWin = "勝ち";
inline constexpr const char* correctLoss = "負け";
inline constexpr const char* correctUnknown = "不明";
inline constexpr const char* correctTip =
    "選んだ対戦の結果を直します。戦績ファイルには訂正として1行書き足され、元の行はそのまま残ります。";
inline constexpr const char* newStream = "新しい配信";
inline constexpr const char* newStreamTip =
    "ここから配信の戦績を0勝0敗で数え直します。OBSの「record」には、ツールの次の開始か次の対戦の終わりに出ます。"
    "これまでの対戦は戦績ファイルに残ります。";
inline constexpr const char* refresh = "読み直す";
std::string writeFailed(const std::string& path);
// Days or streams.
inline constexpr const char* viewLabel = "表示";
inline constexpr const char* viewByDay = "日ごと";
inline constexpr const char* viewByStream = "配信ごと";
inline constexpr const char* noStreamMatches = "この配信の対戦はまだありません。";
inline constexpr const char* loading = "読み込み中…";
// A match whose result the tool has not yet settled (it ended; the win or
// loss screen is still to come, or the tool stopped before it).
inline constexpr const char* openResult = "結果待ち";
// Pictures of a match with no row in the history file.
inline constexpr const char* looseResult = "記録の行なし";
// How a stream began, in a few words: OBS, the button, a long gap; `none`
// for the matches before the first stream line.
std::string streamCause(const std::optional<MatchHistory::StreamCause>& cause);
// The stream in the list: "2027-01-03 21:00 OBSの配信開始 7勝2敗".
std::string streamItem(MatchHistory::Clock::time_point start, const std::optional<MatchHistory::StreamCause>& cause,
                       int wins, int losses);
// Above the table for a stream: its start and how it began, then the totals.
std::string streamTotals(MatchHistory::Clock::time_point start, const std::optional<MatchHistory::StreamCause>& cause,
                         const std::string& totals);
// Lines of the file left out and pictures without a row; empty when none.
std::string notes(int skippedLines, int loosePictures);
}  // namespace UserTexts::StudioRecord
