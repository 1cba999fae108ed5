// A simulated OBS Studio for the demo: speaks the obs-websocket 5 subset the
// tool uses on 127.0.0.1, plays a scripted match from the synthetic demo
// screens (or shows the images of a folder), and prints every text written
// into the "time" input.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "program/CommandLine.h"
#include "program/ProgramStart.h"
#include "DemoScreens.h"
#include "SimObsServer.h"
#include "files/DataFileError.h"
#include "files/SettingsFile.h"
#include "texts/DemoServerTexts.h"

namespace fs = std::filesystem;
namespace T = UserTexts::DemoServer;

namespace {

// One picture of the loop main plays: jpeg holds whole encoded file bytes, ready for
// setScreenshotSource, and seconds says how long they stay on show before the timer moves on.
struct Screen {
    // Printed at each change of screen; --write-demo-shots also builds the file name from it.
    std::string name;
    std::string jpeg;
    double seconds;
};

// Copies the encoded bytes into a std::string, the form setScreenshotSource takes. The iterator
// range keeps zero bytes, which a C-string copy would stop at.
std::string jpegOf(const cv::Mat& m) {
    auto v = DemoScreens::toJpeg(m, 100);
    return std::string(v.begin(), v.end());
}

// The scripted demo match on `layout`, each screen shown `s` seconds (the
// battle longer).
std::vector<Screen> demoMatch(double s, const DemoScreens::Layout& layout) {
    std::vector<Screen> out;
    // A screen's units stretch the base time: with s = 3, a screen of 2 units stays for 6 seconds.
    for (const auto& screen : DemoScreens::match(layout))
        out.push_back({screen.name, jpegOf(screen.picture), screen.units * s});
    return out;
}

// Loads the pictures directly inside dir, without descending into subfolders, and gives each the
// same time s. A folder that cannot be opened throws from directory_iterator, which main turns
// into exit code 2.
std::vector<Screen> folderScreens(const std::string& dir, double s) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::u8path(dir))) {
        // The extension is compared as written, so "a.jpg" is taken and "a.JPG" is passed over
        // without a message.
        auto ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png")) files.push_back(e.path());
    }
    // directory_iterator gives no fixed order, so the paths are sorted to make the sequence
    // repeatable. The order is by text, not by number: "10.jpg" comes before "2.jpg", while
    // "02.jpg" comes before "10.jpg".
    std::sort(files.begin(), files.end());
    std::vector<Screen> out;
    for (const auto& f : files) {
        // Read as bytes: cv::imread takes a narrow path, which Windows reads
        // in the ANSI code page.
        std::ifstream in(f, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<uchar> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that is empty or could not be opened yields no bytes and gets an empty Mat
        // without calling imdecode, so it ends in the same branch as one that does not decode.
        cv::Mat m = bytes.empty() ? cv::Mat() : cv::imdecode(bytes, cv::IMREAD_COLOR);
        // One bad file costs only itself: it is reported and left out. If none remain, main sees
        // an empty list and stops.
        if (m.empty()) {
            std::cerr << "simobs: " << T::notAPicture << f.u8string() << "\n";
            continue;
        }
        // Everything is encoded again, since a PNG must also be served as JPEG.
        out.push_back({f.filename().u8string(), jpegOf(m), s});
    }
    return out;
}

