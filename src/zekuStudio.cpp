// The calibration studio: a window to fit the regions and templates to the
// user's own capture, or, with --report, the robustness report of a folder
// of screenshots as CSV on standard output without a window.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>

#include <iostream>
#include <memory>

#include "files/WorkFolders.h"
#include "program/CommandLine.h"
#include "program/Failure.h"
#include "program/LogCategories.h"
#include "program/ProcessSetup.h"
#include "program/ProgramStart.h"
#include "program/ScreenScaling.h"
#include "studio/ReportCommand.h"
#include "studio/StudioWindow.h"
#include "texts/StudioTexts.h"
#include "texts/ToolTexts.h"

namespace {

namespace T = UserTexts::Studio;

}  // namespace

int main(int argc, char** argv) {
    ProgramStart::attachParentConsole();
    qSetMessagePattern(QString::fromLatin1(LogCategories::pattern));
    CommandLine::useShortName(argv, "zekuStudio");
    // Help, the version and the report need no display: they run on a core
    // application, so that they work over ssh and in scripts.
    ProgramStart::followScreenScaling();
    std::unique_ptr<QCoreApplication> app;
    if (ProgramStart::wantsTextOnly(argc, argv, {QStringLiteral("report")}))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else {
        ProgramStart::leaveOutGl();
        app = std::make_unique<QApplication>(argc, argv);
    }
    ProgramStart::installQtJapanese();
    ProcessSetup::quietOpenCvLogs();

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(T::description));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    const QCommandLineOption versionOption = CommandLine::addVersion(parser);
    const QCommandLineOption reportOption(QStringLiteral("report"), QString::fromUtf8(T::reportOption),
                                          QString::fromUtf8(T::folderValue));
    const QCommandLineOption plainOption(QStringLiteral("no-perturbations"),
                                         QString::fromUtf8(T::noPerturbationsOption));
    parser.addOptions({reportOption, plainOption});
    parser.addPositionalArgument(QStringLiteral("PATH"), QString::fromUtf8(T::pictureArgument),
                                 QStringLiteral("[PATH]"));
    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    if (parser.isSet(versionOption)) return CommandLine::version();
    const QStringList args = parser.positionalArguments();
    if (args.size() > 1 || (parser.isSet(reportOption) && !args.isEmpty()))
        return CommandLine::usage(parser, QString::fromUtf8(T::tooManyArguments));

    // The studio works in the folder it is started in, as the tool does.
    const WorkFolders folders;
    if (parser.isSet(reportOption)) {
        RobustnessReport::Options options;
        options.perturb = !parser.isSet(plainOption);
        return RobustnessReport::runReport(folders, parser.value(reportOption).toStdString(), std::cout, std::cerr,
                                           options);
    }

    std::unique_ptr<StudioWindow> window;
    try {
        window = std::make_unique<StudioWindow>(folders);
    } catch (const Failure& failure) {
        qCCritical(zekuStartup, "%s", failure.what());
        QMessageBox::critical(nullptr, QString::fromUtf8(UserTexts::errorTitle),
                              QString::fromStdString(T::cannotStart(failure)));
        return 1;
    }
    window->show();
    if (!args.isEmpty()) {
        const QString path = args.front();
        if (!QFileInfo::exists(path))
            window->showError(QString::fromUtf8(T::pathMissing) + path);
        else
            window->openPath(path);
    }
    return app->exec();
}
