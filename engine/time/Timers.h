#pragma once
// Deferred calls on game time: once after a delay, or repeated. A repeating
// timer keeps its overshoot (timeLeft += period) so it never drifts; a timer
// added while timers run starts on the next tick. Owners (usually a
// component) cancel everything they scheduled in one call.
#include <cstdint>
#include <functional>
#include <vector>

class Timers {
public:
    using Handle = uint64_t;  // 0 is never a valid handle

    Handle After(double seconds, std::function<void()> fn, const void* owner = nullptr);   // once
    Handle Every(double first, double period, std::function<void()> fn, const void* owner = nullptr);  // first after `first`, then each `period`
    bool Cancel(Handle handle);               // true when it was pending; safe from inside a callback
    void CancelOwner(const void* owner);      // every timer of that owner
    bool IsPending(Handle handle) const;
    double TimeLeft(Handle handle) const;     // seconds until it fires next; 0 when not pending
    size_t Count() const;                     // pending timers, for tests
    double NextDue() const;                   // game time the earliest pending timer fires; infinity when none

    void SetNow(double now);                  // the frame's game time; the scene sets it at frame start
    void Tick(double now);                    // runs what is due by `now`; the scene calls this once per frame

private:
    struct Timer {
        Handle handle;
        double dueAt;   // game time of the next call
        double period;  // 0 for a one-shot
        std::function<void()> fn;
        const void* owner;
        bool cancelled;
    };
    std::vector<Timer> timers;
    std::vector<Timer> added;  // scheduled during a tick; join on the next one
    bool ticking = false;
    double now = 0;
    Handle nextHandle = 1;
};
