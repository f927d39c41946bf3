#pragma once
// The one thread of a cloud client that drains its queue of writes, oldest
// first. The cloud says how to apply the front write (applyFront answers
// Done, Dropped or Later); the worker says when: at once while writes wait,
// and after a Later with a pause that doubles from firstRetry up to
// longestRetry, so a cloud that cannot take writes now is not hammered and
// no write is skipped. Done or Dropped ends the pause.
//
// A cloud may also hand the worker tasks: its own calls that must run on
// this thread, in order with the writes. A waiting task runs before the
// next write; one that never ran is cancelled when the worker stops. With
// nothing else due, the worker checkpoints the queue if the cloud asks for
// it (every so many appends), then sleeps until a write, a task or the end
// of the pause.
//
// Threads: applyFront, the tasks and the checkpoint run on the worker's
// thread; Pause is for applyFront. Appended, Schedule and RetryNow may be
// called from any thread, Stop from any but the worker's (the cancelled
// tasks run on the thread that stops it). A completion that must reach the
// game goes through PostCompletion (MainThread::Post).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/time/MainThread.h"
#include "platform/cloud/WriteQueue.h"

class CloudWorker {
public:
    enum class Outcome { Done, Dropped, Later };  // the front write was applied, dropped for good, or must wait

    struct Cloud {
        std::function<Outcome()> applyFront{};     // applies (or drops) the oldest write; Done when there is none
        std::chrono::milliseconds firstRetry{};    // the pause after the first Later
        std::chrono::milliseconds longestRetry{};  // the pause never grows past this
        std::function<void()> checkpoint{};        // optional: folds the queue's journal into its file
        std::size_t appendsPerCheckpoint = 0;      // with checkpoint: how many appends between two
    };
    struct Task {
        std::function<void()> run;     // on the worker
        std::function<void()> cancel;  // when the worker stops first (on the stopping thread)
    };

    CloudWorker(const WriteQueue& queue, Cloud cloud);  // starts the thread; build it last, once the cloud is ready
    ~CloudWorker();                                      // Stop()
    CloudWorker(const CloudWorker&) = delete;
    CloudWorker& operator=(const CloudWorker&) = delete;

    void Appended();            // any thread: a write was appended to the queue
    void Schedule(Task task);   // any thread: runs before the next write; cancelled at once once stopping
    void RetryNow();            // any thread: the cloud answers again, so a waiting write need not wait out its pause
    std::chrono::milliseconds Pause() const;  // from applyFront: the pause now; 0 unless the last write had to wait
    // No task or write starts after it; `interrupt` (when given) cuts short
    // the one in hand; then the thread is joined and the tasks that never ran
    // are cancelled. A second call does nothing.
    void Stop(const std::function<void()>& interrupt = {});

private:
    void Run();

    const WriteQueue& queue;
    Cloud cloud;
    mutable std::mutex mutex;  // guards the fields below
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    std::chrono::steady_clock::time_point retryAt{};
    std::chrono::milliseconds pause{0};
    std::atomic<std::size_t> appendsSinceCheckpoint{0};
    std::thread thread;  // last: starts once everything above is ready
};

// Hands a completion to the main thread (MainThread::Post); none when done is empty.
template <typename Result>
void PostCompletion(std::function<void(const Result&)> done, Result result) {
    if (done) MainThread::Post([done = std::move(done), result = std::move(result)] { done(result); });
}
