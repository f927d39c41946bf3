#pragma once
// The engine-independent half of a tree store: checks and prepares every
// write in the caller's thread, then commits it by group commit. Callers
// queue their writes; whenever a writer slot is free, one waiting caller
// becomes the leader, takes everything queued so far and commits it as one
// transaction while later callers queue up behind it. Each caller returns
// once the transaction holding its write is durable, and many callers
// share one fsync; no thread is handed work, so a lone writer commits at
// once. SQLite has one slot; a database server can take several, whose
// commits overlap. An engine supplies the range read and the batch commit.
// Callers wait on their own batch, not on the store: a commit wakes only
// the writers it holds, plus one caller of the next batch to lead it, so
// under load the waiters do not stampede one mutex on every commit.
#include "backend/store/TreeRows.h"
#include "backend/store/TreeStore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace backend {

class GroupCommitStore : public TreeStore {
public:
    ~GroupCommitStore() override;

    Result<nlohmann::json> Read(std::string_view path) override;
    Result<> SetValue(std::string_view path, const Value& value) override;
    Result<> SetRaw(std::string_view path, const nlohmann::json& json) override;
    Result<> Remove(std::string_view path) override;
    Result<> Apply(const std::vector<Write>& writes) override;
    void Close() override;

protected:
    // One caller's request waiting for its transaction; lives on the caller's stack.
    struct Pending {
        std::vector<rows::Prepared> writes;  // applied in order, all or none
        std::size_t bytes = 0;
        Error result = Error::Success;       // set by CommitBatch
    };

    GroupCommitStore(std::size_t maxPathBytes, std::size_t maxBatch);  // maxPathBytes: longest full path the engine can index
    void OpenForWrites(std::size_t slots);  // call once the engine is ready; CommitBatch(batch, slot) runs for slot < slots, never two at once on one slot
    void Drain();  // call first in the engine's destructor: refuses new calls, waits for every write handed in

    virtual Result<std::vector<rows::Row>> ReadRows(const std::string& path) = 0;  // the node's own row and its descendants, one snapshot
    virtual void CommitBatch(const std::vector<Pending*>& batch, std::size_t slot) = 0;  // one transaction if it can; sets every Pending's result
    // Makes every batch committed so far durable, for engines whose commit
    // leaves the flush to disk for later; runs outside any slot, so the next
    // batch can commit meanwhile. An engine whose commit is durable keeps this.
    virtual Error Persist() { return Error::Success; }

private:
    // Callers whose writes share one transaction; shared by them and its leader.
    struct Batch {
        std::vector<Pending*> members;
        std::size_t bytes = 0;
        bool taken = false;       // a leader has it (under the store's mutex)
        std::mutex mutex;         // guards turn and done for the waits below
        std::condition_variable changed;
        std::uint32_t turn = 0;   // bumped (under both mutexes) when a slot frees for this batch: one member should lead
        bool done = false;        // committed (or failed); every member's result is set
    };

    Result<> Submit(Result<std::vector<rows::Prepared>> prepared);
    void Lead(std::unique_lock<std::mutex>& lock);  // commits the oldest open batch on a free slot
    static void Wake(Batch& batch);                 // under the store's mutex: one member of the batch should lead

    const std::size_t maxPathBytes;
    const std::size_t maxBatch;
    std::mutex mutex;
    std::condition_variable idle;     // the last batch finished: Drain may be waiting for it
    std::deque<std::shared_ptr<Batch>> open;  // batches still taking writes, oldest first; none taken yet
    std::vector<bool> slotBusy;       // empty until OpenForWrites
    std::size_t committing = 0;       // slots busy
    std::size_t leading = 0;          // batches being committed or persisted
    bool closing = false;
};

}  // namespace backend
