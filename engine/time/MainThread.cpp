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
}  // namespace

namespace MainThread {
void Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(Mutex());
    Queue().push_back(std::move(fn));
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
        fn();
        ++ran;
    }
}

size_t Pending() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Queue().size();
}
}  // namespace MainThread
