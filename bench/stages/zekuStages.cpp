// zekuStages: the stages of a pass of the recognition loop, timed one by one
// against a running (simulated) OBS, with the tool's own code for each stage:
//   fetch     GetSourceScreenshot's round trip (Obs::getScreenshot: the
//             request, the message read and parsed on the client's thread);
//   base64    Base64::decodeInto of the data URI into the buffer kept from
//             pass to pass, as FrameGrab::fetch does;
//   decode    FrameGrab::decode, the JPEG decode with its checks ("whole");
//             or FrameGrab::decodeByAreas with the frame readied by
//             ReadAhead with the regions the step reads ("areas": only those
//             rows and columns are decoded); the two take turns, pass by
//             pass, on the same step;
//   step      RecognitionStep::run: the screen tests, and the captures and
//             the pick strip when the step writes them;
//   reads     every template of the catalogue read once as the screen
//             tests read theirs (TemplateReader::grey: the file opened and
//             read, the picture decoded only when its bytes changed), to
//             show what the step's file reads cost apart from its matching;
//   writes    the selection screen's captures (ImageRecognition::saveCapture
//             of every capture of the catalogue) written every pass, so that
//             the cost of the writes shows apart from how often a match
//             makes them.
// "pass" is the sum of the first four, the loop's pass; the reads and the
// writes are measured beside it.
// Each stage's wall time, user and system CPU of the whole process and page
// faults are summed over the passes. Portable: it builds and runs on Linux
// and in the Windows build (also under Wine), so both can be timed on the
// same frames served by the same server.
//
//   zekuStages --port PORT --password-file FILE --work WORKDIR [--source NAME] [--passes N] [--warmup N]
//              [--decode whole|areas|both]
// --decode: only one way, for runs of each alternated run by run (the
// template tests' memo of the last crops is shared by the two ways of one
// run); both, the default, take turns pass by pass.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <iostream>
#include <string>
#include <vector>

#include "ProcessClock.h"
#include "logic/FrameGrab.h"
#include "logic/FramePool.h"
#include "logic/ImageRecognition.h"
#include "logic/MatchStep.h"
#include "logic/PassFrame.h"
#include "logic/ReadAhead.h"
#include "logic/Obs.h"
#include "logic/RecognitionStep.h"
#include "logic/TemplateCatalogue.h"
#include "logic/TemplateReader.h"
#include "obsws/Base64.h"
#include "program/ProcessSetup.h"
#include "files/WorkFolders.h"

