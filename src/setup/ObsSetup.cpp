/*
 * Works with OBS in separate steps: survey() gathers the state and plans the outputs, check()
 * judges the capture, and apply() carries out the plan. The caller hands the Survey from one to
 * the next; the object itself holds just the link. Most requests go through ask(), which throws
 * when OBS refuses. Screenshots and apply()'s look at a name call the link directly, because a
 * refusal there is an answer and not an error. apply() catches refusals entry by entry, while
 * survey() and check() let them reach the caller.
 */
#include "setup/ObsSetup.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "obsws/Base64.h"
#include "files/JpegCodec.h"
#include "files/JpegHeader.h"
#include "logic/FrameGrab.h"
#include "logic/ScreenLayout.h"
#include "setup/TextStyle.h"

namespace {

// A missing key, a value of another type and data that is no object all give an empty string.
std::string text(const nlohmann::json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Takes any JSON number and cuts its fraction, so 1920.0 gives 1920. A missing value gives 0,
// which the canvas code treats as unknown.
int number(const nlohmann::json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_number() ? int(it->get<double>()) : 0;
}

}  // namespace

// An answer without data becomes an empty object, so callers can look up keys without testing for
// it first.
nlohmann::json ObsSetup::ask(const std::string& type, const nlohmann::ordered_json& data) {
    const ObsResponse r = obs_.call(type, data);
    if (!r.result) throw RequestFailed(type, r.code, r.comment);
    return r.hasData && r.data.is_object() ? r.data : nlohmann::json::object();
}

nlohmann::ordered_json ObsSetup::previewRequest(const std::string& source) {
    return {{"sourceName", source},
            {"imageFormat", "jpg"},
            {"imageWidth", previewWidth},
            {"imageHeight", previewHeight},
            {"imageCompressionQuality", 70}};
}

// No width or height is asked for: check() compares the picture's size with the frame, and a
// scaled picture would hide the source's own size.
nlohmann::ordered_json ObsSetup::pictureRequest(const std::string& source) {
    return {{"sourceName", source}, {"imageFormat", "jpg"}, {"imageCompressionQuality", 50}};
}

// Measures the spread of the grey levels. A picture half at 100 and half at 110 deviates by 5 and
// is not flat. Bytes that cannot be decoded give false.
bool ObsSetup::isFlat(const std::string& jpeg) {
    cv::Mat grey;
    if (!JpegCodec::decodeGrey(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), grey)) return false;
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation);
    // JPEG leaves a flat picture within a level or two of one value.
    return deviation[0] < 2.0;
}

// Each early return leaves the state at NoPicture, so a refusal, an answer without an image and
// unreadable bytes look the same to the caller.
ObsSetup::Picture ObsSetup::screenshot(const nlohmann::ordered_json& request) {
    Picture p;
    const ObsResponse r = obs_.call("GetSourceScreenshot", request);
    // OBS answers a source it cannot render (no device, size 0) with a failure.
    if (!r.result) return p;
    if (!r.hasImageData) return p;
    const std::optional<std::string_view> b64 = FrameGrab::dataUriBase64(r.imageData);
    if (!b64) return p;
    try {
        const std::vector<unsigned char> bytes = Base64::decode(*b64);
        p.jpeg.assign(bytes.begin(), bytes.end());
    } catch (const Base64Error&) {
        return Picture{};
    }
    const auto size = JpegHeader::frameSize(reinterpret_cast<const unsigned char*>(p.jpeg.data()), p.jpeg.size());
    // The bytes are already in p here, so a fresh Picture is returned to keep NoPicture without
    // any.
    if (!size) return Picture{};
    p.width = size->width;
    p.height = size->height;
    p.state = isFlat(p.jpeg) ? CaptureChecks::Picture::Blank : CaptureChecks::Picture::Shown;
    return p;
}

ObsSetup::Picture ObsSetup::preview(const std::string& source) { return screenshot(previewRequest(source)); }
ObsSetup::Picture ObsSetup::picture(const std::string& source) { return screenshot(pictureRequest(source)); }

