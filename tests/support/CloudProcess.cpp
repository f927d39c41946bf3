/*
 * Starts the scratch-cloud binary with fork and execve, learns its port from the first line on its
 * stdout and collects its exit status. Signal, Wait and the destructor act on the child only until
 * that status is stored. RunCommand takes the same route for a command that ends by itself,
 * reading its output to the end. Argument and environment arrays are built before fork, because
 * the child of a threaded process may not allocate memory before execve.
 */
#include "tests/support/CloudProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// Also limits how long RunCommand reads its command's output.
constexpr auto START_TIMEOUT = std::chrono::seconds(30);   // a sanitized build starts slowly on a busy machine

// Copies the parent's environment without the two secrets and without any name found in extra,
// then appends extra. No overridden name appears twice, and a test can still pass a secret of its
// own through extra.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name == "SCRATCH_CLOUD_SECRET" || name == "SCRATCH_GAMESERVICES_KEY" || extra.contains(name)) continue;
        env.push_back(text);
    }
    for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until execve.
// The null at the end is how execve finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Gives -1 where the kernel lacks the call, and Reap then takes its other branch.
int PidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Waits for the child with a bounded poll on its pidfd (no sleeping); where
// the kernel has no pidfd, a bounded loop of non-blocking waits that yields.
std::optional<int> Reap(pid_t pid, int pidFd, std::chrono::milliseconds timeout) {
    // None after a timeout means the child has not been collected, so Reap can be called for it
    // again.
    int raw = 0;
    if (pidFd >= 0) {
        pollfd entry{pidFd, POLLIN, 0};
        // A pidfd becomes readable when its process exits, so the waitpid after a successful poll
        // does not block.
        if (poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
        if (waitpid(pid, &raw, 0) != pid) return std::nullopt;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // With WNOHANG the result is 0 while the child runs, its pid once it is collected, and
            // negative on an error, where waiting longer would not help.
            const pid_t got = waitpid(pid, &raw, WNOHANG);
            if (got == pid) break;
            if (got < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::yield();
        }
    }
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    // SIGKILL is 9, so a killed child reads as 137.
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return std::nullopt;
}

std::string TempLogFile() {
    // The pid keeps test programs running side by side apart, and the counter keeps the servers
    // within one program apart.
    static std::atomic<int> counter{0};
    return (std::filesystem::temp_directory_path() /
            ("scratch-cloud-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log"))
        .string();
}

}  // namespace

std::string CloudProcess::Binary() {
    const char* dir = std::getenv("SCRATCH_BIN_DIR");
    // An empty variable counts as unset. The fallback joins two string literals at compile time.
    return std::string(dir != nullptr && *dir != '\0' ? dir : SCRATCH_BINARY_DIR "/apps") + "/scratch-cloud";
}

CloudProcess::CloudProcess(std::vector<std::string> args, std::map<std::string, std::string> env)
    : logFile(TempLogFile()) {
    std::vector<std::string> argv{Binary(), "serve"};
    // A caller's own --listen (a restart on a known port) replaces the free port.
    if (std::find(args.begin(), args.end(), "--listen") == args.end()) argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
    argv.insert(argv.end(), args.begin(), args.end());
    // Kept in a named variable because envPointers points into it until execve.
    auto childEnv = ChildEnvironment(env);
    auto argvPointers = Pointers(argv);
    auto envPointers = Pointers(childEnv);

    int out[2];
    // O_CLOEXEC keeps both ends out of every program executed later. The copies made by dup2 do
    // not carry the flag, so the child's stdout stays open.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cloud process: pipe failed");
    const int logFd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid = fork();
    if (pid == 0) {
        // Linux sends this signal when the thread that forked ends, so the object has to be
        // created on a thread that outlives its use.
        prctl(PR_SET_PDEATHSIG, SIGKILL);   // a test that dies takes its server with it
        dup2(out[1], STDOUT_FILENO);
        if (logFd >= 0) dup2(logFd, STDERR_FILENO);
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        // Reached only if execve failed. _exit skips the exit handlers and stdio buffers inherited
        // from the test, which exit would run and flush a second time.
        _exit(127);
    }
    // While the parent held the write end, a read would never report the end of the output if the
    // child died early.
    close(out[1]);
    if (logFd >= 0) close(logFd);
    if (pid < 0) {
        close(out[0]);
        throw std::runtime_error("cloud process: fork failed");
    }
    pidFd = PidFd(pid);

    // Read stdout until the "listening on HOST:PORT" line, within the timeout.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    while (text.find('\n') == std::string::npos) {
        // Worked out anew on each pass from one fixed deadline, so output that trickles in cannot
        // stretch the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd entry{out[0], POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        // Zero means the child closed its stdout, usually by exiting. The port then stays at -1
        // and Listening is false; the constructor does not throw.
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);   // nothing else is printed on stdout
    const std::string marker = "listening on 127.0.0.1:";
    if (const auto at = text.find(marker); at != std::string::npos) port = std::atoi(text.c_str() + at + marker.size());
}

CloudProcess::~CloudProcess() {
    // Once status is set the child has been collected and the system may reuse its pid, so no
    // signal may be sent to it.
    if (pid > 0 && !status) {
        kill(pid, SIGKILL);
        Wait(std::chrono::seconds(10));
    }
    if (pidFd >= 0) close(pidFd);
    std::error_code ignored;
    std::filesystem::remove(logFile, ignored);
}

std::string CloudProcess::Url() const { return "http://127.0.0.1:" + std::to_string(port); }

std::string CloudProcess::Log() const {
    std::ifstream in(logFile);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CloudProcess::Signal(int signal) {
    if (pid > 0 && !status) kill(pid, signal);
}

std::optional<int> CloudProcess::Wait(std::chrono::milliseconds timeout) {
    // The status is stored because a child can be collected only once; later calls return it at
    // once.
    if (!status && pid > 0) status = Reap(pid, pidFd, timeout);
    return status;
}

// Returns -1 if the pipe or fork fails or no exit status could be had. Stderr is not redirected
// and goes where the test's own goes.
int CloudProcess::RunCommand(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv{Binary()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto childEnv = ChildEnvironment({});
    auto argvPointers = Pointers(argv);
    auto envPointers = Pointers(childEnv);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(pipeFds[1], STDOUT_FILENO);
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (child < 0) {
        close(pipeFds[0]);
        return -1;
    }
    const int childFd = PidFd(child);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    // The output is read before the child is waited for: a command that filled the pipe would
    // block, and never exit, if nobody emptied it.
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    auto result = Reap(child, childFd, std::chrono::seconds(30));
    // Still running after the wait, so it is killed and collected, which normally gives 137. The
    // text read so far is handed over all the same.
    if (!result) {
        kill(child, SIGKILL);
        result = Reap(child, childFd, std::chrono::seconds(10));
    }
    if (childFd >= 0) close(childFd);
    if (out != nullptr) *out = text;
    return result.value_or(-1);
}
