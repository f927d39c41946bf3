#pragma once
// The remote cloud's writes waiting for the server, oldest first, kept in a
// SQLite file in the data folder so that neither a lost connection nor a
// restart of the app loses or reorders them.
//
// Appends come from the game's thread and commit without waiting for the
// disk (WAL, synchronous=NORMAL, no checkpoints on that connection): a
// write survives the app being killed the moment Append returns, and the
// game never waits for a disk flush.
//
// After a power cut the file holds the queue as it was at some earlier
// commit (WAL frames are checksummed in a chain, so what survives is a
// prefix of the commits): writes appended later are lost, and writes
// removed later come back. The sender makes that harmless: before it
// sends a write it makes every append so far durable (MakeDurable, one
// flush for a whole backlog). So a write that came back was sent together
// with every later write that had been sent, and they are sent again in
// the same order; re-applying such a run of writes leaves the tree as it
// was (each write sets its node whole). Removals need no flush.
//
// The whole queue is mirrored in memory for reads that overlay it.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/CloudDatabase.h"

struct sqlite3;

struct QueuedWrite {
    enum class Op { SetValue = 0, SetRaw = 1, Remove = 2 };

    std::int64_t seq = 0;    // order of the writes; given by Append
    std::string uid;         // who wrote it: sent only as that user
    Op op = Op::Remove;
    std::string path;        // normalised slash path
    std::string kind;        // SetValue: "text", "int32", "float64", "float32", "bool"
    nlohmann::json value;    // SetValue: the scalar; SetRaw: the subtree in the database's form (null removes)

    std::string Body() const;   // the request body as the server takes it
    backend::Value Leaf() const;    // SetValue: the typed value again

    // Writes checked as far as the device can: none for a number that is
    // not finite, text that is not UTF-8, or raw text that is not JSON.
    static std::optional<QueuedWrite> SetValueOf(std::string path, const backend::Value& value);
    static std::optional<QueuedWrite> SetRawOf(std::string path, std::string_view json);
    static QueuedWrite RemoveOf(std::string path);
};

class WriteQueue {
public:
    static std::unique_ptr<WriteQueue> Open(const std::string& file, std::string& error);  // creates it when missing
    ~WriteQueue();

    void Append(QueuedWrite& write);                  // gives it the next seq; a disk failure keeps it for this run only (logged)
    std::optional<QueuedWrite> Front() const;          // the oldest, none when empty
    void MakeDurable(std::int64_t seq);                // before sending seq: every append up to it survives a power cut
    void PopFront(std::int64_t seq);                   // the front is done (the server took it, or refused it for good)
    void Checkpoint();                                 // folds the journal into the file; the sender's thread, now and then
    std::vector<QueuedWrite> Snapshot() const;         // every waiting write, oldest first
    std::vector<QueuedWrite> WritesOf(const std::string& uid) const;  // that user's waiting writes, oldest first: what a read overlays
    std::size_t Size() const;
    bool HasWritesOf(const std::string& uid) const;

private:
    WriteQueue() = default;

    mutable std::mutex mutex;
    std::deque<QueuedWrite> pending;
    std::int64_t nextSeq = 1;
    std::int64_t durableSeq = 0;   // appends up to here are flushed; the sender's thread only
    sqlite3* appender = nullptr;   // the game's thread
    sqlite3* sender = nullptr;     // the sender's thread: flushes, deletes and checkpoints
};

// The node at `path` as the server answered it, with the waiting writes
// (oldest first) laid over it, in the database's form: what a read shows
// once they have all arrived.
nlohmann::json OverlayWrites(nlohmann::json node, const std::string& path, const std::vector<QueuedWrite>& writes);
