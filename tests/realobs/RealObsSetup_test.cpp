// The OBS set-up against real OBS Studio from a fresh profile: the WebSocket
// server is on in OBS's own global.ini, and the scene holds a V4L2 capture
// device with no device behind it and an image source with a game screen.
// The set-up reads the port and password from that file, lists the inputs,
// adds the tool's five outputs, and a match played afterwards shows its pick
// strip and countdown in OBS's program scene.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BlockDifference.h"
#include "DemoScreens.h"
#include "ErrorLog.h"
#include "ObsRequests.h"
#include "RealObs.h"
#include "ScaledTimeouts.h"
#include "Wait.h"
#include "WorkTree.h"
#include "logic/Logic.h"
#include "logic/Obs.h"
#include "other/Const.h"
#include "setup/ObsConfig.h"
#include "setup/ObsSetup.h"
#include "setup/TextStyle.h"
#include "texts/SetupTexts.h"

namespace fs = std::filesystem;

namespace {

// The Japanese name also takes non-ASCII text through the survey, the checks and the scene
// listing.
const char* kDevice = "映像キャプチャデバイス";  // V4L2, no device behind it
const char* kPicture = "capture";              // the image source the match plays in
// One set of limits serves both links of the test: the set-up's Obs and the Logic that plays the
// match later.
const ObsWsTimeouts kTimeouts = scaledTimeouts({3000, 3000, 8000, 2000});

// Returns the path so that a call can stand where a file name is wanted. It uses EXPECT because
// ASSERT needs a function returning void. Quality 100 keeps the JPEG loss small, as frames are
// later compared with the drawn picture.
std::string writeJpeg(const std::string& path, const cv::Mat& picture) {
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(cv::imwrite(path, picture, {cv::IMWRITE_JPEG_QUALITY, 100}));
    return path;
}

// A failed response, or one without image data, gives an empty Mat, which the polling caller takes
// as "not yet". The base64 part starts after the first comma; with no comma, npos + 1 wraps to 0
// and the whole string is decoded.
cv::Mat decodeImage(const ObsResponse& r) {
    if (!r.result || !r.hasImageData) return {};
    std::string_view uri = r.imageData;
    QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(std::string(uri.substr(uri.find(',') + 1))));
    return cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), cv::IMREAD_COLOR);
}

// What the test compares of a scene item. The transform stays JSON, so its fields are read by name
// with a default where they are used.
struct SceneItem {
    std::string name;
    std::string kind;
    nlohmann::json transform;
};

// Lists the items of one scene. A name or kind that is not a string, such as a null kind, becomes
// an empty string instead of throwing in get().
std::vector<SceneItem> sceneItems(Obs& obs, const std::string& scene) {
    std::vector<SceneItem> out;
    const ObsResponse r = obs.call("GetSceneItemList", {{"sceneName", scene}});
    EXPECT_TRUE(r.result) << r.comment;
    for (const auto& item : r.data.value("sceneItems", nlohmann::json::array()))
        out.push_back({item["sourceName"].is_string() ? item["sourceName"].get<std::string>() : "",
                       item["inputKind"].is_string() ? item["inputKind"].get<std::string>() : "",
                       item["sceneItemTransform"]});
    return out;
}

// The settings OBS itself holds for an input, asked anew at each call, so polling this function
// sees changes made over another link.
nlohmann::json inputSettings(Obs& obs, const std::string& name) {
    const ObsResponse r = obs.call("GetInputSettings", {{"inputName", name}});
    EXPECT_TRUE(r.result) << name << ": " << r.comment;
    return r.data.value("inputSettings", nlohmann::json::object());
}

}  // namespace

