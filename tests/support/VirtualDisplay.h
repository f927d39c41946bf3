#pragma once
// A private X display for window tests: Xvfb started on a display number it
// picks itself (-displayfd), so two tests never share one, with the child
// processes and xdotool calls a test drives it with. Skip the test when
// Start() fails: Xvfb is missing or cannot run here.
//
//     VirtualDisplay x;
//     if (!x.Start(dir)) GTEST_SKIP() << x.Problem();
//     pid_t app = Spawn({exe, ...}, {x.Env(), "SDL_AUDIODRIVER=dummy"}, out, err);
//     x.Xdotool({"mousemove", "--window", window, "100", "200"});
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

// Starts args (searched on PATH) with extra environment entries; stdout and
// stderr to files (inherited when empty); keepFd, when given, becomes asFd in
// the child. -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& out = "",
            const std::string& err = "", int keepFd = -1, int asFd = -1);
int RunToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out = "");  // its exit status; -1 when killed or not started
void Kill(pid_t& pid);   // a child started by Spawn: killed and waited for; pid becomes -1 (nothing when it is -1)
std::string ReadFile(const std::filesystem::path& p);   // the whole file; "" when missing
bool HaveTool(const char* name);                        // on PATH
// Waits (yielding, bounded) until `file` holds a match of `pattern` found at
// or after byte `from`; none when the time is up or `alive` has exited.
std::optional<std::smatch> WaitForLine(const std::filesystem::path& file, const std::regex& pattern, std::string& text,
                                       double seconds, pid_t alive = -1, std::size_t from = 0);

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();   // kills Xvfb
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Start(const std::filesystem::path& dir);    // a 720x1280 screen; its log in dir; false: Problem() says why
    const std::string& Problem() const { return problem; }
    const std::string& Env() const { return display; }   // "DISPLAY=:N", for the children
    int Xdotool(std::vector<std::string> args) const;     // xdotool args on this display; its exit status
    std::string FindWindow(const std::string& name) const;  // the first visible window of that name; "" when none

private:
    pid_t xvfb = -1;
    std::string display, problem;
    std::filesystem::path dir;
};
