#pragma once
// The one way for work finished on another thread (HTTP worker, auth
// callbacks, audio) to reach the game: Post from any thread, and the scene
// runs the queue on the main thread at the start of each frame.
#include <functional>

namespace MainThread {
void Post(std::function<void()> fn);  // thread-safe; runs on the main thread, in posting order
size_t Drain();                       // runs what is queued (including what those calls post); returns how many ran
size_t Pending();                     // queued calls not yet run
// Called (on the posting thread) when a post finds the queue empty, so a
// loop asleep between frames wakes to run it; empty to stop. Thread-safe.
void SetWaker(std::function<void()> wake);
}  // namespace MainThread
