#include "engine/render/SdlRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/image/PngFile.h"

namespace {
constexpr uint64_t KEEP_FRAMES = 300;

SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// SDL's software triangle filler (used for every turned picture; upright ones
// are blitted) multiplies a corner's texel coordinate by the triangle's doubled
// area in half pixels in a 32-bit int. Past that the texels it reads are wild:
// slanted stripes, or a crash. A turned picture is cut into n x n pieces that
// each stay well inside it; texels cannot shrink, so only the area is cut.
int SoftwarePieces(const DrawQuad& q, float density) {
    if (!q.pixels || q.AxisAligned()) return 1;
    const double area = std::abs(double(q.axisX.x) * q.axisY.y - double(q.axisX.y) * q.axisY.x) * density * density;
    const double texel = std::max({std::abs(q.source.x), std::abs(q.source.y), std::abs(q.source.Right()),
                                   std::abs(q.source.Bottom()), 1.f});
    constexpr double LIMIT = double(1 << 29);  // a quarter of the int's range, for the filler's own rounding
    const double product = texel * area * 4;   // half-pixel units: a triangle's doubled area is 4x the quad's
    return product <= LIMIT ? 1 : static_cast<int>(std::ceil(std::sqrt(product / LIMIT)));
}
}  // namespace

namespace {
// GL_RENDERER of the current context, "" when the renderer is not GL.
std::string GlRendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
    const unsigned char* name = getString ? getString(GL_RENDERER_NAME) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// A GL that rasterises on the processor (Mesa's llvmpipe, softpipe, swrast):
// it maps LLVM, runs a thread per core and keeps its own copy of every
// texture, some 90 MB, to draw what SDL's software renderer draws in a few.
bool IsSoftwareGl(const std::string& glRenderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (glRenderer.find(name) != std::string::npos) return true;
    return false;
}

// Whether this machine has a device a GL driver could draw on. Without one
// (a virtual display, a container) any GL is a software rasteriser, and
// only finding out by loading it would leave it mapped.
bool HasGpuDevice() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;
#endif
}

SDL_Window* OpenWindow(const SdlRenderer::Options& o) {
    SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    if (!w) LOG_ERROR("render: cannot open a window: {}", SDL_GetError());
    return w;
}
}  // namespace

std::unique_ptr<SdlRenderer> SdlRenderer::Create(const Options& o) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LOG_ERROR("render: no display for a window: {}", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->window = OpenWindow(o);
    if (!r->window) return nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    const char* asked = std::getenv("SCRATCH_RENDERER");
    const bool keepGl = asked && std::string(asked) == "gl";
    bool software = o.software;
    if (!software && !keepGl && !HasGpuDevice()) {
        LOG_INFO("render: no graphics device (/dev/dri/renderD*): drawing with SDL's software renderer "
                 "(SCRATCH_RENDERER=gl keeps GL)");
        software = true;
    }
    if (!software) {
        Uint32 flags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        r->renderer = SDL_CreateRenderer(r->window, -1, flags);
        if (!r->renderer) LOG_WARN("render: no hardware renderer ({}); using the software one", SDL_GetError());
        if (const std::string gl = r->renderer && !keepGl ? GlRendererName(r->renderer) : ""; IsSoftwareGl(gl)) {
            LOG_INFO("render: the GL driver draws on the processor ({}); SDL's software renderer does it for less memory", gl);
            // The window was made for GL: a fresh one, once GL is let go, keeps none of it mapped.
            SDL_DestroyRenderer(r->renderer);
            r->renderer = nullptr;
            SDL_DestroyWindow(r->window);
            SDL_GL_UnloadLibrary();
            r->window = OpenWindow(o);
            if (!r->window) return nullptr;
        }
    }
    if (!r->renderer) {
        // Without this SDL shows a software renderer's frames through a GL texture, and maps GL after all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r->renderer = SDL_CreateRenderer(r->window, -1, SDL_RENDERER_SOFTWARE | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        if (!r->renderer) {
            LOG_ERROR("render: cannot create a renderer: {}", SDL_GetError());
            return nullptr;
        }
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(r->renderer, &info);
    r->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    r->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    LOG_INFO("render: window {}x{} points, drawable {}x{}, renderer {}{}", o.width, o.height, r->OutputWidth(),
             r->OutputHeight(), info.name, r->vsync ? " (vsync)" : "");
    return r;
}

SdlRenderer::~SdlRenderer() {
    for (auto& [key, t] : textures) SDL_DestroyTexture(t.texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
}

int SdlRenderer::OutputWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return w;
}

int SdlRenderer::OutputHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    return h;
}

Vec2 SdlRenderer::WindowToCanvas(Vec2 p) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    // points -> drawable pixels (high-DPI screens have more pixels than points)
    const Vec2 px{p.x * OutputWidth() / std::max(ww, 1), p.y * OutputHeight() / std::max(wh, 1)};
    return OutputToCanvas(px);
}

