/*
 * Drives a client process on a private display by reading back what it prints. SetUp makes a
 * scratch folder and starts the display, Launch starts the client with its output going to files
 * there, and Find re-reads the stdout file to learn where a button settled. Press clicks that
 * place and notes how long the report was, and this offset lets Find and Gone tell news from what
 * was printed before the click. Tap and Open repeat presses on top of these, and TearDown kills
 * the client before it removes the folder.
 */
#include "tests/support/ReportedWindow.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>

namespace fs = std::filesystem;

namespace {
using Clock = std::chrono::steady_clock;
// The cast is needed because a duration in double seconds doesn't convert implicitly to the
// clock's own tick.
Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

void ReportedWindow::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running at the same time apart; tests of one suite in
    // one process share the name, hence the removal first.
    dir = fs::temp_directory_path() / (std::string(info->test_suite_name()) + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (!HaveTool("xdotool") || !HaveTool("import")) GTEST_SKIP() << "xdotool and ImageMagick's import are needed (scripts/setup installs them)";
    if (!x.Start(dir)) GTEST_SKIP() << x.Problem();
    const char* bin = std::getenv("SCRATCH_BIN_DIR");
    ASSERT_TRUE(bin) << "SCRATCH_BIN_DIR names the apps build folder (ctest sets it)";
    exe = std::string(bin) + "/scratch";
    out = dir / "app.out";
    err = dir / "app.err";
}

// Also runs after a skipped SetUp, when app is still -1 and Kill does nothing. The client is
// killed before the copy so that its log can't grow any more.
void ReportedWindow::TearDown() {
    Kill(app);
    std::error_code ec;
    if (!shots.empty() && fs::exists(err)) fs::copy_file(err, shots / "app.log", fs::copy_options::overwrite_existing, ec);
    fs::remove_all(dir, ec);
}

bool ReportedWindow::Launch(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    if (!shots.empty()) fs::create_directories(shots);
    std::vector<std::string> command{exe, "--report-buttons"};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<std::string> environment{x.Env(), "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"};
    environment.insert(environment.end(), env.begin(), env.end());
    app = Spawn(command, environment, out.string(), err.string());
    if (app <= 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return false;
    }
    window = x.FindWindow("Scratch");
    if (window.empty()) ADD_FAILURE() << "no window\n" << ReadFile(err);
    return !window.empty();
}

std::optional<ReportedWindow::Box> ReportedWindow::Find(const std::string& path, double seconds, bool moved, std::string& text) {
    // The path is spliced in as a regex and \S* takes whatever precedes it, so "BtnAccept" also
    // finds "Panel/BtnAccept". The closing newline keeps a half-written line from matching with a
    // cut-off number.
    const std::regex shown("button: (\\S*" + path + ") (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)\n");
    const std::regex gone("button-gone: \\S*" + path + "\n");
    for (const auto deadline = After(seconds); Clock::now() < deadline;) {
        text = ReadFile(out);
        std::smatch m, last, g;
        std::ptrdiff_t lastAt = -1, goneAt = -1;
        for (auto it = text.cbegin(); std::regex_search(it, text.cend(), m, shown); it = m.suffix().first) {
            last = m;
            // position(0) counts from where this search began, so the start's own offset is added
            // to get an offset in the whole report.
            lastAt = m.position(0) + (it - text.cbegin());
        }
        for (auto it = text.cbegin(); std::regex_search(it, text.cend(), g, gone); it = g.suffix().first)
            goneAt = g.position(0) + (it - text.cbegin());
        // The last settling must come after the last leaving. With settled at 0, gone at 40 and
        // settled again at 80, the box at 80 is returned; a further gone at 120 would keep the
        // loop waiting. With `moved`, a pressedAt of 100 would reject the 80 as well.
        if (lastAt >= 0 && lastAt > goneAt && (!moved || lastAt >= static_cast<std::ptrdiff_t>(pressedAt)))
            return Box{std::stoi(last[2]), std::stoi(last[3]), std::stoi(last[4]), std::stoi(last[5])};
        if (waitpid(app, nullptr, WNOHANG) == app) break;
        sched_yield();
    }
    return std::nullopt;
}

// Halves the sums of opposite edges: a box of 100 200 300 260 gives (200, 230).
std::optional<std::pair<int, int>> ReportedWindow::Settled(const std::string& path, double seconds, bool moved) {
    if (auto box = Bounds(path, seconds, moved)) return std::pair{(box->left + box->right) / 2, (box->top + box->bottom) / 2};
    return std::nullopt;
}

// Find with a verdict: running out of time takes a shot and fails the test, while Find itself
// stays silent so that Open can poll with it.
std::optional<ReportedWindow::Box> ReportedWindow::Bounds(const std::string& path, double seconds, bool moved) {
    std::string text;
    if (auto box = Find(path, seconds, moved, text)) return box;
    Shot("failed");
    ADD_FAILURE() << "no button " << path << " settled\nstdout:\n" << text << "\nstderr:\n" << ReadFile(err);
    return std::nullopt;
}

// True means that the three xdotool calls succeeded, not that the button reacted; Tap and Open
// check that. The position is relative to the window.
bool ReportedWindow::Press(const std::string& path, double seconds, const std::string& shot, bool moved) {
    const auto at = Settled(path, seconds, moved);
    if (!at) return false;
    // Taken before the click, so whatever the client prints in answer lies at or past this offset.
    pressedAt = ReadFile(out).size();
    if (!shot.empty()) Shot(shot);   // what the player sees before pressing
    return x.Xdotool({"mousemove", "--window", window, std::to_string(at->first), std::to_string(at->second)}) == 0 &&
           x.Xdotool({"mousedown", "1"}) == 0 && x.Xdotool({"mouseup", "1"}) == 0;
}

// Makes at most five presses, each followed by about 3 s of short looks for `shown` and for the
// pressed button's leaving. Only a settling reported since the press counts, so a `shown` that was
// already up isn't taken for success.
bool ReportedWindow::Open(const std::string& path, const std::string& shown, double seconds) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!Press(path, attempt == 0 ? seconds : 5)) return false;
        std::string text;
        // A busy machine may take seconds to settle the new screen: once the
        // pressed button has gone the press was taken, and only a wait is left.
        for (const auto retry = After(3); Clock::now() < retry;) {
            if (Find(shown, 0.25, true, text)) return true;
            if (Gone(path, 0.05)) {
                if (Find(shown, seconds, true, text)) return true;
                // The break leaves only the inner loop; this ends the outer one too, so a button
                // that has gone isn't pressed again.
                attempt = 5;
                break;
            }
        }
    }
    Shot("failed");
    ADD_FAILURE() << path << " never opened " << shown << "\nstdout:\n" << ReadFile(out) << "\nstderr:\n" << ReadFile(err);
    return false;
}

