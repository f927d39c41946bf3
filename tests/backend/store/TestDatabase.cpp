/*
 * Creates throwaway databases for tests and removes them again through the object's lifetime. The
 * two factories fill different fields, and a non-empty schema or folder later decides which
 * backend a call talks to and what the destructor deletes. PostgreSQL work goes through
 * short-lived connections made from the plain connection string, while the URL given to the store
 * also carries the schema.
 */
#include "tests/backend/store/TestDatabase.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// The process id separates parallel runs, the counter separates calls within one run, and the
// random part guards against leftovers of an earlier process with the same id.
std::string UniqueName(const char* prefix) {
    static std::atomic<int> counter{0};
    std::random_device random;
    return std::string(prefix) + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
           std::to_string(random() % 1000000);
}

// Succeeds only if the last statement returns no rows: a SELECT there yields PGRES_TUPLES_OK and
// throws.
void RunSql(const std::string& conninfo, const std::string& sql) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("test database: " + message);
    }
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);  // "drop cascades to ..."
    PGresult* result = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    // Copied now, because PQclear frees the text it comes from.
    std::string message = PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("test database: " + message);
}

}  // namespace

TestDatabase TestDatabase::Sqlite() {
    TestDatabase db;
    db.folder = (std::filesystem::temp_directory_path() / UniqueName("scratch-store-")).string();
    std::filesystem::create_directories(db.folder);
    db.file = db.folder + "/tree.db";
    db.url = "sqlite:" + db.file;
    return db;
}

std::optional<TestDatabase> TestDatabase::Postgres() {
    const char* conninfo = std::getenv("SCRATCH_TEST_PG");
    if (conninfo == nullptr || *conninfo == '\0') return std::nullopt;
    TestDatabase db;
    db.conninfo = conninfo;
    db.schema = UniqueName("t");  // letters, digits and "_" only: safe unquoted
    // If this throws, db's destructor still tries to drop the schema, and that failure is
    // swallowed.
    RunSql(db.conninfo, "CREATE SCHEMA " + db.schema);
    // The schema name doubles as the application name, so DropConnections
    // finds exactly this test's connections.
    if (db.conninfo.find("://") != std::string::npos)
        db.url = db.conninfo + (db.conninfo.find('?') == std::string::npos ? "?" : "&") +
                 "options=-csearch_path%3D" + db.schema + "&application_name=" + db.schema;
    else
        db.url = db.conninfo + " options='-csearch_path=" + db.schema + "' application_name=" + db.schema;
    // With schema t12_0_7, a URL without a query gains
    // "?options=-csearch_path%3Dt12_0_7&application_name=t12_0_7"; %3D is an encoded "=". The
    // key=value form takes the same settings as quoted words.
    return db;
}

void TestDatabase::Execute(const std::string& sql) {
    // The connection string lacks the schema, so each call sets the search path first.
    if (IsPostgres()) return RunSql(conninfo, "SET search_path = " + schema + "; " + sql);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    if (ok) {
        // Waits up to 10 s for a lock that an open store may hold.
        sqlite3_busy_timeout(db, 10000);
        ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Read before closing, since the message belongs to the handle. A failed open can still leave
    // a handle, so the close runs either way.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("test database: " + message);
}

bool TestDatabase::DropConnections() {
    // Connects without the schema's application name, so this connection neither ends nor counts
    // itself.
    PGconn* conn = PQconnectdb(conninfo.c_str());
    bool gone = false;
    if (PQstatus(conn) == CONNECTION_OK) {
        std::string terminate = "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + schema + "'";
        std::string count = "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + schema + "'";
        PQclear(PQexec(conn, terminate.c_str()));
        // Termination is asynchronous: poll until the backends have exited.
        for (int attempt = 0; attempt < 20000 && !gone; ++attempt) {
            PGresult* result = PQexec(conn, count.c_str());
            // The value is read only once the query has succeeded; a failed query counts as not
            // gone yet.
            gone = PQresultStatus(result) == PGRES_TUPLES_OK && std::string(PQgetvalue(result, 0, 0)) == "0";
            PQclear(result);
            std::this_thread::yield();
        }
    }
    PQfinish(conn);
    return gone;
}

const char* TestDatabase::PostgresSkipReason() {
    return "SCRATCH_TEST_PG is not set (scripts/test starts a PostgreSQL cluster and sets it)";
}

TestDatabase::TestDatabase(TestDatabase&& other) noexcept
    : url(std::move(other.url)), folder(std::move(other.folder)), file(std::move(other.file)), schema(std::move(other.schema)),
      conninfo(std::move(other.conninfo)) {
    // A moved-from string may keep its text, and the destructor of other would then delete the
    // database now owned here.
    other.folder.clear();
    other.schema.clear();
}

TestDatabase::~TestDatabase() {
    if (!folder.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    if (!schema.empty()) {
        try {
            RunSql(conninfo, "DROP SCHEMA " + schema + " CASCADE");
        } catch (const std::exception&) {
            // the cluster may already be gone at the end of a run
        }
    }
}
