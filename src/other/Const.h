#pragma once

// Paths and key names used across the tool. Every path is relative to the
// working folder (the process's current directory at start).
namespace Const {
inline constexpr const char* initialConfig = "initialConfig";
inline constexpr const char* jsonConfigPath = "json/config.json";
inline constexpr const char* coordinateConfigPath = "json/coordinate.json";
inline constexpr const char* situPath = "../recogImg/situation";
inline constexpr const char* banmePath = "../recogImg/sensyutu/banme";
inline constexpr const char* savePath = "outputImg";
inline constexpr const char* screenshotPath = "../screenshot";

// Settings keys: the label texts of the form, which are also the keys of the
// settings map handed to the recognition loop.
inline constexpr const char* keyPort = "ポート";
inline constexpr const char* keyPassword = "パスワード";
inline constexpr const char* keySource = "認識ソース";
inline constexpr const char* keyMatchTime = "対戦時間";

// Members of "initialConfig" in the settings file, in form order.
inline constexpr const char* memberPort = "port";
inline constexpr const char* memberPassword = "password";
inline constexpr const char* memberSource = "recognitionSource";
inline constexpr const char* memberMatchTime = "matchTime";
}  // namespace Const
