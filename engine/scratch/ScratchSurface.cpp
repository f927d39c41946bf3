#include "engine/scratch/ScratchSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scratch/ScratchFoil.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"

namespace {
constexpr float MIN_RADIUS = 0.5f;  // a brush never shrinks below one pixel
constexpr uint32_t LEAVE_ALONE = 0xFFFFFFFFu;  // a mask word that keeps any pixel as it is

// Liang-Barsky: clips the segment to the box; false when none of it is inside.
bool ClipSegment(Vec2& a, Vec2& b, float minX, float minY, float maxX, float maxY) {
    float t0 = 0, t1 = 1;
    const Vec2 d = b - a;
    const float p[4] = {-d.x, d.x, -d.y, d.y};
    const float q[4] = {a.x - minX, maxX - a.x, a.y - minY, maxY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const float r = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) return false;
    }
    const Vec2 start = a;
    a = start + d * t0;
    b = start + d * t1;
    return true;
}
}  // namespace

void ScratchSurface::SetBrush(const ScratchBrush& b) {
    if (b == brush) return;
    brush = b;
    maskDirty = true;
}

void ScratchSurface::SetBrushScale(Vec2 scale) {
    if (scale == brushScale) return;
    brushScale = scale;
    maskDirty = true;
}

void ScratchSurface::Configure(const LayoutProps& p) {
    foil = p.Enum("foil", foil, {{"silver", std::string("silver")}, {"gold", std::string("gold")}});
    coverSprite = p.String("coverSprite", coverSprite);
    coverSize = p.Vector("coverSize", coverSize);
    pixelsPerUnit = p.Number("pixelsPerUnit", pixelsPerUnit);
    if (!(pixelsPerUnit > 0)) p.Fail("pixelsPerUnit", "must be above 0");
    inputEnabled = p.Bool("inputEnabled", inputEnabled);
    ScratchBrush b = brush;
    b.radius = p.Number("brushRadius", b.radius);
    b.hardness = p.Number("brushHardness", b.hardness);
    if (!(b.radius > 0)) p.Fail("brushRadius", "must be above 0");
    if (b.hardness < 0 || b.hardness > 1) p.Fail("brushHardness", "must be between 0 and 1");
    SetBrush(b);
    SetBrushScale(p.Vector("brushScale", brushScale));
}

void ScratchSurface::OnCreate() {
    // Looked up each time rather than kept: the Image may be removed on its own.
    Image* image = GetComponent<Image>();
    if (!image) image = Owner()->AddComponent<Image>();
    // The cover is hit by its whole rectangle: erased parts must still take drags.
    image->sprite.clear();
    image->alphaHitTestMinimumThreshold = 0;
    image->preserveAspect = false;
    image->raycastTarget = true;
    Reset();
}

void ScratchSurface::OnHide() { pointers.clear(); }

void ScratchSurface::OnDestroy() {
    for (Object* o = Owner(); o; o = o->Parent()) {
        if (auto* m = o->GetComponent<ScratchManager>())
            if (m->Card() == this) m->Rebind();  // to whatever surface is left
        if (auto* p = o->GetComponent<EraseProgress>())
            if (p->Surface() == this) p->SetSurface(nullptr);
    }
    if (Image* image = GetComponent<Image>(); image && image->pixels == cover) image->pixels.reset();
}

void ScratchSurface::Reset() {
    int w = 0, h = 0;
    if (coverSize.x > 0 && coverSize.y > 0) {
        w = static_cast<int>(std::lround(coverSize.x));
        h = static_cast<int>(std::lround(coverSize.y));
    } else {
        const Vec2 size = RectMath::Size(*Owner()) * pixelsPerUnit;
        w = static_cast<int>(std::lround(size.x));
        h = static_cast<int>(std::lround(size.y));
    }
    if (w < 1 || h < 1) {
        LOG_WARN("scratch: \"{}\" has an empty rectangle ({} x {}); its cover is one pixel", Owner()->Path(), w, h);
        w = std::max(w, 1);
        h = std::max(h, 1);
    }

    Pixels fresh;
    const Sprite* sprite = coverSprite.empty() ? nullptr : Assets::Get().Find(coverSprite);
    if (!coverSprite.empty() && (!sprite || !sprite->pixels)) {
        LOG_WARN("scratch: cover sprite \"{}\" of \"{}\" not found; using the {} foil", coverSprite, Owner()->Path(), foil);
    }
    if (sprite && sprite->pixels) {
        fresh = ScratchFoil::Scaled(*sprite->pixels, w, h);
    } else {
        fresh = ScratchFoil::Make(foil, w, h);
    }

    const float before = ErasedFraction();
    if (cover && cover->width == w && cover->height == h) {
        cover->rgba = std::move(fresh.rgba);  // same object: whoever draws it sees the version move
        cover->Touch();
    } else {
        const uint64_t version = cover ? cover->version + 1 : 1;
        cover = std::make_shared<Pixels>(std::move(fresh));
        cover->version = version;
    }
    CountCover();
    initiallyClear = static_cast<int64_t>(cover->rgba.size()) - covered;
    erased = 0;
    hasLastStamp = false;
    pointers.clear();
    if (Image* image = GetComponent<Image>()) image->pixels = cover;
    if (before != 0) onProgress.Invoke(0);
}

