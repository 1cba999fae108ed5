// The pure parts of the OBS set-up: OBS's own WebSocket settings in both
// forms, where OBS keeps them, the inputs the source is chosen from, the
// plan for the scene and its places, the capture checks, the text style.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup/CaptureChecks.h"
#include "setup/ObsConfig.h"
#include "setup/ScenePlan.h"
#include "setup/TextStyle.h"
#include "setup/VideoInputs.h"

using ObsConfig::System;

TEST(ObsConfigRead, GlobalIniSectionAsOBSWritesIt) {
    // When found is false the other expected values are not compared, since the parser then
    // returns nothing to compare them with.
    struct Case {
        const char* name;
        std::string text;
        bool found;
        bool enabled;
        int port;
        bool auth;
        std::string password;
    };
    // Each key falls back by itself to the default: server off, port 4455, authentication on,
    // empty password. Port 70000 lies above 65535 and "44a5" is not a whole number, so both give
    // 4455 and leave the other keys as read. A line is split at its first '=', so a later one
    // belongs to the value, and 1 and 0 are accepted besides true and false. Keys count only
    // between the section's header and the next one.
    const Case cases[] = {
        {"OBS 29 on Windows: BOM and CRLF", "\xEF\xBB\xBF[General]\r\nFirstRun=true\r\n\r\n[OBSWebSocket]\r\nFirstLoad=false\r\n"
                                              "ServerEnabled=true\r\nServerPort=4466\r\nAlertsEnabled=false\r\nAuthRequired=true\r\n"
                                              "ServerPassword=aB3dE6gH9jK2\r\n",
         true, true, 4466, true, "aB3dE6gH9jK2"},
        {"server off", "[OBSWebSocket]\nServerEnabled=false\nServerPort=4455\nAuthRequired=true\nServerPassword=x\n", true,
         false, 4455, true, "x"},
        {"no section", "[General]\nServerEnabled=true\n[BasicWindow]\nServerPort=1\n", false, false, 4455, true, ""},
        {"keys of other sections ignored", "[OBSWebSocket]\nServerEnabled=true\n[Other]\nServerPort=9\nServerPassword=no\n",
         true, true, 4455, true, ""},
        {"blanks around keys and values; '=' inside the password",
         "  [ OBSWebSocket ]  \n ServerEnabled = 1 \n ServerPort = 4470 \n AuthRequired = 0\n ServerPassword = a=b c \n",
         true, true, 4470, false, "a=b c"},
        {"a port out of range keeps the default", "[OBSWebSocket]\nServerEnabled=true\nServerPort=70000\n", true, true,
         4455, true, ""},
        {"a port with letters keeps the default", "[OBSWebSocket]\nServerEnabled=true\nServerPort=44a5\n", true, true,
         4455, true, ""},
        {"the section with no keys: OBS's defaults (server off)", "[OBSWebSocket]\n", true, false, 4455, true, ""},
        {"empty text", "", false, false, 4455, true, ""},
        {"Japanese password", "[OBSWebSocket]\nServerEnabled=true\nServerPassword=ぱすわーど\n", true, true, 4455, true,
         "ぱすわーど"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = ObsConfig::parseGlobalIni(c.text);
        // An empty result means that the section is absent. A section without keys is still found
        // and gives the defaults.
        ASSERT_EQ(s.has_value(), c.found);
        // The ASSERT above has already compared s with c.found, so here the row expects nothing
        // and is done.
        if (!s) continue;
        EXPECT_EQ(s->enabled, c.enabled);
        EXPECT_EQ(s->port, c.port);
        EXPECT_EQ(s->authRequired, c.auth);
        EXPECT_EQ(s->password, c.password);
    }
}

TEST(ObsConfigRead, PluginJsonAsNewerOBSWritesIt) {
    struct Case {
        const char* name;
        std::string text;
        bool found;
        bool enabled;
        int port;
        bool auth;
        std::string password;
    };
    // A value of the wrong type is dropped alone, without conversion: the text "4460" does not
    // become a port, and "yes" does not switch the server on. The object still counts as found.
    // Text that is not JSON, or JSON that is not an object, gives no settings and no exception.
    const Case cases[] = {
        {"OBS 30", R"({"alerts_enabled":false,"auth_required":true,"first_load":false,"server_enabled":true,"server_password":"Zq8pL","server_port":4455})",
         true, true, 4455, true, "Zq8pL"},
        {"off, no auth", R"({"server_enabled":false,"auth_required":false,"server_port":4999})", true, false, 4999, false, ""},
        {"wrong types keep the defaults", R"({"server_enabled":"yes","server_port":"4460","server_password":5})", true,
         false, 4455, true, ""},
        {"not an object", "[1,2]", false, false, 4455, true, ""},
        {"not JSON", "{server_enabled: true", false, false, 4455, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = ObsConfig::parsePluginJson(c.text);
        ASSERT_EQ(s.has_value(), c.found);
        if (!s) continue;
        EXPECT_EQ(s->enabled, c.enabled);
        EXPECT_EQ(s->port, c.port);
        EXPECT_EQ(s->authRequired, c.auth);
        EXPECT_EQ(s->password, c.password);
    }
}

TEST(ObsConfigRead, FoldersOfEachSystem) {
    struct Case {
        const char* name;
        System system;
        // Stands for the process environment, so the rows give the same answer on any machine,
        // whatever system runs the test.
        std::map<std::string, std::string> env;
        std::vector<std::string> folders;
    };
    // Linux gives two folders, the ordinary one first and then the Flatpak one, which is built
    // from HOME even when XDG_CONFIG_HOME moves the first. The slash at the end of "/cfg/" must
    // not be doubled, and a relative XDG_CONFIG_HOME falls back to .config under HOME. USERPROFILE
    // serves only when APPDATA is not set. Paths are compared as text, separators included.
    const Case cases[] = {
        {"Linux", System::Linux, {{"HOME", "/home/u"}},
         {"/home/u/.config/obs-studio", "/home/u/.var/app/com.obsproject.Studio/config/obs-studio"}},
        {"Linux with XDG_CONFIG_HOME", System::Linux, {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg/"}},
         {"/cfg/obs-studio", "/home/u/.var/app/com.obsproject.Studio/config/obs-studio"}},
        {"a relative XDG_CONFIG_HOME is ignored", System::Linux, {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}},
         {"/home/u/.config/obs-studio", "/home/u/.var/app/com.obsproject.Studio/config/obs-studio"}},
        {"Windows", System::Windows, {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}, {"USERPROFILE", "C:\\Users\\u"}},
         {"C:/Users/u/AppData/Roaming/obs-studio"}},
        {"Windows without APPDATA", System::Windows, {{"USERPROFILE", "C:\\Users\\u"}},
         {"C:\\Users\\u/AppData/Roaming/obs-studio"}},
        {"macOS", System::MacOs, {{"HOME", "/Users/u"}}, {"/Users/u/Library/Application Support/obs-studio"}},
        {"nothing set", System::Linux, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A variable that is not set reads as empty text, so configFolders sees no difference
        // between unset and empty.
        const auto got = ObsConfig::configFolders(c.system, [&](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        });
        EXPECT_EQ(got, c.folders);
    }
}

TEST(VideoInputChoices, CaptureDevicesFirstAudioTextAndOwnOutputsLeftOut) {
    // The order is mixed on purpose for the ranking: the image comes first and the capture devices
    // come late. Two inputs lack unversionedInputKind, and the last two entries have no usable
    // name.
    const nlohmann::json list = nlohmann::json::parse(R"([
        {"inputKind":"image_source","inputName":"Overlay","unversionedInputKind":"image_source"},
        {"inputKind":"pulse_input_capture","inputName":"Mic","unversionedInputKind":"pulse_input_capture"},
        {"inputKind":"text_ft2_source_v2","inputName":"time","unversionedInputKind":"text_ft2_source"},
        {"inputKind":"game_capture","inputName":"Game","unversionedInputKind":"game_capture"},
        {"inputKind":"dshow_input","inputName":"HD60","unversionedInputKind":"dshow_input"},
        {"inputKind":"color_source_v3","inputName":"Back"},
        {"inputKind":"browser_source","inputName":"Chat","unversionedInputKind":"browser_source"},
        {"inputKind":"av_capture_input_v2","inputName":"Mac card"},
        {"inputKind":"image_source","inputName":"ぜくぜく 選出画像","unversionedInputKind":"image_source"},
        {"inputName":5},
        "not an input"
    ])");
    const auto all = VideoInputs::fromInputList(list);
    // Nine of the eleven entries have a text as their name; the number and the bare string are
    // skipped without an error. The list keeps its order, which the two indexes below rely on.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[5].unversionedKind, "color_source");  // worked out when OBS leaves it out
    EXPECT_EQ(all[7].unversionedKind, "av_capture_input");
    std::vector<std::string> names;
    // The second argument names inputs to leave out. The picture excluded here is an image_source
    // just like Overlay, so its kind alone could not tell them apart.
    for (const auto& in : VideoInputs::choices(all, {"ぜくぜく 選出画像"})) names.push_back(in.name);
    // HD60 and Mac card move ahead of Game, although Game stands before both in the list. Mic,
    // time and Back are gone because their kinds give no video.
    EXPECT_EQ(names, (std::vector<std::string>{"HD60", "Mac card", "Game", "Overlay", "Chat"}));
    EXPECT_TRUE(VideoInputs::choices({}).empty());
    // rankOf is given the kind without its version, so text_gdiplus_v3 is ranked as text_gdiplus.
    for (const char* k : {"text_ft2_source_v2", "text_gdiplus_v3", "color_source_v3"})
        EXPECT_EQ(VideoInputs::rankOf(VideoInputs::unversioned(k)), VideoInputs::Rank::NoVideo) << k;
    // Only a "_v" followed by digits at the end is removed: here the "v4" stands at the front, and
    // "x_v" below has no digits, so both stay whole.
    EXPECT_EQ(VideoInputs::unversioned("v4l2_input"), "v4l2_input");
    EXPECT_EQ(VideoInputs::unversioned("x_v"), "x_v");
}

TEST(ScenePlanTest, PlacesDoNotCoverEachOtherOnAnyCanvas) {
    // Besides the usual 16:9 sizes there are an upright canvas, a very wide one, and one of 8 x 8
    // where the boxes have hardly any room.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1920, 1080}, {1280, 720}, {2560, 1440}, {1080, 1920}, {3440, 1440}, {8, 8}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto boxes = ScenePlan::outputBoxes(w, h);
        ASSERT_EQ(boxes.size(), 5u);
        for (std::size_t a = 0; a < boxes.size(); ++a) {
            EXPECT_GE(boxes[a].x, 0);
            EXPECT_GE(boxes[a].y, 0);
            // Even at 8 x 8 a box must keep at least one pixel of width.
            EXPECT_GE(boxes[a].width, 1);
            EXPECT_LE(boxes[a].x + boxes[a].width, std::max(w, 1));
            EXPECT_LE(boxes[a].y + boxes[a].height, std::max(h, 1));
            // Starting at a + 1 compares each pair once, 10 pairs for 5 boxes. Overlap is checked
            // only from a width of 100 up; on the 8 x 8 canvas the boxes need only stay inside it.
            for (std::size_t b = a + 1; b < boxes.size(); ++b)
                if (w >= 100) EXPECT_FALSE(boxes[a].overlaps(boxes[b])) << a << " and " << b;
        }
    }
}

