/*
 * Starts child processes and gives window tests an X display of their own. Spawn underlies the
 * rest: RunToEnd waits for its child, while Start leaves Xvfb running until the destructor kills
 * it. Start must succeed before Xdotool or FindWindow is called, since both pass on the DISPLAY
 * entry it builds. Output is exchanged through files, which ReadFile and WaitForLine read back.
 */
#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& out,
            const std::string& err, int keepFd, int asFd) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    for (const auto& e : extraEnv) envStore.push_back(e);
    // Pointers are taken only once the string vectors are full, because a growing vector moves its
    // strings and would leave them dangling. Both arrays must end in a null pointer.
    std::vector<char*> envp, argv;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore = args;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (!out.empty()) posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err.empty()) posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the child in the order added, so the parent's own descriptors stay as
    // they are.
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, asFd);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno, so anything but 0 means no
    // child.
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int RunToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out) {
    const pid_t pid = Spawn(args, env, out);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit codes run from 0 to 255, so -1 can't be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Kill(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    // Reaps the child, so no zombie is left; resetting pid then makes a second call harmless.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `command -v` is built into the shell, hence the detour through sh.
bool HaveTool(const char* name) { return RunToEnd({"sh", "-c", std::string("command -v ") + name + " >/dev/null"}, {}) == 0; }

// The match returned holds iterators into `text`, so the caller must keep that string alive and
// unchanged while using it.
std::optional<std::smatch> WaitForLine(const fs::path& file, const std::regex& pattern, std::string& text, double seconds,
                                       pid_t alive, std::size_t from) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        text = ReadFile(file);
        // Keeps the search from starting past the end while the file is still no longer than
        // `from`.
        if (text.size() > from) {
            std::smatch m;
            // The last match: a button that settled twice is where it settled last.
            std::optional<std::smatch> last;
            for (auto it = text.cbegin() + static_cast<std::ptrdiff_t>(from);
                 std::regex_search(it, text.cend(), m, pattern); it = m.suffix().first)
                last = m;
            if (last) return last;
        }
        if (alive > 0 && waitpid(alive, nullptr, WNOHANG) == alive) return std::nullopt;
        sched_yield();
    }
    return std::nullopt;
}

VirtualDisplay::~VirtualDisplay() { Kill(xvfb); }

bool VirtualDisplay::Start(const fs::path& logDir) {
    dir = logDir;
    if (!HaveTool("Xvfb")) {
        problem = "Xvfb is not installed, so no display can be started (scripts/setup installs xvfb)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        problem = "no pipe for Xvfb's display number";
        return false;
    }
    // Xvfb writes the number it chose to descriptor 3, which Spawn makes from the pipe's write
    // end.
    xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "720x1280x24", "-nolisten", "tcp"}, {}, "",
                 (dir / "xvfb.log").string(), fds[1], 3);
    // With the parent's copy closed, an Xvfb that dies ends the pipe, and read returns 0 instead
    // of leaving poll to time out.
    close(fds[1]);
    std::string number;
    if (xvfb > 0) {
        pollfd p{fds[0], POLLIN, 0};
        char buf[32];
        while (poll(&p, 1, 15000) > 0) {  // waits on Xvfb writing its display number, at most 15 s
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<size_t>(n));
            // The number may come in pieces, such as "9" and then "9\n", so only the newline ends
            // it. That example gives "DISPLAY=:99".
            if (number.find('\n') != std::string::npos) break;
        }
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        problem = "Xvfb did not start: " + ReadFile(dir / "xvfb.log");
        return false;
    }
    display = "DISPLAY=:" + number;
    return true;
}

int VirtualDisplay::Xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    return RunToEnd(args, {display});
}

std::string VirtualDisplay::FindWindow(const std::string& name) const {
    const fs::path out = dir / "window.id";
    // The name sits inside single quotes and must contain none. The pipeline's status is that of
    // head, so a search without a result shows as an empty file, not as a failure.
    if (RunToEnd({"sh", "-c", "xdotool search --sync --onlyvisible --name '" + name + "' | head -1"}, {display},
                 out.string()) != 0)
        return "";
    std::string window = ReadFile(out);
    while (!window.empty() && window.back() == '\n') window.pop_back();
    return window;
}