void ScratchSurface::BuildMask() {
    const float rx = std::max(MIN_RADIUS, brush.radius * std::fabs(brushScale.x));
    const float ry = std::max(MIN_RADIUS, brush.radius * std::fabs(brushScale.y));
    const float hard = std::clamp(brush.hardness, 0.0f, 1.0f);
    mask.halfW = static_cast<int>(std::ceil(rx));
    mask.halfH = static_cast<int>(std::ceil(ry));
    mask.stride = 2 * mask.halfW + 1 + 3;  // room for a row's last vector to run past the brush
    const int rows = mask.halfH + 1;  // the brush is symmetric: row j serves the offsets j and -j
    mask.alpha.assign(static_cast<size_t>(mask.stride) * rows, LEAVE_ALONE);
    mask.spanBegin.assign(rows, 0);
    mask.spanEnd.assign(rows, 0);
    mask.coreBegin.assign(rows, 0);
    mask.coreEnd.assign(rows, 0);
    for (int j = 0; j <= mask.halfH; ++j) {
        const int row = j;
        int first = mask.halfW + 1, last = -mask.halfW - 1;
        int coreFirst = mask.halfW + 1, coreLast = -mask.halfW - 1;  // where the brush leaves alpha 0
        for (int i = -mask.halfW; i <= mask.halfW; ++i) {
            const float d = std::sqrt((i / rx) * (i / rx) + (j / ry) * (j / ry));
            if (d >= 1) continue;
            float keep = 0;  // alpha fraction the brush leaves
            if (d > hard) {
                const float t = (d - hard) / (1 - hard);
                keep = t * t * (3 - 2 * t);
            }
            const auto a = static_cast<uint32_t>(std::lround(keep * 255));
            if (a == 255) continue;
            mask.alpha[static_cast<size_t>(row) * mask.stride + (i + mask.halfW)] = (a << 24) | 0x00FFFFFFu;
            first = std::min(first, i);
            last = std::max(last, i);
            if (a == 0) {
                coreFirst = std::min(coreFirst, i);
                coreLast = std::max(coreLast, i);
            }
        }
        mask.spanBegin[row] = static_cast<int16_t>(first);
        mask.spanEnd[row] = static_cast<int16_t>(last + 1);
        mask.coreBegin[row] = static_cast<int16_t>(coreFirst);  // the core is convex: one run per row
        mask.coreEnd[row] = static_cast<int16_t>(coreLast + 1);
    }
    // Half the smaller radius or closer: consecutive stamps overlap well inside
    // their fully erased cores, so a straight stroke has no scalloped gaps.
    mask.spacing = std::max(MIN_RADIUS, std::min(rx, ry) * 0.5f);
    maskDirty = false;
    hasLastStamp = false;
}

void ScratchSurface::CountCover() {
    static_assert(ERASED_BELOW == 128, "a covered pixel is one whose alpha has its top bit set");
    const int w = cover->width, h = cover->height;
    const int blocks = (w + BLOCK - 1) / BLOCK;
    wordsPerRow = (blocks + 63) / 64;
    clearBlocks.assign(static_cast<size_t>(wordsPerRow) * h, 0);
    covered = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* px = cover->rgba.data() + static_cast<size_t>(y) * w;
        uint64_t* bits = clearBlocks.data() + static_cast<size_t>(y) * wordsPerRow;
        for (int b = 0; b < blocks; ++b) {
            uint32_t any = 0, opaque = 0;
            for (int x = b * BLOCK; x < std::min(w, (b + 1) * BLOCK); ++x) {
                any |= px[x];
                opaque += px[x] >> 31;
            }
            covered += opaque;
            if ((any >> 24) == 0) bits[b / 64] |= uint64_t{1} << (b % 64);
        }
    }
}

