/*
 * Turns sprites into one checked byte stream and back. Write and Read walk the same fields in the
 * same order and feed the same values to a Checksum, so a change to one side needs the matching
 * change in the other and a new FORMAT. Read takes its input through a Reader that counts down the
 * bytes left, and gives out sprites only after the last check passes. AddTo then registers them in
 * Assets.
 */
#include "engine/assets/SpriteCache.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <string_view>

#include "engine/core/Log.h"

namespace {
constexpr std::string_view MAGIC = "SCRATCH-SPRITES\n";
constexpr uint32_t FORMAT = 2;
constexpr uint32_t MAX_TEXT = 4096;  // an atlas name, a sprite path or a key

// FNV-style mix of the records' fields, pixels two at a time: cheap over a
// hundred megabytes, and any flipped byte moves it.
struct Checksum {
    uint64_t h = 1469598103934665603ull;
    void Mix(uint64_t w) { h = (h ^ w) * 1099511628211ull; }
    void Text(const std::string& s) {
        // The length goes in first so that neighbouring texts cannot trade letters: "ab", "c" and
        // "a", "bc" mix differently.
        Mix(s.size());
        for (unsigned char c : s) Mix(c);
    }
    void Pixels(const std::vector<uint32_t>& px) {
        size_t i = 0;
        // Three pixels make two words: the first two packed together, the earlier one in the low
        // half, then the third alone.
        for (; i + 2 <= px.size(); i += 2) Mix(px[i] | (static_cast<uint64_t>(px[i + 1]) << 32));
        if (i < px.size()) Mix(px[i]);
    }
};

template <class T>
void Put(std::ostream& out, T v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof(T));
}

void PutText(std::ostream& out, const std::string& s) {
    Put(out, static_cast<uint32_t>(s.size()));
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
}

// The float's exact bit pattern, so the checksum covers the stored bits rather than the numeric
// value.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Reads from the stream; every read is checked against the bytes left.
struct Reader {
    std::istream& in;
    uint64_t left;
    bool Bytes(void* to, uint64_t n) {
        // The size test comes first, so an oversized request does not touch the stream, and left
        // drops only after a full read.
        if (n > left || !in.read(static_cast<char*>(to), static_cast<std::streamsize>(n))) return false;
        left -= n;
        return true;
    }
    template <class T>
    bool Get(T& v) { return Bytes(&v, sizeof(T)); }
    bool GetText(std::string& s) {
        uint32_t n = 0;
        // Both limits are tested before the resize, so a damaged length cannot ask for a huge
        // string.
        if (!Get(n) || n > MAX_TEXT || n > left) return false;
        s.resize(n);
        return Bytes(s.data(), n);
    }
};
}  // namespace

namespace SpriteCache {
bool Write(std::ostream& out, const std::string& key, const std::vector<CachedSprite>& sprites) {
    out.write(MAGIC.data(), MAGIC.size());
    Put(out, FORMAT);
    PutText(out, key);
    Put(out, static_cast<uint32_t>(sprites.size()));
    Checksum sum;
    const Pixels empty;
    for (const CachedSprite& c : sprites) {
        // A sprite without pixels is written as a default-made image, so its record keeps the same
        // shape as the others.
        const Pixels& p = c.sprite.pixels ? *c.sprite.pixels : empty;
        const SpriteSlice& s = c.sprite.slice;
        PutText(out, c.atlas);
        PutText(out, c.sprite.name);
        sum.Text(c.atlas);
        sum.Text(c.sprite.name);
        for (float f : {c.sprite.unitsPerPixel, s.left, s.top, s.right, s.bottom}) {
            Put(out, f);
            sum.Mix(Bits(f));
        }
        Put(out, static_cast<uint32_t>(p.width));
        Put(out, static_cast<uint32_t>(p.height));
        sum.Mix(static_cast<uint64_t>(p.width) << 32 | static_cast<uint32_t>(p.height));
        // rgba holds 32-bit pixels, hence the 4; Read expects exactly width * height of them.
        out.write(reinterpret_cast<const char*>(p.rgba.data()), static_cast<std::streamsize>(p.rgba.size() * 4));
        sum.Pixels(p.rgba);
    }
    Put(out, sum.h);
    // A stream's failure state sticks, so one test here covers the writes above.
    return static_cast<bool>(out);
}

std::optional<std::vector<CachedSprite>> Read(std::istream& in, uint64_t size, const std::string& key) {
    auto refuse = [](const char* why) {
        LOG_WARN("assets: sprite cache refused: {}", why);
        return std::nullopt;
    };
    Reader r{in, size};
    char magic[MAGIC.size()];
    if (!r.Bytes(magic, sizeof magic) || std::string_view(magic, sizeof magic) != MAGIC)
        return refuse("not a sprite cache");
    uint32_t format = 0, count = 0;
    std::string writtenFor;
    if (!r.Get(format) || format != FORMAT) return refuse("another format");
    if (!r.GetText(writtenFor) || writtenFor != key) return refuse("drawn for another version or density");
    if (!r.Get(count) || count > MAX_SPRITES) return refuse("a damaged header");
    std::vector<CachedSprite> out;
    out.reserve(count);
    Checksum sum;
    for (uint32_t i = 0; i < count; ++i) {
        CachedSprite c;
        SpriteSlice& s = c.sprite.slice;
        uint32_t w = 0, h = 0;
        if (!r.GetText(c.atlas) || !r.GetText(c.sprite.name)) return refuse("a record cut short");
        sum.Text(c.atlas);
        sum.Text(c.sprite.name);
        for (float* f : {&c.sprite.unitsPerPixel, &s.left, &s.top, &s.right, &s.bottom}) {
            if (!r.Get(*f)) return refuse("a record cut short");
            sum.Mix(Bits(*f));
        }
        if (!r.Get(w) || !r.Get(h)) return refuse("a record cut short");
        sum.Mix(static_cast<uint64_t>(w) << 32 | h);
        // The scale test is negated so that NaN is refused along with zero and negatives.
        if (c.sprite.name.empty() || w > MAX_SIDE || h > MAX_SIDE || !(c.sprite.unitsPerPixel > 0))
            return refuse("a record out of bounds");
        // Widened to 64 bits before multiplying; at the largest sides, 16384 x 16384 x 4 is
        // 1,073,741,824 bytes.
        const uint64_t bytes = uint64_t{w} * h * 4;
        if (bytes > r.left) return refuse("pixels cut short");  // before a byte is allocated for them
        auto p = std::make_shared<Pixels>(static_cast<int>(w), static_cast<int>(h));
        if (!r.Bytes(p->rgba.data(), bytes)) return refuse("pixels cut short");
        sum.Pixels(p->rgba);
        c.sprite.pixels = std::move(p);
        out.push_back(std::move(c));
    }
    uint64_t written = 0;
    if (!r.Get(written)) return refuse("no checksum");
    if (written != sum.h) return refuse("damaged (checksum)");
    // size has to be the exact length of the cache, since a single byte left over refuses it.
    if (r.left != 0) return refuse("bytes after the checksum");
    return out;
}

void AddTo(Assets& assets, const std::vector<CachedSprite>& sprites) {
    for (const CachedSprite& c : sprites) {
        // The sprites are copied, but the copies share their pixels through the shared_ptr.
        if (c.atlas.empty()) assets.Add(c.sprite);
        else assets.AddToAtlas(c.atlas, c.sprite);
    }
}
}  // namespace SpriteCache
