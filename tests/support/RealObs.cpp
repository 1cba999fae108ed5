#include "RealObs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "TestTime.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kName = "zeku";            // profile and scene collection
constexpr const char* kSceneName = "Scene";
constexpr const char* kTempPrefix = "zeku-realobs-";
// OBS 29.0.2 as OBS writes it into "prev_ver": tells OBS the collection needs
// no migration from older versions.
constexpr long long kObsVersion = (29LL << 24) | (0 << 16) | 2;

long msSince(Clock::time_point t0) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

std::string findExecutable(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::stringstream ss(dirs);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    throw std::runtime_error("RealObs: '" + name + "' not found on PATH (install obs-studio and xvfb)");
}

void writeText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("RealObs: cannot write " + p.string());
}

std::string readTail(const fs::path& p, std::size_t bytes) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    std::streamoff from = size > static_cast<std::streamoff>(bytes) ? size - static_cast<std::streamoff>(bytes) : 0;
    in.seekg(from);
    std::string s(static_cast<std::size_t>(size - from), '\0');
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
}

// Whether TCP port `port` can be bound on every IPv4 and IPv6 address, which
// is what OBS's WebSocket server does.
bool portFree(int port) {
    int s4 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s4 < 0) return false;
    sockaddr_in a4{};
    a4.sin_family = AF_INET;
    a4.sin_port = htons(static_cast<uint16_t>(port));
    a4.sin_addr.s_addr = htonl(INADDR_ANY);
    bool ok = ::bind(s4, reinterpret_cast<sockaddr*>(&a4), sizeof a4) == 0;
    ::close(s4);
    if (!ok) return false;
    int s6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s6 < 0) return true;  // no IPv6 on this machine
    int one = 1;
    ::setsockopt(s6, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(static_cast<uint16_t>(port));
    a6.sin6_addr = in6addr_any;
    ok = ::bind(s6, reinterpret_cast<sockaddr*>(&a6), sizeof a6) == 0;
    ::close(s6);
    return ok;
}

// A free port below the kernel's ephemeral range, so that no outgoing
// connection (our own probes included) takes it between the pick and OBS's bind.
int pickFreePort() {
    std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> dist(20000, 31999);
    for (int i = 0; i < 200; ++i) {
        int port = dist(rng);
        if (portFree(port)) return port;
    }
    throw std::runtime_error("RealObs: no free TCP port found in 20000-31999");
}

bool portAccepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool isMainThread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

// Starts `path` with `argv` and `env` in a new process group. Its standard
// input is /dev/null, its standard output and error go to `logFd`, and
// `passFd` (if >= 0) is handed over as descriptor 3; every other descriptor
// is closed. The child gets SIGKILL when the calling thread dies.
pid_t spawn(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env,
            int logFd, int passFd) {
    // Everything the child needs is prepared here: between fork and exec only
    // async-signal-safe calls are allowed in a threaded process.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0) throw std::runtime_error("RealObs: cannot open /dev/null");
    const pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(devNull);
        throw std::runtime_error(std::string("RealObs: fork failed: ") + std::strerror(errno));
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the parent died before prctl
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(sig, SIG_DFL);
        ::dup2(devNull, 0);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        int firstToClose = 3;
        if (passFd >= 0) {
            if (passFd == 3) {
                ::fcntl(3, F_SETFD, 0);
            } else {
                ::dup2(passFd, 3);
            }
            firstToClose = 4;
        }
        ::syscall(SYS_close_range, static_cast<unsigned>(firstToClose), ~0U, 0U);
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(devNull);
    // Also from the parent side, so that a group kill right after spawn reaches it.
    ::setpgid(pid, pid);
    return pid;
}

// Whether `pid` has exited, without reaping it: while the leader is an
// unreaped zombie its process group id cannot be reused, so signals to the
// group stay safe.
bool hasExited(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
    return info.si_pid == pid;
}