namespace {
// Four pixels at a time through the compiler's portable vector types (SSE2
// on x86-64, NEON on ARM): a stamp is on the hot path of every drag.
typedef uint32_t U4 __attribute__((vector_size(16)));
typedef uint8_t B16 __attribute__((vector_size(16)));

// The threshold is the alpha's top bit, so "covered" is the pixel word's
// sign bit and a crossing is a bit that was set and is now clear.
static_assert(ScratchSurface::ERASED_BELOW == 128, "the row loop tests the alpha's top bit");

struct StampResult {
    U4 crossed = {0, 0, 0, 0};   // per lane, summed once per stamp
    U4 changed = {0, 0, 0, 0};
    uint32_t tailCrossed = 0;
    uint32_t tailChanged = 0;
};

// Mask words are (alpha << 24) | 0xFFFFFF, so the erased pixel is the
// bytewise minimum of the pixel and its mask word: the alpha becomes
// min(a, t) and the colour bytes are untouched (one instruction a vector).
// Alpha only falls, so the pixel crossed the threshold exactly when the
// top bit differs. `count` pixels from px, mask from m.
inline void EraseRow(uint32_t* px, const uint32_t* m, int count, StampResult& r) {
    U4 changed = r.changed, crossed = r.crossed;  // in registers for the loop, whatever gets inlined
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        U4 c, t;
        std::memcpy(&c, px + x, sizeof c);
        std::memcpy(&t, m + x, sizeof t);
        const U4 n = reinterpret_cast<U4>(reinterpret_cast<B16>(c) < reinterpret_cast<B16>(t) ? reinterpret_cast<B16>(c)
                                                                                            : reinterpret_cast<B16>(t));
        std::memcpy(px + x, &n, sizeof n);
        const U4 d = c ^ n;
        changed |= d;
        crossed += d >> 31;
    }
    r.changed = changed;
    r.crossed = crossed;
    for (; x < count; ++x) {
        const uint32_t c = px[x];
        const uint32_t n = std::min(c, m[x]) & (c | 0xFF000000u);
        px[x] = n;
        r.tailChanged |= c ^ n;
        r.tailCrossed += (c ^ n) >> 31;
    }
}

// Bits [b, b + n) of a row's clear map, 0 < n <= 64.
inline uint64_t BlockBits(const uint64_t* bits, unsigned b, unsigned n) {
    const unsigned shift = b % 64;
    uint64_t word = bits[b / 64] >> shift;
    if (shift + n > 64) word |= bits[b / 64 + 1] << (64 - shift);
    return n == 64 ? word : word & ((uint64_t{1} << n) - 1);
}

inline void SetBlockBits(uint64_t* bits, unsigned b, unsigned end) {
    while (b < end) {
        const unsigned n = std::min(end - b, 64 - b % 64);
        bits[b / 64] |= (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1) << (b % 64);
        b += n;
    }
}
}  // namespace

