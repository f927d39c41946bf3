#include "backend/store/SqliteTreeStore.h"

#include "backend/store/PageChecksums.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

namespace backend {
namespace {

constexpr int BUSY_TIMEOUT_MS = 10000;  // another process (an operator's "get") may hold the file briefly
constexpr std::size_t MAX_BATCH = 512;
constexpr std::size_t MAX_IDLE_READERS = 32;
// WAL frames (pages) after which the checkpoint thread copies them back;
// SQLite's own automatic checkpoint would do it inside a commit instead.
constexpr int CHECKPOINT_FRAMES = 1000;
// Under a steady stream of commits a checkpoint never sees the WAL whole
// (frames land behind it as it copies), so SQLite can never start the WAL
// again from the beginning and it grows without end (and every read gets
// slower). Past this many frames the checkpoint thread copies in passes
// until only a few frames are left, then holds the next commit back while
// it copies those (and flushes the database): the WAL restarts at that
// commit, which waits only for the last few pages and one flush.
constexpr int RESTART_FRAMES = 8192;
// What the last, gated pass may have left to copy; more passes run first.
constexpr int CATCH_UP_FRAMES = 64;
// Passes before the gated one even if more is left (the WAL still restarts,
// the commit just waits longer): a writer faster than the copying cannot
// keep the WAL from restarting.
constexpr int MAX_PASSES = 8;
// The WAL file is cut back to this once restarted: above the RESTART_FRAMES
// (about 34 MB of 4 KB pages) it reaches in a cycle and what lands while the
// checkpoint catches up, so after the first cycle every commit rewrites
// blocks the file already has. Appending instead makes each flush carry the
// file's new size and blocks too (a filesystem journal commit): on this
// project's virtual disk a 4 KB write and fdatasync took p50 0.39 / p99 1.0 ms
// appending and 0.16 / 0.34 ms rewriting (bench_DiskSyncBench).
constexpr const char* WAL_SIZE_LIMIT = "PRAGMA journal_size_limit=50331648";  // 48 MB

// Every path is bound as a parameter; no SQL text is ever built from input.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS tree_leaves ("
    " path TEXT PRIMARY KEY,"  // BINARY collation: bytewise order, so a subtree is one key range
    " kind INTEGER NOT NULL,"
    " value TEXT NOT NULL) WITHOUT ROWID";

}  // namespace

struct SqliteTreeStore::Connection {
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;

    // writer
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    std::vector<sqlite3_stmt*> deleteKeys;  // by key count: DELETE ... WHERE path IN (?1, ..., ?n), made on first use
    sqlite3_stmt* deleteRange = nullptr;
    sqlite3_stmt* deleteAll = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* holds = nullptr;  // a row at ?1 or in [?2, ?3)
    // reader
    sqlite3_stmt* selectNode = nullptr;
    sqlite3_stmt* selectAll = nullptr;

    ~Connection() {
        for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
        if (db != nullptr) sqlite3_close_v2(db);
    }

    bool Open(const std::string& file, bool create) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(file.c_str(), &db, flags, page_checksums::VfsName()) != SQLITE_OK) {
            spdlog::error("store: cannot open SQLite database: {}", db != nullptr ? sqlite3_errmsg(db) : "out of memory");
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
        // Checks each page's cells as it is read, so more damage is found
        // (and reported as SQLITE_CORRUPT) instead of being read as rows.
        return Exec("PRAGMA cell_size_check=ON");
    }

    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            spdlog::error("store: SQLite prepare failed: {}", sqlite3_errmsg(db));
            return nullptr;
        }
        statements.push_back(statement);
        return statement;
    }

    bool Exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            spdlog::error("store: SQLite: {}", message != nullptr ? message : "error");
            sqlite3_free(message);
            return false;
        }
        return true;
    }

    // The text holds only placeholders; the keys themselves are bound.
    sqlite3_stmt* DeleteKeys(std::size_t count) {
        if (deleteKeys.size() <= count) deleteKeys.resize(count + 1, nullptr);
        if (deleteKeys[count] == nullptr) {
            std::string sql = "DELETE FROM tree_leaves WHERE path IN (?1";
            for (std::size_t i = 2; i <= count; ++i) sql += ", ?" + std::to_string(i);
            deleteKeys[count] = Prepare((sql + ")").c_str());
        }
        return deleteKeys[count];
    }

    // Runs a statement that returns no rows; parameters are already bound.
    bool Run(sqlite3_stmt* statement) {
        int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) spdlog::error("store: SQLite write failed: {}", sqlite3_errmsg(db));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return rc == SQLITE_DONE;
    }
};

