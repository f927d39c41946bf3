#pragma once
// The game's pictures, drawn at start-up for the screen's density (vector
// shapes through Paint, emoji glyphs from Noto Color Emoji) into the asset
// library. What it provides, by atlas / path:
//
//   cardIcons     "0" .. "14": the card icons on their round plates (also "Cards/icons/<n>")
//   Cards/...     per game: "Cards/bgs/<Name>_bg", "Cards/thumbs/<Name>_thumb",
//                 "Cards/titles/<Name>_en_us" (and _pt_br); "Cards/thumbs/default_thumb",
//                 "Cards/titles/default_Title"
//   avatarAtlas   "Avatar_01" .. "Avatar_12"
//   borderAtlas   "Border_bronze1" .. "Border_gold3" (bronze1 below level 25)
//   flagsAtlas    lower-case ISO 3166 alpha-2 codes ("br", "us", ...)
//   uiAtlas       coin, gem, star, buttons, panels, slider parts, icons (see UI_SPRITES)
//   icon sets     "DiamondAsset", "StarAsset", "CandyAsset", "UI_Icon_Diamond" for inline text icons
//   Scratch/...   "Scratch/cover_silver", "Scratch/cover_gold"
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/SpriteCache.h"

namespace Art {
// The ten games in catalogue order, as the art knows them.
extern const std::vector<std::string> GAMES;
extern const std::vector<std::string> UI_SPRITES;   // every name in uiAtlas

DrawnArt BuildAll(Assets& assets, float density);  // everything above; density = output pixels per canvas unit (AppOptions::drawArt)
// The same, and every picture drawn now is also put in `drawn` (the flags are drawn on first use), to keep in a cache.
DrawnArt BuildAllKept(Assets& assets, float density, std::vector<CachedSprite>& drawn);

// Bump when any picture above is drawn differently: a cache kept for another version is drawn again.
constexpr const char* VERSION = "art 2";
std::string CacheKey(float density);                // what a cache of this art at this density is written for
// What BuildAll gives, from pictures it drew before (a cache that matched CacheKey); the caller times the reading.
DrawnArt AddDrawn(Assets& assets, float density, const std::vector<CachedSprite>& drawn);

enum class Cover { Silver, Gold };
// A scratch cover of any size (surfaces draw theirs at their own size).
Pixels MakeCover(Cover kind, float widthUnits, float heightUnits, float density);

std::vector<std::string> CountryCodes();  // lower-case alpha-2 codes the flags are drawn for
}  // namespace Art
