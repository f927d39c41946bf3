#pragma once
// The tree on a SQLite file: WAL journal, synchronous=FULL (an acknowledged
// write survives a crash or power cut), one writer connection used by
// whichever caller leads the current group commit, and a pool of reader
// connections that never wait for the writer.
#include "backend/store/GroupCommitStore.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace backend {

class SqliteTreeStore final : public GroupCommitStore {
public:
    static Result<std::unique_ptr<TreeStore>> Open(const std::string& file);  // creates the file and table if missing
    ~SqliteTreeStore() override;

    struct Connection;  // a sqlite3 handle with its prepared statements

private:
    explicit SqliteTreeStore(std::string file);

    Result<std::vector<rows::Row>> ReadRows(const std::string& path) override;
    void CommitBatch(const std::vector<Pending*>& batch, std::size_t writer) override;

    std::unique_ptr<Connection> OpenReader();
    bool ApplyWrite(const rows::Prepared& write);
    bool RunTransaction(const std::vector<Pending*>& batch);  // all or nothing

    const std::string file;
    std::unique_ptr<Connection> writerConnection;
    std::mutex readersMutex;
    std::vector<std::unique_ptr<Connection>> idleReaders;
};

}  // namespace backend
