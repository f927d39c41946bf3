#pragma once
// The real window: resizable (540 x 960 points by default), high-DPI aware
// (draws at the drawable size), the portrait canvas letterboxed into it.
// A hardware renderer when there is one, else SDL's software renderer.
// Each Pixels becomes one texture, uploaded again only when its version
// changes, and then only the box the Pixels says changed since the version
// the texture holds (a scratch stroke sends a brush's width, not the
// cover); textures not drawn for a few seconds are released.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SdlRenderer final : public Renderer {
public:
    struct Options {
        int width = 540;            // window size in points
        int height = 960;
        std::string title = "Scratch";
        bool vsync = true;
        bool software = false;      // skip the hardware renderer
    };

    static std::unique_ptr<SdlRenderer> Create(const Options& options);  // null (logged) without a display
    ~SdlRenderer() override;

    void Render(const DrawList& list) override;
    bool SaveScreenshot(const std::string& path) override;   // draws the last list again and reads it back
    int OutputWidth() const override;
    int OutputHeight() const override;

    Vec2 WindowToCanvas(Vec2 windowPoint) const;              // mouse coordinates (points) -> canvas units
    SDL_Window* Window() const { return window; }
    bool IsSoftware() const { return software; }
    bool HasVsync() const { return vsync; }
    size_t TextureUploads() const { return uploads; }         // texture fills so far (a test of the cache)
    uint64_t BytesUploaded() const { return uploadedBytes; }  // pixel bytes sent to textures so far
    void SetPartialUploads(bool on) { partialUploads = on; }  // off: every change sends the whole picture (to compare)

private:
    SdlRenderer() = default;
    struct CachedTexture {
        std::weak_ptr<const Pixels> owner;
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
    };
    SDL_Texture* TextureFor(const std::shared_ptr<const Pixels>& pixels);
    void Draw(const DrawList& list);
    void Evict();

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool software = false;
    bool vsync = false;
    std::unordered_map<const Pixels*, CachedTexture> textures;
    DrawList last;
    uint64_t frame = 0;
    size_t uploads = 0;
    uint64_t uploadedBytes = 0;
    bool partialUploads = true;
};
