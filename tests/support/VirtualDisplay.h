#pragma once
// A private X display (Xvfb, its number from -displayfd) for tests that run
// the real client in a real window and drive it with xdotool, and the small
// process helpers they need. Nothing here waits without a bound.
//
//     VirtualDisplay x;
//     if (!x.Start(dir)) GTEST_SKIP() << x.Why();
//     pid_t app = Spawn({exe, ...}, {x.Env()}, out, err);
//     x.Xdotool({"mousemove", "--window", window, "100", "200"});
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

// Starts args with extra environment entries, stdout/stderr to files (inherited when empty); -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& out = "",
            const std::string& err = "", int keepFd = -1, int asFd = -1);
// Runs args to its end; its exit code, -1 when it could not run or did not exit.
int RunToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out = "");
std::string ReadFile(const std::filesystem::path& p);   // the whole file; "" when absent
bool HaveTool(const char* name);                        // on the PATH
// Waits (yielding, at most `seconds`) until `file` holds a match of
// `pattern`; none once `alive` (when given) has exited. `text` is the file as last read.
std::optional<std::smatch> WaitForLine(const std::filesystem::path& file, const std::regex& pattern, std::string& text,
                                       double seconds, pid_t alive = -1);

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();                                  // the display goes
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Start(const std::filesystem::path& logDir);    // a 720x1280 display; false (with Why) when Xvfb is missing or fails
    const std::string& Why() const { return why; }      // why Start failed, for GTEST_SKIP
    const std::string& Env() const { return env; }      // "DISPLAY=:N"
    int Xdotool(std::vector<std::string> args) const;   // xdotool on this display; its exit code
    std::string FindWindow(const std::string& name, const std::filesystem::path& scratch) const;  // a visible window's id; "" when none

private:
    pid_t xvfb = -1;
    std::string env, why;
};
