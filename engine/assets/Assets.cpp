/*
 * Keeps sprites in one map keyed by path, with atlas members under "atlas/name", so an atlas
 * lookup is an ordinary Find. A lazy entry holds its draw function until Find runs it and moves
 * the result into that map.
 */
#include "engine/assets/Assets.h"

#include <algorithm>

Assets& Assets::Get() {
    static Assets assets;
    return assets;
}

void Assets::SetDensity(float pixelsPerUnit) { density = pixelsPerUnit; }

const Sprite& Assets::Add(Sprite sprite) {
    std::string key = sprite.name;
    return byPath[key] = std::move(sprite);
}

const Sprite& Assets::AddToAtlas(const std::string& atlas, Sprite sprite) {
    auto& names = atlases[atlas];
    if (std::find(names.begin(), names.end(), sprite.name) == names.end()) names.push_back(sprite.name);
    // The finished picture takes the place of a draw still pending under this key.
    lazy.erase(atlas + "/" + sprite.name);
    return byPath[atlas + "/" + sprite.name] = std::move(sprite);
}

void Assets::AddToAtlasLazy(const std::string& atlas, const std::string& name, std::function<Sprite()> draw) {
    auto& names = atlases[atlas];
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    const std::string key = atlas + "/" + name;
    // Find looks at drawn sprites first, so an old one left here would hide the new draw. Pointers
    // to the old one end with this erase.
    byPath.erase(key);
    lazy[key] = std::move(draw);
}

const Sprite* Assets::Find(const std::string& path) const {
    auto it = byPath.find(path);
    if (it != byPath.end()) return &it->second;
    auto pending = lazy.find(path);
    if (pending == lazy.end()) return nullptr;
    // Drawn before the entry is erased, so a draw that throws leaves it pending for the next call.
    Sprite sprite = pending->second();
    lazy.erase(pending);
    return &(byPath[path] = std::move(sprite));
}

const Sprite* Assets::FindInAtlas(const std::string& atlas, const std::string& name) const {
    return Find(atlas + "/" + name);
}

std::vector<std::string> Assets::AtlasNames(const std::string& atlas) const {
    auto it = atlases.find(atlas);
    return it == atlases.end() ? std::vector<std::string>{} : it->second;
}

void Assets::Clear() {
    byPath.clear();
    lazy.clear();
    atlases.clear();
}
