#include "engine/time/Routine.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace {
// The scheduler and entry whose routine is being resumed right now. A wait
// records its frame there, so awaitables need no pointer to the scheduler.
thread_local Routines* activeScheduler = nullptr;
}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle) handle.destroy();
        handle = other.handle;
        other.handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle) handle.destroy();
}

void Wait::await_suspend(std::coroutine_handle<> h) const {
    assert(activeScheduler && activeScheduler->running && "co_await Wait outside a started Routine");
    auto* e = activeScheduler->Running();
    e->leaf = h;
    e->wakeAt = activeScheduler->now + seconds;
}

void NextFrame::await_suspend(std::coroutine_handle<> h) const {
    assert(activeScheduler && activeScheduler->running && "co_await NextFrame outside a started Routine");
    auto* e = activeScheduler->Running();
    e->leaf = h;
    e->wakeAt = -1;
    e->startedFrame = activeScheduler->frame;
}

Routines::Routines() = default;
Routines::~Routines() = default;

Routines::Handle Routines::Start(Routine routine, const void* owner) {
    if (routine.Done()) return 0;
    Handle h = nextHandle++;
    auto leaf = routine.handle;
    entries.push_back(Entry{h, std::move(routine), owner, leaf, -1, frame, false});
    Resume(entries.size() - 1);
    return h;
}

Routines::Entry* Routines::Running() {
    for (auto& e : entries)
        if (e.handle == running) return &e;
    return nullptr;
}

void Routines::Resume(size_t index) {
    auto* previousScheduler = activeScheduler;
    const Handle previousRunning = running;
    activeScheduler = this;
    // Entries may grow while resuming (a routine starts another): keep the handle, not the pointer.
    const Handle h = entries[index].handle;
    running = h;
    auto leaf = entries[index].leaf;
    entries[index].leaf = {};
    leaf.resume();
    // Re-find the entry: the vector may have reallocated.
    for (auto& e : entries)
        if (e.handle == h) {
            if (e.root.Done()) e.stopped = true;
            break;
        }
    running = previousRunning;
    activeScheduler = previousScheduler;
}

bool Routines::Stop(Handle handle) {
    for (auto& e : entries)
        if (e.handle == handle && !e.stopped) {
            e.stopped = true;
            return true;
        }
    return false;
}

void Routines::StopOwner(const void* owner) {
    if (!owner) return;
    for (auto& e : entries)
        if (e.owner == owner) e.stopped = true;
}

bool Routines::IsRunning(Handle handle) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.handle == handle && !e.stopped; });
}

size_t Routines::Count() const {
    return std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.stopped; });
}

bool Routines::WantsNextFrame() const {
    return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return !e.stopped && e.wakeAt < 0; });
}

double Routines::NextWake() const {
    double wake = std::numeric_limits<double>::infinity();
    for (const Entry& e : entries)
        if (!e.stopped && e.wakeAt >= 0) wake = std::min(wake, e.wakeAt);
    return wake;
}

void Routines::BeginFrame(double time, uint64_t frameIndex) {
    now = time;
    frame = frameIndex;
}

void Routines::Tick() {
    const size_t existing = entries.size();  // routines started during this tick wait for the next
    for (size_t i = 0; i < existing; ++i) {
        auto& e = entries[i];
        if (e.stopped || !e.leaf) continue;
        const bool due = e.wakeAt < 0 ? e.startedFrame < frame : e.wakeAt <= now + 1e-9;
        if (due) Resume(i);
    }
    // Stopped frames are destroyed here, never while one of them is on the stack.
    if (!running) std::erase_if(entries, [](const Entry& e) { return e.stopped; });
}
