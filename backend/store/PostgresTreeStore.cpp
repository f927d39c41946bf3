#include "backend/store/PostgresTreeStore.h"

#include <libpq-fe.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

namespace backend {
namespace {

constexpr std::size_t MAX_BATCH = 256;
// Writer connections (group-commit slots): while one waits for its commit
// to reach disk, the others run their statements, and the server flushes
// their commits together. Eight keep 64 busy clients at about twice the
// writes of four on loopback; more gained nothing.
constexpr std::size_t WRITERS = 8;
constexpr std::size_t MAX_IDLE_READERS = 32;
constexpr int MAX_CONFLICT_RETRIES = 8;
// A write of this many leaves or more replaces its node's whole key range:
// one range delete and a plain insert. Overwriting row by row in place
// (below) suits small writes, but a large subtree's upsert costs about
// twice the plain insert, and its delete one range per new leaf; a
// 100,000-leaf overwrite took 1.0 s that way, about half as long this way.
constexpr std::size_t REPLACE_LEAVES = 1000;
// Results the server may hold back before we read them; keeps a pipelined
// batch far below the socket buffers, so neither side blocks on the other.
constexpr int MAX_OUTSTANDING = 256;

constexpr unsigned OID_INT2 = 21;
constexpr unsigned OID_BYTEA = 17;
constexpr unsigned OID_INT8 = 20;
constexpr unsigned OID_BOOL = 16;
constexpr unsigned OID_INT2_ARRAY = 1005;
constexpr unsigned OID_INT8_ARRAY = 1016;
constexpr unsigned OID_BOOL_ARRAY = 1000;
constexpr unsigned OID_BYTEA_ARRAY = 1001;

constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS tree_leaves ("
    " path bytea PRIMARY KEY,"  // bytea compares bytewise, so a subtree is one key range
    " kind smallint NOT NULL,"
    " value bytea NOT NULL)";

void Quiet(void*, const char*) {}  // "relation already exists, skipping" and the like

void PutInt32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A one-dimensional array in PostgreSQL's binary wire format.
template <typename Each>
std::string BinaryArray(unsigned elementOid, std::size_t count, Each&& element) {
    std::string out;
    PutInt32(out, count == 0 ? 0 : 1);  // dimensions
    PutInt32(out, 0);                   // no nulls
    PutInt32(out, elementOid);
    if (count > 0) {
        PutInt32(out, static_cast<std::uint32_t>(count));
        PutInt32(out, 1);  // lower bound
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto item = element(i);  // a view where the element is stored already: no copy per element
        PutInt32(out, static_cast<std::uint32_t>(item.size()));
        out.append(item.data(), item.size());
    }
    return out;
}

std::string Int2(int value) {
    return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Int8(std::uint64_t value) {
    std::string out;
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// FNV-1a: the same number for the same path in every process and build.
std::uint64_t LockKey(std::string_view path) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Transaction-scoped advisory locks that make overlapping writes take
// turns, in this server and in any other on the same database: a write
// holds its node exclusively and every node above it (the root too)
// shared. Writes to disjoint subtrees share only shared locks and never
// wait for each other; a write to a node and one inside it always do.
// One batch takes all its locks in one statement, in key order, so two
// batches cannot deadlock over them.
std::map<std::uint64_t, bool> BatchLocks(const std::vector<const rows::Prepared*>& writes) {
    std::map<std::uint64_t, bool> locks;  // key -> exclusive
    for (const rows::Prepared* write : writes) {
        if (!write->path.empty()) locks.emplace(LockKey(""), false);
        std::string_view path = write->path;
        for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1))
            locks.emplace(LockKey(path.substr(0, slash)), false);
        locks[LockKey(path)] = true;
    }
    return locks;
}

// Binary parameters for one statement, kept alive until it is sent.
struct Params {
    std::vector<std::string> values;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;

    void Add(std::string value) { values.push_back(std::move(value)); }
    void Finish() {
        for (const std::string& value : values) {
            pointers.push_back(value.data());
            lengths.push_back(static_cast<int>(value.size()));
            formats.push_back(1);
        }
    }
};

enum class Outcome {
    Committed,   // every statement ran (and a COMMIT among them committed)
    Conflict,    // another transaction won; safe to run again
    Failed,
    NotStarted,  // the connection was gone before the server ran anything; safe to run again
    Broken,      // the connection broke midway: whether the commit landed is unknown
};

// Statements sent back to back in libpq's pipeline mode: one round trip for
// a whole batch instead of one per statement.
class Pipeline {
public:
    explicit Pipeline(PGconn* conn) : conn(conn) { ok = PQenterPipelineMode(conn) == 1; }

    void SendText(const char* sql) {
        if (!ok) return;
        if (PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 1) != 1) return Break();
        Sent(nullptr);
    }

    // found, when given, is set to whether the statement returned a row.
    void SendPrepared(const char* name, Params& params, bool* found = nullptr) {
        if (!ok) return;
        params.Finish();
        if (PQsendQueryPrepared(conn, name, static_cast<int>(params.values.size()), params.pointers.data(),
                                params.lengths.data(), params.formats.data(), 1) != 1)
            return Break();
        Sent(found);
    }

    Outcome Finish() {
        if (ok && PQpipelineSync(conn) != 1) Break();
        Collect();
        if (ok) {
            PGresult* sync = PQgetResult(conn);
            if (sync == nullptr || PQresultStatus(sync) != PGRES_PIPELINE_SYNC) Break();
            PQclear(sync);
        }
        if (ok) PQexitPipelineMode(conn);
        if (!ok || PQstatus(conn) != CONNECTION_OK) return succeeded == 0 ? Outcome::NotStarted : Outcome::Broken;
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) PQclear(PQexec(conn, "ROLLBACK"));
        if (sqlstate.empty()) return Outcome::Committed;
        if (sqlstate == "40001" || sqlstate == "40P01") return Outcome::Conflict;
        spdlog::error("store: PostgreSQL write failed ({}): {}", sqlstate, message);
        return Outcome::Failed;
    }

private:
    void Sent(bool* found) {
        answers.push_back(found);
        if (++outstanding < MAX_OUTSTANDING) return;
        if (PQsendFlushRequest(conn) != 1 || PQflush(conn) != 0) return Break();
        Collect();
    }

