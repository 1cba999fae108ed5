// Replays screenshots through the tool's own recognition, without OBS, and
// prints every template score and state change, to check regions and
// templates against real captures.
#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

#include "Calibration.h"
#include "program/CommandLine.h"
#include "program/ProgramStart.h"
#include "program/ProcessSetup.h"
#include "Replay.h"
#include "logic/TemplateCatalogue.h"

int main(int argc, char** argv) {
    CommandLine::useShortName(argv, "replay");
    QCoreApplication app(argc, argv);
    ProgramStart::installQtJapanese();
    ProcessSetup::quietOpenCvLogs();

    QCommandLineParser parser;
    // The output file names come from the catalogue of the tool's images.
    QString captureNames;
    // Each name is followed by a comma and a blank. chopped(1) below takes off the last blank, so
    // the list ends in a comma just before the line break and the strip file's name.
    for (const auto& c : TemplateCatalogue::captures()) captureNames += QString::fromStdString(c.file) + QStringLiteral(", ");
    parser.setApplicationDescription(
        QStringLiteral("スクリーンショットを与えた順に(フォルダはその中の .jpg/.jpeg/.png を名前順に)ツールの\n"
                       "画像認識にかけ、各画面テストの一致度と基準、選出中の選出番号の一致度、画面判定の前後の\n"
                       "状態、選出の並びを表示します。領域は WORKDIR/json/coordinate.json、テンプレートは\n"
                       "WORKDIR/../recogImg のものを使い、切り抜きと選出画像(") +
        captureNames.chopped(1) + QStringLiteral("\n") + QString::fromUtf8(TemplateCatalogue::stripFile) +
        QStringLiteral(")は OUTDIR に書き出します。OBSは要らず、残り時間は送りません。\n"
                       "Runs the tool's recognition over the screenshots and prints every score and state change."));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    const QCommandLineOption versionOption = CommandLine::addVersion(parser);
    parser.addPositionalArgument(QStringLiteral("WORKDIR"), QStringLiteral("作業フォルダ"));
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("出力画像を書き出すフォルダ"));
    parser.addPositionalArgument(QStringLiteral("FRAME_OR_FOLDER"), QStringLiteral("スクリーンショットかそのフォルダ"),
                                 QStringLiteral("FRAME_OR_FOLDER..."));

    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    if (parser.isSet(versionOption)) return CommandLine::version();
    std::vector<std::string> args;
    for (const QString& a : parser.positionalArguments()) args.push_back(a.toStdString());
    // Two folders and at least one screenshot or folder of screenshots. The lambda below relies on
    // this when it reads args[0] and args[1] and starts at the third element.
    if (args.size() < 3)
        return CommandLine::usage(parser,
                                  QStringLiteral("WORKDIR と OUTDIR、それに1つ以上のスクリーンショットかフォルダを指定してください"));
    return Calibration::runProgram(parser, "replay", [&] {
        Replay replay(args[0], args[1]);
        // For the arguments work, out, a.png and shots, this passes on a.png and shots, in the
        // order given.
        auto frames = Replay::collectFrames(std::vector<std::string>(args.begin() + 2, args.end()));
        // The report is written to standard output by run itself; the returned list is needed just
        // for the exit status.
        auto reports = replay.run(frames, std::cout);
        std::cout << "outputs in " << args[1] << "\n";
        // The status is 1 when the last report says that the run stopped. The test for an empty
        // list must come first, because back() on an empty vector is undefined.
        if (!reports.empty() && !reports.back().stopped.empty()) return 1;
        return 0;
    });
}
