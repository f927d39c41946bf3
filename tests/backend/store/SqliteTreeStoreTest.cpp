// The SQLite store over a damaged file: the damage is found when the store
// opens, and a read that meets a damaged page is an error, never a part of
// the record passed off as the whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "backend/store/TreeStore.h"
#include "tests/backend/store/TestDatabase.h"

using backend::Error;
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

}  // namespace
