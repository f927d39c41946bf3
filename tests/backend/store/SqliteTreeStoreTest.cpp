// The SQLite store over a damaged file: the damage is found when the store
// opens, and a read that meets a damaged page is an error, never a part of
// the record passed off as the whole, even where the page is still
// well-formed (its checksum fails). A file made before the checksums gets
// them as it opens. Under a stream of writes with reads beside them the WAL
// keeps starting again, so it stays bounded.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "backend/store/TreeStore.h"
#include "tests/backend/store/TestDatabase.h"
#include "tests/support/Wait.h"

using backend::Error;
using backend::StoreResult;
using nlohmann::json;

namespace {

constexpr int KEYS = 1500;

json Record() {
    json record = json::object();
    for (int i = 0; i < KEYS; ++i) record["key" + std::to_string(i)] = "value of key " + std::to_string(i);
    return record;
}

// A database file holding the record, closed so every page is in the file
// itself rather than in its WAL.
std::string Populated(const TestDatabase& db) {
    auto store = backend::OpenTreeStore(db.Url());
    EXPECT_TRUE(store);
    EXPECT_TRUE((*store)->SetRaw("user-private/u", Record()));
    (*store)->Close();
    return db.Url().substr(std::string("sqlite:").size());
}

// Random bytes over random places past the file's header, as a failing
// disk or a stray write would leave them.
void Damage(const std::string& file, int places, int bytes, unsigned seed) {
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(file));
    std::mt19937 random(seed);
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    for (int i = 0; i < places; ++i) {
        const std::size_t at = 4096 + random() % (size - 4096 - bytes);
        std::string garbage(static_cast<std::size_t>(bytes), '\0');
        for (char& c : garbage) c = static_cast<char>(random());
        out.seekp(static_cast<std::streamoff>(at));
        out.write(garbage.data(), bytes);
    }
}

// Replaces every copy of from (a cell's bytes) in the file by to, of the
// same length; how many it replaced.
int Alter(const std::string& file, const std::string& from, const std::string& to) {
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    int count = 0;
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
        bytes.replace(at, to.size(), to);
        ++count;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return count;
}

// What the store logs while it lives.
class LogCapture {
public:
    LogCapture() : previous(spdlog::default_logger()) {
        spdlog::set_default_logger(
            std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(text)));
    }
    ~LogCapture() { spdlog::set_default_logger(previous); }
    std::string Text() const { return text.str(); }

private:
    std::shared_ptr<spdlog::logger> previous;
    std::ostringstream text;
};

struct Alteration {
    const char* what;
    std::string from, to;
};
const Alteration ALTERATIONS[] = {
    {"a value's bytes", "value of key 1234", "value of kez 1234"},
    // Still in order, but below the record's range: the scan would start
    // after it and answer the record without key0.
    {"a key's bytes", "user-private/u/key0", "user-private/t/key0"},
};

TEST(SqliteTreeStoreTest, BytesAlteredInsideAWellFormedPageAreRefusedWhetherOpenOrNot) {
    for (const Alteration& alteration : ALTERATIONS) {
        for (const bool whileOpen : {false, true}) {
            SCOPED_TRACE(std::string(alteration.what) + (whileOpen ? ", while the store is open" : ", then opened"));
            auto db = TestDatabase::Sqlite();
            const std::string file = Populated(db);
            LogCapture log;
            StoreResult<std::unique_ptr<backend::TreeStore>> store = Error::Unavailable;
            if (whileOpen) {
                store = backend::OpenTreeStore(db.Url());
                ASSERT_TRUE(store);
            }
            ASSERT_GT(Alter(file, alteration.from, alteration.to), 0);
            if (!whileOpen) {
                store = backend::OpenTreeStore(db.Url());
                EXPECT_EQ(Error::Storage, store.Error()) << "a damaged file was opened";
            } else {
                EXPECT_EQ(Error::Storage, (*store)->Read("user-private/u").Error());
            }
            EXPECT_NE(log.Text().find("fails its checksum"), std::string::npos) << log.Text();
        }
    }
}

TEST(SqliteTreeStoreTest, ADamagedFileIsRefusedWhenTheStoreOpens) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        auto db = TestDatabase::Sqlite();
        const std::string file = Populated(db);
        Damage(file, 30, 700, seed);
        auto store = backend::OpenTreeStore(db.Url());
        EXPECT_FALSE(store) << "a damaged file was opened";
        EXPECT_EQ(Error::Storage, store.Error());
    }
    // An undamaged file opens and reads whole.
    auto db = TestDatabase::Sqlite();
    Populated(db);
    auto store = backend::OpenTreeStore(db.Url());
    ASSERT_TRUE(store);
    EXPECT_EQ(Record(), *(*store)->Read("user-private/u"));
}

