#include "engine/time/Random.h"

#include <random>

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

Random::Random(uint64_t seed) { Seed(seed); }

void Random::Seed(uint64_t seed) {
    for (auto& word : s) word = SplitMix(seed);
}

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

double Random::Unit() { return static_cast<double>(NextU64() >> 11) * 0x1.0p-53; }

Random& Random::Shared() {
    static Random shared(FreshSeed());
    return shared;
}

uint64_t Random::FreshSeed() {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}
