// obssetup: sets OBS Studio up for the tool from a command line, with the
// engine the tool's window and the studio use. It reads the WebSocket
// server's port and password from OBS's own settings, lists the inputs the
// recognition source can be chosen from, says what the current program
// scene lacks of the tool's outputs and what the checks found; --apply adds
// the outputs, --write-settings writes the link and the source into the
// tool's settings file.
#include <QCoreApplication>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "logic/Obs.h"
#include "program/CommandLine.h"
#include "files/DataFileError.h"
#include "program/ProgramStart.h"
#include "files/SettingsFile.h"
#include "files/WorkFolders.h"
#include "setup/ObsConfig.h"
#include "setup/ObsSetup.h"
#include "setup/TextStyle.h"
#include "texts/SetupTexts.h"
#include "texts/ToolTexts.h"

namespace T = UserTexts::Setup;

namespace {

// Exit statuses besides 0 (done) and 2 (a wrong command line).
constexpr int kFailed = 1;        // the link or a request failed
constexpr int kNoObsConfig = 3;   // OBS's settings give no link and none was given

QString u(const char* s) { return QString::fromUtf8(s); }

std::string firstLine(const std::string& path, bool& ok) {
    std::ifstream in(std::filesystem::u8path(path));
    std::string line;
    ok = bool(in);
    if (ok) std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    ProgramStart::attachParentConsole();
    CommandLine::useShortName(argv, "obssetup");
    QCoreApplication app(argc, argv);
    ProgramStart::installQtJapanese();

    QCommandLineParser parser;
    parser.setApplicationDescription(u(T::cliDescription));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    const QCommandLineOption versionOption = CommandLine::addVersion(parser);
    const QCommandLineOption obsConfigOption(
        u("obs-config"), u(T::Cli::obsConfig), u("DIR"));
    const QCommandLineOption portOption(u("port"), u(T::Cli::port), u("PORT"));
    const QCommandLineOption passwordOption(u("password-file"), u(T::Cli::passwordFile),
                                            u("FILE"));
    const QCommandLineOption workOption(u("work"), u(T::Cli::work), u("DIR"));
    const QCommandLineOption sourceOption(u("source"), u(T::Cli::source), u("NAME"));
    const QCommandLineOption applyOption(u("apply"), u(T::Cli::apply));
    const QCommandLineOption writeOption(u("write-settings"),
                                         u(T::Cli::writeSettings));
    parser.addOptions({obsConfigOption, portOption, passwordOption, workOption, sourceOption, applyOption, writeOption});
    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    if (parser.isSet(versionOption)) return CommandLine::version();
    if (!parser.positionalArguments().isEmpty())
        return CommandLine::usage(parser, u(UserTexts::noArguments) + parser.positionalArguments().join(u(" ")));

    const WorkFolders folders(parser.isSet(workOption) ? parser.value(workOption).toStdString() : std::string());

    // The link: OBS's own settings unless a port is given.
    const ObsConfig::Reading reading =
        parser.isSet(obsConfigOption) ? ObsConfig::readFolder(parser.value(obsConfigOption).toStdString())
                                      : ObsConfig::readThisUser();
    std::string port, password;
    if (parser.isSet(portOption)) {
        port = parser.value(portOption).toStdString();
        // OBS's own settings are not used then: saying they are missing
        // would send the user to install an OBS that is there.
        std::cout << T::Cli::obsSettings << T::givenPort(port) << "\n";
        if (parser.isSet(passwordOption)) {
            bool ok = false;
            password = firstLine(parser.value(passwordOption).toStdString(), ok);
            if (!ok) return CommandLine::usage(parser, u(T::Cli::passwordFileUnreadable) + parser.value(passwordOption));
        }
    } else {
        std::cout << T::Cli::obsSettings << T::reading(reading) << "\n";
        if (reading.state != ObsConfig::State::Found) return kNoObsConfig;
        port = std::to_string(reading.server.port);
        if (reading.server.authRequired) password = reading.server.password;
    }

    // The source to check: the one given, else the settings file's.
    std::string source;
    bool haveSource = parser.isSet(sourceOption);
    if (haveSource) {
        source = parser.value(sourceOption).toStdString();
    } else {
        try {
            source = SettingsFile::load(folders.settingsFile()).source;
            haveSource = true;
        } catch (const DataFileError&) {
            // No settings file: the checks of a source are left out.
        }
    }

    try {
        Obs obs(port, password);
        ObsSetup setup(obs);
        const std::vector<std::string> families = TextStyle::japaneseFamilies();
        ObsSetup::Survey survey = setup.survey(folders, T::outputNames(), families);

        std::cout << T::Cli::videoSources << "\n";
        if (survey.choices.empty()) std::cout << "  " << T::noChoices << "\n";
        int n = 0;
        for (const ObsInput& in : survey.choices) {
            std::string label = T::choiceLabel(in);
            label.replace(label.find('\n'), 1, " ");
            std::cout << "  " << ++n << ". " << label << "\n";
        }

        std::cout << T::Cli::toAdd(survey.scene) << "\n";
        if (!ScenePlan::changesAnything(survey.plan)) std::cout << "  " << T::nothingToAdd << "\n";
        for (const auto& e : survey.plan) std::cout << "  " << T::planLine(e, survey.textKind, survey.font) << "\n";
        if (!survey.fontFound) std::cout << "  " << T::noJapaneseFont(survey.font) << "\n";
        if (survey.textKind.empty()) std::cout << "  " << T::noTextKind << "\n";

        if (haveSource) {
            const auto findings = setup.check(survey, source);
            std::cout << T::Cli::checked(source) << "\n";
            if (findings.empty()) std::cout << "  " << T::allGood << "\n";
            for (const auto& f : findings) std::cout << "  " << T::finding(f) << "\n";
        }

        int status = 0;
        if (parser.isSet(applyOption)) {
            std::cout << T::Cli::added << "\n";
            for (const auto& d : setup.apply(survey)) {
                std::cout << "  " << T::doneLine(d) << "\n";
                if (!d.failure.empty()) status = kFailed;
            }
        }
        if (parser.isSet(writeOption)) {
            // The match time stays as it is in the file.
            Settings settings = SettingsFile::load(folders.settingsFile());
            settings.port = port;
            settings.password = password;
            if (haveSource) settings.source = source;
            SettingsFile::save(settings, folders.settingsFile());
            std::cout << T::settingsWritten << "\n";
        }
        obs.breakRequest();
        return status;
    } catch (const DataFileError& e) {
        std::cerr << "obssetup: " << UserTexts::describe(e) << "\n";
        return kFailed;
    } catch (const Failure& e) {
        std::cerr << "obssetup: " << T::failed(e) << "\n";
        return kFailed;
    }
}