// The steps build on each other: the port and password read from the file open the link, the
// survey feeds the checks and apply(), and the boxes read back from the scene tell where to look
// for the pick strip at the end.
TEST(RealObsSetup, OneStepFromObsOwnSettingsThenAMatchShowsInTheScene) {
    WorkTree tree;
    tree.writeRegions(DemoScreens::regions());
    DemoScreens::writeTemplates(tree.root());
    RealObs::Options options;
    options.password = "zeku-Setup_42!";
    // Without the harness's own "time" input the scene starts with just two inputs, the image
    // source and the device, which the counts of 2 and 7 below rely on.
    options.addTimeInput = false;
    options.imageFile = writeJpeg(tree.path("screens/menu.jpg"), DemoScreens::menu());
    options.imageSourceName = kPicture;
    options.extraInputs = {{kDevice, "v4l2_input", "v4l2_input", nlohmann::json::object()}};
    RealObs real(options);
    real.start();

    // The link, from OBS's own configuration file.
    const ObsConfig::Reading reading = ObsConfig::readFolder(real.configFolder());
    // Fatal, because the link below is opened with the port and password of this reading and not
    // with those the harness knows.
    ASSERT_EQ(reading.state, ObsConfig::State::Found) << UserTexts::Setup::reading(reading);
    EXPECT_EQ(reading.server.port, real.port());
    EXPECT_TRUE(reading.server.authRequired);
    EXPECT_EQ(reading.server.password, real.password());
    EXPECT_EQ(reading.file, ObsConfig::globalIniPath(real.configFolder()));

    Obs obs(std::to_string(reading.server.port), reading.server.password, kTimeouts);
    ObsSetup setup(obs);
    const ScenePlan::Names names = UserTexts::Setup::outputNames();
    const auto families = TextStyle::japaneseFamilies();
    ObsSetup::Survey survey = setup.survey(tree.folders(), names, families);

    // The inputs to choose from: the capture device first.
    ASSERT_EQ(survey.choices.size(), 2u);
    EXPECT_EQ(survey.choices[0].name, kDevice);
    EXPECT_EQ(survey.choices[1].name, kPicture);
    EXPECT_EQ(survey.canvasWidth, 1920);
    EXPECT_EQ(survey.canvasHeight, 1080);
    EXPECT_EQ(survey.textKind, "text_ft2_source_v2");
    EXPECT_TRUE(survey.fontFound) << "no Japanese font on this machine (fonts-noto-cjk)";
    EXPECT_TRUE(setup.preview(kPicture).state == CaptureChecks::Picture::Shown);

    // The checks: the device shows nothing, the game screen is fine.
    const auto deviceFindings = setup.check(survey, kDevice);
    // Exactly one finding is wanted: a device without a picture must not also be reported for
    // faults that only a picture could show.
    ASSERT_EQ(deviceFindings.size(), 1u);
    EXPECT_EQ(deviceFindings[0].kind, CaptureChecks::Kind::SourceNoPicture);
    EXPECT_TRUE(setup.check(survey, kPicture).empty());
    const auto missing = setup.check(survey, "Capture");  // letter case counts
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].kind, CaptureChecks::Kind::SourceMissing);

    // The five outputs, added to the program scene.
    for (const auto& e : survey.plan) EXPECT_EQ(e.step, ScenePlan::Step::Create) << e.output.name;
    // apply() reports on each entry by itself, so a failure names the output it belongs to.
    for (const auto& d : setup.apply(survey)) {
        EXPECT_TRUE(d.changed) << d.entry.output.name;
        EXPECT_EQ(d.failure, "") << d.entry.output.name;
    }
    const std::vector<SceneItem> items = sceneItems(obs, survey.scene);
    // The two inputs from the start plus the five outputs.
    ASSERT_EQ(items.size(), 7u);
    std::vector<ScenePlan::Box> boxes;
    // The expected outputs are worked out again from the same folders, names and canvas size. The
    // loop adds one box per output in this order, so boxes[i] belongs to wanted[i] in the overlap
    // check and for the strip.
    const std::vector<ScenePlan::Output> wanted = ScenePlan::wanted(tree.folders(), names, 1920, 1080);
    for (const ScenePlan::Output& w : wanted) {
        SCOPED_TRACE(w.name);
        const auto item = std::find_if(items.begin(), items.end(), [&](const SceneItem& i) { return i.name == w.name; });
        // Fatal, because the iterator is dereferenced below.
        ASSERT_NE(item, items.end());
        const nlohmann::json settings = inputSettings(obs, w.name);
        if (w.kind == ScenePlan::Kind::Image) {
            EXPECT_EQ(item->kind, "image_source");
            EXPECT_EQ(settings.value("file", ""), w.file);
            // The file name comes from w.file itself, so what this line pins down is the folder:
            // the outputImg of the test's own tree.
            EXPECT_EQ(w.file, tree.path("outputImg/" + fs::path(w.file).filename().string()));
        } else {
            EXPECT_EQ(item->kind, "text_ft2_source_v2");
            EXPECT_EQ(settings["font"].value("face", ""), survey.font);
            EXPECT_EQ(settings.value("text", ""), w.text);
        }
        const auto& t = item->transform;
        // With these bounds OBS keeps a picture's proportions inside the box; the search for the
        // strip at the end computes its rectangle on that basis.
        EXPECT_EQ(t.value("boundsType", ""), "OBS_BOUNDS_SCALE_INNER");
        boxes.push_back({int(t.value("positionX", 0.0)), int(t.value("positionY", 0.0)), int(t.value("boundsWidth", 0.0)),
                         int(t.value("boundsHeight", 0.0))});
    }
    // Compares each pair once; five boxes make 4 + 3 + 2 + 1 = 10 comparisons.
    for (std::size_t a = 0; a < boxes.size(); ++a)
        for (std::size_t b = a + 1; b < boxes.size(); ++b)
            EXPECT_FALSE(boxes[a].overlaps(boxes[b])) << wanted[a].name << " covers " << wanted[b].name;

    // A second run adds nothing.
    const ObsSetup::Survey again = setup.survey(tree.folders(), names, families);
    EXPECT_FALSE(ScenePlan::changesAnything(again.plan));
    for (const auto& d : setup.apply(again)) EXPECT_FALSE(d.changed) << d.entry.output.name;
    EXPECT_EQ(sceneItems(obs, survey.scene).size(), 7u);

    // A match: the selection with four picks, then the battle's countdown.
    ErrorLog errors;
    Logic logic(errors.sink(), tree.folders());
    logic.passPause = std::chrono::milliseconds(20);
    logic.timeouts = kTimeouts;
    // Switches the image source to a new file, waits until the loop's frame matches the picture,
    // then waits for one more frame. Each call needs its own name, since the name makes the path.
    // A failed ASSERT leaves only this lambda, not the test.
    auto show = [&](const std::string& name, const cv::Mat& picture) {
        const std::string file = writeJpeg(tree.path("screens/" + name + ".jpg"), picture);
        ASSERT_TRUE(obs.call("SetInputSettings", {{"inputName", kPicture}, {"inputSettings", {{"file", file}}}}).result);
        cv::Mat seen;
        ASSERT_TRUE(waitUntil([&] { return blockDifference(seen = logic.recognition().getImg(), picture) < kSameScreen; }))
            << name;
        // Holding this Mat keeps its pixel buffer allocated, so a later frame cannot get the same
        // address and a different data pointer does mean a different frame.
        const cv::Mat before = seen;
        ASSERT_TRUE(waitUntil([&] { return logic.recognition().getImg().data != before.data; })) << name;
    };
    logic.connectObs({{Const::keyPort, std::to_string(reading.server.port)},
                      {Const::keyPassword, reading.server.password},
                      {Const::keySource, kPicture},
                      {Const::keyMatchTime, "20"}});
    logic.startWorker();
    show("menu2", DemoScreens::menu());
    show("selection0", DemoScreens::selection({}));
    // Picks are added one at a time: n = 1 shows {2}, n = 2 shows {2, 0}, and n = 4 shows all of
    // {2, 0, 5, 3}.
    for (int n = 1; n <= 4; ++n) {
        const std::vector<int> picks = {2, 0, 5, 3};
        show("selection" + std::to_string(n), DemoScreens::selection({picks.begin(), picks.begin() + n}));
    }
    show("selectionEnd", DemoScreens::selectionEnd());
    show("battleStart", DemoScreens::battleStart());
    show("battle", DemoScreens::battle());
    // rfind with position 0 tests the prefix: "19：59" passes, "20：00" does not. With a match time
    // of 20 this shows that the countdown is running, not merely set.
    EXPECT_TRUE(waitUntil([&] { return inputSettings(obs, "time").value("text", "").rfind("19：", 0) == 0; }));
    logic.disconnectOBS();
    EXPECT_TRUE(errors.messages().empty());

    // The program scene: the strip in its box, the parties in theirs.
    const cv::Mat strip = cv::imread(tree.path("outputImg/outputSensyutu.jpg"));
    // An unreadable file would have 0 columns, and the width is a divisor below, so the check is
    // fatal.
    ASSERT_EQ(strip.cols, 2301);
    const ScenePlan::Box box = boxes[0];
    cv::Mat scene;
    // OBS's image source looks at the file once a second and reloads it,
    // since every rewrite's modification time is later in whole seconds.
    const bool shown = waitUntil(
        [&] {
            scene = decodeImage(obs.call("GetSourceScreenshot", screenshotRequest(survey.scene)));
            if (scene.empty()) return false;
            // The strip fills the box's width and is centred in its height. A strip of 2301x300 in
            // a box 1150 wide and 200 high would be 300 * 1150 / 2301 = 149 high and start (200 -
            // 149) / 2 = 25 below the box's top.
            const int height = strip.rows * box.width / strip.cols;
            const cv::Rect inBox(box.x, box.y + (box.height - height) / 2, box.width, height);
            cv::Mat expected;
            cv::resize(strip, expected, inBox.size(), 0, 0, cv::INTER_AREA);
            // scene(inBox) is a view with the row stride of the whole scene; clone() makes it a
            // picture of its own, like the resized strip.
            return blockDifference(scene(inBox).clone(), expected) < kSameScreen;
        });
    // The last scene is saved whether or not the strip was found, and before the check, so the
    // failure message can point to it. The name is fixed, so each run overwrites the picture of
    // the run before.
    const std::string shot = (fs::temp_directory_path() / "zeku-realobs-setup-scene.png").string();
    if (!scene.empty()) cv::imwrite(shot, scene);
    std::printf("program scene after the match: %s\n", shot.c_str());
    EXPECT_TRUE(shown) << "the pick strip never showed in its box; see " << shot;
    obs.breakRequest();
}
