/*
 * Works out what OBS still needs so that the tool's outputs show. wanted() joins names, file paths
 * and first texts with the boxes of outputBoxes(); plan() then matches that list against the
 * inputs OBS reports, and changesAnything() reduces the result to a yes or no. No state is kept
 * between the calls, so a plan is as current as the list of inputs it was given.
 */
#include "setup/ScenePlan.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "logic/TemplateCatalogue.h"
#include "setup/VideoInputs.h"

namespace ScenePlan {

std::vector<Box> outputBoxes(int w, int h) {
    auto box = [&](double x, double y, double bw, double bh) {
        // The casts cut fractions off: on a canvas 1080 high the strip gets y = int(928.8) = 928
        // and height int(129.6) = 129, so it ends at 1057. The minimum of 1 keeps a box from
        // vanishing on a tiny canvas.
        return Box{int(x * w), int(y * h), std::max(1, int(bw * w)), std::max(1, int(bh * h))};
    };
    // Fractions of the canvas: columns 0.02-0.62 (strip), 0.78-0.98
    // (parties); the texts share the top left, the strip the bottom.
    return {
        box(0.02, 0.86, 0.60, 0.12),  // pick strip
        box(0.78, 0.03, 0.20, 0.44),  // opponent's party
        box(0.78, 0.52, 0.20, 0.44),  // player's party
        box(0.02, 0.03, 0.16, 0.08),  // time
        box(0.20, 0.03, 0.16, 0.08),  // record
    };
}

std::vector<Output> wanted(const WorkFolders& folders, const Names& names, int canvasWidth, int canvasHeight) {
    const std::vector<Box> boxes = outputBoxes(canvasWidth, canvasHeight);
    auto file = [&](const std::string& name) {
        // Made absolute because samePath() compares text and would not match a relative path with
        // an absolute one.
        return QDir::cleanPath(QFileInfo(QString::fromStdString(folders.output() + "/" + name)).absoluteFilePath())
            .toStdString();
    };
    std::vector<Output> out(5);
    using TemplateCatalogue::capture;
    // The index ties an output to its box, so this order must follow that of outputBoxes().
    out[0] = {Kind::Image, names.strip, file(TemplateCatalogue::stripFile), {}, boxes[0]};
    out[1] = {Kind::Image, names.opponent, file(capture(ScreenStep::Action::CaptureOpponent).file), {}, boxes[1]};
    out[2] = {Kind::Image, names.mine, file(capture(ScreenStep::Action::CaptureMine).file), {}, boxes[2]};
    out[3] = {Kind::Text, "time", {}, names.timeText, boxes[3]};
    out[4] = {Kind::Text, "record", {}, names.recordText, boxes[4]};
    return out;
}

bool samePath(const std::string& a, const std::string& b) {
    // Backslashes are turned first, so that cleanPath sees real separators: on Windows
    // "C:\out\.\a.png" and "c:/out/a.png" come out equal.
    QString x = QDir::cleanPath(QString::fromStdString(a).replace(QLatin1Char('\\'), QLatin1Char('/')));
    QString y = QDir::cleanPath(QString::fromStdString(b).replace(QLatin1Char('\\'), QLatin1Char('/')));
#ifdef _WIN32
    return x.compare(y, Qt::CaseInsensitive) == 0;
#else
    return x == y;
#endif
}

std::vector<Entry> plan(const std::vector<Output>& wanted, const std::vector<Existing>& existing) {
    std::vector<Entry> out;
    for (const Output& w : wanted) {
        Entry e{w, Step::Create, {}};
        const auto named = std::find_if(existing.begin(), existing.end(), [&](const Existing& x) { return x.name == w.name; });
        const bool image = w.kind == Kind::Image;
        // An image must show the wanted file; a text input fits by its kind alone, whatever it
        // says at the moment.
        auto fits = [&](const Existing& x) {
            return image ? x.unversionedKind == "image_source" && samePath(x.file, w.file)
                         : VideoInputs::isText(x.unversionedKind);
        };
        // The file already shown by an image source of another name (set
        // up by hand before): that one is the output.
        auto showing = existing.end();
        // The first match in the list is kept unless a later one is in the scene and it is not.
        if (image)
            for (auto it = existing.begin(); it != existing.end(); ++it)
                if (it->name != w.name && fits(*it) && (showing == existing.end() || (it->inScene && !showing->inScene)))
                    showing = it;
        // The wanted name wins over another holder of the file, even when the named input still
        // has to be added to the scene. A fitting input under another name comes before NameTaken,
        // so a foreign input with the wanted name does no harm then. With no match at all the
        // entry stays Create.
        if (named != existing.end() && fits(*named)) {
            e.step = named->inScene ? Step::Present : Step::AddToScene;
            e.holder = named->name;
        } else if (showing != existing.end()) {
            e.step = showing->inScene ? Step::Present : Step::AddToScene;
            e.holder = showing->name;
        } else if (named != existing.end()) {
            e.step = Step::NameTaken;
            e.holder = named->unversionedKind;
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool changesAnything(const std::vector<Entry>& plan) {
    return std::any_of(plan.begin(), plan.end(),
                       [](const Entry& e) { return e.step == Step::Create || e.step == Step::AddToScene; });
}

}  // namespace ScenePlan
