/*
 * Runs callbacks at set game times, once or repeatedly, from Tick. Cancelling just flags a timer,
 * and timers made by a callback wait in added; Tick erases and merges only after its loop, so
 * indexes stay valid while callbacks run. Due times count from now, the time last given to SetNow
 * or Tick. Within a tick, timers run in list order, not by due time.
 */
#include "engine/time/Timers.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace {
constexpr int MAX_FIRES_PER_TICK = 10000;  // a tiny period after a huge frame must not hang the game
}

Timers::Handle Timers::After(double seconds, std::function<void()> fn, const void* owner) {
    Timer t{nextHandle++, now + seconds, 0, std::move(fn), owner, false};
    (ticking ? added : timers).push_back(std::move(t));
    return t.handle;
}

Timers::Handle Timers::Every(double first, double period, std::function<void()> fn, const void* owner) {
    assert(period > 0 && "Timers::Every needs a positive period");
    Timer t{nextHandle++, now + first, period, std::move(fn), owner, false};
    (ticking ? added : timers).push_back(std::move(t));
    return t.handle;
}

bool Timers::Cancel(Handle handle) {
    for (auto* list : {&timers, &added})
        for (auto& t : *list)
            if (t.handle == handle && !t.cancelled) {
                t.cancelled = true;
                return true;
            }
    return false;
}

void Timers::CancelOwner(const void* owner) {
    // Timers started without an owner may hold null, so a null owner must not match them all.
    if (!owner) return;
    for (auto* list : {&timers, &added})
        for (auto& t : *list)
            if (t.owner == owner) t.cancelled = true;
}

bool Timers::IsPending(Handle handle) const {
    for (auto* list : {&timers, &added})
        for (auto& t : *list)
            if (t.handle == handle) return !t.cancelled;
    return false;
}

// An overdue timer gives 0, as does one that is unknown or cancelled.
double Timers::TimeLeft(Handle handle) const {
    for (auto* list : {&timers, &added})
        for (auto& t : *list)
            if (t.handle == handle && !t.cancelled) return std::max(0.0, t.dueAt - now);
    return 0;
}

size_t Timers::Count() const {
    size_t n = 0;
    for (auto* list : {&timers, &added})
        for (auto& t : *list) n += !t.cancelled;
    return n;
}

double Timers::NextDue() const {
    double due = std::numeric_limits<double>::infinity();
    for (auto* list : {&timers, &added})
        for (auto& t : *list)
            if (!t.cancelled) due = std::min(due, t.dueAt);
    return due;
}

void Timers::SetNow(double time) { now = time; }

void Timers::Tick(double time) {
    now = time;
    ticking = true;
    // Index loop: callbacks may append to `added` but never to `timers`.
    for (size_t i = 0; i < timers.size(); ++i) {
        int fires = 0;
        // The 1e-9 absorbs rounding: a timer due at 0.1 + 0.2 = 0.30000000000000004 still fires
        // when now is 0.3. Hitting the cap leaves dueAt in the past, so the remaining fires come
        // on later ticks.
        while (!timers[i].cancelled && timers[i].dueAt <= now + 1e-9 && fires++ < MAX_FIRES_PER_TICK) {
            if (timers[i].period > 0) {
                // With period 0.5, dueAt 1.0 and now 2.2 it fires for 1.0, 1.5 and 2.0, then waits
                // for 2.5.
                timers[i].dueAt += timers[i].period;  // keeps the overshoot: no drift
            } else {
                timers[i].cancelled = true;  // one-shot: done before it runs, so Cancel from inside is a no-op
            }
            auto fn = timers[i].fn;  // the callback may cancel (not erase) its own timer
            fn();
        }
    }
    ticking = false;
    std::erase_if(timers, [](const Timer& t) { return t.cancelled; });
    for (auto& t : added)
        if (!t.cancelled) timers.push_back(std::move(t));
    added.clear();
}
