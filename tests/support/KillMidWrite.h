#pragma once

// For the crash-safety tests (Linux only: fork and signals): a writer
// program killed at a random moment among its writes.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// Starts `program` with the one argument `arg`, waits for the first byte it
// writes to standard output (its first write is done, so the kill lands among
// writes), lets it go on for `delay`, kills it with SIGKILL and reaps it.
// True when it died of the signal; false when it could not be started or
// ended by itself. `program` is a path looked up before the fork: the child
// only calls exec.
inline bool runThenKill(const std::string& program, const std::string& arg, std::chrono::microseconds delay) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char c = 0;
    const bool wrote = read(out[0], &c, 1) == 1;
    close(out[0]);
    if (wrote) std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return wrote && WIFSIGNALED(status);
}