// Waits up to `ms` for `pid` to exit (not reaped); returns whether it did.
bool waitExit(pid_t pid, int ms) {
    auto t0 = Clock::now();
    for (;;) {
        if (hasExited(pid)) return true;
        if (msSince(t0) >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Kills whatever is left in the group of `pid` and reaps `pid`; returns its status.
int killGroupAndReap(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// SIGTERM to the process group, SIGKILL after `ms`; the leader is reaped.
void stopGroup(pid_t pid, int ms) {
    ::kill(-pid, SIGTERM);
    waitExit(pid, ms);
    killGroupAndReap(pid);
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

// Removes temp HOMEs of earlier test programs that died without cleaning up.
void sweepStaleHomes() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kTempPrefix, 0) != 0) continue;
        std::ifstream in(e.path() / "owner.pid");
        long owner = 0;
        if (!(in >> owner) || owner <= 0) continue;
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        fs::remove_all(e.path(), ec);
    }
}

nlohmann::ordered_json vec2(double x, double y) { return {{"x", x}, {"y", y}}; }

// One input as OBS 29 saves it in a scene collection.
nlohmann::ordered_json sourceJson(const std::string& name, const std::string& id, const std::string& versionedId,
                                  const nlohmann::json& settings) {
    nlohmann::ordered_json s;
    s["balance"] = 0.5;
    s["deinterlace_field_order"] = 0;
    s["deinterlace_mode"] = 0;
    s["enabled"] = true;
    s["flags"] = 0;
    s["hotkeys"] = nlohmann::ordered_json::object();
    s["id"] = id;
    s["mixers"] = 0;
    s["monitoring_type"] = 0;
    s["muted"] = false;
    s["name"] = name;
    s["prev_ver"] = kObsVersion;
    s["private_settings"] = nlohmann::ordered_json::object();
    s["push-to-mute"] = false;
    s["push-to-mute-delay"] = 0;
    s["push-to-talk"] = false;
    s["push-to-talk-delay"] = 0;
    s["settings"] = settings;
    s["sync"] = 0;
    s["versioned_id"] = versionedId.empty() ? id : versionedId;
    s["volume"] = 1.0;
    return s;
}

// A scene item showing `name` unscaled at the top left corner.
nlohmann::ordered_json sceneItemJson(const std::string& name, int id) {
    nlohmann::ordered_json i;
    i["align"] = 5;  // top left
    i["blend_method"] = "default";
    i["blend_type"] = "normal";
    i["bounds"] = vec2(0, 0);
    i["bounds_align"] = 0;
    i["bounds_type"] = 0;
    i["crop_bottom"] = 0;
    i["crop_left"] = 0;
    i["crop_right"] = 0;
    i["crop_top"] = 0;
    i["group_item_backup"] = false;
    i["hide_transition"] = {{"duration", 0}};
    i["id"] = id;
    i["locked"] = false;
    i["name"] = name;
    i["pos"] = vec2(0, 0);
    i["private_settings"] = nlohmann::ordered_json::object();
    i["rot"] = 0.0;
    i["scale"] = vec2(1, 1);
    i["scale_filter"] = "disable";
    i["show_transition"] = {{"duration", 0}};
    i["visible"] = true;
    return i;
}

}  // namespace

RealObs::RealObs() : RealObs(Options{}) {}

RealObs::RealObs(Options options) : options_(std::move(options)) {}

RealObs::~RealObs() { cleanup(); }

std::string RealObs::url() const { return "ws://127.0.0.1:" + std::to_string(port_); }

std::string RealObs::logTail(std::size_t bytes) const {
    if (home_.empty()) return {};
    return readTail(fs::path(home_) / "obs.log", bytes);
}

bool RealObs::running() {
    if (obsPid_ <= 0) return false;
    if (!hasExited(obsPid_)) return true;
    killGroupAndReap(obsPid_);
    obsPid_ = -1;
    return false;
}

