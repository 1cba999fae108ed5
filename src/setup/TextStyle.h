#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "setup/ObsConfig.h"

// The kind and the font of the text inputs "time" and "record": OBS's own
// text kind of this system (GDI+ on Windows, FreeType 2 elsewhere) and a
// font with the Japanese glyphs (勝, 敗 and the full-width colon of the
// countdown), which OBS's default font lacks.
namespace TextStyle {

// The kind to create, from GetInputKindList's versioned kinds: on Windows
// the newest GDI+ text, elsewhere (or when GDI+ is missing) the newest
// FreeType 2 text. Empty when OBS has neither.
std::string chooseKind(const std::vector<std::string>& inputKinds, ObsConfig::System system);

// The font, from the families that have Japanese glyphs on this machine:
// the first of a list of well-known Japanese sans-serif faces that is
// there, else the first sans-serif one listed, else the first. Empty when
// `families` is empty.
std::string chooseFont(const std::vector<std::string>& families, ObsConfig::System system);
// The face used when no Japanese family was found on this machine.
std::string fallbackFont(ObsConfig::System system);

// The families with Japanese glyphs installed on this machine (the one OBS
// runs on, as the tool only talks to OBS on this machine): fontconfig's
// list on Linux and macOS; on Windows the faces of the Japanese system
// fonts whose files are in the fonts folder. Bounded wait, given up at once
// when `stop` is raised; empty on failure.
std::vector<std::string> japaneseFamilies(const std::atomic<bool>* stop = nullptr);
// fc-list's output ("family[,family...]" per line) as a list of families,
// each once, in order.
std::vector<std::string> parseFcList(const std::string& text);

// The text input's settings: its first text and the font at a size that
// fills `boxHeight` canvas pixels.
nlohmann::ordered_json settings(const std::string& unversionedKind, const std::string& font, const std::string& text,
                                int boxHeight);

}  // namespace TextStyle
