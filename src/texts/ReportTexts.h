#pragma once

#include <string>

#include "other/Failure.h"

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
// "ok", "fragile", "unused" in words for the report view.
std::string verdictLabel(const std::string& verdict);
// What to do about a template of the report, one sentence per cause: its
// verdict ("ok", "fragile", "unused"), whether its lowest match or its
// highest miss lies too close to the accuracy, and the perturbation that
// takes a match below the accuracy (empty when none does).
std::string advice(const std::string& verdict, bool matchTooClose, bool missTooClose,
                   const std::string& breakingPerturbation);


// ---- The studio's report view.
inline constexpr const char* viewFolderLabel = "画像フォルダ";
inline constexpr const char* viewBrowse = "参照…";
inline constexpr const char* viewChooseFolder = "スクリーンショットのフォルダを選んでください";
inline constexpr const char* viewRun = "実行";
inline constexpr const char* viewCancel = "中止";
// The columns of the view's table, left to right.
inline constexpr const char* viewColumns[] = {"テンプレート", "一致数", "一致の最低", "不一致の最高", "揺らぎでの最低", "判定"};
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
// What kept a template from being scored somewhere: "missing",
// "too_large:REGION", "empty_region:REGION", "no_region:REGION".
std::string problemLabel(const std::string& problem);

}  // namespace UserTexts::Report
