#pragma once
// A private database for one test: a SQLite file in a fresh temporary
// folder, or a fresh schema in the PostgreSQL cluster named by the
// SCRATCH_TEST_PG connection string (scripts/test starts one). Each is
// removed when the object dies, so parallel test runs never share data.
#include <optional>
#include <string>

class TestDatabase {
public:
    static TestDatabase Sqlite();                    // always available
    static std::optional<TestDatabase> Postgres();   // empty when SCRATCH_TEST_PG is not set
    static const char* PostgresSkipReason();         // the GTEST_SKIP text for that case

    TestDatabase(TestDatabase&& other) noexcept;
    TestDatabase& operator=(TestDatabase&&) = delete;
    ~TestDatabase();

    const std::string& Url() const { return url; }   // for backend::OpenTreeStore; reopening it sees the same data
    bool IsPostgres() const { return !schema.empty(); }
    void Execute(const std::string& sql);  // runs SQL on the test's database (its schema on PostgreSQL), beside any store; throws on failure
    bool DropConnections();  // PostgreSQL: the server ends every connection made through Url(), as a restart would; true once they are gone

private:
    TestDatabase() = default;
    std::string url;
    std::string folder;    // SQLite: the temporary folder
    std::string file;      // SQLite: the database file
    std::string schema;    // PostgreSQL: the schema, dropped at the end
    std::string conninfo;  // PostgreSQL: the cluster, without the schema
};
