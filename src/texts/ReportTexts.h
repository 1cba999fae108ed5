#pragma once

#include <string>

#include "calibration/RobustnessReport.h"
#include "program/Failure.h"

// The robustness report over a folder of screenshots (command line and the
// studio's report view).
namespace UserTexts::Report {

std::string folderMissing(const std::string& folder);
std::string noPictures(const std::string& folder);
std::string noUsablePictures(const std::string& folder);
// The region file (or another start-up file) is missing or unusable.
std::string cannotReport(const Failure& failure);
// Notes on pictures and templates the report had to leave out.
std::string pictureUnreadable(const std::string& path);
std::string pictureWrongSize(const std::string& path, int cols, int rows);
std::string templateMissing(const std::string& path);
// What the report's command line does, for its help text.
std::string description();

// A perturbation of the report by its name ("brightness-5%" -> "明るさ -5%");
// the name itself when it is not one of the report's.
std::string perturbationLabel(const std::string& name);
// "ok", "fragile", "unused", "limited_range" in words for the report view.
std::string verdictLabel(const std::string& verdict);
// What to do about a template of the report, one sentence per cause: its
// verdict ("ok", "fragile", "unused", "limited_range"), whether its lowest match or its
// highest miss lies too close to the accuracy, and the perturbation that
// takes a match below the accuracy (empty when none does).
// On a folder scaled up from a smaller capture (`upscaledCapture`), a fragile
// template's advice names the capture's resolution instead of a new cut,
// which cannot bring the detail back.
std::string advice(const std::string& verdict, bool matchTooClose, bool missTooClose,
                   const std::string& breakingPerturbation, bool upscaledCapture = false);

// ---- The capture's colour range.
// What to change when the capture's white stops near 235.
std::string rangeSetting();
// What else a limited-range capture breaks: the near-white probe beside the
// pick numbers, which holds the pick reading while a confirmation window is
// up, finds no white either.
std::string probeLost();
// For a folder whose pictures all look limited range: why the result and
// surrender screens go unrecognised, and what to change.
std::string folderLimited();
// The line on the colour range that the reader of `report` needs: for a
// folder that looks limited range (folderLimited), or for pictures on which
// thresholded templates match only once stretched to full range (their file
// names, the templates, what to change); empty otherwise.
std::string rangeLine(const RobustnessReport::Report& report);
// ---- A capture scaled up from a smaller picture (CaptureHealth::Sharpness).
// What to change: the capture device's resolution in OBS.
std::string resolutionSetting();
// For a folder whose pictures all look scaled up: what it does to the
// thresholded tests, that a new cut does not help, and what to change.
std::string folderUpscaled();
// folderUpscaled() for a report over such a folder; empty otherwise.
std::string upscaleLine(const RobustnessReport::Report& report);
// The report's lines on the capture (colour range, then scaling), one per
// line; empty when the capture looks right.
std::string captureLines(const RobustnessReport::Report& report);

// A row's words for a template that a limited-range capture would silence.
inline constexpr const char* silencedIfLimited =
    "参考: キャプチャが限定範囲（16〜235）になると、このテンプレートは一致しなくなります。";


// ---- The studio's report view.
inline constexpr const char* viewFolderLabel = "画像フォルダ";
inline constexpr const char* viewBrowse = "参照…";
inline constexpr const char* viewChooseFolder = "スクリーンショットのフォルダを選んでください";
inline constexpr const char* viewRun = "実行";
inline constexpr const char* viewCancel = "中止";
// The columns of the view's table, left to right.
// (On two lines where they are wider than their cells.)
inline constexpr const char* viewColumns[] = {"テンプレート",     "一致数", "一致の\n最低",  "不一致の\n最高",
                                              "揺らぎでの\n最低", "判定",   "限定範囲\nでは"};
// The last column's mark: a limited-range capture would lose a match.
inline constexpr const char* viewSilenced = "一致しなくなる";
// The folder changed since the report shown or under way was started.
inline constexpr const char* viewFolderChanged =
    "フォルダが変わりました。「実行」でこのフォルダのレポートを作ってください。";
inline constexpr const char* viewPickRow = "テンプレートの行を選ぶと、直し方と余裕が最も小さい画像を表示します。";
// While the report runs.
std::string viewRunning(int pictures);
// The report is complete: `pictures` scored, `selection` of them on the selection screen.
std::string viewFinished(int pictures, int selection);
// The report was stopped after `pictures` of `total` pictures.
std::string viewCancelled(int pictures, int total);
// A template file that is missing; its row says "一致なし".
std::string viewTemplateMissing(const std::string& path);
// The report could not start its worker.
std::string viewCannotStart();
// Where a row's smallest margin lies: which margin ("match", "miss",
// "perturbed"), its value, the perturbation's label for "perturbed", and the
// picture's file name and region.
std::string viewSmallestMargin(const std::string& marginOf, double margin, const std::string& perturbation,
                               const std::string& picture, const std::string& region);
// The accuracy of a template, for the line above its advice.
std::string viewAccuracy(double accuracy);
// That line: the template's name, then its accuracy.
std::string viewTemplateLine(const std::string& templ, double accuracy);
// What kept a template from being scored somewhere: "missing",
// "too_large:REGION", "empty_region:REGION", "no_region:REGION".
std::string problemLabel(const std::string& problem);

}  // namespace UserTexts::Report