TEST(SqliteTreeStoreTest, RandomDamageNeverAnswersAPartOrAnAlteredRecord) {
    // 30 x 700 random bytes, before the store opens and behind an open
    // store's back: the file is refused or the read fails, or (damage only
    // in pages the record does not use) the record reads back whole.
    int refused = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        for (const bool whileOpen : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (whileOpen ? ", while open" : ", then opened"));
            auto db = TestDatabase::Sqlite();
            const std::string file = Populated(db);
            StoreResult<std::unique_ptr<backend::TreeStore>> store = Error::Unavailable;
            if (whileOpen) store = backend::OpenTreeStore(db.Url());
            Damage(file, 30, 700, seed);
            if (!whileOpen) store = backend::OpenTreeStore(db.Url());
            if (!store) {
                EXPECT_EQ(Error::Storage, store.Error());
                ++refused;
                continue;
            }
            StoreResult<json> read = (*store)->Read("user-private/u");
            if (!read) {
                EXPECT_EQ(Error::Storage, read.Error());
                ++refused;
            } else {
                EXPECT_TRUE(Record() == *read) << "a damaged record was answered as sound: " << read->size() << " of "
                                               << KEYS << " keys";
            }
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(SqliteTreeStoreTest, AFileWithoutChecksumsGetsThemAsItOpens) {
    // A file as the store made it before pages carried checksums.
    auto db = TestDatabase::Sqlite();
    db.Execute("PRAGMA journal_mode=WAL;"
               "CREATE TABLE tree_leaves (path TEXT PRIMARY KEY, kind INTEGER NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499)"
               " INSERT INTO tree_leaves SELECT 'user-private/u/key' || i, 0, 'value of key ' || i FROM n;"
               // 20 MB more, past SQLite's page cache, so the rewrite spills pages
               "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999)"
               " INSERT INTO tree_leaves SELECT 'filler/k' || i, 0, hex(zeroblob(500)) FROM n;");
    const std::string file = db.Url().substr(std::string("sqlite:").size());
    {
        auto store = backend::OpenTreeStore(db.Url());
        ASSERT_TRUE(store);
        EXPECT_EQ(Record(), *(*store)->Read("user-private/u"));
        ASSERT_TRUE((*store)->SetValue("user-private/u/key7", backend::Value("seven")));
    }
    // Converted: it reopens whole, and damage inside a page is now found.
    {
        auto store = backend::OpenTreeStore(db.Url());
        ASSERT_TRUE(store);
        json expected = Record();
        expected["key7"] = "seven";
        EXPECT_EQ(expected, *(*store)->Read("user-private/u"));
        StoreResult<json> filler = (*store)->Read("filler");
        ASSERT_TRUE(filler);
        EXPECT_EQ(20000u, filler->size());
    }
    ASSERT_GT(Alter(file, "value of key 1234", "value of kez 1234"), 0);
    EXPECT_EQ(Error::Storage, backend::OpenTreeStore(db.Url()).Error());
}

TEST(SqliteTreeStoreTest, AReadThatMeetsDamageIsAnErrorNotAPart) {
    // A few bytes changed behind the open store's back, at places (these
    // seeds) where the scan used to go on past the damage and answer part of
    // the record: the rows it meets are out of place, and the read says so.
    for (unsigned seed : {4u, 6u, 11u}) {
        SCOPED_TRACE(seed);
        auto db = TestDatabase::Sqlite();
        const std::string file = Populated(db);
        auto store = backend::OpenTreeStore(db.Url());
        ASSERT_TRUE(store);
        Damage(file, 3, 8, seed);
        EXPECT_EQ(Error::Storage, (*store)->Read("user-private/u").Error());
    }
}

TEST(SqliteTreeStoreTest, TheWalStaysBoundedUnderAStreamOfWritesAndReads) {
    // About 150 MB of WAL frames in all, written without a pause by four
    // writers while a reader keeps reading: unless the checkpoints catch up
    // and the WAL restarts, its file grows by all of that.
    auto db = TestDatabase::Sqlite();
    auto opened = backend::OpenTreeStore(db.Url());
    ASSERT_TRUE(opened);
    backend::TreeStore& store = **opened;
    const std::string wal = db.Url().substr(std::string("sqlite:").size()) + "-wal";
    const std::string value(16 * 1024, 'v');
    constexpr int WRITERS = 4;
    constexpr int WRITES = 2000;  // each
    std::atomic<bool> writing = true;
    std::atomic<std::uintmax_t> largest = 0;
    std::atomic<int> failed = 0;
    std::thread reader([&] {
        while (writing) {
            if (!store.Read("players/0")) ++failed;
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(wal, error);
            if (!error) largest = std::max(largest.load(), size);
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < WRITES; ++i) {
                const std::string path = "players/" + std::to_string(w) + "/k" + std::to_string(i % 50);
                if (!store.SetValue(path, backend::Value(value + std::to_string(i)))) ++failed;
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    writing = false;
    reader.join();
    EXPECT_EQ(0, failed.load());
    // How far the WAL gets during the storm depends on how the checkpoint
    // thread is scheduled (a sanitized build on a busy machine lags), so the
    // bound that must hold is that it restarts: writing on, the file comes
    // back to its 48 MB size limit instead of keeping all 150 MB.
    const std::string small(1024, 's');
    int more = 0;
    EXPECT_TRUE(WaitUntil([&] {
        EXPECT_TRUE(store.SetValue("players/9/k" + std::to_string(more++ % 50), backend::Value(small)));
        std::error_code error;
        return std::filesystem::file_size(wal, error) <= (std::uintmax_t{49} << 20) && !error;
    }, 60)) << "the WAL never restarted; it peaked at " << largest.load() << " bytes";
    RecordProperty("wal_peak_bytes", std::to_string(largest.load()));
    EXPECT_EQ(json(value + std::to_string(WRITES - 1)), *store.Read("players/3/k" + std::to_string((WRITES - 1) % 50)));
}

}  // namespace
