#pragma once
// The game's fonts, found on the system once and opened per pixel size.
// Names the layouts use: "Comfortaa" (display: titles, amounts, buttons),
// "NotoSans" and "NotoSans-Bold" (body), "NotoColorEmoji" (icon art; one
// fixed bitmap strike, so callers scale what it gives).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

class Fonts {
public:
    static Fonts& Get();
    ~Fonts();

    TTF_Font* Open(const std::string& name, int pixelSize);  // cached; null (logged once) when the file is missing
    std::optional<std::string> FileOf(const std::string& name);  // resolved path of a font name
    static constexpr int EMOJI_STRIKE = 109;                 // the only size Noto Color Emoji opens at

private:
    Fonts() = default;
    std::map<std::string, std::optional<std::string>> files;  // name -> path (nullopt: not found)
    std::map<std::pair<std::string, int>, TTF_Font*> open;
    std::set<std::string> warnedUnknown;
    bool ttfReady = false;
};
