// A simulated OBS Studio for the demo: speaks the obs-websocket 5 subset the
// tool uses on 127.0.0.1, plays a scripted match from the synthetic demo
// screens (or shows the images of a folder), and prints every text written
// into the "time" input.
#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "DemoScreens.h"
#include "SimObsServer.h"
#include "other/DataFileError.h"
#include "other/SettingsFile.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: simobs --config SETTINGS_FILE [--folder DIR] [--seconds S]\n"
    "       simobs --port PORT --password-file FILE --source NAME [--folder DIR] [--seconds S]\n"
    "\n"
    "Runs a simulated OBS Studio WebSocket server on 127.0.0.1.\n"
    "  --config FILE         take port, password and source name from the tool's settings file\n"
    "  --port PORT           port to listen on\n"
    "  --password-file FILE  file whose first line is the password (empty: no password)\n"
    "  --source NAME         name of the video source (default: 映像キャプチャデバイス)\n"
    "  --folder DIR          show the .jpg/.png images of DIR in name order instead of the demo match\n"
    "  --seconds S           seconds each screen is shown (default 3; the battle shows 4 times as long)\n"
    "\n"
    "       simobs --write-demo-files DEPLOY_DIR\n"
    "Writes the region file and the templates that fit the demo screens into a deployment folder\n"
    "(DEPLOY_DIR/work/json/coordinate.json, DEPLOY_DIR/recogImg/...), then exits.\n";

struct Screen {
    std::string name;
    std::string jpeg;
    double seconds;
};

std::string jpegOf(const cv::Mat& m) {
    auto v = DemoScreens::toJpeg(m, 100);
    return std::string(v.begin(), v.end());
}

// The scripted match: a selection with four picks, a battle that ends with a
// result, then a second one that ends with a surrender.
std::vector<Screen> demoMatch(double s) {
    std::vector<Screen> out;
    auto add = [&](const std::string& name, const cv::Mat& m, double secs) { out.push_back({name, jpegOf(m), secs}); };
    const std::vector<int> picks = {2, 0, 5, 3};
    for (int round = 0; round < 2; ++round) {
        bool second = round == 1;
        add("menu", DemoScreens::menu(), s);
        add("selection", DemoScreens::selection({}, second), s);
        for (size_t n = 1; n <= picks.size(); ++n)
            add("selection, " + std::to_string(n) + " picks",
                DemoScreens::selection(std::vector<int>(picks.begin(), picks.begin() + n), second), s);
        add("selection end", DemoScreens::selectionEnd(), s);
        add("battle start", DemoScreens::battleStart(), s);
        add("battle", DemoScreens::battle(), 4 * s);
        add(second ? "surrender" : "result", second ? DemoScreens::surrender() : DemoScreens::result(), s);
    }
    return out;
}

std::vector<Screen> folderScreens(const std::string& dir, double s) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        auto ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png")) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Screen> out;
    for (const auto& f : files) {
        cv::Mat m = cv::imread(f.string(), cv::IMREAD_COLOR);
        if (m.empty()) {
            std::cerr << "simobs: skipping " << f << ": not an image\n";
            continue;
        }
        out.push_back({f.filename().string(), jpegOf(m), s});
    }
    return out;
}

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string config, port, password, folder, source = "映像キャプチャデバイス";
    bool havePassword = false;
    double seconds = 3;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            if (a == "--config") config = value();
            else if (a == "--port") port = value();
            else if (a == "--password-file") { password = firstLine(value()); havePassword = true; }
            else if (a == "--source") source = value();
            else if (a == "--folder") folder = value();
            else if (a == "--seconds") seconds = std::stod(value());
            else if (a == "--write-demo-files") {
                std::string dir = value();
                DemoScreens::writeTemplates(dir);
                fs::create_directories(fs::path(dir) / "work" / "json");
                std::ofstream out(fs::path(dir) / "work" / "json" / "coordinate.json");
                out << DemoScreens::regions().dump(2) << "\n";
                if (!out) throw std::runtime_error("cannot write the region file in " + dir);
                std::cout << "demo region file and templates written into " << dir << "\n";
                return 0;
            }
            else if (a == "-h" || a == "--help") { std::cout << kUsage; return 0; }
            else throw std::invalid_argument("unknown option " + a);
        }
        if (!config.empty()) {
            auto doc = SettingsFile::readDocument(config);
            SettingsFile::validate(doc, config);
            port = SettingsFile::settingText(doc, "port");
            if (!havePassword) password = SettingsFile::settingText(doc, "password");
            source = SettingsFile::settingText(doc, "recognitionSource");
        }
        if (port.empty()) throw std::invalid_argument("give --config or --port");
        if (!(seconds > 0)) throw std::invalid_argument("--seconds must be above 0");
    } catch (const DataFileError& e) {
        std::cerr << "simobs: " << e.path() << ": " << e.problem() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "simobs: " << e.what() << "\n\n" << kUsage;
        return 2;
    }
    int portNumber = 0;
    try {
        size_t used = 0;
        portNumber = std::stoi(port, &used);
        if (used != port.size() || portNumber < 1 || portNumber > 65535) throw std::out_of_range(port);
    } catch (const std::exception&) {
        std::cerr << "simobs: \"" << port << "\" is not a port number from 1 to 65535\n";
        return 2;
    }

    std::vector<Screen> screens;
    try {
        screens = folder.empty() ? demoMatch(seconds) : folderScreens(folder, seconds);
    } catch (const std::exception& e) {
        std::cerr << "simobs: " << e.what() << "\n";
        return 2;
    }
    if (screens.empty()) {
        std::cerr << "simobs: no images in " << folder << "\n";
        return 2;
    }

    std::unique_ptr<SimObsServer> server;
    try {
        server = std::make_unique<SimObsServer>(password, portNumber);
    } catch (const std::exception& e) {
        std::cerr << "simobs: " << e.what() << "\n";
        return 1;
    }
    server->setMessagePack(true);  // as OBS does when the client asks for it
    server->setInputs({{source, "av_capture_input_v2"}, {"time", "text_ft2_source_v2"}});
    server->setTextHook([](const std::string& input, const std::string& text) {
        if (input == "time") std::cout << "time: " << text << std::endl;
    });

    size_t current = 0;
    auto show = [&](size_t i) {
        server->setScreenshotSource(source, screens[i].jpeg);
        std::cout << "screen: " << screens[i].name << std::endl;
    };
    show(0);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        current = (current + 1) % screens.size();
        show(current);
        timer.start(static_cast<int>(screens[current].seconds * 1000));
    });
    timer.start(static_cast<int>(screens[0].seconds * 1000));

    std::cout << "simulated OBS listening on 127.0.0.1:" << portNumber << (password.empty() ? "" : " (password set)")
              << ", source \"" << source << "\"" << std::endl;
    int rc = app.exec();
    server.reset();
    return rc;
}
