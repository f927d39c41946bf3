#pragma once
// Registers the motion, sound and scratch components under their type names
// so layout files can attach them:
//
//   Animator        "controller": "anim/<file>.json"
//   TweenPlayer     a looping tween as data (engine/tween/TweenPlayer.h)
//   SoundPlayer     "clip", "volume", "pitch", "loop", "group", "playOnShow"
//   ScratchManager  "inputEnabled", "brushRadius", "brushHardness"
//   ScratchSurface  "foil", "coverSprite", "coverSize", "pixelsPerUnit", "inputEnabled",
//                   "brushRadius", "brushHardness", "brushScale"
//   EraseProgress   no properties
#include "engine/layout/ComponentRegistry.h"

void RegisterMotionComponents(ComponentRegistry& registry);
