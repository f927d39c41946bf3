#pragma once
// Timed steps written as straight-line code:
//
//     Routine Celebrate() {
//         co_await Wait(0.7);        // seconds of game time
//         co_await NextFrame();
//         co_await CountUp();        // another Routine, resumed when it ends
//     }
//     routines.Start(Celebrate(), this);
//
// A routine runs synchronously until its first wait. Cancelling destroys the
// whole chain of frames, so nothing after the wait ever runs.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <vector>

class Routines;

class Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;  // the routine awaiting this one
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle(other.handle) { other.handle = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Done() const { return !handle || handle.done(); }

    // Awaiting a routine runs it as a child of the current one.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        handle.promise().continuation = parent;
        return handle;
    }
    void await_resume() const noexcept {}

private:
    friend class Routines;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
    std::coroutine_handle<promise_type> handle;
};

struct Wait {  // co_await Wait(seconds): resumes on the first frame at least that much later
    double seconds;
    explicit Wait(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {  // co_await NextFrame(): resumes on the next frame
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

class Routines {
public:
    using Handle = uint64_t;  // 0 is never valid

    Routines();
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    Handle Start(Routine routine, const void* owner = nullptr);  // runs it now up to its first wait
    bool Stop(Handle handle);                 // destroys it; true when it was running
    void StopOwner(const void* owner);        // every routine of that owner
    bool IsRunning(Handle handle) const;
    size_t Count() const;                     // running routines, for tests
    bool WantsNextFrame() const;              // some routine waits on NextFrame (or has not reached a wait)
    double NextWake() const;                  // game time the earliest Wait ends; infinity when none

    void BeginFrame(double now, uint64_t frame);  // the scene sets the frame's time before anything runs
    void Tick();                              // resumes what is due; the scene calls this once per frame

private:
    struct Entry {
        Handle handle;
        Routine root;
        const void* owner;
        std::coroutine_handle<> leaf;  // the innermost frame that is waiting
        double wakeAt;                 // game time; < 0 for "next frame"
        uint64_t startedFrame;
        bool stopped;
    };
    void Resume(size_t index);
    Entry* Running();  // the entry being resumed, found by handle (the vector may have grown)

    friend struct Wait;
    friend struct NextFrame;
    std::vector<Entry> entries;
    Handle nextHandle = 1;
    double now = 0;
    uint64_t frame = 0;
    Handle running = 0;  // the entry being resumed; its waits register there
};