bool ReportedWindow::Gone(const std::string& path, double seconds) {
    std::string text;
    return WaitForLine(out, std::regex("button-gone: \\S*" + path + "\n"), text, seconds, app, pressedAt).has_value();
}

bool ReportedWindow::Tap(const std::string& path, double seconds, const std::string& shot, bool moved) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Only the first try uses `moved` and the shot. Its Press has by then advanced pressedAt,
        // and a button that ignored the tap may never report settling again, so a retry accepts
        // the old report. Leaving out the shot keeps the first picture from being overwritten.
        if (!Press(path, attempt == 0 ? seconds : 5, attempt == 0 ? shot : "", moved && attempt == 0)) return false;
        if (Gone(path, 2)) return true;
    }
    Shot("failed");
    ADD_FAILURE() << path << " never went\nstdout:\n" << ReadFile(out) << "\nstderr:\n" << ReadFile(err);
    return false;
}

// Searches the log from its start, so a line written before the call counts too. Running out of
// time adds no failure; the caller must check the result.
bool ReportedWindow::Logged(const std::string& pattern, double seconds) {
    std::string text;
    return WaitForLine(err, std::regex(pattern), text, seconds, app).has_value();
}

std::string ReportedWindow::Shot(const std::string& name) {
    // Frames go on being drawn after the change a test waited for: the shot
    // waits until the app's output has been quiet for 0.3 s (at most 5 s).
    std::string settled = ReadFile(out) + ReadFile(err);
    auto quietSince = Clock::now();
    for (const auto deadline = After(5); Clock::now() < deadline;) {
        const std::string now = ReadFile(out) + ReadFile(err);
        if (now != settled) {
            settled = now;
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince > std::chrono::milliseconds(300)) {
            break;
        }
        sched_yield();
    }
    // Without a `shots` folder the picture lands in the scratch folder, which TearDown removes.
    const std::string path = ((shots.empty() ? dir : shots) / (name + ".png")).string();
    EXPECT_EQ(RunToEnd({"import", "-window", window, path}, {x.Env()}), 0) << name;
    return path;
}

// The status is the raw one from waitpid, to be read with WIFEXITED and its kin. Setting app to -1
// keeps TearDown from signalling a process id that has already been reaped.
bool ReportedWindow::Exited(int& status, double seconds) {
    for (const auto deadline = After(seconds); Clock::now() < deadline; sched_yield())
        if (waitpid(app, &status, WNOHANG) == app) {
            app = -1;
            return true;
        }
    return false;
}