    void Collect() {
        while (ok && outstanding > 0) {
            PGresult* result = PQgetResult(conn);
            if (result == nullptr) return Break();
            ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) ++succeeded;
            if (bool* found = answers.front(); found != nullptr) *found = status == PGRES_TUPLES_OK && PQntuples(result) > 0;
            answers.pop_front();
            if (status == PGRES_FATAL_ERROR && sqlstate.empty()) {
                const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
                sqlstate = state != nullptr ? state : "?????";
                message = PQresultErrorMessage(result);
            }
            PQclear(result);
            PGresult* end = PQgetResult(conn);  // each statement's results end with a null
            if (end != nullptr) {
                PQclear(end);
                return Break();
            }
            --outstanding;
        }
    }

    void Break() {
        ok = false;
        if (message.empty()) message = PQerrorMessage(conn);
    }

    PGconn* conn;
    bool ok = false;
    int outstanding = 0;
    std::deque<bool*> answers;  // per statement not yet collected, in order: where its found goes
    int succeeded = 0;  // results that came back fine
    std::string sqlstate;
    std::string message;
};

}  // namespace

struct PostgresTreeStore::Connection {
    PGconn* conn = nullptr;
    ~Connection() {
        if (conn != nullptr) PQfinish(conn);
    }
};

namespace {

bool Command(PGconn* conn, const char* sql, bool tolerateDuplicate = false) {
    PGresult* result = PQexec(conn, sql);
    ExecStatusType status = PQresultStatus(result);
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        // Two servers creating the table at once: the loser sees a duplicate.
        bool duplicate = state != nullptr && (std::strcmp(state, "42P07") == 0 || std::strcmp(state, "23505") == 0);
        ok = tolerateDuplicate && duplicate;
        if (!ok) spdlog::error("store: PostgreSQL: {}", PQresultErrorMessage(result));
    }
    PQclear(result);
    return ok;
}

bool PrepareStatement(PGconn* conn, const char* name, const char* sql, std::vector<unsigned> types) {
    std::vector<Oid> oids(types.begin(), types.end());
    PGresult* result = PQprepare(conn, name, sql, static_cast<int>(oids.size()), oids.data());
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) spdlog::error("store: PostgreSQL prepare failed: {}", PQresultErrorMessage(result));
    PQclear(result);
    return ok;
}

std::uint16_t ReadInt2(const char* bytes) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]));
}

}  // namespace

PostgresTreeStore::PostgresTreeStore(std::string conninfo)
    : GroupCommitStore(POSTGRES_MAX_PATH_BYTES, MAX_BATCH), conninfo(std::move(conninfo)) {}

