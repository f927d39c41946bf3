/*
 * Stretches one 64-bit seed into the generator's four state words, and seeds the shared instance
 * from the OS.
 */
#include "engine/time/Random.h"

#include <random>

namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

Random::Random(uint64_t seed) { Seed(seed); }

void Random::Seed(uint64_t seed) {
    // Each call advances seed, so the words differ and cannot all be zero, a state the generator
    // would never leave.
    for (auto& word : s) word = SplitMix(seed);
}

Random& Random::Shared() {
    static Random shared(FreshSeed());
    return shared;
}

uint64_t Random::FreshSeed() {
    std::random_device rd;
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}
