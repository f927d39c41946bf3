#pragma once
// Game time as the scene sees it. The scene advances it once per frame from a
// TimeSource: the real one reads the monotonic clock, the manual one is moved
// by hand in tests so minutes pass in microseconds.
#include <chrono>
#include <cstdint>

struct Clock {
    static constexpr double FIXED_STEP = 0.02;  // seconds of game time per fixed step

    double time = 0;          // game time since the scene started
    float deltaTime = 0;      // length of the current frame
    uint64_t frameCount = 0;  // frames run so far
    double fixedTime = 0;     // game time of the last fixed step
};

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual double Now() const = 0;  // seconds, monotonic
};

class RealTimeSource final : public TimeSource {
public:
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

class ManualTimeSource final : public TimeSource {
public:
    double Now() const override { return now; }
    void Advance(double seconds) { now += seconds; }  // the next frame sees this much more time

private:
    double now = 0;
};
