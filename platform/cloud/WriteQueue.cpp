/*
 * Keeps unsent writes in a SQLite file with a copy in memory, and lays them over values read from
 * the server. Append stores a write through one connection under the mutex; the sending side takes
 * Front, calls MakeDurable, and after the send PopFront, through a second connection. That second
 * connection is used without the mutex, so MakeDurable, PopFront and Checkpoint belong on one
 * thread. Memory decides what is sent next; the file is read back in Open. OverlayWrites works on
 * plain copies, so it needs no lock.
 */
#include "platform/cloud/WriteQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "platform/cloud/JsonSnapshot.h"

namespace {
// The single row in flushes exists so that MakeDurable has something to change: a commit needs a
// real write before it reaches the journal. Numbers in seq come from nextSeq, not from SQLite.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS pending ("
    " seq INTEGER PRIMARY KEY, uid TEXT NOT NULL, op INTEGER NOT NULL, path TEXT NOT NULL,"
    " kind TEXT NOT NULL, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS flushes (id INTEGER PRIMARY KEY, count INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO flushes (id, count) VALUES (1, 0)";

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Both connections write to the same file, so the busy timeout lets one wait up to 5 seconds for
// the other's commit instead of failing at once. NOMUTEX leaves it to the callers to keep each
// connection to one thread at a time. SQLite can hand back a handle even when opening fails, hence
// the close on that path, after the message has been read from it.
sqlite3* Connect(const std::string& file, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open the write queue " + file + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA synchronous=NORMAL") || !Exec(db, SCHEMA)) {
        error = "cannot prepare the write queue " + file + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    // SQLITE_TRANSIENT makes SQLite take its own copy, which lets Append bind the temporary string
    // from dump() that is gone before the step.
    void Text(int index, const std::string& text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
};

std::string Column(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}
}  // namespace

// The case numbers follow the order of the alternatives in backend::Value, so reordering that
// variant means changing them here too. NaN and infinity are refused because JSON has no form for
// them: dump() would write null, which reads as a removal. The caller still has to fill in uid;
// Append assigns seq.
std::optional<QueuedWrite> QueuedWrite::SetValueOf(std::string path, const backend::Value& value) {
    QueuedWrite write;
    write.op = Op::SetValue;
    write.path = std::move(path);
    switch (value.index()) {
        case 0:
            write.kind = "text";
            write.value = std::get<std::string>(value);
            try {
                (void)write.value.dump();   // strict: refuses text that is not UTF-8
            } catch (const nlohmann::json::exception&) {
                return std::nullopt;
            }
            break;
        case 1:
            write.kind = "int32";
            write.value = std::get<std::int32_t>(value);
            break;
        case 2:
            write.kind = "float64";
            if (!std::isfinite(std::get<double>(value))) return std::nullopt;
            write.value = std::get<double>(value);
            break;
        case 3: {
            write.kind = "float32";
            const float number = std::get<float>(value);
            if (!std::isfinite(number)) return std::nullopt;
            // Its shortest text as a double: what the store reads a 32-bit float back as.
            char text[32];
            // 0.1f gives the text "0.1" and so the double 0.1, where a plain cast would give
            // 0.10000000149011612.
            const auto end = std::to_chars(text, text + sizeof text, number).ptr;
            write.value = std::strtod(std::string(text, end).c_str(), nullptr);
            break;
        }
        default:
            write.kind = "bool";
            write.value = std::get<bool>(value);
            break;
    }
    return write;
}

std::optional<QueuedWrite> QueuedWrite::SetRawOf(std::string path, std::string_view json) {
    const auto parsed = ParseJson(json);
    if (parsed.is_discarded()) return std::nullopt;
    QueuedWrite write;
    write.op = Op::SetRaw;
    write.path = std::move(path);
    write.value = JsonSnapshot::Normalise(parsed);
    return write;
}

QueuedWrite QueuedWrite::RemoveOf(std::string path) {
    QueuedWrite write;
    write.op = Op::Remove;
    write.path = std::move(path);
    return write;
}

