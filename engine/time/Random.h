#pragma once
// Every draw of the game goes through Random, so a seed replays a run exactly.
// xoshiro256**: fast enough for the simulator's millions of cards a second.
#include <cstdint>

class Random {
public:
    explicit Random(uint64_t seed = 0x5EEDC0FFEEull);
    void Seed(uint64_t seed);                 // restarts the sequence
    inline uint64_t NextU64();                // 64 uniform bits
    uint32_t NextU32() { return static_cast<uint32_t>(NextU64() >> 32); }
    inline int RandInt(int a, int b);         // a <= r < b (b excluded); a when b <= a
    inline float RandReal(float a, float b);  // a <= r <= b (both bounds reachable)
    double Unit() { return static_cast<double>(NextU64() >> 11) * 0x1.0p-53; }  // 0 <= r < 1, 53 bits

    static Random& Shared();                  // the game's generator; tests reseed it
    static uint64_t FreshSeed();              // from the OS, for a real run

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s[4];
};

// Inline: the simulator draws tens of millions of times a second.
uint64_t Random::NextU64() {
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int Random::RandInt(int a, int b) {
    if (b <= a) return a;
    // Lemire's multiply-shift with rejection: unbiased for any range width.
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    uint64_t m = static_cast<uint64_t>(NextU32()) * range;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < range) {
        const uint32_t threshold = static_cast<uint32_t>(-static_cast<uint32_t>(range) % static_cast<uint32_t>(range));
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * range;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(a + static_cast<int64_t>(m >> 32));
}

float Random::RandReal(float a, float b) {
    // 24 bits over [0, 2^24 - 1] so that both 0 and 1 are reachable.
    const float u = static_cast<float>(NextU64() >> 40) / 16777215.0f;
    return a + (b - a) * u;
}