TEST(ScenePlanTest, EachWantedOutputAgainstWhatObsHas) {
    // The folder given is work, but the pictures are expected in outputImg beside it, so the paths
    // must come out with the step up already resolved.
    const WorkFolders folders("/home/u/.local/share/zekuToolSV/work");
    // The first three are the names of the image inputs; the last two are the texts shown at first
    // by the inputs "time" and "record".
    const ScenePlan::Names names{"strip", "opo", "mine", "00：00", "0勝0敗"};
    const auto wanted = ScenePlan::wanted(folders, names, 1920, 1080);
    // The order is fixed: three images, then the two texts. The plan keeps it, so index 0 is the
    // strip and index 3 the time in the checks below.
    ASSERT_EQ(wanted.size(), 5u);
    EXPECT_EQ(wanted[0].file, "/home/u/.local/share/zekuToolSV/outputImg/outputSensyutu.jpg");
    EXPECT_EQ(wanted[1].file, "/home/u/.local/share/zekuToolSV/outputImg/opoPokemon.jpg");
    EXPECT_EQ(wanted[2].file, "/home/u/.local/share/zekuToolSV/outputImg/myPokemon.jpg");
    EXPECT_EQ(wanted[3].name, "time");
    EXPECT_EQ(wanted[3].text, "00：00");
    EXPECT_EQ(wanted[4].name, "record");
    const std::string strip = wanted[0].file;

    using S = ScenePlan::Step;
    struct Case {
        const char* name;
        std::vector<ScenePlan::Existing> existing;
        S strip, time;
        // What a holder means depends on the step: the name of the input that already does the job
        // for Present and AddToScene, the kind of the input in the way for NameTaken, and empty
        // for Create.
        std::string stripHolder, timeHolder;
    };
    // An image is recognised by its file before its name is looked at: "by hand" shows the strip's
    // file, so it is used even though another input holds the name "strip". Paths are compared
    // once resolved, so one written through work/.. still matches. If two inputs show the file,
    // the one in the scene is preferred. A text is matched by its name, and either text kind will
    // do.
    const Case cases[] = {
        {"nothing yet", {}, S::Create, S::Create, "", ""},
        {"both there in the scene", {{"strip", "image_source", strip, true}, {"time", "text_ft2_source", "", true}},
         S::Present, S::Present, "strip", "time"},
        {"both there, not in the scene", {{"strip", "image_source", strip, false}, {"time", "text_gdiplus", "", false}},
         S::AddToScene, S::AddToScene, "strip", "time"},
        {"the names held by other kinds", {{"strip", "color_source", "", true}, {"time", "image_source", "/x.png", true}},
         S::NameTaken, S::NameTaken, "color_source", "image_source"},
        {"the name held by an image of another file", {{"strip", "image_source", "/other.jpg", true}}, S::NameTaken,
         S::Create, "image_source", ""},
        {"the file shown by hand under another name",
         {{"pick strip", "image_source", "/home/u/.local/share/zekuToolSV/work/../outputImg/outputSensyutu.jpg", true}},
         S::Present, S::Create, "pick strip", ""},
        {"the file shown by hand, not in the scene, and the name taken",
         {{"strip", "browser_source", "", true}, {"by hand", "image_source", strip, false}}, S::AddToScene, S::Create,
         "by hand", ""},
        {"of two showing the file, the one in the scene",
         {{"a", "image_source", strip, false}, {"b", "image_source", strip, true}}, S::Present, S::Create, "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = ScenePlan::plan(wanted, c.existing);
        ASSERT_EQ(plan.size(), 5u);
        EXPECT_EQ(plan[0].step, c.strip);
        EXPECT_EQ(plan[0].holder, c.stripHolder);
        EXPECT_EQ(plan[3].step, c.time);
        EXPECT_EQ(plan[3].holder, c.timeHolder);
    }
    std::vector<ScenePlan::Existing> all;
    // Turns the wanted outputs into inputs that already stand in the scene, with the same names
    // and files, so the plan made from them must find nothing to do.
    for (const auto& w : wanted) all.push_back({w.name, w.kind == ScenePlan::Kind::Image ? "image_source" : "text_ft2_source", w.file, true});
    EXPECT_FALSE(ScenePlan::changesAnything(ScenePlan::plan(wanted, all)));
    EXPECT_TRUE(ScenePlan::changesAnything(ScenePlan::plan(wanted, {})));
}

TEST(CaptureCheckTest, NamesTheSettingToChange) {
    using K = CaptureChecks::Kind;
    using P = CaptureChecks::Picture;
    // Builds facts with nothing to complain about, given harmless settings: a 1920 x 1080 canvas,
    // a listed source and a full-size picture. A row then states only what differs, and each kind
    // it reports comes from that.
    auto facts = [](std::string kind, nlohmann::json settings, P picture, int w = 1920, int h = 1080) {
        CaptureChecks::Facts f;
        f.canvasWidth = 1920;
        f.canvasHeight = 1080;
        f.source = "cap";
        f.sourceListed = true;
        f.unversionedKind = std::move(kind);
        f.settings = std::move(settings);
        f.picture = picture;
        f.pictureWidth = w;
        f.pictureHeight = h;
        return f;
    };
    struct Case {
        const char* name;
        CaptureChecks::Facts facts;
        std::vector<K> kinds;
    };
    // Only the canvas is reduced; the picture stays 1920 x 1080, so CanvasSize must come alone.
    CaptureChecks::Facts canvas = facts("v4l2_input", {}, P::Shown);
    canvas.canvasWidth = 1280;
    canvas.canvasHeight = 720;
    // sourceListed is left at its default. The canvas gets its full size so that SourceMissing is
    // the only finding expected.
    CaptureChecks::Facts missing;
    missing.canvasWidth = 1920;
    missing.canvasHeight = 1080;
    // A small picture is reported once, under the setting that explains it: DeviceResolution when
    // the device's own resolution is in force, otherwise SourceSmall. For DirectShow it is in
    // force only with res_type 1, so with 0 the text "1280x720" is ignored and the picture
    // decides. V4L2 packs width and height into one number, (1280 << 16) | 720 = 83886800. The
    // keys are read only for their own kind of source, so game_capture may hold the same names
    // without effect.
    const std::vector<Case> cases = {
        {"all fine", facts("dshow_input", {{"res_type", 1}, {"resolution", "1920x1080"}, {"color_range", "partial"}}, P::Shown), {}},
        {"canvas 1280 x 720", canvas, {K::CanvasSize}},
        {"source missing", missing, {K::SourceMissing}},
        {"no device", facts("v4l2_input", {}, P::NoPicture), {K::SourceNoPicture}},
        {"flat picture", facts("dshow_input", {}, P::Blank), {K::SourceBlank}},
        {"DirectShow custom 1280x720", facts("dshow_input", {{"res_type", 1}, {"resolution", "1280x720"}}, P::Shown, 1280, 720),
         {K::DeviceResolution}},
        {"DirectShow device default: the picture tells", facts("dshow_input", {{"res_type", 0}, {"resolution", "1280x720"}}, P::Shown, 1280, 720),
         {K::SourceSmall}},
        {"DirectShow full range", facts("dshow_input", {{"color_range", "full"}}, P::Shown), {K::DeviceFullRange}},
        {"V4L2 720p packed", facts("v4l2_input", {{"resolution", (1280 << 16) | 720}}, P::Shown, 1280, 720), {K::DeviceResolution}},
        {"V4L2 left as it is (-1)", facts("v4l2_input", {{"resolution", -1}, {"color_range", 0}}, P::Shown), {}},
        {"V4L2 full range", facts("v4l2_input", {{"color_range", 2}}, P::Shown), {K::DeviceFullRange}},
        {"other kinds' settings mean nothing", facts("game_capture", {{"color_range", "full"}, {"res_type", 1}, {"resolution", "1x1"}}, P::Shown), {}},
        {"a window capture of 1600 x 900", facts("window_capture", {}, P::Shown, 1600, 900), {K::SourceSmall}},
        {"malformed resolution text", facts("dshow_input", {{"res_type", 1}, {"resolution", "1920x1080p"}}, P::Shown), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<K> got;
        for (const auto& f : CaptureChecks::check(c.facts)) got.push_back(f.kind);
        EXPECT_EQ(got, c.kinds);
    }
    const auto found = CaptureChecks::check(facts("dshow_input", {{"res_type", 1}, {"resolution", "1280x720"}}, P::Shown, 1280, 720));
    // The finding is read by index below, so the count must be certain first.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].width, 1280);
    EXPECT_EQ(found[0].height, 720);
    // Marks the finding as coming from a capture device, here a dshow_input.
    EXPECT_TRUE(found[0].captureCard);
}

TEST(TextStyleTest, KindAndFontOfThisSystem) {
    // Offers both text families in several versions, so one list can show the choice of family by
    // system and of version within it.
    const std::vector<std::string> windowsKinds = {"text_ft2_source", "text_ft2_source_v2", "text_gdiplus",
                                                   "text_gdiplus_v2", "text_gdiplus_v3", "image_source"};
    // The highest version of the system's own family wins: v3 of text_gdiplus on Windows, v2 of
    // text_ft2_source on Linux.
    EXPECT_EQ(TextStyle::chooseKind(windowsKinds, System::Windows), "text_gdiplus_v3");
    EXPECT_EQ(TextStyle::chooseKind(windowsKinds, System::Linux), "text_ft2_source_v2");
    // Windows accepts the other family when its own is not offered.
    EXPECT_EQ(TextStyle::chooseKind({"text_ft2_source"}, System::Windows), "text_ft2_source");
    // Without any text kind the answer is empty text, which a caller has to check before creating
    // an input.
    EXPECT_EQ(TextStyle::chooseKind({"image_source"}, System::Linux), "");

    struct Case {
        std::vector<std::string> families;
        System system;
        std::string font;
    };
    // The order of the installed families does not decide: Noto Sans CJK JP stands last and still
    // wins over the monospaced and serif ones. In the second row no preferred family is present,
    // so a name containing Gothic is taken before those two. A serif font is used when there is
    // nothing else, and an empty list gives empty text.
    const Case cases[] = {
        {{"Noto Sans Mono CJK JP", "Noto Serif CJK JP", "Noto Sans CJK JP"}, System::Linux, "Noto Sans CJK JP"},
        {{"Noto Serif CJK JP", "Noto Sans Mono CJK JP", "Some Gothic"}, System::Linux, "Some Gothic"},
        {{"Noto Serif CJK JP"}, System::Linux, "Noto Serif CJK JP"},
        {{"MS Gothic", "Meiryo", "Yu Gothic UI"}, System::Windows, "Yu Gothic UI"},
        {{"MS Gothic"}, System::Windows, "MS Gothic"},
        {{}, System::Linux, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TextStyle::chooseFont(c.families, c.system), c.font);

    // A line may hold several names of one font separated by commas, and only the first is kept.
    // Blank lines are skipped, and the last line repeats a family already seen, so four lines with
    // text or none become two names.
    EXPECT_EQ(TextStyle::parseFcList("Noto Sans CJK JP,Noto Sans CJK JP Regular\nIPAGothic\n\nNoto Sans CJK JP\n"),
              (std::vector<std::string>{"Noto Sans CJK JP", "IPAGothic"}));
    const auto s = TextStyle::settings("text_ft2_source", "Noto Sans CJK JP", "00：00", 86);
    EXPECT_EQ(s["font"]["face"], "Noto Sans CJK JP");
    // The last argument, 86, is not passed on as the font size; the settings hold 68 for it.
    EXPECT_EQ(s["font"]["size"], 68);
    EXPECT_EQ(s["text"], "00：00");
}