namespace {

void Bind(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string Column(sqlite3_stmt* statement, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index))) : std::string();
}

}  // namespace

namespace {

// The file's structure checked before anything is served from it: every
// page, index and record format (quick_check; it reads the whole file
// once, about a second per GB). A damaged file is refused, not served in
// part.
bool Undamaged(SqliteTreeStore::Connection& connection, const std::string& file) {
    sqlite3_stmt* check = connection.Prepare("PRAGMA quick_check(1)");
    if (check == nullptr) return false;
    const int rc = sqlite3_step(check);
    const bool ok = rc == SQLITE_ROW && Column(check, 0) == "ok";
    if (!ok) {
        std::string problem = rc == SQLITE_ROW           ? Column(check, 0)
                              : rc == SQLITE_IOERR_DATA ? std::string("a page fails its checksum")
                                                        : std::string(sqlite3_errmsg(connection.db));
        std::replace(problem.begin(), problem.end(), '\n', ' ');
        spdlog::error("store: the SQLite database {} is damaged ({}); refusing to serve it: restore it from a backup",
                      file, problem);
    }
    sqlite3_reset(check);
    return ok;
}

// A file made before pages carried checksums is rewritten once with them
// (VACUUM: the whole file, about a second per GB, and as much free disk
// again), so damage is found in every file this store serves rather than
// only in new ones. The check of the structure runs first: a damaged file
// is refused, never rewritten into a sound-looking one. If the rewrite
// fails (a full disk) the file is served as before and the next open tries
// again.
void AddPageChecksums(SqliteTreeStore::Connection& writer, const std::string& file) {
    // Every page into the file itself, so its header tells what it holds.
    writer.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    if (page_checksums::Checked(writer.db)) return;
    spdlog::info("store: adding page checksums to the SQLite database {} (rewrites it once)", file);
    const auto start = std::chrono::steady_clock::now();
    int reserve = page_checksums::PAGE_CHECKSUM_BYTES;
    sqlite3_file_control(writer.db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
    if (!writer.Exec("VACUUM") || !writer.Exec("PRAGMA wal_checkpoint(TRUNCATE)") || !page_checksums::Checked(writer.db)) {
        spdlog::warn("store: could not add page checksums to {}; serving it without them until the next start", file);
        return;
    }
    spdlog::info("store: page checksums added in {:.1f} s",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

SqliteTreeStore::SqliteTreeStore(std::string file)
    : GroupCommitStore(std::numeric_limits<std::size_t>::max(), MAX_BATCH), file(std::move(file)) {}

SqliteTreeStore::~SqliteTreeStore() {
    Drain();
    if (checkpointer.joinable()) {
        {
            std::lock_guard lock(checkpointMutex);
            stopping = true;
        }
        checkpointWanted.notify_one();
        checkpointer.join();
    }
    if (walFile >= 0) ::close(walFile);
}

void SqliteTreeStore::Checkpoints() {
    std::unique_lock lock(checkpointMutex);
    while (true) {
        checkpointWanted.wait(lock, [&] { return walLong || stopping; });
        if (stopping) return;
        walLong = false;
        lock.unlock();
        int copiedBefore = -1;
        for (int pass = 0; pass < MAX_PASSES; ++pass) {
            int copied = 0;
            if (!Checkpoint(&copied)) break;
            const int frames = walFrames.load(std::memory_order_relaxed);
            if (frames < RESTART_FRAMES) break;
            // A reader on an older snapshot holds the rest back: copying
            // again gets no further until it ends (the next ask retries).
            if (copied == copiedBefore) break;
            copiedBefore = copied;
            if (frames - copied <= CATCH_UP_FRAMES || pass == MAX_PASSES - 1) {
                CatchUp();
                break;
            }
        }
        lock.lock();
    }
}

bool SqliteTreeStore::Checkpoint(int* copied) {
    // PASSIVE never waits for the writer or readers; what it cannot copy
    // now goes with the next one.
    int frames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(checkpointConnection->db, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, copied);
    if (rc == SQLITE_OK) return true;
    if (rc != SQLITE_BUSY) spdlog::warn("store: SQLite checkpoint failed: {}", sqlite3_errmsg(checkpointConnection->db));
    return false;
}

void SqliteTreeStore::CatchUp() {
    {
        std::unique_lock lock(gateMutex);
        catchingUp = true;
        gateChanged.wait(lock, [&] { return !committing; });
    }
    // No commit runs now: once this copies the last frames, the WAL is
    // whole in the database and the next commit starts it from the top.
    int copied = 0;
    Checkpoint(&copied);
    {
        std::lock_guard lock(gateMutex);
        catchingUp = false;
    }
    gateChanged.notify_all();
}

StoreResult<std::unique_ptr<TreeStore>> SqliteTreeStore::Open(const std::string& file) {
    std::unique_ptr<SqliteTreeStore> store(new SqliteTreeStore(file));
    auto writer = std::make_unique<Connection>();
    if (!writer->Open(file, true)) return Error::Unavailable;
    // A new file is made with room for each page's checksum; an existing
    // one keeps its header's layout until AddPageChecksums below.
    int reserve = page_checksums::PAGE_CHECKSUM_BYTES;
    sqlite3_file_control(writer->db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);

    // WAL lets readers run beside the writer. NORMAL writes each commit to
    // the WAL without waiting for the disk; Persist flushes it before any
    // caller hears of its write, and checkpoints still flush the WAL before
    // copying it and the database after.
    sqlite3_stmt* mode = writer->Prepare("PRAGMA journal_mode=WAL");
    bool wal = mode != nullptr && sqlite3_step(mode) == SQLITE_ROW && Column(mode, 0) == "wal";
    if (mode != nullptr) sqlite3_reset(mode);
    if (!wal) {
        spdlog::error("store: SQLite database cannot use the WAL journal");
        return Error::Unavailable;
    }
    if (!writer->Exec("PRAGMA synchronous=NORMAL") || !writer->Exec(SCHEMA)) return Error::Unavailable;
    if (!Undamaged(*writer, file)) return Error::Storage;
    AddPageChecksums(*writer, file);
    // The WAL exists now (WAL mode made it) and stays while the writer is open.
    const char* walName = sqlite3_filename_wal(sqlite3_db_filename(writer->db, "main"));
    store->walFile = walName != nullptr ? ::open(walName, O_RDONLY | O_CLOEXEC) : -1;
    if (store->walFile < 0) {
        spdlog::error("store: cannot open the SQLite WAL to flush it: {}", std::strerror(errno));
        return Error::Unavailable;
    }

    // The checkpoint connection flushes the WAL before copying it and the
    // database after, so a checkpoint never loses a commit.
    auto checkpoint = std::make_unique<Connection>();
    if (!checkpoint->Open(file, false) || !checkpoint->Exec("PRAGMA synchronous=FULL")) return Error::Unavailable;
    store->checkpointConnection = std::move(checkpoint);
    if (!writer->Exec("PRAGMA wal_autocheckpoint=0") || !writer->Exec(WAL_SIZE_LIMIT)) return Error::Unavailable;
    sqlite3_wal_hook(
        writer->db,
        [](void* self, sqlite3*, const char*, int frames) {
            auto& store = *static_cast<SqliteTreeStore*>(self);
            store.walFrames.store(frames, std::memory_order_relaxed);
            // Once per CHECKPOINT_FRAMES new frames: the WAL stays long until
            // the next commit after a checkpoint restarts it, and asking on
            // every commit meanwhile would checkpoint (and fsync) for nothing.
            if (frames < store.framesAsked) store.framesAsked = 0;
            if (frames - store.framesAsked >= CHECKPOINT_FRAMES) {
                store.framesAsked = frames;
                {
                    std::lock_guard lock(store.checkpointMutex);
                    store.walLong = true;
                }
                store.checkpointWanted.notify_one();
            }
            return SQLITE_OK;
        },
        store.get());

    Connection& w = *writer;
    w.begin = w.Prepare("BEGIN IMMEDIATE");
    w.commit = w.Prepare("COMMIT");
    w.rollback = w.Prepare("ROLLBACK");
    w.deleteRange = w.Prepare("DELETE FROM tree_leaves WHERE path >= ?1 AND path < ?2");
    w.deleteAll = w.Prepare("DELETE FROM tree_leaves");
    w.insert = w.Prepare("INSERT INTO tree_leaves (path, kind, value) VALUES (?1, ?2, ?3)");
    w.holds = w.Prepare(
        "SELECT 1 FROM tree_leaves WHERE path = ?1"
        " UNION ALL SELECT 1 FROM tree_leaves WHERE path >= ?2 AND path < ?3 LIMIT 1");
    if (!w.begin || !w.commit || !w.rollback || !w.deleteRange || !w.deleteAll || !w.insert || !w.holds)
        return Error::Unavailable;
    store->writerConnection = std::move(writer);

    std::unique_ptr<Connection> reader = store->OpenReader();
    if (!reader) return Error::Unavailable;
    store->idleReaders.push_back(std::move(reader));

    store->checkpointer = std::thread([raw = store.get()] { raw->Checkpoints(); });
    store->OpenForWrites(1, true);  // SQLite has one writer at a time anyway; its commits are flushed later
    return std::unique_ptr<TreeStore>(std::move(store));
}

std::unique_ptr<SqliteTreeStore::Connection> SqliteTreeStore::OpenReader() {
    auto reader = std::make_unique<Connection>();
    if (!reader->Open(file, false) || !reader->Exec("PRAGMA query_only=1")) return nullptr;
    // One statement, so both halves read the same snapshot.
    reader->selectNode = reader->Prepare(
        "SELECT path, kind, value FROM tree_leaves WHERE path = ?1"
        " UNION ALL SELECT path, kind, value FROM tree_leaves WHERE path >= ?2 AND path < ?3");
    reader->selectAll = reader->Prepare("SELECT path, kind, value FROM tree_leaves");
    if (reader->selectNode == nullptr || reader->selectAll == nullptr) return nullptr;
    return reader;
}

StoreResult<std::vector<rows::Row>> SqliteTreeStore::ReadRows(const std::string& path) {
    std::unique_ptr<Connection> reader;
    {
        std::lock_guard lock(readersMutex);
        if (!idleReaders.empty()) {
            reader = std::move(idleReaders.back());
            idleReaders.pop_back();
        }
    }
    if (!reader) reader = OpenReader();
    if (!reader) return Error::Unavailable;

    sqlite3_stmt* select = path.empty() ? reader->selectAll : reader->selectNode;
    std::string low = rows::RangeLow(path);
    std::string high = rows::RangeHigh(path);
    if (!path.empty()) {
        Bind(select, 1, path);
        Bind(select, 2, low);
        Bind(select, 3, high);
    }
    std::vector<rows::Row> found;
    int rc;
    bool damaged = false;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        rows::Row row;
        row.path = Column(select, 0);
        const int kind = sqlite3_column_int(select, 1);
        row.kind = static_cast<rows::Kind>(kind);
        row.value = Column(select, 2);
        // What the index gives back must be what it can hold: a known kind,
        // inside the range asked for, in ascending order. Anything else is
        // a damaged page read as rows, and part of a record is no answer.
        const bool inRange = path.empty() || row.path == path || (row.path >= low && row.path < high);
        const bool inOrder = found.empty() || found.back().path < row.path || found.back().path == path;
        if (kind < 0 || kind > static_cast<int>(rows::Kind::Bool) || !inRange || !inOrder) {
            damaged = true;
            break;
        }
        found.push_back(std::move(row));
    }
    if (damaged || (rc & 0xff) == SQLITE_CORRUPT || rc == SQLITE_IOERR_DATA) {
        spdlog::error("store: the SQLite database {} is damaged ({}); restore it from a backup", file,
                      damaged ? "rows out of place"
                      : rc == SQLITE_IOERR_DATA ? "a page fails its checksum"
                                                : sqlite3_errmsg(reader->db));
    } else if (rc != SQLITE_DONE) {
        spdlog::error("store: SQLite read failed: {}", sqlite3_errmsg(reader->db));
    }
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
    if (damaged || rc != SQLITE_DONE) return Error::Storage;
    {
        std::lock_guard lock(readersMutex);
        if (idleReaders.size() < MAX_IDLE_READERS) idleReaders.push_back(std::move(reader));
    }
    return found;
}

bool SqliteTreeStore::ApplyWrite(const rows::Prepared& write) {
    Connection& w = *writerConnection;
    if (write.path.empty()) {
        if (!w.Run(w.deleteAll)) return false;
    } else {
        // The node itself and any leaf above it that the new rows replace.
        sqlite3_stmt* keys = w.DeleteKeys(write.ancestors.size() + 1);
        if (keys == nullptr) return false;
        int index = 1;
        for (const std::string& ancestor : write.ancestors) Bind(keys, index++, ancestor);
        Bind(keys, index, write.path);
        if (!w.Run(keys)) return false;
        std::string low = rows::RangeLow(write.path);
        std::string high = rows::RangeHigh(write.path);
        Bind(w.deleteRange, 1, low);
        Bind(w.deleteRange, 2, high);
        if (!w.Run(w.deleteRange)) return false;
    }
    for (const rows::Row& row : write.rows) {
        Bind(w.insert, 1, row.path);
        sqlite3_bind_int(w.insert, 2, static_cast<int>(row.kind));
        Bind(w.insert, 3, row.value);
        if (!w.Run(w.insert)) return false;
    }
    return true;
}

StoreResult<bool> SqliteTreeStore::Holds(const std::string& path) {
    Connection& w = *writerConnection;
    const std::string low = rows::RangeLow(path);
    const std::string high = rows::RangeHigh(path);
    Bind(w.holds, 1, path);
    Bind(w.holds, 2, low);
    Bind(w.holds, 3, high);
    const int rc = sqlite3_step(w.holds);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) spdlog::error("store: SQLite read failed: {}", sqlite3_errmsg(w.db));
    sqlite3_reset(w.holds);
    sqlite3_clear_bindings(w.holds);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Error::Storage;
    return rc == SQLITE_ROW;
}

bool SqliteTreeStore::RunTransaction(const std::vector<Pending*>& batch) {
    Connection& w = *writerConnection;
    if (!w.Run(w.begin)) return false;
    for (Pending* pending : batch) {
        // Checked here, on the one writer inside its transaction: no other
        // write can land between the check and the writes.
        pending->result = Error::Success;
        for (const rows::Prepared& write : pending->writes) {
            if (!write.onlyIfAbsent) continue;
            StoreResult<bool> held = Holds(write.path);
            if (!held) {
                if (sqlite3_get_autocommit(w.db) == 0) w.Run(w.rollback);
                return false;
            }
            if (*held) pending->result = Error::Exists;
        }
        if (pending->result == Error::Exists) continue;
        for (const rows::Prepared& write : pending->writes) {
            if (!ApplyWrite(write)) {
                if (sqlite3_get_autocommit(w.db) == 0) w.Run(w.rollback);
                return false;
            }
        }
    }
    if (w.Run(w.commit)) return true;
    if (sqlite3_get_autocommit(w.db) == 0) w.Run(w.rollback);
    return false;
}

void SqliteTreeStore::CommitBatch(const std::vector<Pending*>& batch, std::size_t) {
    // Marks the commit as running while it runs, whatever way it ends (a
    // throw included), so the checkpoint's last pass never waits forever.
    struct Committing {
        SqliteTreeStore& store;
        explicit Committing(SqliteTreeStore& s) : store(s) {
            std::unique_lock lock(store.gateMutex);
            store.gateChanged.wait(lock, [&] { return !store.catchingUp; });
            store.committing = true;
        }
        ~Committing() {
            {
                std::lock_guard lock(store.gateMutex);
                store.committing = false;
            }
            store.gateChanged.notify_all();
        }
    } gate(*this);
    if (!RunTransaction(batch)) {
        if (batch.size() == 1) {
            batch.front()->result = Error::Storage;
        } else {
            // One request may have broken the shared transaction: run each alone so only it fails.
            for (Pending* pending : batch) {
                if (!RunTransaction({pending})) pending->result = Error::Storage;
            }
        }
    }
}

Error SqliteTreeStore::Persist() {
    // Only the flusher calls this, after the commits it acknowledges have
    // returned: one flush of the WAL covers them all.
    if (syncFailed) return Error::Storage;
    if (::fdatasync(walFile) != 0) {
        spdlog::error("store: flushing the SQLite WAL failed: {}", std::strerror(errno));
        syncFailed = true;  // a failed flush may have dropped data: nothing is acknowledged after it
        return Error::Storage;
    }
    return Error::Success;
}

}  // namespace backend
