#pragma once
// The engine-independent half of a tree store: checks and prepares every
// write in the caller's thread, then commits it by group commit. Writes
// queue up; one committer thread per writer slot takes everything queued so
// far (up to a batch's limits) and commits it as one transaction while
// later writes queue behind it, so many writes share one commit and one
// flush. SQLite has one slot; a database server takes several, whose
// commits overlap. An engine whose commit leaves the flush to disk for
// later (SQLite's WAL) gets a flusher thread: it flushes every batch
// committed so far in one go while the committer already runs the next.
// A write is acknowledged (its callback runs, or its blocking call returns)
// only once it is durable. An engine supplies the range read, the batch
// commit and the flush.
#include "backend/store/TreeRows.h"
#include "backend/store/TreeStore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace backend {

class GroupCommitStore : public TreeStore {
public:
    ~GroupCommitStore() override;

    StoreResult<nlohmann::json> Read(std::string_view path) override;
    StoreResult<> SetValue(std::string_view path, const Value& value) override;
    StoreResult<> SetRaw(std::string_view path, const nlohmann::json& json) override;
    StoreResult<> Remove(std::string_view path) override;
    StoreResult<> Apply(const std::vector<Write>& writes) override;
    void ApplyAsync(const std::vector<Write>& writes, WriteDone done) override;
    void Close() override;

protected:
    // One request waiting for its transaction.
    struct Pending {
        std::vector<rows::Prepared> writes;  // applied in order, all or none
        std::size_t bytes = 0;
        Error result = Error::Success;       // set by CommitBatch
        WriteDone done;
    };

    GroupCommitStore(std::size_t maxPathBytes, std::size_t maxBatch);  // maxPathBytes: longest full path the engine can index
    // Call once the engine is ready: starts a committer per slot (CommitBatch(batch, slot) never runs twice at
    // once on one slot) and, when flushesLater, the flusher that calls Persist.
    void OpenForWrites(std::size_t slots, bool flushesLater = false);
    void Drain();  // call first in the engine's destructor: refuses new writes, finishes every one handed in, stops the threads

    virtual StoreResult<std::vector<rows::Row>> ReadRows(const std::string& path) = 0;  // the node's own row and its descendants, one snapshot
    virtual void CommitBatch(const std::vector<Pending*>& batch, std::size_t slot) = 0;  // one transaction if it can; sets every Pending's result
    // Makes every batch committed so far durable, for engines that open with
    // flushesLater; runs on the flusher thread beside the next commit, or on
    // the committer when nothing waits behind it (never two at once).
    virtual Error Persist() { return Error::Success; }

private:
    struct Batch {
        std::vector<std::unique_ptr<Pending>> owned;
        std::vector<Pending*> members;
    };

    void Submit(StoreResult<std::vector<rows::Prepared>> prepared, WriteDone done);
    void Committer(std::size_t slot);
    void Flusher();
    void FlushAndFinish(std::vector<Batch>& batches);  // Persist, then acknowledge
    void Finish(Batch& batch);                         // acknowledges every member

    const std::size_t maxPathBytes;
    const std::size_t maxBatch;

    std::mutex mutex;
    std::condition_variable queuedOrStop;
    std::condition_variable idle;       // the last write in flight finished: Drain may be waiting for it
    std::deque<std::unique_ptr<Pending>> queued;
    std::size_t inFlight = 0;           // handed in, not yet acknowledged
    bool open = false;
    bool closing = false;
    bool stopping = false;

    std::vector<std::thread> committers;
    bool flushesLater = false;
    std::mutex flushMutex;
    std::condition_variable flushWanted;
    std::vector<Batch> toFlush;
    bool flushing = false;  // a Persist is running (on the flusher or a committer); only one at a time
    bool flusherStopping = false;
    std::thread flusher;
};

}  // namespace backend
