#include "engine/assets/Assets.h"

#include <algorithm>

Assets& Assets::Get() {
    static Assets assets;
    return assets;
}

void Assets::SetDensity(float pixelsPerUnit) { density = pixelsPerUnit; }

void Assets::Add(Sprite sprite) {
    std::string key = sprite.name;
    byPath[key] = std::move(sprite);
}

void Assets::AddToAtlas(const std::string& atlas, Sprite sprite) {
    auto& names = atlases[atlas];
    if (std::find(names.begin(), names.end(), sprite.name) == names.end()) names.push_back(sprite.name);
    byPath[atlas + "/" + sprite.name] = std::move(sprite);
}

const Sprite* Assets::Find(const std::string& path) const {
    auto it = byPath.find(path);
    return it == byPath.end() ? nullptr : &it->second;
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
    atlases.clear();
}
