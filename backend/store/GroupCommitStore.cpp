/*
 * Gathers writes from many threads into batches and answers each one when its batch is done.
 * Submit queues a request, a committer takes a batch, CommitBatch sets the results and Finish runs
 * the callbacks, with Persist in between when the flush is left for later. One mutex guards the
 * queue, inFlight and the state flags, while flushMutex guards the hand-over to the flusher; the
 * two are never held together. OpenForWrites must come before the first write, and Drain must run
 * while the engine is still whole, as the threads call its virtual methods.
 */
#include "backend/store/GroupCommitStore.h"

#include <spdlog/spdlog.h>

#include <pthread.h>

namespace backend {
namespace {
// A batch stops growing here so one commit never holds more than a few
// requests' worth of memory.
constexpr std::size_t MAX_BATCH_BYTES = 2 * MAX_REQUEST_BYTES;

// A blocking call's wait for its own acknowledgement.
struct Waiter {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    Error result = Error::Success;
};
}  // namespace

GroupCommitStore::GroupCommitStore(std::size_t maxPathBytes, std::size_t maxBatch)
    : maxPathBytes(maxPathBytes), maxBatch(maxBatch) {}

// After the engine's destructor has drained, this finds nothing in flight and no thread to join.
// It cannot replace that call, because the engine's part of the object is already gone here.
GroupCommitStore::~GroupCommitStore() { Drain(); }

void GroupCommitStore::OpenForWrites(std::size_t slots, bool flushesLaterIn) {
    std::lock_guard lock(mutex);
    open = true;
    flushesLater = flushesLaterIn;
    // The slot is captured by value, as the loop variable changes while the threads start.
    for (std::size_t slot = 0; slot < slots; ++slot) committers.emplace_back([this, slot] { Committer(slot); });
    if (flushesLater) flusher = std::thread([this] { Flusher(); });
}

// Stops in stages: refuse new writes, wait for those in flight, end the committers, and end the
// flusher last, so that it outlives every thread that can hand it a batch. Finish must not reach
// this through a callback: that write still counts in inFlight, so the wait would not end.
void GroupCommitStore::Drain() {
    {
        std::unique_lock lock(mutex);
        closing = true;
        // Submit checks closing under this same mutex, so from here inFlight can only fall.
        idle.wait(lock, [&] { return inFlight == 0; });
        stopping = true;
    }
    queuedOrStop.notify_all();
    for (auto& committer : committers) {
        if (committer.joinable()) committer.join();
    }
    {
        std::lock_guard lock(flushMutex);
        flusherStopping = true;
    }
    flushWanted.notify_all();
    if (flusher.joinable()) flusher.join();
}

void GroupCommitStore::Close() { Drain(); }

StoreResult<nlohmann::json> GroupCommitStore::Read(std::string_view path) {
    StoreResult<std::vector<std::string>> keys = Paths::Split(path);
    if (!keys) return keys.Error();
    {
        std::lock_guard lock(mutex);
        if (closing) return Error::Unavailable;
    }
    std::string joined = Paths::Join(*keys);
    StoreResult<std::vector<rows::Row>> found = ReadRows(joined);
    if (!found) return found.Error();
    return rows::Assemble(joined, *found);
}

StoreResult<> GroupCommitStore::SetValue(std::string_view path, const Value& value) {
    return Apply({Write{std::string(path), value}});
}

StoreResult<> GroupCommitStore::SetRaw(std::string_view path, const nlohmann::json& json) {
    return Apply({Write{std::string(path), json}});
}

StoreResult<> GroupCommitStore::Remove(std::string_view path) { return Apply({Write{std::string(path), Write::Remove{}}}); }

// The callback refers to the waiter on this stack, which holds because the wait ends only once
// done is set. If Submit answers at once, done is already true and the wait returns immediately.
// Called from a callback on the only committer, this would wait for a commit that the same thread
// has to make.
StoreResult<> GroupCommitStore::Apply(const std::vector<Write>& writes) {
    Waiter waiter;
    Submit(rows::PrepareAll(writes, maxPathBytes), [&waiter](Error result) {
        // Notified under the lock: the waiter cannot return (and free itself)
        // before this is done with it.
        std::lock_guard lock(waiter.mutex);
        waiter.result = result;
        waiter.done = true;
        waiter.doneChanged.notify_one();
    });
    std::unique_lock lock(waiter.mutex);
    waiter.doneChanged.wait(lock, [&] { return waiter.done; });
    return waiter.result;
}

void GroupCommitStore::ApplyAsync(const std::vector<Write>& writes, WriteDone done) {
    Submit(rows::PrepareAll(writes, maxPathBytes), std::move(done));
}

void GroupCommitStore::Submit(StoreResult<std::vector<rows::Prepared>> prepared, WriteDone done) {
    if (!prepared) return done(prepared.Error());
    if (prepared->empty()) return done(Error::Success);
    auto pending = std::make_unique<Pending>();
    pending->writes = std::move(*prepared);
    for (const rows::Prepared& write : pending->writes) pending->bytes += write.bytes;
    pending->done = std::move(done);
    {
        // The check and the count share one lock: either Drain sees this write in inFlight, or the
        // write sees closing.
        std::lock_guard lock(mutex);
        if (closing || !open) {
            pending->result = Error::Unavailable;
        } else {
            ++inFlight;
            queued.push_back(std::move(pending));
        }
    }
    // Queueing moved the pointer away, so one that is still set means the write was refused. Its
    // callback runs outside the mutex and may therefore submit again.
    if (pending) return pending->done(pending->result);
    queuedOrStop.notify_one();
}

void GroupCommitStore::Committer(std::size_t slot) {
    pthread_setname_np(pthread_self(), "store-commit");
    std::unique_lock lock(mutex);
    while (true) {
        queuedOrStop.wait(lock, [&] { return !queued.empty() || stopping; });
        // Stopping ends the thread only when the queue is empty, so a queued write is still
        // committed.
        if (queued.empty()) return;
        // Everything queued so far, in order, while it fits one batch.
        Batch batch;
        std::size_t bytes = 0;
        // The first request is taken whatever its size, or one above the limit would block the
        // queue for good. With requests of 60, 30 and 20 percent of MAX_BATCH_BYTES, the first two
        // go in (90) and the third waits, as it would make 110.
        while (!queued.empty() && batch.owned.size() < maxBatch &&
               (batch.owned.empty() || bytes + queued.front()->bytes <= MAX_BATCH_BYTES)) {
            bytes += queued.front()->bytes;
            batch.members.push_back(queued.front().get());
            batch.owned.push_back(std::move(queued.front()));
            queued.pop_front();
        }
        const bool more = !queued.empty();
        lock.unlock();
        if (more) queuedOrStop.notify_one();  // another slot may take the rest meanwhile
        try {
            CommitBatch(batch.members, slot);
        } catch (const std::exception& e) {
            spdlog::error("store: commit failed: {}", e.what());
            // After an exception every member is reported as failed, even one whose result was
            // already set.
            for (Pending* pending : batch.members) pending->result = Error::Storage;
        }
        if (flushesLater) {
            lock.lock();
            // This may be out of date a moment later, which only changes which thread flushes, not
            // whether the batch is flushed.
            const bool nothingQueued = queued.empty();
            lock.unlock();
            bool handedOver = false;
            {
                std::lock_guard flushLock(flushMutex);
                // With nothing behind it there is no next commit to overlap:
                // flushing here saves the hand-over to the flusher.
                if (!nothingQueued || flushing || !toFlush.empty()) {
                    toFlush.push_back(std::move(batch));
                    handedOver = true;
                } else {
                    flushing = true;
                }
            }
            if (!handedOver) {
                std::vector<Batch> mine;
                mine.push_back(std::move(batch));
                FlushAndFinish(mine);
                std::lock_guard flushLock(flushMutex);
                flushing = false;
                handedOver =
                    !toFlush.empty();  // handed over by another slot meanwhile: the flusher waited for this one
            }
            // The flusher sleeps on while flushing is set, so batches queued during this thread's
            // own flush need a fresh wake-up.
            if (handedOver) flushWanted.notify_one();
        } else {
            Finish(batch);
        }
        lock.lock();
    }
}

void GroupCommitStore::Flusher() {
    pthread_setname_np(pthread_self(), "store-flush");
    std::unique_lock lock(flushMutex);
    while (true) {
        // When stopping, it still flushes what is left in toFlush before it returns.
        flushWanted.wait(lock, [&] { return (!toFlush.empty() && !flushing) || (toFlush.empty() && flusherStopping); });
        if (toFlush.empty()) return;
        std::vector<Batch> batches = std::move(toFlush);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly before other
        // threads add to it.
        toFlush.clear();
        flushing = true;
        lock.unlock();
        FlushAndFinish(batches);
        lock.lock();
        flushing = false;
    }
}

void GroupCommitStore::FlushAndFinish(std::vector<Batch>& batches) {
    // One flush covers every batch committed before it began, these among them.
    const Error persisted = Persist();
    for (Batch& batch : batches) {
        if (persisted != Error::Success) {
            for (Pending* pending : batch.members) {
                // A member whose commit failed keeps its own error.
                if (pending->result == Error::Success) pending->result = persisted;
            }
        }
        Finish(batch);
    }
}

void GroupCommitStore::Finish(Batch& batch) {
    for (Pending* pending : batch.members) {
        // Caught one by one, so a throwing callback neither stops the other acknowledgements nor
        // keeps inFlight from falling.
        try {
            pending->done(pending->result);
        } catch (const std::exception& e) {
            spdlog::error("store: a write's acknowledgement failed: {}", e.what());
        }
    }
    const std::size_t finished = batch.members.size();
    batch.members.clear();
    // The requests and their callbacks are freed before inFlight falls, so nothing they captured
    // is still held when Drain stops waiting.
    batch.owned.clear();
    std::lock_guard lock(mutex);
    inFlight -= finished;
    if (inFlight == 0) idle.notify_all();
}

}  // namespace backend
