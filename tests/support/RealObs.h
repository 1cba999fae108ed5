#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Real OBS Studio (29, WebSocket server built in) run headless for the
// integration and end-to-end tests.
//
// start() makes a temporary HOME holding a complete OBS configuration (global
// settings with the WebSocket server enabled on a free loopback port and a
// password, a 1920x1080 profile, and a scene collection with one scene that
// holds an image source and, by default, a FreeType text input "time"), starts
// a private Xvfb server on a display number it picks itself, starts OBS on it
// and waits until the WebSocket port accepts connections.
//
// Both child processes get SIGKILL from the kernel when the thread that
// started them dies (PR_SET_PDEATHSIG), so a crashing test program leaves
// nothing behind; start() and restart() must therefore be called from the
// program's main thread, which is checked. The destructor stops OBS and Xvfb
// (SIGTERM, then SIGKILL after a bound) and removes the temporary HOME.
//
// OBS's standard output and error go to obs.log in the temporary HOME (kept
// across restarts); OBS also writes its own logs under .config/obs-studio/logs.
// With ZEKU_REALOBS_KEEP_HOME=1 in the environment the HOME is left in place
// for a look afterwards. Temp HOMEs of test programs that died are removed
// by the next start().
//
// How tests use it: OBS takes about two seconds to come up, so a test program
// starts it once and shares it:
//
//     RealObs& obs = sharedRealObs();   // started on first use, running on return
//     ObsWsClient c(obs.url(), obs.password());
//
// sharedRealObs() restarts the shared instance when an earlier test killed
// it, so a test may call kill() on it. Tests that need another configuration
// (other inputs, no inputs) make their own RealObs and call start().
class RealObs {
public:
    // An input added to the scene besides the image source and "time".
    struct Input {
        std::string name;
        std::string kind;            // unversioned input kind, e.g. "color_source"
        std::string versionedKind;   // e.g. "color_source_v3"; empty: same as kind
        nlohmann::json settings = nlohmann::json::object();
    };

    struct Options {
        std::string password = "zeku-test-password";
        // Name of the image source ("image_source"); empty: no image source.
        std::string imageSourceName = "capture";
        // A JPEG or PNG written by the caller, shown by the image source. Empty:
        // the harness draws a plain mid-grey 1920x1080 PNG into the temp HOME.
        std::string imageFile;
        // Add the FreeType text input "time" (kind text_ft2_source).
        bool addTimeInput = true;
        std::string initialTimeText = "0:00";
        // Further inputs, added to the scene in this order.
        std::vector<Input> extraInputs;
        // Bound on the wait for the WebSocket port after OBS is started
        // (scaled by TestTime).
        int startTimeoutMs = 30000;
        // Bound on the wait after SIGTERM before SIGKILL follows.
        int stopTimeoutMs = 5000;
    };

    RealObs();
    explicit RealObs(Options options);
    ~RealObs();
    RealObs(const RealObs&) = delete;
    RealObs& operator=(const RealObs&) = delete;

    // Makes the temp HOME, starts Xvfb and OBS, waits for the WebSocket port.
    // Throws std::runtime_error (with the tail of OBS's output) when OBS does
    // not come up in time or exits. Calling it while running does nothing.
    void start();
    // SIGKILL to OBS (and anything it started); Xvfb and the temp HOME stay,
    // so restart() can bring OBS back. The port refuses connections on return.
    void kill();
    // Stops OBS if it runs and starts it again with the same HOME, port and
    // display. The configuration is written anew first, so OBS comes back with
    // the initial inputs and settings whatever requests it got before.
    void restart();
    // Stops OBS gracefully (SIGTERM, then SIGKILL after stopTimeoutMs).
    void stopObs();

    // Whether the OBS process is alive (it is reaped if it has exited).
    bool running();

    int port() const { return port_; }
    const std::string& password() const { return options_.password; }
    std::string url() const;  // ws://127.0.0.1:<port>
    const std::string& home() const { return home_; }
    // OBS's own configuration folder in the temporary HOME (global.ini with
    // the WebSocket server's [OBSWebSocket] section, the profile, the scenes),
    // as the OBS set-up finds it for a user.
    std::string configFolder() const { return home_ + "/.config/obs-studio"; }
    const std::string& imageFile() const { return imageFile_; }
    const Options& options() const { return options_; }
    // The last `bytes` bytes of OBS's captured output.
    std::string logTail(std::size_t bytes = 4000) const;
    // Milliseconds the last start (process start to open port) and the last
    // stop (signal to reaped) took.
    long lastStartMs() const { return lastStartMs_; }
    long lastStopMs() const { return lastStopMs_; }

private:
    void makeHome();
    void writeConfig();
    void startXvfb();
    void startObs();
    void stopXvfb();
    void cleanup() noexcept;

    Options options_;
    std::string home_;
    std::string imageFile_;
    std::string obsPath_;
    std::string xvfbPath_;
    int port_ = 0;
    int display_ = -1;
    pid_t obsPid_ = -1;
    pid_t xvfbPid_ = -1;
    long lastStartMs_ = -1;
    long lastStopMs_ = -1;
};

// The program's shared instance with the default options, started on first
// use and restarted when it is found not running. Stopped at program exit.
RealObs& sharedRealObs();
