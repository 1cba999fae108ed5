// Cuts a template picture out of a screenshot, by a rectangle in frame pixels,
// into a file or straight into the tool's template folders.
#include <QCoreApplication>

#include <filesystem>
#include <iostream>
#include <string>

#include "Calibration.h"
#include "program/CommandLine.h"
#include "program/ProgramStart.h"
#include "program/ProcessSetup.h"
#include "TemplateCutter.h"
#include "logic/TemplateCatalogue.h"

namespace {

// Takes its argument by value because it lowers the case in place; the caller's path keeps its
// spelling.
bool endsWithJpg(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of a UTF-8 path can be where char is signed.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The size must be strictly greater, so something has to stand before the extension: "A.JPG"
    // passes, but ".jpg" alone does not. The test also keeps the subtraction from wrapping on
    // short names.
    auto ends = [&](const std::string& e) { return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0; };
    return ends(".jpg") || ends(".jpeg");
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine::useShortName(argv, "templatecutter");
    QCoreApplication app(argc, argv);
    ProgramStart::installQtJapanese();
    ProcessSetup::quietOpenCvLogs();

    QCommandLineParser parser;
    // The template names come from the catalogue of the tool's tests.
    const QString screenNames = QString::fromStdString(
        TemplateCatalogue::names([](const TemplateCatalogue::TemplateTest& t) { return !t.isPickNumber(); }));
    // Same catalogue with the opposite filter, so each template falls into exactly one of the two
    // lists and the help text follows the catalogue when it changes.
    const QString pickNames = QString::fromStdString(
        TemplateCatalogue::names([](const TemplateCatalogue::TemplateTest& t) { return t.isPickNumber(); }));
    const QString thresholdedNames = QString::fromStdString(
        TemplateCatalogue::names([](const TemplateCatalogue::TemplateTest& t) { return t.thresholded; }));
    // Shortens the list to its ends: "a, b, c" becomes "a〜c". It relies on the names being joined
    // with ", " and on the first and last bounding the range; index -1 counts from the end.
    const QString pickRange = pickNames.section(QStringLiteral(", "), 0, 0) + QStringLiteral("〜") +
                              pickNames.section(QStringLiteral(", "), -1, -1);
    parser.setApplicationDescription(
        QStringLiteral("スクリーンショットから、左上が LEFT 列・TOP 行で幅 WIDTH・高さ HEIGHT ピクセルの長方形を\n"
                       "切り抜き、品質95のJPEGで書き出します。\n"
                       "  templatecutter [--white-on-black] SCREENSHOT LEFT TOP WIDTH HEIGHT OUT.jpg\n"
                       "  templatecutter [--white-on-black] SCREENSHOT LEFT TOP WIDTH HEIGHT --into WORKDIR NAME\n"
                       "--into のときは最後の引数がテンプレート名 NAME で、ツールが読む場所に書き込みます:\n") +
        screenNames + QStringLiteral(" は\nWORKDIR/../recogImg/situation/NAME.jpg、") + pickRange +
        QStringLiteral(" は\n"
                       "WORKDIR/../recogImg/sensyutu/banme/NAME.jpg。長方形はそのテンプレートの領域とも照らし合わせます。\n"
                       "Cuts a rectangle out of SCREENSHOT into OUT.jpg, or with --into straight into the\n"
                       "template folders of WORKDIR."));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    const QCommandLineOption versionOption = CommandLine::addVersion(parser);
    const QCommandLineOption intoOption(
        QStringLiteral("into"), QStringLiteral("作業フォルダ WORKDIR のテンプレートの場所に、名前 NAME(最後の引数)で書き込みます。"),
        QStringLiteral("WORKDIR"));
    const QCommandLineOption whiteOption(
        QStringLiteral("white-on-black"),
        QStringLiteral("グレーで240より明るい画素だけを残し、ほかを黒にします(二値化テストと同じ見え方。") +
            thresholdedNames + QStringLiteral(" 用)。"));
    parser.addOption(intoOption);
    parser.addOption(whiteOption);
    // These declarations only shape the help text. The parser does not enforce their number, which
    // is why the count is tested after parsing.
    parser.addPositionalArgument(QStringLiteral("SCREENSHOT"), QStringLiteral("スクリーンショット"));
    parser.addPositionalArgument(QStringLiteral("LEFT"), QStringLiteral("左端の列(0から)"));
    parser.addPositionalArgument(QStringLiteral("TOP"), QStringLiteral("上端の行(0から)"));
    parser.addPositionalArgument(QStringLiteral("WIDTH"), QStringLiteral("幅(ピクセル)"));
    parser.addPositionalArgument(QStringLiteral("HEIGHT"), QStringLiteral("高さ(ピクセル)"));
    parser.addPositionalArgument(QStringLiteral("OUT.jpg|NAME"),
                                 QStringLiteral("書き出すファイル、--into のときはテンプレート名"));

    // An argument such as -5 is read as an option, so a negative LEFT or TOP is refused here
    // unless "--" stands before the positional arguments.
    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    if (parser.isSet(versionOption)) return CommandLine::version();
    const bool into = parser.isSet(intoOption);
    const bool whiteOnBlack = parser.isSet(whiteOption);
    std::vector<std::string> positional;
    for (const QString& a : parser.positionalArguments()) positional.push_back(a.toStdString());
    // Both forms have six: WORKDIR is the value of --into and is not counted, and NAME takes the
    // place of OUT.jpg.
    if (positional.size() != 6)
        return CommandLine::usage(parser, into ? QStringLiteral("引数は SCREENSHOT LEFT TOP WIDTH HEIGHT NAME の6つです")
                                               : QStringLiteral("引数は SCREENSHOT LEFT TOP WIDTH HEIGHT OUT.jpg の6つです"));
    // The work runs inside this callback, which reports a missing work folder by throwing
    // Calibration::Error and otherwise returns the exit code. It captures by reference, so it uses
    // the parser and the flags above directly.
    return Calibration::runProgram(parser, "templatecutter", [&] {
        const int left = Calibration::parseInt(positional[1], "LEFT");
        const int top = Calibration::parseInt(positional[2], "TOP");
        const int width = Calibration::parseInt(positional[3], "WIDTH");
        const int height = Calibration::parseInt(positional[4], "HEIGHT");
        const std::string intoWork = parser.value(intoOption).toStdString();
        // The same argument is the output path when --into is absent, so this name has meaning
        // only in the branches that test into.
        const std::string& intoName = positional[5];

        std::string out;
        if (into) {
            out = TemplateCutter::destination(intoWork, intoName);
            // Checked before cutFile, so a mistyped WORKDIR stops the program before anything is
            // cut.
            if (!std::filesystem::is_directory(intoWork))
                throw Calibration::Error(Calibration::bilingual("work folder not found: " + intoWork,
                                                                "作業フォルダが見つかりません: " + intoWork));
        } else {
            out = positional[5];
            // Only a path typed by the user is tested. With --into the last argument is a bare
            // template name, and destination makes the path.
            if (!endsWithJpg(out))
                return CommandLine::usage(parser, QStringLiteral("OUT はツールのテンプレートと同じ .jpg のファイル名にしてください"));
        }

        // The cut picture is returned as well as written, and its size is used in the last
        // message.
        cv::Mat t = TemplateCutter::cutFile(positional[0], left, top, width, height, out, whiteOnBlack, into);
        // From here on there is only advice: the picture has been cut already, and a note changes
        // neither it nor the exit code.
        if (into) {
            // May be null, hence the test of use before its fields are read.
            const Calibration::TemplateUse* use = Calibration::findTemplate(intoName);
            if (use && use->thresholded && !whiteOnBlack)
                std::cout << "note: " << use->file
                          << " is matched against only the brightest pixels of the screen; --white-on-black cuts it "
                             "that way\n";
            // The screenshot is read again because cutFile hands back only the cut piece, while
            // the check against the regions needs the size of the whole picture.
            const cv::Mat shot = Calibration::readPicture(positional[0]);
            for (const auto& note :
                 TemplateCutter::checkAgainstRegions(intoWork, intoName, cv::Rect(left, top, width, height), shot.size()))
                std::cout << note << "\n";
        }
        // The size comes from the picture itself, not from the WIDTH and HEIGHT arguments.
        std::cout << "wrote " << out << " (" << t.cols << " x " << t.rows << ")\n";
        return 0;
    });
}