bool ScratchSurface::Stamp(int cx, int cy) {
    const int w = cover->width, h = cover->height;
    const int y0 = std::max(cy - mask.halfH, 0);
    const int y1 = std::min(cy + mask.halfH, h - 1);
    const unsigned blocks = static_cast<unsigned>(w - 1) / BLOCK + 1;
    uint32_t* const pixels = cover->rgba.data();

    // Ask for every cache line of the stamp first: the rows lie a cover's
    // width apart, so the cache fetches none of them ahead by itself, and
    // asking for all at once keeps many fetches in flight.
    for (int y = y0; y <= y1; ++y) {
        const int row = std::abs(y - cy);
        const int xb = std::max(cx + mask.spanBegin[row], 0);
        const int xe = std::min(cx + mask.spanEnd[row], w);
        const uint32_t* px = pixels + static_cast<size_t>(y) * w;
        for (int x = xb; x < xe; x += 16) __builtin_prefetch(px + x, 1);
        if (xb < xe) __builtin_prefetch(px + xe - 1, 1);
    }

    StampResult result;
    // Erases [from, to) of row y less the blocks already clear. Whole vectors
    // where the cover row allows: past the brush the mask rows hold "leave
    // alone" words, and inside a skipped core or a clear block the pixels
    // are 0 already, so the extra pixels come out unchanged.
    auto erase = [&](uint32_t* px, int m0, const uint64_t* bits, int from, int to) {
        auto run = [&](int a, int b) {
            b = std::min(a + ((b - a + 3) & ~3), w);
            EraseRow(px + a, mask.alpha.data() + (m0 + a), b - a, result);
        };
        const unsigned end = static_cast<unsigned>(to - 1) / BLOCK + 1;
        for (unsigned b = static_cast<unsigned>(from) / BLOCK; b < end; b += 64) {
            const unsigned n = std::min(end - b, 64u);
            const int chunkFrom = std::max(from, static_cast<int>(b * BLOCK));
            const int chunkTo = std::min(to, static_cast<int>((b + n) * BLOCK));
            const uint64_t clear = BlockBits(bits, b, n);
            if (clear == 0) {  // the common case: nothing to skip
                run(chunkFrom, chunkTo);
                continue;
            }
            for (unsigned k = 0; k < n;) {
                const uint64_t open = ~clear >> k;  // set: a block to visit
                if (open == 0) break;
                k += static_cast<unsigned>(__builtin_ctzll(open));
                if (k >= n) break;
                const uint64_t rest = clear >> k;
                const unsigned len = std::min(rest ? static_cast<unsigned>(__builtin_ctzll(rest)) : 64 - k, n - k);
                run(std::max(chunkFrom, static_cast<int>((b + k) * BLOCK)),
                    std::min(chunkTo, static_cast<int>((b + k + len) * BLOCK)));
                k += len;
            }
        }
    };
    for (int y = y0; y <= y1; ++y) {
        const int row = std::abs(y - cy);
        const int xb = std::max(cx + mask.spanBegin[row], 0);
        const int xe = std::min(cx + mask.spanEnd[row], w);
        if (xb >= xe) continue;
        uint32_t* px = pixels + static_cast<size_t>(y) * w;
        const int m0 = row * mask.stride + mask.halfW - cx;  // the mask word of pixel x is m0 + x
        uint64_t* bits = clearBlocks.data() + static_cast<size_t>(y) * wordsPerRow;
        // The core the previous stamp cleared (same brush, nothing in between
        // can raise alpha) is left out: along a stroke only the new crescent
        // of each stamp is visited.
        int zb = xe, ze = xe;
        if (hasLastStamp) {
            const int prevRow = std::abs(y - lastStampY);
            if (prevRow <= mask.halfH) {
                const int pb = lastStampX + mask.coreBegin[prevRow], pe = lastStampX + mask.coreEnd[prevRow];
                if (pb < pe && pe > xb && pb < xe) {
                    zb = std::max(pb, xb);
                    ze = std::min(pe, xe);
                }
            }
        }
        if (xb < zb) erase(px, m0, bits, xb, zb);
        if (ze < xe) erase(px, m0, bits, ze, xe);
        // The blocks wholly inside this stamp's core are clear from now on.
        const int cb = std::max(cx + mask.coreBegin[row], 0);
        const int ce = std::min(cx + mask.coreEnd[row], w);
        if (cb < ce) {
            const unsigned first = static_cast<unsigned>(cb + BLOCK - 1) / BLOCK;
            const unsigned last = ce == w ? blocks : static_cast<unsigned>(ce) / BLOCK;  // a short last block ends at the edge
            SetBlockBits(bits, first, last);
        }
    }

    // Each pixel was counted once, at the moment it crossed the threshold.
    uint32_t crossed = result.tailCrossed, changed = result.tailChanged;
    for (int k = 0; k < 4; ++k) {
        crossed += result.crossed[k];
        changed |= result.changed[k];
    }
    erased += crossed;
    return changed != 0;
}

void ScratchSurface::EraseLine(Vec2 from, Vec2 to) {
    if (!cover) return;
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) {
        LOG_WARN("scratch: \"{}\" asked to erase along a line with a non-finite point", Owner()->Path());
        return;
    }
    if (maskDirty) BuildMask();
    // Only the part of the line whose stamps can reach the cover is walked.
    const float marginX = mask.halfW + 1.0f, marginY = mask.halfH + 1.0f;
    if (!ClipSegment(from, to, -marginX, -marginY, cover->width + marginX, cover->height + marginY)) return;

    const int64_t before = erased;
    RectI changed;  // the stamps that changed a pixel: all a renderer needs to upload again
    const float length = (to - from).Length();
    const int steps = length > 0 ? static_cast<int>(std::ceil(length / mask.spacing)) : 0;
    for (int k = 0; k <= steps; ++k) {
        const Vec2 p = steps ? Lerp(from, to, static_cast<float>(k) / steps) : from;
        const int cx = static_cast<int>(std::floor(p.x));
        const int cy = static_cast<int>(std::floor(p.y));
        if (hasLastStamp && cx == lastStampX && cy == lastStampY) continue;  // joints of a polyline
        if (Stamp(cx, cy))
            changed = changed.Union({cx - mask.halfW, cy - mask.halfH, cx + mask.halfW + 1, cy + mask.halfH + 1});
        hasLastStamp = true;
        lastStampX = cx;
        lastStampY = cy;
    }
    Changed(before, changed);
}

