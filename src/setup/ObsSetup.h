#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "logic/Obs.h"
#include "program/Failure.h"
#include "files/WorkFolders.h"
#include "setup/CaptureChecks.h"
#include "setup/ScenePlan.h"
#include "setup/VideoInputs.h"

// OBS set up for the tool over an open link: the inputs the recognition
// source can be chosen from, a small picture of each, what the current
// program scene lacks of the tool's outputs, the checks of the capture, and
// the adding of the outputs. Every call is synchronous on the caller's
// thread (a worker's, in the windows) and can be woken by the link's
// cancel(). Nothing here changes or removes an input OBS has.
class ObsSetup {
public:
    // A request that OBS answered with a failure status: subject() is the
    // request type, code() OBS's status code, detail() OBS's comment.
    class RequestFailed : public Failure {
    public:
        RequestFailed(const std::string& type, int code, const std::string& comment)
            : Failure(FailureKind::ObsRequestFailed, type + " failed with " + std::to_string(code) + ": " + comment,
                      type, code, comment) {}
    };

    explicit ObsSetup(Obs& link) : obs_(link) {}

    struct Survey {
        std::string scene;  // the current program scene
        int canvasWidth = 0;
        int canvasHeight = 0;
        std::vector<ObsInput> inputs;   // every input, in OBS's order
        std::vector<ObsInput> choices;  // those the recognition source can be
        std::string textKind;           // the text kind to create; empty: OBS has none
        std::string font;               // the face of the text inputs
        bool fontFound = false;         // a Japanese face was found on this machine
        std::vector<ScenePlan::Entry> plan;
    };
    // Asks OBS for its canvas, scene, inputs, input kinds and the scene's
    // items (nested scenes and groups included), and plans the outputs of
    // `folders`. `families`: the Japanese font families of this machine.
    Survey survey(const WorkFolders& folders, const ScenePlan::Names& names, const std::vector<std::string>& families);

    struct Picture {
        CaptureChecks::Picture state = CaptureChecks::Picture::NoPicture;
        std::string jpeg;  // the JPEG file's bytes (Shown and Blank)
        int width = 0;
        int height = 0;
    };
    // A small picture of the source for the list (320 x 180).
    Picture preview(const std::string& source);
    // The source at its own size, for the checks.
    Picture picture(const std::string& source);
    // Whether a JPEG shows one flat colour; nothing when it is no JPEG.
    static bool isFlat(const std::string& jpeg);

    // The checks of the canvas and of `source` (its listing, its picture,
    // the capture device's settings).
    std::vector<CaptureChecks::Finding> check(const Survey& survey, const std::string& source);

    // What happened to one entry of the plan.
    struct Done {
        ScenePlan::Entry entry;
        bool changed = false;  // created or added to the scene now
        std::string failure;   // OBS's answer when it refused (empty: done or nothing to do)
    };
    // Carries out the plan: creates what is missing (in the scene, in its
    // box), adds inputs that exist elsewhere to the scene. Entries present
    // or whose name is taken are passed over. Each creation is asked anew
    // whether the name is free, so that two runs never make two inputs.
    std::vector<Done> apply(const Survey& survey);

    static constexpr int previewWidth = 320;
    static constexpr int previewHeight = 180;
    static nlohmann::ordered_json previewRequest(const std::string& source);
    static nlohmann::ordered_json pictureRequest(const std::string& source);

private:
    // Sends a request; throws RequestFailed when OBS refuses it.
    nlohmann::json ask(const std::string& type, const nlohmann::ordered_json& data = nlohmann::ordered_json::object());
    Picture screenshot(const nlohmann::ordered_json& request);
    // The names shown in `scene`, nested scenes and groups included.
    void collectShown(const std::string& scene, bool group, std::vector<std::string>& shown,
                      std::vector<std::string>& visited, int depth);
    void place(const std::string& scene, int itemId, const ScenePlan::Box& box);

    Obs& obs_;
};
