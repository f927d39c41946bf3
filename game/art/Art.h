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

namespace Art {
// The ten games in catalogue order, as the art knows them.
extern const std::vector<std::string> GAMES;
extern const std::vector<std::string> UI_SPRITES;   // every name in uiAtlas

DrawnArt BuildAll(Assets& assets, float density);  // everything above; density = output pixels per canvas unit (AppOptions::drawArt)

enum class Cover { Silver, Gold };
// A scratch cover of any size (surfaces draw theirs at their own size).
Pixels MakeCover(Cover kind, float widthUnits, float heightUnits, float density);

std::vector<std::string> CountryCodes();  // lower-case alpha-2 codes the flags are drawn for
}  // namespace Art
