/*
 * Refills a bucket only when its address asks again, from the time passed since, then takes a turn
 * or works out the wait.
 */
#include "backend/http/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace backend::http {

// Below one turn nothing could ever be granted, and the floor under the rate keeps waits finite: 1
// / 1e-6 is 1,000,000 seconds, which an int holds.
RateLimiter::RateLimiter(double burstIn, double perMinute, Clock clockIn)
    : burst(std::max(1.0, burstIn)), perSecond(std::max(1e-6, perMinute / 60.0)), clock(std::move(clockIn)) {}

std::chrono::steady_clock::time_point RateLimiter::Now() const {
    return clock ? clock() : std::chrono::steady_clock::now();
}

int RateLimiter::Take(const std::string& peer) {
    const auto now = Now();
    std::lock_guard lock(mutex);
    auto found = buckets.find(peer);
    if (found == buckets.end()) {
        if (buckets.size() >= MAX_TRACKED) ForgetFull(now);
        if (buckets.size() >= MAX_TRACKED) return static_cast<int>(std::ceil(1.0 / perSecond));
        found = buckets.emplace(peer, Bucket{burst, now}).first;
    }
    Bucket& bucket = found->second;
    const double elapsed = std::chrono::duration<double>(now - bucket.at).count();
    // The time was read before the lock, so another thread may have stored a later one; negative
    // time counts as none.
    bucket.turns = std::min(burst, bucket.turns + std::max(0.0, elapsed) * perSecond);
    bucket.at = now;
    if (bucket.turns >= 1.0) {
        bucket.turns -= 1.0;
        return 0;
    }
    // At 30 a minute, 0.25 turns lack 0.75, and 0.75 / 0.5 = 1.5 seconds is rounded up to 2.
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.turns) / perSecond)));
}

// A refilled bucket equals a new one, so forgetting it grants nothing extra.
void RateLimiter::ForgetFull(std::chrono::steady_clock::time_point now) {
    std::erase_if(buckets, [&](const auto& entry) {
        const double elapsed = std::chrono::duration<double>(now - entry.second.at).count();
        return entry.second.turns + elapsed * perSecond >= burst;
    });
}

}  // namespace backend::http
