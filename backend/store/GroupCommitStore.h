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
#include "backend/store/TreeRows.h"
#include "backend/store/TreeStore.h"

#include <condition_variable>
#include <deque>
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
        bool taken = false;                  // in a leader's batch
        bool done = false;                   // its batch is committed (or failed)
    };

    GroupCommitStore(std::size_t maxPathBytes, std::size_t maxBatch);  // maxPathBytes: longest full path the engine can index
    void OpenForWrites(std::size_t slots);  // call once the engine is ready; CommitBatch(batch, slot) runs for slot < slots, never two at once on one slot
    void Drain();  // call first in the engine's destructor: refuses new calls, waits for every write handed in

    virtual Result<std::vector<rows::Row>> ReadRows(const std::string& path) = 0;  // the node's own row and its descendants, one snapshot
    virtual void CommitBatch(const std::vector<Pending*>& batch, std::size_t slot) = 0;  // one transaction if it can; sets every Pending's result

private:
    Result<> Submit(Result<std::vector<rows::Prepared>> prepared);
    void Lead(std::unique_lock<std::mutex>& lock);  // commits one batch from the queue on a free slot

    const std::size_t maxPathBytes;
    const std::size_t maxBatch;
    std::mutex mutex;
    std::condition_variable changed;  // a batch finished: some caller is done, and a slot is free
    std::deque<Pending*> queue;       // handed in, not yet taken by a leader
    std::vector<bool> slotBusy;       // empty until OpenForWrites
    std::size_t leading = 0;          // batches being committed
    bool closing = false;
};

}  // namespace backend
