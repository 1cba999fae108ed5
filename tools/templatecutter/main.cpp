// Cuts a template picture out of a screenshot, by a rectangle in frame pixels,
// into a file or straight into the tool's template folders.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>


#include "Calibration.h"
#include "other/ProcessSetup.h"
#include "TemplateCutter.h"

namespace {

const char* kUsage =
    "usage: templatecutter [--white-on-black] SCREENSHOT LEFT TOP WIDTH HEIGHT OUT.jpg\n"
    "       templatecutter [--white-on-black] SCREENSHOT LEFT TOP WIDTH HEIGHT --into WORKDIR NAME\n"
    "\n"
    "Cuts the rectangle of WIDTH x HEIGHT pixels whose upper left corner is at column\n"
    "LEFT, row TOP out of SCREENSHOT and writes it as a JPEG of quality 95.\n"
    "  --into WORKDIR NAME  write the template where the tool reads it:\n"
    "                       sensyutu, sensyutu2, sensyutuowari, aitewomiru, katimake,\n"
    "                       kousan into WORKDIR/../recogImg/situation/NAME.jpg,\n"
    "                       banme1..banme4 into WORKDIR/../recogImg/sensyutu/banme/NAME.jpg;\n"
    "                       the rectangle is also checked against the template's region\n"
    "  --white-on-black     keep only pixels brighter than 240 in grey (the rest black),\n"
    "                       as the thresholded test sees them; for katimake and kousan\n"
    "\n"
    "スクリーンショットから指定範囲を切り抜き、テンプレート画像として保存します。\n";

int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "templatecutter: " << problem << "\n\n";
    std::cerr << kUsage;
    return 2;
}

bool endsWithJpg(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto ends = [&](const std::string& e) { return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0; };
    return ends(".jpg") || ends(".jpeg");
}

}  // namespace

int main(int argc, char** argv) {
    ProcessSetup::quietOpenCvLogs();
    std::vector<std::string> args(argv + 1, argv + argc);
    bool whiteOnBlack = false;
    std::string intoWork, intoName;
    bool into = false;
    std::vector<std::string> positional;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "-h" || a == "--help") {
                std::cout << kUsage;
                return 0;
            }
            if (a == "--white-on-black") {
                whiteOnBlack = true;
            } else if (a == "--into") {
                if (i + 2 >= args.size()) return usage("--into needs WORKDIR and NAME");
                into = true;
                intoWork = args[i + 1];
                intoName = args[i + 2];
                i += 2;
            } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
                return usage("unknown option " + a);
            } else {
                positional.push_back(a);
            }
        }
        if (positional.size() != (into ? 5u : 6u))
            return usage(into ? "expected SCREENSHOT LEFT TOP WIDTH HEIGHT before --into"
                              : "expected SCREENSHOT LEFT TOP WIDTH HEIGHT OUT.jpg");
        const int left = Calibration::parseInt(positional[1], "LEFT");
        const int top = Calibration::parseInt(positional[2], "TOP");
        const int width = Calibration::parseInt(positional[3], "WIDTH");
        const int height = Calibration::parseInt(positional[4], "HEIGHT");

        std::string out;
        if (into) {
            out = TemplateCutter::destination(intoWork, intoName);
            if (!std::filesystem::is_directory(intoWork))
                throw Calibration::Error(Calibration::bilingual("work folder not found: " + intoWork,
                                                                "作業フォルダが見つかりません: " + intoWork));
        } else {
            out = positional[5];
            if (!endsWithJpg(out)) return usage("OUT must be a .jpg file name, as the tool's templates are");
        }

        cv::Mat t = TemplateCutter::cutFile(positional[0], left, top, width, height, out, whiteOnBlack, into);
        if (into) {
            const Calibration::TemplateUse* use = Calibration::findTemplate(intoName);
            if (use && use->thresholded && !whiteOnBlack)
                std::cout << "note: " << use->file
                          << " is matched against only the brightest pixels of the screen; --white-on-black cuts it "
                             "that way\n";
            const cv::Mat shot = Calibration::readPicture(positional[0]);
            for (const auto& note :
                 TemplateCutter::checkAgainstRegions(intoWork, intoName, cv::Rect(left, top, width, height), shot.size()))
                std::cout << note << "\n";
        }
        std::cout << "wrote " << out << " (" << t.cols << " x " << t.rows << ")\n";
        return 0;
    } catch (const Calibration::UsageError& e) {
        return usage(e.what());
    } catch (const std::exception& e) {
        std::cerr << "templatecutter: " << e.what() << "\n";
        return 1;
    }
}
