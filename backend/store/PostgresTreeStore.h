#pragma once
// The tree in PostgreSQL (or any engine speaking its protocol), through
// libpq: the same one-row-per-leaf table, path as bytea so the primary key
// orders bytewise. A few writer connections (the group-commit slots) each
// send a batch as one pipelined transaction that first takes
// advisory locks on the nodes it writes (so overlapping writes, from this
// server or another, take turns); reads use a pool of connections.
#include "backend/store/GroupCommitStore.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace backend {

// A btree entry must fit a third of an 8 kB page; longer full paths are
// refused up front rather than failing inside the database.
inline constexpr std::size_t POSTGRES_MAX_PATH_BYTES = 2600;

class PostgresTreeStore final : public GroupCommitStore {
public:
    static StoreResult<std::unique_ptr<TreeStore>> Open(const std::string& conninfo);  // creates the table if missing
    ~PostgresTreeStore() override;

    struct Connection;  // a PGconn with its prepared statements

private:
    explicit PostgresTreeStore(std::string conninfo);

    StoreResult<std::vector<rows::Row>> ReadRows(const std::string& path) override;
    void CommitBatch(const std::vector<Pending*>& batch, std::size_t writer) override;

    std::unique_ptr<Connection> Connect(bool writer);
    StoreResult<std::vector<rows::Row>> ReadOn(Connection& reader, const std::string& path);
    Error RunTransaction(const std::vector<Pending*>& batch, std::size_t writer);

    const std::string conninfo;
    std::vector<std::unique_ptr<Connection>> writerConnections;  // one per group-commit slot
    std::mutex readersMutex;
    std::vector<std::unique_ptr<Connection>> idleReaders;
};

}  // namespace backend