PostgresTreeStore::~PostgresTreeStore() { Drain(); }

StoreResult<std::unique_ptr<TreeStore>> PostgresTreeStore::Open(const std::string& conninfo) {
    std::unique_ptr<PostgresTreeStore> store(new PostgresTreeStore(conninfo));
    for (std::size_t i = 0; i < WRITERS; ++i) {
        store->writerConnections.push_back(store->Connect(true));
        if (!store->writerConnections.back()) return Error::Unavailable;
    }
    std::unique_ptr<Connection> reader = store->Connect(false);
    if (!reader) return Error::Unavailable;
    store->idleReaders.push_back(std::move(reader));
    store->OpenForWrites(WRITERS);
    return std::unique_ptr<TreeStore>(std::move(store));
}

std::unique_ptr<PostgresTreeStore::Connection> PostgresTreeStore::Connect(bool writer) {
    auto connection = std::make_unique<Connection>();
    connection->conn = PQconnectdb(conninfo.c_str());
    PGconn* conn = connection->conn;
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
        // libpq's message names host and database, never the password.
        spdlog::error("store: cannot connect to PostgreSQL: {}", conn != nullptr ? PQerrorMessage(conn) : "out of memory");
        return nullptr;
    }
    PQsetNoticeProcessor(conn, Quiet, nullptr);
    // Every statement here is an index lookup, and one plan serves all
    // parameters: plan once, and never fall back to scanning the table
    // (a plan made while the table was small would otherwise stick).
    // Engines without these settings keep their defaults.
    PQclear(PQexec(conn, "SET enable_seqscan = off"));
    PQclear(PQexec(conn, "SET plan_cache_mode = force_generic_plan"));
    // A generic plan cannot see how few rows its parameters reach, so on a
    // large table its cost passes the JIT thresholds and every batch spent
    // ~130 ms compiling a statement that runs in 0.1 ms. Custom plans
    // instead cost planning on every batch; at 100,000 players, 64 writers:
    // 820 writes/s with JIT, 3,200/s with custom plans, 34,600/s without JIT.
    PQclear(PQexec(conn, "SET jit = off"));
    if (writer) {
        // A commit is acknowledged only once it is flushed to disk.
        if (!Command(conn, "SET synchronous_commit = on") || !Command(conn, SCHEMA, true)) return nullptr;
        if (!PrepareStatement(conn, "lock_nodes",
                              "SELECT count(*) FROM (SELECT CASE WHEN x THEN pg_advisory_xact_lock(k)"
                              " ELSE pg_advisory_xact_lock_shared(k) END"
                              " FROM unnest($1, $2) WITH ORDINALITY AS t(k, x, n) ORDER BY n) AS taken",
                              {OID_INT8_ARRAY, OID_BOOL_ARRAY}) ||
            // Every delete is a list of key ranges (see DeletedRanges), one
            // index range scan each: the cost follows the rows deleted and
            // the leaves written, never their product.
            !PrepareStatement(conn, "delete_ranges",
                              "DELETE FROM tree_leaves t USING unnest($1, $2) AS r(low, high)"
                              " WHERE t.path >= r.low AND t.path < r.high",
                              {OID_BYTEA_ARRAY, OID_BYTEA_ARRAY}) ||
            !PrepareStatement(conn, "delete_all", "DELETE FROM tree_leaves", {}) ||
            !PrepareStatement(conn, "holds_any",
                              "SELECT 1 FROM tree_leaves t, unnest($1, $2) AS r(low, high)"
                              " WHERE t.path >= r.low AND t.path < r.high LIMIT 1",
                              {OID_BYTEA_ARRAY, OID_BYTEA_ARRAY}) ||
            // For leaves whose range was emptied first: none can conflict.
            !PrepareStatement(conn, "insert_leaves",
                              "INSERT INTO tree_leaves (path, kind, value) SELECT * FROM unnest($1, $2, $3)",
                              {OID_BYTEA_ARRAY, OID_INT2_ARRAY, OID_BYTEA_ARRAY}) ||
            !PrepareStatement(conn, "write_leaves",
                              "INSERT INTO tree_leaves (path, kind, value) SELECT * FROM unnest($1, $2, $3)"
                              " ON CONFLICT (path) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                              {OID_BYTEA_ARRAY, OID_INT2_ARRAY, OID_BYTEA_ARRAY}))
            return nullptr;
    } else {
        if (!PrepareStatement(conn, "select_node",
                              "SELECT path, kind, value FROM tree_leaves WHERE path = $1"
                              " UNION ALL SELECT path, kind, value FROM tree_leaves WHERE path >= $2 AND path < $3",
                              {OID_BYTEA, OID_BYTEA, OID_BYTEA}) ||
            !PrepareStatement(conn, "select_all", "SELECT path, kind, value FROM tree_leaves", {}))
            return nullptr;
    }
    return connection;
}

StoreResult<std::vector<rows::Row>> PostgresTreeStore::ReadOn(Connection& reader, const std::string& path) {
    PGresult* result;
    if (path.empty()) {
        result = PQexecPrepared(reader.conn, "select_all", 0, nullptr, nullptr, nullptr, 1);
    } else {
        Params params;
        params.Add(path);
        params.Add(rows::RangeLow(path));
        params.Add(rows::RangeHigh(path));
        params.Finish();
        result = PQexecPrepared(reader.conn, "select_node", 3, params.pointers.data(), params.lengths.data(),
                                params.formats.data(), 1);
    }
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        bool lost = PQstatus(reader.conn) != CONNECTION_OK;
        if (lost)
            spdlog::warn("store: PostgreSQL read connection lost: {}", PQresultErrorMessage(result));
        else
            spdlog::error("store: PostgreSQL read failed: {}", PQresultErrorMessage(result));
        PQclear(result);
        return lost ? Error::Unavailable : Error::Storage;
    }
    std::vector<rows::Row> found;
    const int count = PQntuples(result);
    found.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows::Row row;
        row.path.assign(PQgetvalue(result, i, 0), static_cast<std::size_t>(PQgetlength(result, i, 0)));
        row.kind = PQgetlength(result, i, 1) == 2 ? static_cast<rows::Kind>(ReadInt2(PQgetvalue(result, i, 1)))
                                                  : rows::Kind::Text;
        row.value.assign(PQgetvalue(result, i, 2), static_cast<std::size_t>(PQgetlength(result, i, 2)));
        found.push_back(std::move(row));
    }
    PQclear(result);
    return found;
}

