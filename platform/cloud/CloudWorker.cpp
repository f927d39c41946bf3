/*
 * Runs one thread that loops over what is due: a task first, then the front write, then a
 * checkpoint, and otherwise sleep. After each piece of work the loop starts over, so a stop or a
 * new task is noticed before the next write. The mutex is released while outside code runs, which
 * lets that code call Schedule or Pause without a deadlock.
 */
#include "platform/cloud/CloudWorker.h"

#include <algorithm>

CloudWorker::CloudWorker(const WriteQueue& queue, Cloud cloud)
    : queue(queue), cloud(std::move(cloud)), thread([this] { Run(); }) {}

CloudWorker::~CloudWorker() { Stop(); }

void CloudWorker::Appended() {
    ++appendsSinceCheckpoint;
    { std::lock_guard lock(mutex); }   // the worker is either before its check or waiting: no lost wake-up
    wake.notify_one();
}

void CloudWorker::Schedule(Task task) {
    {
        std::lock_guard lock(mutex);
        if (!stopping) {
            tasks.push_back(std::move(task));
            // Makes sure the task is empty after the move, so the cancel below fires only for a
            // task that was turned away.
            task = {};
        }
    }
    if (task.cancel) task.cancel();   // stopping: it would never run
    wake.notify_one();
}

void CloudWorker::RetryNow() {
    std::lock_guard lock(mutex);
    retryAt = {};
}

std::chrono::milliseconds CloudWorker::Pause() const {
    std::lock_guard lock(mutex);
    return pause;
}

void CloudWorker::Stop(const std::function<void()>& interrupt) {
    // After the first Stop the thread is no longer joinable, so the destructor's call does
    // nothing.
    if (!thread.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (interrupt) interrupt();
    thread.join();
    // No lock is needed here: the worker has been joined, and Schedule adds nothing once stopping
    // is set.
    for (auto& task : tasks) {
        if (task.cancel) task.cancel();
    }
    tasks.clear();
}

void CloudWorker::Run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (!tasks.empty()) {
            Task task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task.run();
            lock.lock();
            continue;
        }
        const bool waiting = queue.Size() > 0;
        if (waiting && std::chrono::steady_clock::now() >= retryAt) {
            lock.unlock();
            const Outcome outcome = cloud.applyFront();
            lock.lock();
            if (outcome == Outcome::Later) {
                // With 50 ms and 5000 ms the pauses run 50, 100, 200 and so on to 3200, then stay
                // at 5000.
                pause = pause.count() == 0 ? cloud.firstRetry : std::min(pause * 2, cloud.longestRetry);
                retryAt = std::chrono::steady_clock::now() + pause;
            } else {
                pause = std::chrono::milliseconds(0);
            }
            continue;
        }
        if (cloud.checkpoint && appendsSinceCheckpoint >= cloud.appendsPerCheckpoint) {
            appendsSinceCheckpoint = 0;
            lock.unlock();
            cloud.checkpoint();
            lock.lock();
            continue;
        }
        if (waiting)
            wake.wait_until(lock, retryAt);
        else
            wake.wait(lock);
    }
}
