/*
 * Holds the device settings in one process-wide State that the free functions share, and reaches
 * the system through environment variables, SDL and child processes. Opening a page checks the
 * URL, then hands it to the handler if one is set, or else starts the opener without waiting for
 * it. The child's pid is kept until ReapChildren finds it finished, so that call has to be
 * repeated while the program runs.
 */
#include "engine/device/Device.h"

#include <SDL2/SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "engine/core/Log.h"

extern char** environ;

namespace {
struct State {
    int width = 0, height = 0;
    float density = 1;
    bool awake = false;
    bool quit = false;
    int exitCode = 0;
    std::vector<std::string> opener{"xdg-open"};
    std::function<void(const std::string&)> handler;
    std::vector<pid_t> children;
    std::function<bool()> reachable;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

namespace Device {
std::string LanguageFromLocale(const std::string& locale) {
    std::string l = locale.substr(0, locale.find_first_of(".@"));
    if (l.empty() || l == "C" || l == "POSIX") return "";
    return l;
}

std::string SystemLanguage() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            std::string lang = LanguageFromLocale(v);
            // A variable that names no language does not end the search: LC_ALL=C with
            // LANG=pt_BR.UTF-8 gives "pt_BR".
            if (!lang.empty()) return lang;
        }
    return "";
}

// The length test comes first, so language[2] is compared only in longer names: "pt-BR" passes,
// "ptx" does not.
bool IsPortuguese(const std::string& language) { return language.rfind("pt", 0) == 0 && (language.size() == 2 || language[2] == '_' || language[2] == '-'); }

NumberCulture NumberCultureOf(const std::string& language) {
    return IsPortuguese(language) ? NumberCulture::PortugueseBrazil() : NumberCulture::Invariant();
}

void SetScreen(int w, int h, float density) {
    S().width = w;
    S().height = h;
    S().density = density;
}
float ScreenDensity() { return S().density; }
Vec2 ScreenSize() { return {static_cast<float>(S().width), static_cast<float>(S().height)}; }

bool NetworkReachable() { return !S().reachable || S().reachable(); }
void SetReachabilityCheck(std::function<bool()> check) { S().reachable = std::move(check); }

void KeepScreenAwake(bool on) {
    // Recorded even without video, so ScreenKeptAwake reports the last request.
    S().awake = on;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;  // headless: nothing to keep awake
    if (on) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}
bool ScreenKeptAwake() { return S().awake; }

bool IsOpenableUrl(const std::string& url) {
    const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        // The cast keeps UTF-8 bytes above 0x7F from turning negative where char is signed and
        // being refused as control characters.
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
    });
    return scheme && clean && url.size() > 8;
}

bool OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        LOG_WARN("device: not opening \"{}\": only http and https pages are opened", url);
        return false;
    }
    if (S().handler) {
        S().handler(url);
        return true;
    }
    std::vector<std::string> args = S().opener;
    args.push_back(url);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change until the spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. Success means that the opener
    // started, not that the page opened.
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        LOG_WARN("device: cannot start {} to open {}: {}", args[0], url, std::strerror(rc));
        return false;
    }
    S().children.push_back(pid);
    LOG_INFO("device: opening {}", url);
    return true;
}

void SetUrlOpener(std::vector<std::string> command) {
    S().opener = command.empty() ? std::vector<std::string>{"xdg-open"} : std::move(command);
}

void SetUrlHandler(std::function<void(const std::string&)> handler) { S().handler = std::move(handler); }

void ReapChildren() {
    std::erase_if(S().children, [](pid_t pid) {
        int status = 0;
        // 0 means still running. A finished child's pid and -1 (no such child) both drop the
        // entry.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

void Quit(int exitCode) {
    S().quit = true;
    // A zero code leaves an earlier failure in place: after Quit(3) and then Quit(0), ExitCode()
    // is still 3.
    if (exitCode != 0) S().exitCode = exitCode;
}
int ExitCode() { return S().exitCode; }
bool QuitRequested() { return S().quit; }
void ResetQuit() {
    S().quit = false;
    S().exitCode = 0;
}
}  // namespace Device