namespace {

struct Sum {
    double wall = 0, user = 0, system = 0, faults = 0, server = 0;
    void add(const ProcessClock::Reading& a, const ProcessClock::Reading& b) {
        wall += b.wallMs - a.wallMs;
        user += b.userMs - a.userMs;
        system += b.systemMs - a.systemMs;
        faults += b.faults - a.faults;
        server += b.serverMs - a.serverMs;
    }
};

std::string argument(const QStringList& args, const QString& name, const std::string& fallback = {}) {
    const int i = int(args.indexOf(name));
    if (i < 0 || i + 1 >= args.size()) return fallback;
    return args[i + 1].toStdString();
}

// The base64 text of a data URI, as FrameGrab::fetch takes it.
std::string_view base64Of(std::string_view uri) { return FrameGrab::dataUriBase64(uri).value_or(""); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ProcessSetup::forRecognition();  // as the tool's loop runs
    const QStringList args = QCoreApplication::arguments();
    const std::string port = argument(args, QStringLiteral("--port"));
    const std::string passwordFile = argument(args, QStringLiteral("--password-file"));
    const std::string work = argument(args, QStringLiteral("--work"));
    const std::string source = argument(args, QStringLiteral("--source"), "zekuSV");
    const int passes = std::stoi(argument(args, QStringLiteral("--passes"), "300"));
    const int warmup = std::stoi(argument(args, QStringLiteral("--warmup"), "20"));
    const std::string only = argument(args, QStringLiteral("--decode"), "both");
    if (port.empty() || passwordFile.empty() || work.empty()) {
        std::cerr << "usage: zekuStages --port PORT --password-file FILE --work WORKDIR [--source NAME] "
                     "[--passes N] [--warmup N] [--decode whole|areas|both]\n";
        return 2;
    }
    QFile pw(QString::fromStdString(passwordFile));
    if (!pw.open(QIODevice::ReadOnly)) {
        std::cerr << "cannot read " << passwordFile << "\n";
        return 2;
    }
    const std::string password = pw.readAll().trimmed().toStdString();

    // The step writes into a scratch output folder, not the work folder's.
    QTemporaryDir scratch;
    const WorkFolders folders = WorkFolders(work).withOutput(scratch.path().toStdString());
    ImageRecognition recog(folders);
    RecognitionStep step(recog);

    try {
        Obs obs(port, password);
        obs.makeRequest();
        // Old and new take turns, pass by pass, on the same step: "whole"
        // decodes each frame whole (FrameGrab::decode) and runs the step on
        // it; "areas" keeps the bytes and decodes only what the step reads
        // (FrameGrab::decodeByAreas, readied by ReadAhead as the tool's pass
        // readies it).
        enum { Whole, Areas, Ways };
        const char* wayName[Ways] = {"whole", "areas"};
        std::vector<unsigned char> jpeg;
        Sum fetch[Ways], b64[Ways], decode[Ways], stepSum[Ways], whole[Ways], reads, writes;
        int counted[Ways] = {0, 0};
        // The lowest row that the step's tests read, on the last pass.
        int lowest = 0;
        recog.testSeen = [&lowest](const std::string&, const std::string&, bool, const cv::Mat& crop) {
            cv::Size parent;
            cv::Point at;
            crop.locateROI(parent, at);
            lowest = std::max(lowest, at.y + crop.rows);
        };
        std::vector<std::string> templates;
        for (const auto& use : TemplateCatalogue::all()) templates.push_back(TemplateCatalogue::path(use, folders));
        TemplateReader reader;
        FramePool frames, areaFrames;  // as the loop decodes, one pool for each way
        ReadAhead ahead;
        std::size_t jpegSize = 0;
        for (int i = 0; i < warmup + passes; ++i) {
            const int way = only == "whole" ? Whole : only == "areas" ? Areas : i % 2 ? Areas : Whole;
            const bool count = i >= warmup;
            const auto t0 = ProcessClock::now();
            std::optional<ObsResponse> r = obs.getScreenshot(source);
            const auto t1 = ProcessClock::now();
            if (!r || !r->hasImageData) {
                std::cerr << "no screenshot of \"" << source << "\"\n";
                return 1;
            }
            lowest = 0;
            ProcessClock::Reading t2, t3, t4;
            if (way == Whole) {
                Base64::decodeInto(base64Of(r->imageData), jpeg);
                t2 = ProcessClock::now();
                cv::Mat frame = FrameGrab::decode(jpeg, frames);
                r.reset();  // the message is let go where the loop lets it go
                t3 = ProcessClock::now();
                step.run(frame);
                t4 = ProcessClock::now();
                jpegSize = jpeg.size();
            } else {
                std::shared_ptr<std::vector<unsigned char>> bytes = areaFrames.takeBytes();
                Base64::decodeInto(base64Of(r->imageData), *bytes);
                t2 = ProcessClock::now();
                const PassFrame frame = ahead.next(
                    FrameGrab::decodeByAreas(bytes, areaFrames),
                    MatchStep::firstRects(step.state.situation, recog.coords, cv::Size(1920, 1080)));
                r.reset();
                t3 = ProcessClock::now();
                recog.setImg(frame);
                step.recognizeGamen(frame);
                t4 = ProcessClock::now();
            }
            for (const auto& path : templates) reader.grey(path);
            const auto t4r = ProcessClock::now();
            for (const auto& c : TemplateCatalogue::captures())
                recog.saveCapture(c.region, scratch.filePath(QString::fromStdString("w-" + c.file)).toStdString());
            const auto t5 = ProcessClock::now();
            if (!count) continue;
            ++counted[way];
            fetch[way].add(t0, t1);
            b64[way].add(t1, t2);
            decode[way].add(t2, t3);
            stepSum[way].add(t3, t4);
            whole[way].add(t0, t4);
            reads.add(t4, t4r);
            writes.add(t4r, t5);
        }
        std::printf("clocks: %s; %d passes after %d unmeasured, whole and by areas in turn; JPEG %zu bytes at the "
                    "end; the step's tests read down to row %d\n",
                    ProcessClock::source(), passes, warmup, jpegSize, lowest);
        // Per pass. Wine counts no page faults; its wineserver's time is
        // apart from the process's own.
        const bool wine = ProcessClock::underWine();
        std::printf("%-14s %10s %10s %10s %10s %s\n", "stage", "wall ms", "user ms", "system ms", "CPU ms",
                    wine ? " wineserver ms" : " faults/pass");
        auto row = [wine](const std::string& name, const Sum& s, double n) {
            std::printf("%-14s %10.2f %10.2f %10.2f %10.2f", name.c_str(), s.wall / n, s.user / n, s.system / n,
                        (s.user + s.system) / n);
            if (wine)
                std::printf(" %13.2f\n", s.server / n);
            else
                std::printf(" %11.0f\n", s.faults / n);
        };
        for (int way = 0; way < Ways; ++way) {
            if (counted[way] == 0) continue;
            const double n = counted[way];
            const std::string w = std::string(" ") + wayName[way];
            row("fetch" + w, fetch[way], n);
            row("base64" + w, b64[way], n);
            row("decode" + w, decode[way], n);
            row("step" + w, stepSum[way], n);
            row("pass" + w, whole[way], n);  // the four above: what the loop does in a pass
        }
        row("reads", reads, passes);
        row("writes", writes, passes);
    } catch (const std::exception& e) {
        std::cerr << "zekuStages: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
