// The robustness report without a window: every template of the catalogue
// tried on every screenshot of a folder, one CSV row per template on
// standard output.
#include <QCoreApplication>

#include <iostream>

#include "CommandLine.h"
#include "logic/RobustnessReport.h"
#include "other/ProcessSetup.h"
#include "other/UserTexts.h"
#include "other/WorkFolders.h"

int main(int argc, char** argv) {
    CommandLine::useShortName(argv, "robustnessreport");
    QCoreApplication app(argc, argv);
    ProcessSetup::quietOpenCvLogs();

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromStdString(UserTexts::Report::description()));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    // The third argument names a value, which makes the option take one; the next option has none
    // and is a plain switch.
    const QCommandLineOption workOption(QStringLiteral("work"),
                                        QStringLiteral("作業フォルダ(既定: 今のフォルダ)。座標ファイルとテンプレートはここから探します。"),
                                        QStringLiteral("WORKDIR"));
    const QCommandLineOption plainOption(QStringLiteral("no-perturbations"),
                                         QStringLiteral("明るさやずれを変えた再判定をしません(速くなります)。"));
    parser.addOptions({workOption, plainOption});
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("スクリーンショットのフォルダ(既定: 作業フォルダの screenshot)"),
                                 QStringLiteral("[FOLDER]"));
    // Errors in the command line are answered first, then help, and only after that are the
    // arguments counted.
    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    const QStringList args = parser.positionalArguments();
    // One folder at most. For the arguments "a b c" the message ends in "b c", since mid(1) leaves
    // out the first, which would have been accepted.
    if (args.size() > 1)
        return CommandLine::usage(parser, QStringLiteral("余分な引数があります: ") + args.mid(1).join(' '));

    // Without the option the folders come from the default constructor, not from an empty path.
    const WorkFolders folders = parser.isSet(workOption) ? WorkFolders(parser.value(workOption).toStdString())
                                                         : WorkFolders();
    RobustnessReport::Options options;
    // The option switches something off, so its presence is negated: not given means the perturbed
    // runs take place.
    options.perturb = !parser.isSet(plainOption);
    // An empty string stands for "no folder given". Rows and messages get separate streams, so
    // standard output can be redirected into a CSV file.
    return RobustnessReport::runReport(folders, args.isEmpty() ? std::string() : args.front().toStdString(), std::cout,
                                       std::cerr, options);
}
