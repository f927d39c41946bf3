/*
 * Moves images between Pixels and PNG files by way of SDL surfaces. LoadPng decodes a file to a
 * surface and hands it to PixelsFromSurface, which converts and copies it; SavePng goes the other
 * way by wrapping the pixels in a surface. Each function frees the surfaces it creates.
 */
#include "engine/image/PngFile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "engine/core/Log.h"

// A null surface gives an empty image, as does a failed conversion. The caller keeps ownership of
// `surface`; just the converted copy is freed here.
Pixels PixelsFromSurface(SDL_Surface* surface) {
    Pixels out;
    if (!surface) return out;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) {
        LOG_WARN("render: cannot convert a surface to RGBA: {}", SDL_GetError());
        return out;
    }
    out = Pixels(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface's pitch may be larger than width * 4.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&out.At(0, y), static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out;
}

bool SavePng(const Pixels& pixels, const std::string& path) {
    if (pixels.width <= 0 || pixels.height <= 0) {
        LOG_WARN("render: nothing to save to {}", path);
        return false;
    }
    // The surface borrows the pixel memory without copying it, so `pixels` must outlive it and
    // SDL_FreeSurface leaves that memory alone. The cast is there because SDL takes a non-const
    // pointer.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.rgba.data()), pixels.width,
                                                        pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        LOG_WARN("render: cannot wrap pixels for {}: {}", path, SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) LOG_WARN("render: cannot write {}: {}", path, IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

std::optional<Pixels> LoadPng(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) {
        LOG_WARN("render: cannot read {}: {}", path, IMG_GetError());
        return std::nullopt;
    }
    Pixels p = PixelsFromSurface(s);
    SDL_FreeSurface(s);
    return p;
}