// Falls back on the JSON type when kind is missing or does not fit the value: a number becomes a
// double, a string stays text, and anything else becomes its JSON text, so an object {"a":1} comes
// back as that string.
backend::Value QueuedWrite::Leaf() const {
    if (kind == "text" && value.is_string()) return value.get<std::string>();
    if (kind == "int32" && value.is_number_integer()) return value.get<std::int32_t>();
    if (kind == "float32" && value.is_number()) return static_cast<float>(value.get<double>());
    if (kind == "bool" && value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>();
    return value.is_string() ? backend::Value(value.get<std::string>()) : backend::Value(value.dump());
}

std::string QueuedWrite::Body() const {
    if (op == Op::Remove) return {};
    return value.dump();   // checked as UTF-8 when queued
}

std::unique_ptr<WriteQueue> WriteQueue::Open(const std::string& file, std::string& error) {
    std::unique_ptr<WriteQueue> queue(new WriteQueue());
    queue->appender = Connect(file, error);
    if (!queue->appender) return nullptr;
    sqlite3_wal_autocheckpoint(queue->appender, 0);   // checkpoints flush the disk: the sender runs them
    queue->sender = Connect(file, error);
    if (!queue->sender) return nullptr;

    Statement all(queue->appender, "SELECT seq, uid, op, path, kind, value FROM pending ORDER BY seq");
    std::size_t unreadable = 0;
    while (all.stmt && sqlite3_step(all.stmt) == SQLITE_ROW) {
        QueuedWrite write;
        write.seq = sqlite3_column_int64(all.stmt, 0);
        write.uid = Column(all.stmt, 1);
        const int op = sqlite3_column_int(all.stmt, 2);
        write.path = Column(all.stmt, 3);
        write.kind = Column(all.stmt, 4);
        write.value = ParseJson(Column(all.stmt, 5));
        // Moved on before the row is judged, so a new write cannot take the number of a skipped
        // one: with rows 4, 5 (unreadable) and 6, pending holds 4 and 6 and the next write gets 7.
        queue->nextSeq = write.seq + 1;
        if (op < 0 || op > 2 || write.value.is_discarded()) {
            ++unreadable;   // kept on disk out of the way: a newer app may read it; never sent out of order
            continue;
        }
        write.op = static_cast<QueuedWrite::Op>(op);
        queue->pending.push_back(std::move(write));
    }
    if (unreadable > 0) LOG_WARN("cloud: {} unreadable queued writes skipped", unreadable);
    if (!queue->pending.empty()) LOG_INFO("cloud: {} writes still queued for the server", queue->pending.size());
    return queue;
}

WriteQueue::~WriteQueue() {
    sqlite3_close(appender);
    sqlite3_close(sender);
}

// The number, the insert and the push share one lock, so the order in memory is the order of seq.
// The caller's write receives its seq as well. If the insert fails, the write still joins pending
// and can be sent in this run.
void WriteQueue::Append(QueuedWrite& write) {
    std::lock_guard lock(mutex);
    write.seq = nextSeq++;
    Statement insert(appender, "INSERT INTO pending (seq, uid, op, path, kind, value) VALUES (?, ?, ?, ?, ?, ?)");
    sqlite3_bind_int64(insert.stmt, 1, write.seq);
    insert.Text(2, write.uid);
    sqlite3_bind_int(insert.stmt, 3, static_cast<int>(write.op));
    insert.Text(4, write.path);
    insert.Text(5, write.kind);
    insert.Text(6, write.value.dump());
    if (!insert.stmt || sqlite3_step(insert.stmt) != SQLITE_DONE) {
        LOG_ERROR("cloud: a write to \"{}\" could not be stored on the device and is kept for this run only: {}",
                  write.path, sqlite3_errmsg(appender));
    }
    pending.push_back(write);
}

std::optional<QueuedWrite> WriteQueue::Front() const {
    std::lock_guard lock(mutex);
    if (pending.empty()) return std::nullopt;
    return pending.front();
}

// Brings the write to disk for certain, which a commit under synchronous=NORMAL does not promise
// after a power cut. One flush covers everything appended so far: with 5, 6 and 7 queued, a call
// for 5 sets durableSeq to 7, and the calls for 6 and 7 return at once.
void WriteQueue::MakeDurable(std::int64_t seq) {
    if (seq <= durableSeq) return;
    std::int64_t appended = 0;
    {
        std::lock_guard lock(mutex);
        // Read before the flush, so a write appended while it runs is not counted as durable.
        appended = nextSeq - 1;   // committed already: Append commits before it lets go of the lock
    }
    // One commit with a flush; the flush takes every frame before it in the
    // journal along, whichever connection wrote it.
    const bool flushed = Exec(sender, "PRAGMA synchronous=FULL") &&
                         Exec(sender, "UPDATE flushes SET count = count + 1 WHERE id = 1") &&
                         Exec(sender, "PRAGMA synchronous=NORMAL");
    if (!flushed) {
        LOG_WARN("cloud: the write queue could not be flushed: {}", sqlite3_errmsg(sender));
        return;
    }
    durableSeq = appended;
}

// Does nothing unless seq is still at the front, so a repeated call cannot drop the next write.
// The delete takes lower numbers too, which clears sent rows that an earlier failed delete left
// behind.
void WriteQueue::PopFront(std::int64_t seq) {
    {
        std::lock_guard lock(mutex);
        if (pending.empty() || pending.front().seq != seq) return;
        pending.pop_front();
    }
    Statement remove(sender, "DELETE FROM pending WHERE seq <= ?");
    sqlite3_bind_int64(remove.stmt, 1, seq);
    if (!remove.stmt || sqlite3_step(remove.stmt) != SQLITE_DONE) {
        LOG_WARN("cloud: a sent write stays in the device queue file and may be sent again: {}", sqlite3_errmsg(sender));
    }
}

// PASSIVE moves what it can from the journal to the database without waiting for the other
// connection, so Append is not held up.
void WriteQueue::Checkpoint() { sqlite3_wal_checkpoint_v2(sender, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

std::vector<QueuedWrite> WriteQueue::Snapshot() const {
    std::lock_guard lock(mutex);
    return {pending.begin(), pending.end()};
}

// Copies in queue order, which OverlayWrites depends on: the later of two writes to one path has
// to win.
std::vector<QueuedWrite> WriteQueue::WritesOf(const std::string& uid) const {
    std::lock_guard lock(mutex);
    std::vector<QueuedWrite> writes;
    for (const auto& write : pending) {
        if (write.uid == uid) writes.push_back(write);
    }
    return writes;
}

std::size_t WriteQueue::Size() const {
    std::lock_guard lock(mutex);
    return pending.size();
}

bool WriteQueue::HasWritesOf(const std::string& uid) const {
    std::lock_guard lock(mutex);
    for (const auto& write : pending) {
        if (write.uid == uid) return true;
    }
    return false;
}

namespace {
// Empty parts are dropped, so "/a//b/" and "a/b" give the same keys, and "" gives none, which
// stands for the root.
std::vector<std::string> Keys(const std::string& path) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) keys.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return keys;
}

// Compares whole keys, so "users/ab" does not count as lying under "users/a". The size test comes
// first because std::equal reads as many keys as the prefix has.
bool StartsWith(const std::vector<std::string>& keys, const std::vector<std::string>& prefix) {
    return prefix.size() <= keys.size() && std::equal(prefix.begin(), prefix.end(), keys.begin());
}
}  // namespace

// Applies the writes in order, each on the result of the one before. Reading "users/a" as {"x":1}
// with 5 waiting for "users/a/b/c" gives {"x":1,"b":{"c":5}}. A write to a path that neither
// contains nor lies under the one read changes nothing.
nlohmann::json OverlayWrites(nlohmann::json node, const std::string& path, const std::vector<QueuedWrite>& writes) {
    const auto at = Keys(path);
    for (const auto& write : writes) {
        const auto keys = Keys(write.path);
        const nlohmann::json change = write.op == QueuedWrite::Op::Remove ? nlohmann::json() : write.value;
        if (StartsWith(keys, at)) {
            // At or below the node read: replace that part of it. A leaf on the
            // way down gives way to the objects the write needs.
            if (keys.size() == at.size()) {
                node = change;
                continue;
            }
            nlohmann::json* parent = &node;
            for (std::size_t i = at.size(); i + 1 < keys.size(); ++i) {
                if (!parent->is_object()) *parent = nlohmann::json::object();
                parent = &(*parent)[keys[i]];
            }
            if (!parent->is_object()) *parent = nlohmann::json::object();
            // Null means absent here, so the key is erased instead of being stored with a null
            // value.
            if (change.is_null()) parent->erase(keys.back());
            else (*parent)[keys.back()] = change;
        } else if (StartsWith(at, keys)) {
            // Above it: the node read becomes what the write puts at its place.
            nlohmann::json inner = change;
            // Walks down from the written path to the one read: {"a":{"n":1}} written to "users"
            // makes a read of "users/a/n" give 1, and a read of "users/b" null, as the write
            // replaced all that was there. The child is copied out before it is assigned, since it
            // lives inside inner.
            for (std::size_t i = keys.size(); i < at.size() && !inner.is_null(); ++i) {
                inner = inner.is_object() && inner.contains(at[i]) ? nlohmann::json(inner[at[i]]) : nlohmann::json();
            }
            node = std::move(inner);
        }
    }
    return JsonSnapshot::Normalise(node);
}
