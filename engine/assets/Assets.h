#pragma once
// Named pictures the interface draws. The game's art is drawn at start-up
// (AppOptions::drawArt) for the screen's density into named atlases
// ("avatarAtlas", "uiAtlas", ...) and pictures by path
// ("Cards/bgs/Lucky7_bg"); widgets ask for a sprite by name, never for a file.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/image/Pixels.h"

struct SpriteSlice {
    float left = 0, top = 0, right = 0, bottom = 0;  // sprite pixels that keep their size when nine-sliced
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

struct Sprite {
    std::string name;                      // "DiamondAsset", "Cards/bgs/Lucky7_bg"
    std::shared_ptr<const Pixels> pixels;  // drawn for the current density
    float unitsPerPixel = 1;               // logical canvas units covered by one pixel
    SpriteSlice slice;                     // the border a stretchable picture (button, panel) was drawn for
};

// What drawing a set of pictures for one density gave: how many, and how long it took.
struct DrawnArt {
    int sprites = 0;
    double seconds = 0;
};

class Assets {
public:
    static Assets& Get();                                   // the game's library

    void SetDensity(float pixelsPerUnit);                   // before building: window pixels per logical unit
    float Density() const { return density; }

    const Sprite& Add(Sprite sprite);                       // by path; replaces one of the same name
    const Sprite& AddToAtlas(const std::string& atlas, Sprite sprite);  // also findable by atlas + name
    // A picture drawn the first time it is asked for (large sets that a screen
    // or two use, such as the flags), listed in the atlas from now on.
    void AddToAtlasLazy(const std::string& atlas, const std::string& name, std::function<Sprite()> draw);
    const Sprite* Find(const std::string& path) const;      // null when absent
    bool Exists(const std::string& path) const { return Find(path) != nullptr; }
    const Sprite* FindInAtlas(const std::string& atlas, const std::string& name) const;
    std::vector<std::string> AtlasNames(const std::string& atlas) const;  // the atlas's sprite names, in insertion order
    void Clear();                                           // tests

private:
    float density = 1;
    // hashed: widgets look their sprite up every frame; nodes keep Sprite pointers stable
    mutable std::unordered_map<std::string, Sprite> byPath;        // lazy pictures move in here when first found
    mutable std::map<std::string, std::function<Sprite()>> lazy;   // "atlas/name" -> how to draw it
    std::map<std::string, std::vector<std::string>> atlases;  // atlas -> names (also keys "atlas/name")
};