// Returns the line without its newline. An empty file gives an empty string, which SimObsServer
// takes as no authentication; only a file that cannot be opened throws.
std::string firstLine(const std::string& path) {
    std::ifstream in(fs::u8path(path));
    if (!in) throw std::runtime_error(T::unreadable + path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine::useShortName(argv, "simobs");
    QCoreApplication app(argc, argv);
    ProgramStart::installQtJapanese();

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(T::description));
    const QCommandLineOption helpOption = CommandLine::addHelp(parser);
    const QCommandLineOption versionOption = CommandLine::addVersion(parser);
    const QCommandLineOption configOption(
        QStringLiteral("config"), QString::fromUtf8(T::config),
        QStringLiteral("SETTINGS_FILE"));
    const QCommandLineOption portOption(QStringLiteral("port"), QString::fromUtf8(T::port), QStringLiteral("PORT"));
    const QCommandLineOption passwordOption(
        QStringLiteral("password-file"), QString::fromUtf8(T::passwordFile),
        QStringLiteral("FILE"));
    const QCommandLineOption sourceOption(
        QStringLiteral("source"), QString::fromUtf8(T::source), QStringLiteral("NAME"));
    const QCommandLineOption folderOption(
        QStringLiteral("folder"), QString::fromUtf8(T::folder),
        QStringLiteral("DIR"));
    const QCommandLineOption secondsOption(
        QStringLiteral("seconds"), QString::fromUtf8(T::seconds), QStringLiteral("S"));
    const QCommandLineOption demoFilesOption(
        QStringLiteral("write-demo-files"),
        QString::fromUtf8(T::demoFiles),
        QStringLiteral("DEPLOY_DIR"));
    const QCommandLineOption demoShotsOption(
        QStringLiteral("write-demo-shots"),
        QString::fromUtf8(T::demoShots),
        QStringLiteral("DIR"));
    const QCommandLineOption streamingOption(
        QStringLiteral("streaming"),
        QString::fromUtf8(T::streaming));
    const QCommandLineOption layoutOption(
        QStringLiteral("layout"),
        QString::fromUtf8(T::layout),
        QStringLiteral("demo|other"));
    parser.addOptions({configOption, portOption, passwordOption, sourceOption, folderOption, secondsOption,
                       demoFilesOption, demoShotsOption, streamingOption, layoutOption});

    // parse() leaves errors, help and version to the lines below, where process() would print and
    // exit by itself. Errors are tested first, so an unknown option wins over a help option beside
    // it.
    if (!parser.parse(QCoreApplication::arguments())) return CommandLine::usage(parser, CommandLine::errorText(parser));
    if (parser.isSet(helpOption)) return CommandLine::help(parser);
    if (parser.isSet(versionOption)) return CommandLine::version();
    if (!parser.positionalArguments().isEmpty())
        return CommandLine::usage(parser, QString::fromUtf8(T::extraArguments) + parser.positionalArguments().join(' '));

    const QString layoutName = parser.isSet(layoutOption) ? parser.value(layoutOption) : QStringLiteral("demo");
    if (layoutName != QStringLiteral("demo") && layoutName != QStringLiteral("other"))
        return CommandLine::usage(parser, QString::fromUtf8(T::badLayout) + layoutName);
    const DemoScreens::Layout& layout =
        layoutName == QStringLiteral("other") ? DemoScreens::Layout::unseen() : DemoScreens::Layout::demo();

    // Both writing modes return before any port or picture folder is looked at, so they need no
    // --port. If both are given, this one runs and the other is ignored.
    if (parser.isSet(demoShotsOption)) {
        // Every screen of the scripted match, as the tool's Screenshot button
        // would have saved it, named in match order.
        const fs::path dir = fs::u8path(parser.value(demoShotsOption).toStdString());
        // With an error_code the call does not throw; a folder that could not be made shows up
        // below as the first file failing to open.
        std::error_code ec;
        fs::create_directories(dir, ec);
        // The time of 1 has no effect here, because only names and pictures are written.
        const auto screens = demoMatch(1, layout);
        for (std::size_t i = 0; i < screens.size(); ++i) {
            std::string name = screens[i].name;
            // Makes the name easier to handle as a file name, in two steps: "a, b" becomes "a--b"
            // here, and the next step shortens the run to "a-b".
            std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == ','; }, '-');
            // unique only moves the kept characters forward and returns the new end; erase then
            // cuts off the leftovers.
            name.erase(std::unique(name.begin(), name.end(),
                                   [](char a, char b) { return a == '-' && b == '-'; }),
                       name.end());
            char prefix[24];
            // Numbers start at 01 and are padded to two digits, so up to 99 files sort by name in
            // match order. The sort in folderScreens then plays them back in that order through
            // --folder.
            std::snprintf(prefix, sizeof prefix, "%02zu-", i + 1);
            const fs::path file = dir / (prefix + name + ".jpg");
            std::ofstream out(file, std::ios::binary);
            out << screens[i].jpeg;
            // Also catches a file that never opened, since writing to a failed stream leaves it
            // failed. Files already written stay in place.
            if (!out) {
                std::cerr << "simobs: " << T::shotUnwritable << file.u8string() << "\n";
                return 1;
            }
        }
        std::cout << screens.size() << " demo screenshots written into " << dir.u8string() << "\n";
        return 0;
    }
    if (parser.isSet(demoFilesOption)) {
        const std::string dir = parser.value(demoFilesOption).toStdString();
        // Here create_directories is the throwing form, so its failure and the failed write below
        // both end in the same message and exit code 1.
        try {
            DemoScreens::writeTemplates(layout, dir);
            fs::create_directories(fs::u8path(dir) / "work" / "json");
            std::ofstream out(fs::u8path(dir) / "work" / "json" / "coordinate.json");
            out << DemoScreens::regions(layout).dump(2) << "\n";
            if (!out) throw std::runtime_error(T::regionsUnwritable + dir);
        } catch (const std::exception& e) {
            std::cerr << "simobs: " << e.what() << "\n";
            return 1;
        }
        std::cout << "demo region file and templates written into " << dir << "\n";
        return 0;
    }

    // Stays empty without --port; the settings file may still fill it in, so emptiness is tested
    // only after that file is read.
    std::string port = parser.value(portOption).toStdString();
    std::string password, folder = parser.value(folderOption).toStdString();
    std::string source = parser.isSet(sourceOption) ? parser.value(sourceOption).toStdString() : T::defaultSource;
    double seconds = 3;
    try {
        if (parser.isSet(passwordOption)) password = firstLine(parser.value(passwordOption).toStdString());
        if (parser.isSet(secondsOption)) {
            bool ok = false;
            seconds = parser.value(secondsOption).toDouble(&ok);
            // Written as !(seconds > 0) rather than seconds <= 0 so that NaN, for which every
            // comparison is false, is refused too.
            if (!ok || !(seconds > 0)) return CommandLine::usage(parser, QString::fromUtf8(T::badSeconds));
        }
        // Read after the options, so its port and source replace --port and --source: with --port
        // 5000 and a file saying 6000, 6000 is used. Only the password works the other way,
        // --password-file winning over the file.
        if (parser.isSet(configOption)) {
            const std::string config = parser.value(configOption).toStdString();
            auto doc = SettingsFile::readDocument(config);
            SettingsFile::validate(doc, config);
            port = SettingsFile::settingText(doc, "port");
            if (!parser.isSet(passwordOption)) password = SettingsFile::settingText(doc, "password");
            source = SettingsFile::settingText(doc, "recognitionSource");
        }
        if (port.empty()) return CommandLine::usage(parser, QString::fromUtf8(T::noPort));
    } catch (const DataFileError& e) {
        std::cerr << "simobs: " << e.path() << ": " << e.problem() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "simobs: " << e.what() << "\n";
        return 2;
    }
    int portNumber = 0;
    try {
        size_t used = 0;
        portNumber = std::stoi(port, &used);
        // stoi stops at the first character that is no digit: "4455x" gives 4455 with used = 4
        // against a length of 5, and is refused. 0 is refused because SimObsServer would take it
        // as a request for any port. The throw joins stoi's own exceptions in the handler below.
        if (used != port.size() || portNumber < 1 || portNumber > 65535) throw std::out_of_range(port);
    } catch (const std::exception&) {
        std::cerr << "simobs: " << T::badPort(port) << "\n";
        return 2;
    }

    std::vector<Screen> screens;
    try {
        // All pictures are loaded and encoded before the server starts, so a bad folder ends the
        // program before it listens.
        screens = folder.empty() ? demoMatch(seconds, layout) : folderScreens(folder, seconds);
    } catch (const std::exception& e) {
        std::cerr << "simobs: " << e.what() << "\n";
        return 2;
    }
    // The loop below needs at least one screen: show(0) reads the first, and the step to the next
    // divides by the count.
    if (screens.empty()) {
        std::cerr << "simobs: " << T::noPictures << folder << "\n";
        return 2;
    }

    std::unique_ptr<SimObsServer> server;
    try {
        server = std::make_unique<SimObsServer>(password, portNumber);
    } catch (const std::exception& e) {
        std::cerr << "simobs: " << T::cannotStart << e.what() << "\n";
        return 1;
    }
    server->setMessagePack(true);  // as OBS does when the client asks for it
    // "record" as a streamer would add it for the day's record (the match record).
    server->setInputs({{source, "av_capture_input_v2"}, {"time", "text_ft2_source_v2"}, {"record", "text_ft2_source_v2"}});
    // Must follow setInputs, as every name a scene shows has to be an input already.
    server->setScene(T::sceneName, {source, "time", "record"});
    if (parser.isSet(streamingOption)) server->setStreaming(true);
    // Called in the server thread, not in main's, so it captures nothing and uses only its
    // arguments and std::cout. endl flushes each line for a reader on a pipe.
    server->setTextHook([](const std::string& input, const std::string& text) {
        if (input == "time" || input == "record") std::cout << input << ": " << text << std::endl;
    });

    size_t current = 0;
    // Replaces the bytes under the same source name, so a client that keeps asking for that source
    // gets the new picture. It holds references to main's locals, which must outlive the timer.
    auto show = [&](size_t i) {
        server->setScreenshotSource(source, screens[i].jpeg);
        std::cout << "screen: " << screens[i].name << std::endl;
    };
    // Done before the event loop starts, so the source has a picture without waiting for the first
    // timeout.
    show(0);
    QTimer timer;
    // Screens can differ in length, so the timer fires once and the handler starts it again with
    // the next screen's time.
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Wraps at the end: with three screens the order is 0, 1, 2, 0.
        current = (current + 1) % screens.size();
        show(current);
        timer.start(static_cast<int>(screens[current].seconds * 1000));
    });
    timer.start(static_cast<int>(screens[0].seconds * 1000));

    std::cout << "simulated OBS listening on 127.0.0.1:" << portNumber << (password.empty() ? "" : " (password set)")
              << ", source \"" << source << "\"" << std::endl;
    int rc = app.exec();
    // Closes the connections and joins the server thread while the application object and the
    // screens still exist.
    server.reset();
    return rc;
}