void ScratchSurface::Changed(int64_t erasedBefore, const RectI& pixelsChanged) {
    if (!pixelsChanged.Empty()) cover->Touch(pixelsChanged);
    if (erased != erasedBefore) onProgress.Invoke(ErasedFraction());
}

float ScratchSurface::ErasedFraction() const {
    if (covered <= 0) return 0;
    return static_cast<float>(static_cast<double>(erased) / static_cast<double>(covered));
}

float ScratchSurface::RecountErased() {
    if (!cover) return 0;
    int64_t below = 0;
    for (uint32_t px : cover->rgba) below += (px >> 24) < ERASED_BELOW;
    const int64_t counted = below - initiallyClear;
    if (counted != erased) {
        // Only a write to the cover from outside (raising alpha) gets here.
        LOG_WARN("scratch: \"{}\" kept {} erased pixels but a recount finds {}", Owner()->Path(), erased, counted);
        erased = counted;
    }
    return ErasedFraction();
}

Vec2 ScratchSurface::CanvasToSurface(Vec2 canvasPoint) const {
    const Vec2 local = RectMath::WorldToLocal(*Owner(), canvasPoint);
    const Rect r = RectMath::LocalRect(*Owner());
    if (r.width <= 0 || r.height <= 0) return {};
    return {(local.x - r.x) / r.width * Width(), (local.y - r.y) / r.height * Height()};
}

Vec2 ScratchSurface::SurfaceToCanvas(Vec2 p) const {
    const Rect r = RectMath::LocalRect(*Owner());
    const float w = std::max(Width(), 1), h = std::max(Height(), 1);
    return RectMath::LocalToWorld(*Owner(), {r.x + p.x / w * r.width, r.y + p.y / h * r.height});
}

bool ScratchSurface::PlayerCanScratch() const {
    if (!inputEnabled) return false;
    for (const Object* o = Owner(); o; o = o->Parent())
        if (auto* m = o->GetComponent<ScratchManager>()) return m->InputEnabled();  // the nearest manager rules
    return true;
}

void ScratchSurface::PointerTo(const PointerData& e, bool draw) {
    const Vec2 p = CanvasToSurface(e.position);
    auto it = pointers.find(e.pointerId);
    const Vec2 from = it != pointers.end() ? it->second : CanvasToSurface(e.pressPosition);
    // The pointer is followed even while input is off, so switching it on
    // mid-drag does not draw a line from a stale point.
    if (draw && PlayerCanScratch()) EraseLine(from, p);
    pointers[e.pointerId] = p;
}

void ScratchSurface::OnPointerDown(const PointerData& e) {
    const Vec2 p = CanvasToSurface(e.position);
    if (PlayerCanScratch()) EraseAt(p);
    pointers[e.pointerId] = p;
}

void ScratchSurface::OnPointerUp(const PointerData& e) {
    if (pointers.count(e.pointerId)) PointerTo(e, true);
    pointers.erase(e.pointerId);
}

void ScratchSurface::OnDragEnter(const PointerData& e) {
    // The drag began off the cover: it erases from where it crossed the edge,
    // not from the press, so the stroke starts where the finger came in.
    const Vec2 p = CanvasToSurface(e.position);
    Vec2 from = CanvasToSurface(e.position - e.delta), to = p;
    if (!ClipSegment(from, to, 0, 0, static_cast<float>(Width()), static_cast<float>(Height()))) from = to = p;
    if (PlayerCanScratch()) EraseLine(from, to);
    pointers[e.pointerId] = p;
}

void ScratchSurface::OnBeginDrag(const PointerData& e) { PointerTo(e, true); }
void ScratchSurface::OnDrag(const PointerData& e) { PointerTo(e, true); }

void ScratchSurface::OnEndDrag(const PointerData& e) {
    if (pointers.count(e.pointerId)) PointerTo(e, true);
    pointers.erase(e.pointerId);
}
