#include "other/CommandLine.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace CommandLine {

// Only the pointer is stored, so `name` must stay valid as long as argv[0] may be read; a string
// literal does.
void useShortName(char** argv, const char* name) { argv[0] = const_cast<char*>(name); }

QCommandLineOption addHelp(QCommandLineParser& parser) {
    QCommandLineOption option(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("この使い方を表示します。"));
    parser.addOption(option);
    return option;
}

QString errorText(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        QStringList shown;
        bool number = true;
        for (const QString& n : unknown) {
            shown << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
            number = number && !n.isEmpty() && n.at(0).isDigit();
        }
        if (number) return QStringLiteral("負の数は使えません: -") + unknown.join(QString());
        return QStringLiteral("不明なオプションです: ") + shown.join(QStringLiteral(", "));
    }
    const QString text = parser.errorText();
    const QRegularExpressionMatch missing = QRegularExpression(QStringLiteral("^Missing value after '(.*)'")).match(text);
    if (missing.hasMatch()) return QStringLiteral("%1 の後に値がありません").arg(missing.captured(1));
    const QRegularExpressionMatch unexpected =
        QRegularExpression(QStringLiteral("^Unexpected value after '(.*)'")).match(text);
    if (unexpected.hasMatch()) return QStringLiteral("%1 は値を取りません").arg(unexpected.captured(1));
    return text;
}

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

}  // namespace CommandLine
