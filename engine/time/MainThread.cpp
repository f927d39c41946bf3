/*
 * Hands work from other threads to whichever thread calls Drain, through one mutex-guarded queue.
 * Post appends a call and wakes a sleeping loop; Drain takes calls from the front until none
 * remain.
 */
#include "engine/time/MainThread.h"

#include <deque>
#include <mutex>

namespace {
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::deque<std::function<void()>>& Queue() {
    static std::deque<std::function<void()>> q;
    return q;
}
std::function<void()>& Waker() {
    static std::function<void()> w;
    return w;
}
}  // namespace

namespace MainThread {
void Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(Mutex());
    const bool wasEmpty = Queue().empty();
    Queue().push_back(std::move(fn));
    // The waker runs with the mutex held, so it must not call back into these functions.
    if (wasEmpty && Waker()) Waker()();  // one wake per batch: the loop drains everything queued
}

void SetWaker(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(Mutex());
    Waker() = std::move(wake);
}

size_t Drain() {
    size_t ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            if (Queue().empty()) return ran;
            fn = std::move(Queue().front());
            Queue().pop_front();
        }
        // Runs with the lock released, so fn may itself call Post.
        fn();
        ++ran;
    }
}

size_t Pending() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Queue().size();
}
}  // namespace MainThread
