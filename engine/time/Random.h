#pragma once
// Every draw of the game goes through Random, so a seed replays a run exactly.
// xoshiro256**: fast enough for the simulator's millions of cards a second.
#include <cstdint>

class Random {
public:
    explicit Random(uint64_t seed = 0x5EEDC0FFEEull);
    void Seed(uint64_t seed);                 // restarts the sequence
    uint64_t NextU64();                       // 64 uniform bits
    uint32_t NextU32() { return static_cast<uint32_t>(NextU64() >> 32); }
    int RandInt(int a, int b);                // a <= r < b (b excluded); a when b <= a
    float RandReal(float a, float b);         // a <= r <= b (both bounds reachable)
    double Unit();                            // 0 <= r < 1, 53 bits

    static Random& Shared();                  // the game's generator; tests reseed it
    static uint64_t FreshSeed();              // from the OS, for a real run

private:
    uint64_t s[4];
};