StoreResult<std::vector<rows::Row>> PostgresTreeStore::ReadRows(const std::string& path) {
    // Two tries: a pooled connection may have been dropped by a database restart.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<Connection> reader;
        {
            std::lock_guard lock(readersMutex);
            if (!idleReaders.empty()) {
                reader = std::move(idleReaders.back());
                idleReaders.pop_back();
            }
        }
        if (!reader) reader = Connect(false);
        if (!reader) return Error::Unavailable;
        StoreResult<std::vector<rows::Row>> found = ReadOn(*reader, path);
        if (found.Error() == Error::Unavailable) continue;
        std::lock_guard lock(readersMutex);
        if (idleReaders.size() < MAX_IDLE_READERS) idleReaders.push_back(std::move(reader));
        return found;
    }
    return Error::Unavailable;
}

namespace {

// Whether no write of the batch touches another's node, above or below it:
// then deleting every replaced node first and writing every new leaf after
// is the same as running them one by one.
bool Disjoint(const std::vector<const rows::Prepared*>& writes) {
    std::unordered_set<std::string_view> paths;
    for (const rows::Prepared* write : writes) {
        if (write->path.empty() || !paths.insert(write->path).second) return false;
    }
    for (const rows::Prepared* write : writes) {
        const std::string_view path = write->path;
        for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
            if (paths.count(path.substr(0, slash))) return false;
        }
    }
    return true;
}

// Inserts the leaves: overwriting those that exist, or, with emptied set
// (every leaf's key already deleted in this transaction), as new rows.
void SendLeaves(Pipeline& pipeline, const std::vector<const rows::Row*>& leaves, bool emptied = false) {
    if (leaves.empty()) return;
    Params insert;
    insert.Add(BinaryArray(OID_BYTEA, leaves.size(), [&](std::size_t i) { return std::string_view(leaves[i]->path); }));
    insert.Add(BinaryArray(OID_INT2, leaves.size(), [&](std::size_t i) { return Int2(static_cast<int>(leaves[i]->kind)); }));
    insert.Add(BinaryArray(OID_BYTEA, leaves.size(), [&](std::size_t i) { return std::string_view(leaves[i]->value); }));
    pipeline.SendPrepared(emptied ? "insert_leaves" : "write_leaves", insert);
}

