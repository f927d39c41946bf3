#pragma once
// The engine-independent half of a tree store: checks and prepares every
// write in the caller's thread, then hands it to a writer thread that
// commits whatever has queued up meanwhile in a single transaction (group
// commit): a caller blocks until the transaction holding its write is
// durable, and many callers share one fsync. SQLite has one writer; a
// database server can take several, whose commits overlap. An engine
// supplies the range read and the batch commit.
#include "backend/store/TreeRows.h"
#include "backend/store/TreeStore.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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
        bool done = false;
    };

    GroupCommitStore(std::size_t maxPathBytes, std::size_t maxBatch);  // maxPathBytes: longest full path the engine can index
    void StartWriters(std::size_t count);  // call once the engine is ready to commit; writer i calls CommitBatch(batch, i)
    void StopWriters();  // call first in the engine's destructor: drains the queue, joins the writers

    virtual Result<std::vector<rows::Row>> ReadRows(const std::string& path) = 0;  // the node's own row and its descendants, one snapshot
    virtual void CommitBatch(const std::vector<Pending*>& batch, std::size_t writer) = 0;  // one transaction if it can; sets every Pending's result

private:
    Result<> Submit(Result<std::vector<rows::Prepared>> prepared);
    void WriterLoop(std::size_t writer);

    const std::size_t maxPathBytes;
    const std::size_t maxBatch;
    std::mutex mutex;
    std::condition_variable wake;      // writers wait for work
    std::condition_variable finished;  // callers wait for their batch
    std::deque<Pending*> queue;
    bool closing = false;
    std::vector<std::thread> writers;
};

}  // namespace backend