void RealObs::start() {
    if (running()) return;
    if (!home_.empty()) {
        restart();
        return;
    }
    if (!isMainThread())
        throw std::logic_error("RealObs::start must run on the main thread (children die with the starting thread)");
    obsPath_ = findExecutable("obs");
    xvfbPath_ = findExecutable("Xvfb");
    try {
        makeHome();
        port_ = pickFreePort();
        writeConfig();
        startXvfb();
        startObs();
    } catch (...) {
        cleanup();
        throw;
    }
}

void RealObs::restart() {
    if (home_.empty()) {
        start();
        return;
    }
    if (!isMainThread())
        throw std::logic_error("RealObs::restart must run on the main thread (children die with the starting thread)");
    stopObs();
    // OBS 29 dies on SIGTERM without saving and does not save on settings
    // changes either, so what it left behind depends on the requests it got;
    // writing the configuration again makes every restart begin alike.
    writeConfig();
    if (xvfbPid_ > 0 && hasExited(xvfbPid_)) {
        killGroupAndReap(xvfbPid_);
        xvfbPid_ = -1;
    }
    if (xvfbPid_ <= 0) startXvfb();
    startObs();
}

void RealObs::kill() {
    if (obsPid_ <= 0) return;
    auto t0 = Clock::now();
    killGroupAndReap(obsPid_);
    lastStopMs_ = msSince(t0);
    obsPid_ = -1;
}

void RealObs::stopObs() {
    if (obsPid_ <= 0) return;
    auto t0 = Clock::now();
    stopGroup(obsPid_, options_.stopTimeoutMs);
    lastStopMs_ = msSince(t0);
    obsPid_ = -1;
    std::cerr << "[RealObs] OBS stopped after " << lastStopMs_ << " ms\n";
}

void RealObs::stopXvfb() {
    if (xvfbPid_ <= 0) return;
    stopGroup(xvfbPid_, options_.stopTimeoutMs);
    xvfbPid_ = -1;
}

void RealObs::cleanup() noexcept {
    try {
        stopObs();
        stopXvfb();
    } catch (...) {
    }
    if (!home_.empty()) {
        // ZEKU_REALOBS_KEEP_HOME=1 keeps OBS's configuration and logs for a look afterwards.
        const char* keep = std::getenv("ZEKU_REALOBS_KEEP_HOME");
        if (keep && std::string(keep) == "1") {
            std::cerr << "[RealObs] keeping " << home_ << "\n";
            std::error_code ec;
            fs::remove(fs::path(home_) / "owner.pid", ec);  // not swept up by a later run
        } else {
            std::error_code ec;
            fs::remove_all(home_, ec);
        }
        home_.clear();
    }
}

