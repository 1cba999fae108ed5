#pragma once

#include <QCommandLineParser>
#include <QString>

// What the programs share around QCommandLineParser: help and version
// options described in Japanese, parse errors in Japanese, and the usage
// text printed on a wrong command line (status 2). The headings of the help
// text are Qt's own, Japanese once ProgramStart::installQtJapanese ran.
namespace CommandLine {

// Shows the program's own name in the usage line instead of the path it was
// started by. Call before the application object is made.
void useShortName(char** argv, const char* name);

// Adds -h/--help with a Japanese description and returns it.
QCommandLineOption addHelp(QCommandLineParser& parser);
// Adds -v/--version with a Japanese description and returns it.
QCommandLineOption addVersion(QCommandLineParser& parser);

// The parser's last error in Japanese (unknown option, missing or unexpected
// value), or its own text when it is of another kind.
QString errorText(const QCommandLineParser& parser);

// Prints "<program>: <problem>" (when there is one), a blank line and the
// help text to standard error; returns 2, the status of a wrong command line.
int usage(const QCommandLineParser& parser, const QString& problem);

// Prints the help text to standard output; returns 0.
int help(const QCommandLineParser& parser);
// Prints "<program> <version>" to standard output; returns 0.
int version();

}  // namespace CommandLine
