#pragma once
// The tree on a SQLite file: WAL journal, one writer connection used by
// the group commit's committer thread, and a pool of reader
// connections that never wait for the writer. A write is acknowledged only
// once the WAL holding it is flushed to disk (it survives a crash or power
// cut), but that flush runs after the commit, outside the writer: the next
// batch commits while earlier ones wait for the disk, and one flush covers
// every commit that finished before it started. Checkpoints (copying the
// WAL back into the database) run on a thread of their own, off the path
// of every write; to let the WAL start again from the top (so it stays
// bounded) the last pass holds one commit back while it copies the few
// frames the earlier passes left.
// A damaged file is not served: the store refuses to open one that fails
// SQLite's quick_check or whose pages fail their checksums
// (PageChecksums.h), and a read that meets damage (a page whose checksum
// fails, one SQLite finds malformed, or rows out of their place in the
// index) answers Error::Storage, never the part of a record it got. A file
// made before the checksums is rewritten with them once, as it opens.
#include "backend/store/GroupCommitStore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace backend {

class SqliteTreeStore final : public GroupCommitStore {
public:
    static StoreResult<std::unique_ptr<TreeStore>> Open(const std::string& file);  // creates the file and table if missing; Error::Storage for a damaged file
    ~SqliteTreeStore() override;

    struct Connection;  // a sqlite3 handle with its prepared statements

private:
    explicit SqliteTreeStore(std::string file);

    StoreResult<std::vector<rows::Row>> ReadRows(const std::string& path) override;
    void CommitBatch(const std::vector<Pending*>& batch, std::size_t writer) override;

    std::unique_ptr<Connection> OpenReader();
    bool ApplyWrite(const rows::Prepared& write);
    bool RunTransaction(const std::vector<Pending*>& batch);  // all or nothing; a request whose node is taken gets Error::Exists
    StoreResult<bool> Holds(const std::string& path);  // whether the node has a leaf or children; writer thread, inside its transaction
    Error Persist() override;
    void Checkpoints();              // the checkpoint thread
    bool Checkpoint(int* copied);    // one PASSIVE pass; copied: frames in the database so far; false if it stopped short
    void CatchUp();                  // the last pass, with commits held back so the next one restarts the WAL

    const std::string file;
    std::unique_ptr<Connection> writerConnection;
    std::mutex readersMutex;
    std::vector<std::unique_ptr<Connection>> idleReaders;

    int walFile = -1;  // the WAL, opened by us only to flush it
    bool syncFailed = false;  // flusher thread only
    std::atomic<int> walFrames = 0;  // frames in the WAL after the last commit; written by the committer
    int framesAsked = 0;      // WAL frames when a checkpoint was last asked for; committer thread only

    std::unique_ptr<Connection> checkpointConnection;
    std::mutex checkpointMutex;
    std::condition_variable checkpointWanted;
    bool walLong = false;  // the WAL has outgrown its checkpoint size
    bool stopping = false;
    std::thread checkpointer;

    std::mutex gateMutex;  // lets the last checkpoint pass run between two commits
    std::condition_variable gateChanged;
    bool committing = false;  // a batch's transaction is running
    bool catchingUp = false;  // the last pass runs or waits for the commit to end; no new one starts

};

}  // namespace backend
