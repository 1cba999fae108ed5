/*
 * Forks a child that runs the simulated OBS server, and gives the parent the port it listens on.
 * The child draws and encodes the screens, sets up the server, writes the port into a pipe and
 * then stays in its event loop. The parent's constructor blocks on that pipe, so the port number
 * is also the signal that the sources and inputs are in place. The destructor ends the child and
 * reaps it.
 */
#include "ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <iostream>
#include <stdexcept>

#include "DemoScreens.h"
#include "SimObsServer.h"

namespace {

[[noreturn]] void serve(int writeFd, pid_t parent, const std::string& password,
                        const std::vector<ServerProcess::Screen>& screens, const std::function<void()>& setup,
                        bool messagePack) {
    // Ends with the benchmark even when the benchmark dies first.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl. One that died between fork and
    // prctl shows here as a changed parent pid.
    if (getppid() != parent) _exit(0);
    prctl(PR_SET_NAME, "zekuBench-obs");
    int argc = 1;
    char name[] = "zekuBench-server";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    try {
        if (setup) setup();
        SimObsServer server(password, 0);
        server.setMessagePack(messagePack);
        std::vector<SimObsInput> inputs;
        for (const auto& [source, draw] : screens) {
            auto jpeg = DemoScreens::toJpeg(draw(), 100);
            server.setScreenshotSource(source, std::string(jpeg.begin(), jpeg.end()));
            inputs.push_back({source, "av_capture_input_v2"});
        }
        inputs.push_back({"time", "text_ft2_source_v2"});
        server.setInputs(inputs);
        const int port = server.port();
        if (write(writeFd, &port, sizeof port) != ssize_t(sizeof port)) _exit(1);
        close(writeFd);
        app.exec();
    } catch (const std::exception& e) {
        std::cerr << "zekuBench server: " << e.what() << std::endl;
    }
    // Reached after an exception, and also if the event loop returns. _exit keeps the child from
    // returning into the constructor and from running the exit handlers it inherited through fork.
    _exit(1);
}

}  // namespace

ServerProcess::ServerProcess(const std::string& password, std::vector<Screen> screens,
                             std::function<void()> childSetup, bool messagePack) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(fds[0]);
        serve(fds[1], parent, password, screens, childSetup, messagePack);
    }
    // With the parent's copy of the write end closed, a child that dies early gives end of file:
    // poll returns 1, read returns 0 instead of sizeof port, and the start fails at once, not
    // after 120 s.
    close(fds[1]);
    // Drawing and encoding the screens takes a few seconds.
    pollfd p{fds[0], POLLIN, 0};
    int port = 0;
    const bool ready = poll(&p, 1, 120000) == 1 && read(fds[0], &port, sizeof port) == ssize_t(sizeof port);
    close(fds[0]);
    // The destructor does not run when a constructor throws, so the child is ended and reaped
    // here.
    if (!ready || port <= 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the simulated OBS server did not start");
    }
    port_ = port;
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}
