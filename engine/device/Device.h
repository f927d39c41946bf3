#pragma once
// What the device tells and does for the game: the system language, the
// screen's density and size, network reachability, keeping the screen
// awake, opening a web page in the browser, quitting.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/NumberText.h"

namespace Device {
// "pt_BR" from the locale variables (LC_ALL, then LC_MESSAGES, then LANG);
// "" when none names a language ("C", "POSIX" or unset).
std::string SystemLanguage();
std::string LanguageFromLocale(const std::string& locale);  // "pt_BR.UTF-8@x" -> "pt_BR"; "C" -> ""
bool IsPortuguese(const std::string& language);             // "pt", "pt_BR", "pt_PT"
// How the system language writes numbers: Portuguese "1.234,5", any other
// (or none) "1,234.5". The app makes it the device culture at start-up.
NumberCulture NumberCultureOf(const std::string& language);

// The screen the interface is drawn on; the app sets it from its renderer.
void SetScreen(int widthPixels, int heightPixels, float density);
float ScreenDensity();                 // output pixels per canvas unit
Vec2 ScreenSize();                     // output pixels

// Whether the network the game plays over can be reached, as its check last
// found. The check is the platform's (the cloud server answering, say) and
// must answer at once from what it knows: it is called on the main thread.
// Without a check (a cloud on this device) the network counts as reachable.
bool NetworkReachable();
void SetReachabilityCheck(std::function<bool()> check);  // replaces the check; an empty one: always reachable

void KeepScreenAwake(bool on);         // no screen saver or dimming while on
bool ScreenKeptAwake();

// Opens an http(s) page in the user's browser through xdg-open, passing the
// URL as one argument (never through a shell). Any other scheme, or a URL
// with spaces or control characters, is refused with a log line.
bool OpenUrl(const std::string& url);
bool IsOpenableUrl(const std::string& url);
void SetUrlOpener(std::vector<std::string> command);  // tests: the program (and leading arguments) to run instead
// Tests: every URL OpenUrl accepts goes to `handler` and nothing is started
// (an empty function restores the opener).
void SetUrlHandler(std::function<void(const std::string& url)> handler);
void ReapChildren();                   // collects finished opener processes; the app calls it every frame

void Quit(int exitCode = 0);           // the app leaves its loop after this frame; a non-zero code is what the program exits with
int ExitCode();                        // the code the last Quit asked for (0 when none did)
bool QuitRequested();
void ResetQuit();                      // tests
}  // namespace Device