// Walks the scene depth first, adding names to `shown`, where a source used twice appears twice.
// `visited` is shared by the whole walk, so a scene nested in several places is asked for once,
// and the depth limit ends very deep nesting. A refused request throws out of the whole walk.
void ObsSetup::collectShown(const std::string& scene, bool group, std::vector<std::string>& shown,
                            std::vector<std::string>& visited, int depth) {
    if (depth > 8 || std::find(visited.begin(), visited.end(), scene) != visited.end()) return;
    visited.push_back(scene);
    const nlohmann::json d = ask(group ? "GetGroupSceneItemList" : "GetSceneItemList", {{"sceneName", scene}});
    const auto items = d.find("sceneItems");
    if (items == d.end() || !items->is_array()) return;
    for (const auto& item : *items) {
        const std::string name = text(item, "sourceName");
        if (name.empty()) continue;
        // Added whether or not the item is switched on, so an output hidden in the scene still
        // counts as being in it.
        shown.push_back(name);
        // OBS writes null rather than false for an input's "isGroup".
        const auto group = item.find("isGroup");
        const bool isGroup = group != item.end() && group->is_boolean() && group->get<bool>();
        if (isGroup || text(item, "sourceType") == "OBS_SOURCE_TYPE_SCENE")
            collectShown(name, isGroup, shown, visited, depth + 1);
    }
}

// The order matters: the plan needs the inputs and the names shown in the scene, and the choices
// need the plan, to know which inputs are the tool's own.
ObsSetup::Survey ObsSetup::survey(const WorkFolders& folders, const ScenePlan::Names& names,
                                  const std::vector<std::string>& families) {
    Survey s;
    const nlohmann::json video = ask("GetVideoSettings");
    s.canvasWidth = number(video, "baseWidth");
    s.canvasHeight = number(video, "baseHeight");
    s.scene = text(ask("GetCurrentProgramScene"), "currentProgramSceneName");
    s.inputs = VideoInputs::fromInputList(ask("GetInputList").value("inputs", nlohmann::json::array()));

    std::vector<std::string> kinds;
    // Versioned kinds are asked for, because apply() passes the chosen one to CreateInput as it
    // is.
    for (const auto& k : ask("GetInputKindList", {{"unversioned", false}}).value("inputKinds", nlohmann::json::array()))
        if (k.is_string()) kinds.push_back(k.get<std::string>());
    const ObsConfig::System system = ObsConfig::thisSystem();
    s.textKind = TextStyle::chooseKind(kinds, system);
    s.font = TextStyle::chooseFont(families, system);
    s.fontFound = !s.font.empty();
    if (!s.fontFound) s.font = TextStyle::fallbackFont(system);

    std::vector<std::string> shown, visited;
    if (!s.scene.empty()) collectShown(s.scene, false, shown, visited, 0);

    std::vector<ScenePlan::Existing> existing;
    for (const ObsInput& in : s.inputs) {
        ScenePlan::Existing e{in.name, in.unversionedKind, {}, false};
        e.inScene = std::find(shown.begin(), shown.end(), in.name) != shown.end();
        // An image input's file is not in the input list, so each one costs a further request.
        if (in.unversionedKind == "image_source")
            e.file = text(ask("GetInputSettings", {{"inputName", in.name}}).value("inputSettings", nlohmann::json::object()),
                          "file");
        existing.push_back(std::move(e));
    }
    // A canvas size OBS did not give falls back to the frame's, so the boxes are not laid out on a
    // canvas of size 0.
    const std::vector<ScenePlan::Output> wanted = ScenePlan::wanted(
        folders, names, s.canvasWidth > 0 ? s.canvasWidth : ScreenLayout::frameWidth,
        s.canvasHeight > 0 ? s.canvasHeight : ScreenLayout::frameHeight);
    s.plan = ScenePlan::plan(wanted, existing);
    std::vector<std::string> ours;
    for (const auto& w : wanted) ours.push_back(w.name);
    // An output may be held by an input with another name, and that input must not be offered as a
    // recognition source either. For a taken name the holder is not counted as the tool's.
    for (const auto& e : s.plan)
        if (!e.holder.empty() && e.step != ScenePlan::Step::NameTaken) ours.push_back(e.holder);
    s.choices = VideoInputs::choices(s.inputs, ours);
    return s;
}

