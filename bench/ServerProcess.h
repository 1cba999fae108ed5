#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

// The simulated OBS server in a child process of its own, so that the CPU it
// spends (base64 encoding, JSON, framing) is not counted as ours. Must be
// started before the parent creates any thread (QCoreApplication, OpenCV).
class ServerProcess {
public:
    // One screenshot source per screen: the child draws each picture, keeps
    // its quality-100 JPEG and serves it under the given source name. An
    // input named "time" exists for the countdown.
    using Screen = std::pair<std::string, std::function<cv::Mat()>>;

    // `childSetup` runs in the child before the screens are drawn (the
    // benchmark writes its templates there, so that drawing never adds to
    // the resident memory of the measured process).
    // `messagePack`: take the client's MessagePack offer, as OBS does (false:
    // JSON text only).
    ServerProcess(const std::string& password, std::vector<Screen> screens, std::function<void()> childSetup = {},
                  bool messagePack = true);
    ~ServerProcess();  // terminates the child and waits for it
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};
