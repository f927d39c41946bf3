#pragma once
// A window test that drives the real client where it says its buttons are
// (`scratch --report-buttons` prints "button: PATH l t r b" once a button
// settles and "button-gone: PATH" when it leaves), so no test guesses
// pixels or waits a fixed time for an animation: it waits, bounded, for the
// report, the log or the app's output to go quiet.
//
//     class MyWindow : public ReportedWindow {};
//     TEST_F(MyWindow, X) { Launch({"--data-dir", d}); ASSERT_TRUE(Tap("Panel/BtnAccept")); }
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "tests/support/VirtualDisplay.h"

class ReportedWindow : public ::testing::Test {
protected:
    void SetUp() override;     // the display (skips the test without Xvfb, xdotool or ImageMagick)
    void TearDown() override;  // the app killed, its output kept in `shots`, the folder removed

    // Starts the client with --report-buttons and these arguments; false (with a failure) when it shows no window.
    bool Launch(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    // The middle of the button at this path (a regex on its end) once it has
    // settled and not gone since (settled again since the last press when
    // `moved`); none, with a failure, when the time is up.
    std::optional<std::pair<int, int>> Settled(const std::string& path, double seconds = 20, bool moved = false);
    struct Box { int left = 0, top = 0, right = 0, bottom = 0; };
    std::optional<Box> Bounds(const std::string& path, double seconds = 20, bool moved = false);   // the whole rectangle, waited for as Settled does
    bool Gone(const std::string& path, double seconds);   // the button left since the last press
    // Waits until the button at this path (a regex on its end) has settled and
    // not gone since (settled again since the last press when `moved`), and
    // presses its middle; a shot of what the player saw first when `shot` is named.
    bool Press(const std::string& path, double seconds = 20, const std::string& shot = "", bool moved = false);
    // Presses until the button goes, as a player taps again when a tap lands
    // while the screens are still moving (navigation takes none then).
    bool Tap(const std::string& path, double seconds = 20, const std::string& shot = "", bool moved = false);
    // Presses until the button at `shown` settles anew, as a player taps again
    // when a tap lands while a screen is still closing; once the pressed
    // button has gone, waits up to `seconds` for `shown` without pressing again.
    bool Open(const std::string& path, const std::string& shown, double seconds = 20);
    bool Logged(const std::string& pattern, double seconds = 20);  // a line of the log (stderr) matching the regex
    std::string Shot(const std::string& name);   // once the output has been quiet 0.3 s: shots/<name>.png, its path
    bool Exited(int& status, double seconds);    // the app ended within the time (bounded wait), its status

    VirtualDisplay x;
    // The middle of the button, once settled as Settled says; none (no failure) when the time is up.
    std::optional<Box> Find(const std::string& path, double seconds, bool moved, std::string& text);
    std::filesystem::path dir, shots, out, err;   // shots: <build>/<test's folder>, set by the test before Launch
    std::string exe, window;
    std::size_t pressedAt = 0;   // the report's length when the last press was made
    pid_t app = -1;
};