std::vector<CaptureChecks::Finding> ObsSetup::check(const Survey& survey, const std::string& source) {
    CaptureChecks::Facts f;
    f.canvasWidth = survey.canvasWidth;
    f.canvasHeight = survey.canvasHeight;
    f.source = source;
    // Exactly as typed, letter case included: that is how the loop asks.
    const auto it = std::find_if(survey.inputs.begin(), survey.inputs.end(),
                                 [&](const ObsInput& in) { return in.name == source; });
    f.sourceListed = it != survey.inputs.end();
    if (f.sourceListed) {
        f.unversionedKind = it->unversionedKind;
        // Other kinds keep the empty object, in which the device checks find nothing.
        if (VideoInputs::isCaptureDevice(f.unversionedKind))
            f.settings = ask("GetInputSettings", {{"inputName", source}}).value("inputSettings", nlohmann::json::object());
        // A source that is not listed never gets here and stays at NotAsked. A refused screenshot
        // becomes a finding, whereas refused settings throw.
        const Picture p = picture(source);
        f.picture = p.state;
        f.pictureWidth = p.width;
        f.pictureHeight = p.height;
    }
    return CaptureChecks::check(f);
}

// The source is fitted whole into the box with its proportions kept: one of 400 x 100 in a box of
// 200 x 200 is drawn 200 x 50, with 75 free above and below.
void ObsSetup::place(const std::string& scene, int itemId, const ScenePlan::Box& box) {
    nlohmann::ordered_json t;
    t["positionX"] = box.x;
    t["positionY"] = box.y;
    t["alignment"] = 5;  // top left
    t["boundsType"] = "OBS_BOUNDS_SCALE_INNER";
    t["boundsAlignment"] = 0;  // centred in the box
    t["boundsWidth"] = box.width;
    t["boundsHeight"] = box.height;
    ask("SetSceneItemTransform", {{"sceneName", scene}, {"sceneItemId", itemId}, {"sceneItemTransform", t}});
}

// Gives one Done for each entry, in the plan's order. A refusal is written into its entry and the
// next entry is still tried; any other exception passes to the caller.
std::vector<ObsSetup::Done> ObsSetup::apply(const Survey& survey) {
    std::vector<Done> out;
    for (const ScenePlan::Entry& e : survey.plan) {
        // The entry is copied because its step and holder may change below, while the survey stays
        // as it was.
        Done d{e, false, {}};
        try {
            if (e.step == ScenePlan::Step::Create) {
                const bool image = e.output.kind == ScenePlan::Kind::Image;
                // Thrown here to share the handler below; the failure then reads "GetInputKindList
                // 0: no text input kind".
                if (!image && survey.textKind.empty()) throw RequestFailed("GetInputKindList", 0, "no text input kind");
                // The name may have been taken since the survey: ask again
                // rather than make a second input (OBS would refuse the name,
                // but not an image of the same file).
                const ObsResponse there = obs_.call("GetInputSettings", {{"inputName", e.output.name}});
                // Success means that an input of this name exists. Any failure is taken as a free
                // name, and CreateInput has the last word.
                if (there.result) {
                    d.entry.step = ScenePlan::Step::NameTaken;
                    d.entry.holder = text(there.data, "inputKind");
                    out.push_back(std::move(d));
                    continue;
                }
                nlohmann::ordered_json data;
                data["sceneName"] = survey.scene;
                data["inputName"] = e.output.name;
                if (image) {
                    data["inputKind"] = "image_source";
                    data["inputSettings"] = {{"file", e.output.file}};
                } else {
                    data["inputKind"] = survey.textKind;
                    // The settings are chosen by the kind without its version, while "inputKind"
                    // above keeps the version.
                    data["inputSettings"] = TextStyle::settings(VideoInputs::unversioned(survey.textKind), survey.font,
                                                                e.output.text, e.output.box.height);
                }
                data["sceneItemEnabled"] = true;
                const nlohmann::json created = ask("CreateInput", data);
                // Set before place(): if OBS then refuses the transform, the input exists all the
                // same, and the entry carries both changed and a failure.
                d.changed = true;
                place(survey.scene, number(created, "sceneItemId"), e.output.box);
            } else if (e.step == ScenePlan::Step::AddToScene) {
                // Uses the holder, the name of the input that exists, which may differ from the
                // output's own name.
                const nlohmann::json added = ask(
                    "CreateSceneItem", {{"sceneName", survey.scene}, {"sourceName", e.holder}, {"sceneItemEnabled", true}});
                d.changed = true;
                place(survey.scene, number(added, "sceneItemId"), e.output.box);
            }
        } catch (const RequestFailed& f) {
            d.failure = f.subject() + " " + std::to_string(f.code()) + (f.detail().empty() ? "" : ": " + f.detail());
        }
        out.push_back(std::move(d));
    }
    return out;
}
