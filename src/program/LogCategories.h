#pragma once

#include <QLoggingCategory>

// Named categories for the lines the tool writes to standard error. Each
// line is a technical description (library texts, OBS close codes, system
// error texts); the user's words are in UserTexts. QT_LOGGING_RULES can
// silence a category, e.g. "zeku.link.warning=false".
Q_DECLARE_LOGGING_CATEGORY(zekuLink)         // "zeku.link": the OBS link
Q_DECLARE_LOGGING_CATEGORY(zekuRecognition)  // "zeku.recognition": the recognition loop and its files
Q_DECLARE_LOGGING_CATEGORY(zekuSettings)     // "zeku.settings": the settings file
Q_DECLARE_LOGGING_CATEGORY(zekuStartup)      // "zeku.startup": start-up of the program

namespace LogCategories {
// The message pattern for a program's standard error: "category: message"
// for the named categories, the bare message otherwise.
inline constexpr const char* pattern = "%{if-category}%{category}: %{endif}%{message}";
}  // namespace LogCategories