// The smallest key above `path`: no stored key holds a NUL (keys refuse
// control characters), so [path, Next(path)) is exactly the one row.
std::string Next(const std::string& path) { return path + '\0'; }

// The key ranges a write deletes: any leaf above its node, the node's own
// leaf, and its descendants with the range cut at each new leaf. The rows it
// writes again are left out and overwritten by write_leaves, so setting a
// leaf that exists is an update in place (a HOT update: no new index entry,
// no dead row for vacuum), and no row is ever compared with every new leaf.
// Leaves in any order would still reach every stale row; sorted, the ranges
// also leave every kept row alone. Not for the root: delete_all empties it.
// A write of REPLACE_LEAVES or more instead deletes its whole node, and
// its leaves are inserted as new rows (Replaces).
bool Replaces(const rows::Prepared& write) { return write.rows.size() >= REPLACE_LEAVES; }

void DeletedRanges(const rows::Prepared& write, std::vector<std::pair<std::string, std::string>>& ranges) {
    for (const std::string& ancestor : write.ancestors) ranges.emplace_back(ancestor, Next(ancestor));
    if (Replaces(write)) {
        ranges.emplace_back(write.path, Next(write.path));
        ranges.emplace_back(rows::RangeLow(write.path), rows::RangeHigh(write.path));
        return;
    }
    const bool ownLeaf = write.rows.size() == 1 && write.rows.front().path == write.path;
    if (!ownLeaf) ranges.emplace_back(write.path, Next(write.path));
    std::vector<const std::string*> leaves;
    leaves.reserve(write.rows.size());
    for (const rows::Row& row : write.rows) {
        if (row.path != write.path) leaves.push_back(&row.path);
    }
    std::sort(leaves.begin(), leaves.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    std::string low = rows::RangeLow(write.path);
    for (const std::string* leaf : leaves) {
        ranges.emplace_back(std::move(low), *leaf);
        low = Next(*leaf);
    }
    ranges.emplace_back(std::move(low), rows::RangeHigh(write.path));
}

// Writes below the root in two statements however many they are: valid for
// one write, or for a batch where none touches another's node (Disjoint),
// since then no write's ranges hold another's new leaves.
void SendWrites(Pipeline& pipeline, const std::vector<const rows::Prepared*>& writes) {
    std::vector<std::pair<std::string, std::string>> ranges;
    std::vector<const rows::Row*> leaves, fresh;  // fresh: leaves of writes that replace their node
    for (const rows::Prepared* write : writes) {
        DeletedRanges(*write, ranges);
        for (const rows::Row& row : write->rows) (Replaces(*write) ? fresh : leaves).push_back(&row);
    }
    std::sort(ranges.begin(), ranges.end());  // writes under one parent share its ranges
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
    Params remove;
    remove.Add(BinaryArray(OID_BYTEA, ranges.size(), [&](std::size_t i) { return std::string_view(ranges[i].first); }));
    remove.Add(BinaryArray(OID_BYTEA, ranges.size(), [&](std::size_t i) { return std::string_view(ranges[i].second); }));
    pipeline.SendPrepared("delete_ranges", remove);
    SendLeaves(pipeline, leaves);
    SendLeaves(pipeline, fresh, true);
}

// A batch's deletes and inserts: a few statements for writes to separate
// subtrees, else each write in turn.
void SendBatch(Pipeline& pipeline, const std::vector<const rows::Prepared*>& writes) {
    if (writes.size() > 1 && Disjoint(writes)) return SendWrites(pipeline, writes);
    for (const rows::Prepared* write : writes) {
        if (!write->path.empty()) {
            SendWrites(pipeline, {write});
            continue;
        }
        Params none;
        pipeline.SendPrepared("delete_all", none);
        std::vector<const rows::Row*> leaves;
        for (const rows::Row& row : write->rows) leaves.push_back(&row);
        SendLeaves(pipeline, leaves, true);
    }
}

// Whether any node written only if absent holds a leaf or children.
void SendHoldsAny(Pipeline& pipeline, const std::vector<const rows::Prepared*>& writes, bool& taken) {
    std::vector<std::pair<std::string, std::string>> ranges;
    for (const rows::Prepared* write : writes) {
        if (!write->onlyIfAbsent) continue;
        ranges.emplace_back(write->path, Next(write->path));
        ranges.emplace_back(rows::RangeLow(write->path), rows::RangeHigh(write->path));
    }
    Params check;
    check.Add(BinaryArray(OID_BYTEA, ranges.size(), [&](std::size_t i) { return std::string_view(ranges[i].first); }));
    check.Add(BinaryArray(OID_BYTEA, ranges.size(), [&](std::size_t i) { return std::string_view(ranges[i].second); }));
    pipeline.SendPrepared("holds_any", check, &taken);
}

}  // namespace