void RealObs::makeHome() {
    sweepStaleHomes();
    std::string tmpl = (fs::temp_directory_path() / (std::string(kTempPrefix) + "XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("RealObs: mkdtemp failed");
    home_ = tmpl;
    writeText(fs::path(home_) / "owner.pid", std::to_string(::getpid()) + "\n");
    fs::create_directories(fs::path(home_) / "runtime");
    fs::permissions(fs::path(home_) / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

void RealObs::writeConfig() {
    const fs::path cfg = fs::path(home_) / ".config" / "obs-studio";

    imageFile_ = options_.imageFile;
    // A missing file would make OBS open its modal "Missing Files" dialog.
    if (!imageFile_.empty() && !fs::is_regular_file(imageFile_))
        throw std::runtime_error("RealObs: image file " + imageFile_ + " does not exist");
    if (!options_.imageSourceName.empty() && imageFile_.empty()) {
        imageFile_ = (fs::path(home_) / "default-capture.png").string();
        cv::Mat grey(1080, 1920, CV_8UC3, cv::Scalar(128, 128, 128));
        if (!fs::exists(imageFile_) && !cv::imwrite(imageFile_, grey))
            throw std::runtime_error("RealObs: cannot write " + imageFile_);
    }

    // FirstRun=true marks the first run as done, so OBS opens no auto-configuration
    // wizard; FirstLoad=false keeps obs-websocket from replacing the password
    // with a generated one.
    std::ostringstream global;
    global << "[General]\n"
           << "FirstRun=true\n"
           << "\n[BasicWindow]\n"
           << "PreviewEnabled=false\n"
           << "\n[Basic]\n"
           << "Profile=" << kName << "\n"
           << "ProfileDir=" << kName << "\n"
           << "SceneCollection=" << kName << "\n"
           << "SceneCollectionFile=" << kName << "\n"
           << "\n[OBSWebSocket]\n"
           << "FirstLoad=false\n"
           << "ServerEnabled=true\n"
           << "ServerPort=" << port_ << "\n"
           << "AlertsEnabled=false\n"
           << "AuthRequired=true\n"
           << "ServerPassword=" << options_.password << "\n";
    writeText(cfg / "global.ini", global.str());

    // 10 frames a second instead of 30: OBS renders in software here (llvmpipe)
    // and costs about a whole core at 30 fps, a third of one at 10. Settings
    // changes of video sources take effect at the next frame, so at most
    // 0.1 s late.
    std::ostringstream profile;
    profile << "[General]\n"
            << "Name=" << kName << "\n"
            << "\n[Video]\n"
            << "BaseCX=1920\nBaseCY=1080\nOutputCX=1920\nOutputCY=1080\n"
            << "FPSType=1\nFPSInt=10\n";
    writeText(cfg / "basic" / "profiles" / kName / "basic.ini", profile.str());

    nlohmann::ordered_json sources = nlohmann::ordered_json::array();
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    int itemId = 0;
    auto add = [&](const std::string& name, const std::string& id, const std::string& versionedId,
                   const nlohmann::json& settings) {
        sources.push_back(sourceJson(name, id, versionedId, settings));
        items.push_back(sceneItemJson(name, ++itemId));
    };
    if (!options_.imageSourceName.empty())
        add(options_.imageSourceName, "image_source", "image_source", {{"file", imageFile_}});
    if (options_.addTimeInput)
        add("time", "text_ft2_source", "text_ft2_source_v2", {{"text", options_.initialTimeText}});
    for (const auto& in : options_.extraInputs) add(in.name, in.kind, in.versionedKind, in.settings);

    nlohmann::ordered_json sceneSettings;
    sceneSettings["custom_size"] = false;
    sceneSettings["id_counter"] = itemId;
    sceneSettings["items"] = items;
    nlohmann::ordered_json scene = sourceJson(kSceneName, "scene", "scene", nlohmann::json::object());
    scene["settings"] = sceneSettings;
    // OBS creates every source of the list before it resolves the scene
    // items by name, so the order within "sources" does not matter.
    sources.push_back(scene);

    nlohmann::ordered_json coll;
    coll["current_program_scene"] = kSceneName;
    coll["current_scene"] = kSceneName;
    coll["current_transition"] = "Fade";
    coll["groups"] = nlohmann::ordered_json::array();
    coll["modules"] = nlohmann::ordered_json::object();
    coll["name"] = kName;
    coll["preview_locked"] = false;
    coll["quick_transitions"] = nlohmann::ordered_json::array();
    coll["saved_projectors"] = nlohmann::ordered_json::array();
    coll["scaling_enabled"] = false;
    coll["scaling_level"] = 0;
    coll["scaling_off_x"] = 0.0;
    coll["scaling_off_y"] = 0.0;
    coll["scene_order"] = nlohmann::ordered_json::array({{{"name", kSceneName}}});
    coll["sources"] = sources;
    coll["transition_duration"] = 300;
    coll["transitions"] = nlohmann::ordered_json::array();
    writeText(cfg / "basic" / "scenes" / (std::string(kName) + ".json"), coll.dump(4));
}

void RealObs::startXvfb() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("RealObs: pipe failed");
    const fs::path logPath = fs::path(home_) / "xvfb.log";
    int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error("RealObs: cannot open " + logPath.string());
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // -displayfd: Xvfb takes the first free display number itself and writes
    // it to descriptor 3 once it accepts connections.
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"};
    try {
        xvfbPid_ = spawn(xvfbPath_, args, env, logFd, fds[1]);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        ::close(logFd);
        throw;
    }
    ::close(fds[1]);
    ::close(logFd);

    std::string got;
    auto t0 = Clock::now();
    const int limitMs = TestTime::ms(15000);
    while (got.find('\n') == std::string::npos) {
        int left = limitMs - static_cast<int>(msSince(t0));
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[32];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // Xvfb closed the pipe without a number
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (got.find('\n') == std::string::npos) {
        stopXvfb();
        throw std::runtime_error("RealObs: Xvfb did not report a display within " + std::to_string(limitMs) +
                                 " ms; its output:\n" +
                                 readTail(logPath, 2000));
    }
    display_ = std::stoi(got);
}

void RealObs::startObs() {
    const fs::path logPath = fs::path(home_) / "obs.log";
    int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0) throw std::runtime_error("RealObs: cannot open " + logPath.string());
    const std::string banner = "\n==== RealObs: starting OBS on display :" + std::to_string(display_) + ", port " +
                               std::to_string(port_) + " ====\n";
    if (::write(logFd, banner.data(), banner.size()) < 0) { /* diagnostics only */ }

    // OBS gets the test program's environment without what would point it at
    // the user's desktop or configuration (or at Qt's offscreen platform,
    // which the tests use and OBS cannot run on).
    const char* dropped[] = {"HOME=", "DISPLAY=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "XDG_DATA_HOME=",
                             "XDG_CACHE_HOME=", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=", "XAUTHORITY=",
                             "DBUS_SESSION_BUS_ADDRESS=", "SESSION_MANAGER=", "LIBGL_ALWAYS_SOFTWARE="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool drop = false;
        for (const char* d : dropped) drop = drop || std::strncmp(*e, d, std::strlen(d)) == 0;
        if (!drop) env.emplace_back(*e);
    }
    env.push_back("HOME=" + home_);
    env.push_back("XDG_CONFIG_HOME=" + home_ + "/.config");
    env.push_back("XDG_DATA_HOME=" + home_ + "/.local/share");
    env.push_back("XDG_CACHE_HOME=" + home_ + "/.cache");
    env.push_back("XDG_RUNTIME_DIR=" + home_ + "/runtime");
    env.push_back("DISPLAY=:" + std::to_string(display_));
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<std::string> args = {"obs", "--disable-updater", "--disable-shutdown-check", "--multi"};

    auto t0 = Clock::now();
    try {
        obsPid_ = spawn(obsPath_, args, env, logFd, -1);
    } catch (...) {
        ::close(logFd);
        throw;
    }
    ::close(logFd);

    for (;;) {
        if (hasExited(obsPid_)) {
            int status = killGroupAndReap(obsPid_);
            obsPid_ = -1;
            throw std::runtime_error("RealObs: OBS " + describeStatus(status) + " before its WebSocket port " +
                                     std::to_string(port_) + " opened; end of its output:\n" + logTail());
        }
        if (portAccepts(port_)) break;
        if (msSince(t0) > TestTime::ms(options_.startTimeoutMs)) {
            std::string tail = logTail();
            stopObs();
            throw std::runtime_error("RealObs: OBS's WebSocket port " + std::to_string(port_) + " did not open within " +
                                     std::to_string(TestTime::ms(options_.startTimeoutMs)) + " ms; end of its output:\n" + tail);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    lastStartMs_ = msSince(t0);
    std::cerr << "[RealObs] OBS up on port " << port_ << ", display :" << display_ << " after " << lastStartMs_
              << " ms (home " << home_ << ")\n";
}

RealObs& sharedRealObs() {
    static RealObs obs;
    if (!obs.running()) obs.start();
    return obs;
}
