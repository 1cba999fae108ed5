/*
 * Wraps QCommandLineParser with the programs' own help and version options, error wording and exit
 * statuses. After a failed parse, errorText() turns the parser's state into one sentence, and
 * usage() prints such a sentence with the help text. Neither help(), version() nor usage() ends
 * the process: each returns the status for the caller to pass on.
 */
#include "program/CommandLine.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "texts/CoreTexts.h"

#ifndef ZEKU_VERSION
// Stands in when the build defines no version.
#define ZEKU_VERSION "0"
#endif

namespace {

// The argument named in one of the parser's own error texts (`english`, with
// %1 for the argument), as Qt words it in English or in its translation;
// empty when `text` is not that error.
QString argumentIn(const QString& text, const char* english) {
    // Both wordings are tried because the parser's text is English until a Qt translation is
    // installed.
    const QString forms[] = {QString::fromLatin1(english), QCoreApplication::translate("QCommandLineParser", english)};
    for (const QString& form : forms) {
        const QStringList parts = form.split(QStringLiteral("%1"));
        if (parts.size() != 2) continue;
        // For "Missing value after '--port'." the fixed parts take 21 + 2 characters, so 6 of the
        // 29 remain: "--port". An empty argument leaves nothing over and counts as no match.
        const int around = parts[0].size() + parts[1].size();
        if (text.size() > around && text.startsWith(parts[0]) && text.endsWith(parts[1]))
            return text.mid(parts[0].size(), text.size() - around);
    }
    return QString();
}

}  // namespace

namespace CommandLine {

// Only the pointer is stored, so `name` must stay valid for as long as argv[0] is read.
void useShortName(char** argv, const char* name) { argv[0] = const_cast<char*>(name); }

QCommandLineOption addHelp(QCommandLineParser& parser) {
    QCommandLineOption option(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                              QString::fromUtf8(CoreTexts::helpOption));
    parser.addOption(option);
    return option;
}

QCommandLineOption addVersion(QCommandLineParser& parser) {
    QCommandLineOption option(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                              QString::fromUtf8(CoreTexts::versionOption));
    parser.addOption(option);
    return option;
}

QString errorText(const QCommandLineParser& parser) {
    // Unknown options are checked first and hide a missing or unexpected value in the same command
    // line.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList shown;
        // Stays true only while every unknown name starts with a digit. A "-12" that the parser
        // splits into the short options "1" and "2" is then joined back to "12" instead of being
        // listed as "-1, -2".
        bool number = true;
        for (const QString& n : unknown) {
            shown << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
            number = number && !n.isEmpty() && n.at(0).isDigit();
        }
        if (number) return QString::fromUtf8(CoreTexts::negativeNumber) + unknown.join(QString());
        return QString::fromUtf8(CoreTexts::unknownOption) + shown.join(QStringLiteral(", "));
    }
    // The parser's own texts, English or as Qt's translation words them, in
    // the tool's words.
    const QString text = parser.errorText();
    const QString missing = argumentIn(text, "Missing value after '%1'.");
    if (!missing.isEmpty()) return QString::fromUtf8(CoreTexts::missingValue).arg(missing);
    const QString unexpected = argumentIn(text, "Unexpected value after '%1'.");
    if (!unexpected.isEmpty()) return QString::fromUtf8(CoreTexts::unexpectedValue).arg(unexpected);
    return text;
}

// An empty `problem` prints the help text alone; the status is 2 either way.
int usage(const QCommandLineParser& parser, const QString& problem) {
    if (!problem.isEmpty())
        std::fprintf(stderr, "%s: %s\n\n", qPrintable(QCoreApplication::applicationName()), problem.toUtf8().constData());
    std::fputs(parser.helpText().toUtf8().constData(), stderr);
    return 2;
}

int help(const QCommandLineParser& parser) {
    std::fputs(parser.helpText().toUtf8().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

int version() {
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), ZEKU_VERSION);
    std::fflush(stdout);
    return 0;
}

}  // namespace CommandLine
