#pragma once

#include <string>

// The words that the core puts into what it reports itself, header only and
// including nothing of the core, so that the core's libraries can use them
// while every other text of the tool stays above the core: what is wrong
// inside the settings file or the region file (a DataFileError's problem,
// which the start-up box and Save's box show), the line for a missing
// template on standard output, and the words of every program's command
// line.
namespace CoreTexts {

// The command line of every program.
inline constexpr const char* helpOption = "この使い方を表示します。";
inline constexpr const char* versionOption = "バージョンを表示します。";
inline constexpr const char* negativeNumber = "負の数は使えません: -";
inline constexpr const char* unknownOption = "不明なオプションです: ";
// %1 is the option.
inline constexpr const char* missingValue = "%1 の後に値がありません";
inline constexpr const char* unexpectedValue = "%1 は値を取りません";

// A template picture that is missing or cannot be read: the line on standard
// output is the path, directly followed by this.
inline constexpr const char* templateMissing = "が見つかりません";

// The settings file.
inline constexpr const char* settingsCannotOpen = "設定ファイルが見つからないか、読み込めません";
inline constexpr const char* settingsCannotRead = "設定ファイルを読み込めません";
inline constexpr const char* settingsNotJson = "設定ファイルが正しいJSONではありません";
inline constexpr const char* settingsTopNotObject = "設定ファイルの最上位がオブジェクトではありません";
inline constexpr const char* settingsCannotWrite = "設定ファイルを書き込めません";
inline std::string settingsObjectMissing(const std::string& member) {
    return "設定ファイルに \"" + member + "\" オブジェクトがありません";
}
inline std::string settingsMemberMissing(const std::string& member) {
    return "設定ファイルに \"" + member + "\" がありません";
}
inline std::string settingsMemberNotString(const std::string& member) {
    return "設定ファイルの \"" + member + "\" が文字列ではありません";
}

// The region file.
inline constexpr const char* regionsCannotOpen = "座標ファイルが見つからないか、読み込めません";
inline constexpr const char* regionsCannotRead = "座標ファイルを読み込めません";
inline constexpr const char* regionsNotJson = "座標ファイルが正しいJSONではありません";
inline constexpr const char* regionsTopNotObject = "座標ファイルの最上位がオブジェクトではありません";
inline std::string regionMissing(const std::string& region) { return "領域 \"" + region + "\" がありません"; }
inline std::string regionNotObject(const std::string& region) {
    return "領域 \"" + region + "\" の値がオブジェクトではありません";
}
inline std::string regionMemberMissing(const std::string& region, const std::string& member) {
    return "領域 \"" + region + "\" に \"" + member + "\" がありません";
}
inline std::string regionMemberNotInteger(const std::string& region, const std::string& member) {
    return "領域 \"" + region + "\" の \"" + member + "\" が整数ではありません";
}

}  // namespace CoreTexts
