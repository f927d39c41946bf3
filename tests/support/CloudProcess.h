#pragma once
// A real scratch-cloud server for a test: the built binary (found through
// SCRATCH_BIN_DIR) started as a child process on a free loopback port, and
// killed when this object dies. Its stderr (the request log) goes to a
// file, so a failing test can show it.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CloudProcess {
public:
    // Runs `scratch-cloud serve --listen 127.0.0.1:0 <args>` (args may name
    // their own --listen 127.0.0.1:PORT instead) and waits (bounded)
    // for its "listening on" line. env: extra variables for the child; the
    // parent's SCRATCH_CLOUD_SECRET and SCRATCH_GAMESERVICES_KEY are never passed on.
    explicit CloudProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {});
    ~CloudProcess();
    CloudProcess(const CloudProcess&) = delete;
    CloudProcess& operator=(const CloudProcess&) = delete;

    bool Listening() const { return port > 0; }   // false: it exited or never said where it listens
    int Port() const { return port; }
    std::string Url() const;                      // "http://127.0.0.1:PORT"
    std::string Log() const;                      // everything it wrote to stderr so far
    pid_t Pid() const { return pid; }

    void Signal(int signal);                      // e.g. SIGTERM, SIGKILL
    // The exit status once it has exited within the timeout; none if still running.
    // A death by signal reads as 128 + the signal number.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

    static std::string Binary();                  // the scratch-cloud path under SCRATCH_BIN_DIR
    // Runs scratch-cloud with args to the end (bounded); its exit status and stdout.
    static int RunCommand(const std::vector<std::string>& args, std::string* out = nullptr);

private:
    pid_t pid = -1;
    int pidFd = -1;
    int port = -1;
    std::optional<int> status;
    std::string logFile;
};