SDL_Texture* SdlRenderer::TextureFor(const std::shared_ptr<const Pixels>& px) {
    CachedTexture& c = textures[px.get()];
    // a different Pixels at a recycled address, or a resize: start over
    if (c.texture && (c.owner.lock() != px || c.width != px->width || c.height != px->height)) {
        SDL_DestroyTexture(c.texture);
        c = CachedTexture{};
    }
    if (!c.texture) {
        c.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, px->width, px->height);
        if (!c.texture) {
            LOG_WARN("render: cannot create a {}x{} texture: {}", px->width, px->height, SDL_GetError());
            textures.erase(px.get());
            return nullptr;
        }
        SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(c.texture, SDL_ScaleModeLinear);
        c.owner = px;
        c.width = px->width;
        c.height = px->height;
        c.version = 0;
    }
    if (c.version != px->version) {
        // a fresh texture holds nothing yet: version 0 always takes the whole picture
        const RectI whole{0, 0, px->width, px->height};
        const RectI box = c.version == 0 || !partialUploads ? whole : px->ChangedSince(c.version);
        if (!box.Empty()) {
            const SDL_Rect r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
            const uint32_t* first = px->rgba.data() + static_cast<size_t>(box.y0) * px->width + box.x0;
            SDL_UpdateTexture(c.texture, &r, first, px->width * 4);
            uploadedBytes += static_cast<uint64_t>(box.Area()) * 4;
            ++uploads;
        }
        c.version = px->version;
    }
    c.lastUsed = frame;
    return c.texture;
}

void SdlRenderer::Draw(const DrawList& list) {
    const SDL_Color clear = ToSdl(list.clear);
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, clear.r, clear.g, clear.b, 255);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    const RectF view = CanvasViewport();
    const float d = Density();
    auto out = [&](Vec2 c) { return SDL_FPoint{view.x + c.x * d, view.y + c.y * d}; };
    RectF currentClip{-1, -1, -1, -1};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    for (const DrawQuad& q : list.quads) {
        if (!(q.clip == currentClip)) {
            currentClip = q.clip;
            const RectF c = q.clip.Intersect({-view.x / d, -view.y / d, OutputWidth() / d, OutputHeight() / d});
            SDL_Rect r{static_cast<int>(std::lround(view.x + c.x * d)), static_cast<int>(std::lround(view.y + c.y * d)),
                       static_cast<int>(std::lround(c.w * d)), static_cast<int>(std::lround(c.h * d))};
            SDL_RenderSetClipRect(renderer, &r);
        }
        SDL_Texture* tex = nullptr;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (q.pixels) {
            tex = TextureFor(q.pixels);
            if (!tex) continue;
            u0 = q.source.x / q.pixels->width;
            v0 = q.source.y / q.pixels->height;
            u1 = q.source.Right() / q.pixels->width;
            v1 = q.source.Bottom() / q.pixels->height;
        }
        const SDL_Color col = ToSdl(q.color);
        const int n = software ? SoftwarePieces(q, d) : 1;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float a0 = float(i) / n, a1 = float(i + 1) / n, b0 = float(j) / n, b1 = float(j + 1) / n;
                auto corner = [&](float a, float b) { return out(q.origin + q.axisX * a + q.axisY * b); };
                auto u = [&](float a) { return u0 + (u1 - u0) * a; };
                auto w = [&](float b) { return v0 + (v1 - v0) * b; };
                const SDL_Vertex v[4] = {
                    {corner(a0, b0), col, {u(a0), w(b0)}},
                    {corner(a1, b0), col, {u(a1), w(b0)}},
                    {corner(a1, b1), col, {u(a1), w(b1)}},
                    {corner(a0, b1), col, {u(a0), w(b1)}},
                };
                SDL_RenderGeometry(renderer, tex, v, 4, indices, 6);
            }
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

void SdlRenderer::Evict() {
    std::erase_if(textures, [&](auto& kv) {
        if (frame - kv.second.lastUsed <= KEEP_FRAMES && !kv.second.owner.expired()) return false;
        SDL_DestroyTexture(kv.second.texture);
        return true;
    });
}

void SdlRenderer::Render(const DrawList& list) {
    ++frame;
    Draw(list);
    SDL_RenderPresent(renderer);
    last = list;
    if (frame % 60 == 0) Evict();
}

bool SdlRenderer::SaveScreenshot(const std::string& path) {
    Draw(last);  // the back buffer is undefined after a present, so draw once more and read before presenting
    Pixels shot(OutputWidth(), OutputHeight());
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, shot.rgba.data(), shot.width * 4) != 0) {
        LOG_WARN("render: cannot read the window back: {}", SDL_GetError());
        return false;
    }
    for (uint32_t& p : shot.rgba) p |= 0xFF000000u;
    SDL_RenderPresent(renderer);
    return SavePng(shot, path);
}
