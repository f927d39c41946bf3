#pragma once
// PNG in and out of Pixels (through SDL_image; needs no window or video).
#include <optional>
#include <string>

#include "engine/image/Pixels.h"

struct SDL_Surface;

bool SavePng(const Pixels& pixels, const std::string& path);        // false (logged) on failure
std::optional<Pixels> LoadPng(const std::string& path);             // nullopt (logged) on failure
Pixels PixelsFromSurface(SDL_Surface* surface);                     // any format -> straight RGBA
