/*
 * Resolves font names to files on the system and hands out opened fonts, remembering both steps.
 * Open starts SDL_ttf on first use and asks FileOf for the path; FileOf maps the name to an entry
 * of KNOWN, tries that entry's fixed paths and then runs fc-match. Failed lookups are remembered
 * too, so a font installed while the program runs is not picked up after a miss. The opened fonts
 * belong to the single Fonts object, which closes them when it is destroyed; callers must not.
 */
#include "engine/image/Fonts.h"

#include <SDL2/SDL_ttf.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#include "engine/core/Log.h"

extern char** environ;

namespace {
struct Known {
    const char* name;
    const char* pattern;   // for fc-match
    const char* package;   // what to install when it is missing
    std::array<const char*, 2> paths;
};

// The order of paths matters: the first file that exists wins, so Comfortaa prefers its bold file.
const Known KNOWN[] = {
    {"Comfortaa", "Comfortaa:bold", "fonts-comfortaa",
     {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"}},
    {"NotoSans", "Noto Sans:regular", "fonts-noto-core",
     {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "/usr/share/fonts/noto/NotoSans-Regular.ttf"}},
    {"NotoSans-Bold", "Noto Sans:bold", "fonts-noto-core",
     {"/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf", "/usr/share/fonts/noto/NotoSans-Bold.ttf"}},
    {"NotoColorEmoji", "Noto Color Emoji", "fonts-noto-color-emoji",
     {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "/usr/share/fonts/noto/NotoColorEmoji.ttf"}},
};

const Known* Lookup(std::string name) {
    // the widget layer's generic names
    if (name == "display") name = "Comfortaa";
    if (name == "body") name = "NotoSans";
    if (name == "emoji") name = "NotoColorEmoji";
    for (const Known& k : KNOWN)
        if (name == k.name) return &k;
    return nullptr;
}

// fc-match with an argument vector (no shell), reading its one line of output.
std::optional<std::string> FcMatch(const std::string& pattern) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string format = "%{file}";
    std::vector<char*> argv{const_cast<char*>("fc-match"), const_cast<char*>("-f"), format.data(),
                            const_cast<char*>(pattern.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "fc-match", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close before the read loop, or read would never see the end of
    // the output and would block.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        // Waited for only after the pipe is drained, so a child cannot hang on a full pipe while
        // the parent waits for it.
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    }
    close(fds[0]);
    if (out.empty() || !std::filesystem::exists(out)) return std::nullopt;
    return out;
}
}  // namespace

Fonts& Fonts::Get() {
    static Fonts fonts;
    return fonts;
}

Fonts::~Fonts() {
    // Fonts have to be closed before TTF_Quit shuts the library down. Null entries are remembered
    // failures.
    for (auto& [key, font] : open)
        if (font) TTF_CloseFont(font);
    if (ttfReady) TTF_Quit();
}

std::optional<std::string> Fonts::FileOf(const std::string& requested) {
    const Known* known = Lookup(requested);
    if (!known) {
        if (warnedUnknown.insert(requested).second) LOG_WARN("fonts: unknown font \"{}\", using NotoSans", requested);
        known = Lookup("NotoSans");
    }
    // Cached under the table's name, so "body" and "NotoSans" share one lookup and one error line.
    const std::string name = known->name;
    if (auto it = files.find(name); it != files.end()) return it->second;
    std::optional<std::string> path;
    for (const char* p : known->paths)
        if (std::filesystem::exists(p)) {
            path = p;
            break;
        }
    if (!path) path = FcMatch(known->pattern);
    // fc-match always answers something; another family is no stand-in for the emoji font
    if (path && name == "NotoColorEmoji" && path->find("Emoji") == std::string::npos) path.reset();
    if (!path)
        LOG_ERROR("fonts: cannot find the font \"{}\" (looked in {} and asked fc-match); install the Debian package {}",
                  name, known->paths[0], known->package);
    files[name] = path;
    return path;
}

TTF_Font* Fonts::Open(const std::string& name, int pixelSize) {
    if (!ttfReady) {
        if (TTF_Init() != 0) {
            LOG_ERROR("fonts: SDL_ttf does not start: {}", TTF_GetError());
            return nullptr;
        }
        ttfReady = true;
    }
    const int size = name == "NotoColorEmoji" || name == "emoji" ? EMOJI_STRIKE : std::max(pixelSize, 1);
    // Keyed by the name as given, so "body" and "NotoSans" at the same size are opened separately.
    auto key = std::make_pair(name, size);
    if (auto it = open.find(key); it != open.end()) return it->second;
    TTF_Font* font = nullptr;
    if (auto file = FileOf(name)) {
        font = TTF_OpenFont(file->c_str(), size);
        if (!font) LOG_ERROR("fonts: cannot open {}: {}", *file, TTF_GetError());
    }
    // Null is stored too, so a font that failed is neither retried nor logged again at this size.
    // A failed TTF_Init returns earlier and is tried again on the next call.
    open[key] = font;
    return font;
}
