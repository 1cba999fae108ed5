// Draws the tool's screen regions over a screenshot and warns about regions
// that cannot work: outside the frame, empty, or smaller than their template.
#include <QCoreApplication>

#include <iostream>
#include <string>

#include "Calibration.h"
#include "program/CommandLine.h"
#include "program/ProgramStart.h"
#include "program/ProcessSetup.h"
#include "RegionOverlay.h"

int main(int argc, char** argv) {
    CommandLine::useShortName(argv, "regionoverlay");
    QCoreApplication app(argc, argv);
    ProgramStart::installQtJapanese();
    ProcessSetup::quietOpenCvLogs();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "座標ファイル WORKDIR/json/coordinate.json の領域をスクリーンショットに描き込み、\n"
        "OUT.png に書き出します。ファイルの領域は緑、banme1 から求めた banme2〜banme6 は\n"
        "マゼンタ、白さを調べる6つの小窓は水色で描きます。領域の問題は標準出力に警告します。\n"
        "Draws every region of WORKDIR/json/coordinate.json over SCREENSHOT into OUT.png\n"
        "and warns about regions that cannot work."));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    const QCommandLineOption versionOption = CommandLine::addVersion(parser);
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
                                         QStringLiteral("画像を F 倍にします(例: 0.5 で幅960ピクセル)。"),
                                         QStringLiteral("F"));
    parser.addOption(scaleOption);
    parser.addPositionalArgument(QStringLiteral("SCREENSHOT"), QStringLiteral("スクリーンショット"));
    parser.addPositionalArgument(QStringLiteral("WORKDIR"), QStringLiteral("作業フォルダ"));
    parser.addPositionalArgument(QStringLiteral("OUT.png"), QStringLiteral("書き出す画像"));

    // Parsing does not end the program by itself, so a wrong command line, help and version each
    // return their own status before any work starts.
    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    if (parser.isSet(versionOption)) return CommandLine::version();
    // The work is done in a lambda handed to runProgram because parseNumber, readPicture and
    // writeImage report trouble by throwing. Each return in it must have the same type, since the
    // lambda's return type is deduced.
    return Calibration::runProgram(parser, "regionoverlay", [&] {
        double scale = 1.0;
        if (parser.isSet(scaleOption)) {
            scale = Calibration::parseNumber(parser.value(scaleOption).toStdString(), "--scale");
            // Written as a negated range so that a value that is not a number is refused too, as
            // its comparisons are false. 0 and 4.5 are refused; 0.5 and 4 pass.
            if (!(scale > 0 && scale <= 4))
                return CommandLine::usage(parser, QStringLiteral("--scale は 0 より大きく 4 以下で指定してください"));
        }
        const QStringList positional = parser.positionalArguments();
        if (positional.size() != 3)
            return CommandLine::usage(parser, QStringLiteral("引数は SCREENSHOT WORKDIR OUT.png の3つです"));
        const std::string shotPath = positional[0].toStdString(), work = positional[1].toStdString(),
                          out = positional[2].toStdString();

        RegionOverlay overlay(work);
        cv::Mat shot = Calibration::readPicture(shotPath);
        // The height goes first, then the width. The warnings are printed before drawing, so they
        // are seen even when the output cannot be written.
        for (const auto& w : overlay.check(shot.rows, shot.cols)) std::cout << "warning: " << w.message << "\n";
        // The check above uses the screenshot's full size; `scale` affects just the drawn picture.
        Calibration::writeImage(out, overlay.draw(shot, scale));
        std::cout << "wrote " << out << "\n";
        // Warnings about regions do not change the status: a script must read the output to notice
        // them.
        return 0;
    });
}