Error PostgresTreeStore::RunTransaction(const std::vector<Pending*>& batch, std::size_t writer) {
    std::unique_ptr<Connection>& connection = writerConnections[writer];
    int reconnects = 0;
    for (int attempt = 0;; ++attempt) {
        if (!connection) connection = Connect(true);
        if (!connection) return Error::Unavailable;
        Pipeline pipeline(connection->conn);
        // The session's own isolation (READ COMMITTED on PostgreSQL) is
        // enough once the locks order overlapping writes; engines that are
        // always SERIALIZABLE answer conflicts with 40001, which is retried.
        pipeline.SendText("BEGIN");
        std::vector<const rows::Prepared*> writes;
        for (const Pending* pending : batch) {
            for (const rows::Prepared& write : pending->writes) writes.push_back(&write);
        }
        std::map<std::uint64_t, bool> locks = BatchLocks(writes);
        Params lock;
        lock.Add(BinaryArray(OID_INT8, locks.size(), [it = locks.begin()](std::size_t) mutable { return Int8((it++)->first); }));
        lock.Add(BinaryArray(OID_BOOL, locks.size(), [it = locks.begin()](std::size_t) mutable {
            return std::string(1, (it++)->second ? '\1' : '\0');
        }));
        pipeline.SendPrepared("lock_nodes", lock);
        Outcome outcome = Outcome::Committed;
        Pipeline* writing = &pipeline;
        std::optional<Pipeline> afterCheck;
        if (std::any_of(writes.begin(), writes.end(), [](const rows::Prepared* w) { return w->onlyIfAbsent; })) {
            // Under the locks, so no other write to these nodes can land
            // between this check and the writes, sent once it is answered.
            bool taken = false;
            SendHoldsAny(pipeline, writes, taken);
            outcome = pipeline.Finish();
            if (outcome == Outcome::Committed && taken) {
                PQclear(PQexec(connection->conn, "ROLLBACK"));
                return Error::Exists;
            }
            writing = &afterCheck.emplace(connection->conn);
        }
        if (outcome == Outcome::Committed) {
            SendBatch(*writing, writes);
            writing->SendText("COMMIT");
            outcome = writing->Finish();
        }
        switch (outcome) {
        case Outcome::Committed:
            return Error::Success;
        case Outcome::Failed:
            return Error::Storage;
        case Outcome::NotStarted:
            // Typically a connection the database dropped while it sat idle
            // (a restart, an idle timeout): run the batch on a fresh one.
            connection.reset();
            if (++reconnects > 1) {
                spdlog::error("store: PostgreSQL connection lost before a write");
                return Error::Unavailable;
            }
            break;
        case Outcome::Broken:
            // Whether the commit landed is unknown; the caller hears so, and
            // the next batch starts on a fresh connection.
            spdlog::error("store: PostgreSQL connection lost during a write");
            connection.reset();
            return Error::Unavailable;
        case Outcome::Conflict:
            if (attempt >= MAX_CONFLICT_RETRIES) {
                spdlog::error("store: PostgreSQL write kept conflicting with other writers; giving up");
                return Error::Storage;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt));  // let the other writer finish
            break;
        }
    }
}

void PostgresTreeStore::CommitBatch(const std::vector<Pending*>& batch, std::size_t writer) {
    // A request written only where its node is absent runs alone: its check
    // takes a round trip before its writes can be sent, and its outcome is its own.
    std::vector<Pending*> shared;
    for (Pending* pending : batch) {
        const bool conditional = std::any_of(pending->writes.begin(), pending->writes.end(),
                                             [](const rows::Prepared& write) { return write.onlyIfAbsent; });
        if (conditional)
            pending->result = RunTransaction({pending}, writer);
        else
            shared.push_back(pending);
    }
    if (shared.empty()) return;
    Error error = RunTransaction(shared, writer);
    if (error == Error::Storage && shared.size() > 1) {
        // One request broke the shared transaction: run each alone so only it fails.
        for (Pending* pending : shared) pending->result = RunTransaction({pending}, writer);
        return;
    }
    for (Pending* pending : shared) pending->result = error;
}

}  // namespace backend
