#pragma once
// How often one client address may do something costly (make an account):
// a bucket per address that holds up to `burst` turns and refills at
// `perMinute`, so a household installing at once is let through and a
// script is slowed to the refill rate. Thread-safe; a handler on any
// thread asks it. Memory stays bounded: buckets that have refilled are
// forgotten, and past MAX_TRACKED addresses a full table refuses new ones
// rather than grow.
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace backend::http {

class RateLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::size_t MAX_TRACKED = 100000;  // addresses remembered at once: a few MB

    RateLimiter(double burst, double perMinute, Clock clock = {});  // no clock: the steady clock

    // Takes a turn for this address: 0 when granted, else the whole seconds
    // to wait before the next turn is there (for a Retry-After header).
    int Take(const std::string& peer);

private:
    struct Bucket {
        double turns = 0;
        std::chrono::steady_clock::time_point at;
    };
    std::chrono::steady_clock::time_point Now() const;
    void ForgetFull(std::chrono::steady_clock::time_point now);  // under the lock

    const double burst;
    const double perSecond;
    const Clock clock;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
};

}  // namespace backend::http
