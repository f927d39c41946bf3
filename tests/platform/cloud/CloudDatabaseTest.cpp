/*
 * Checks the path helpers and the Reference layer without a real cloud behind them. A recording
 * database stands in for the implementation: references build a path, convert the value and call
 * one of its virtual methods, which adds a line of text to a shared list. The test then compares
 * the whole list, so order and number of calls count as well as content.
 */
#include "platform/cloud/CloudDatabase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Records what the references hand to the implementation.
class RecordingDatabase final : public CloudDatabase {
public:
    std::vector<std::string> calls;
    // The callback is dropped, so a read through this database never completes; the tests look at
    // the call, not at a result.
    void Read(const std::string& path, ReadCallback) override { calls.push_back("read " + path); }
    void Set(const std::string& path, const backend::Value& value) override {
        // Indexed by the position of the alternative held in backend::Value. The names must stay
        // in the order of its alternatives, and a new alternative needs a name here.
        static const char* kinds[] = {"text", "int32", "double", "float", "bool"};
        calls.push_back("set " + path + " " + kinds[value.index()]);
    }
    void SetRawJson(const std::string& path, std::string_view json) override {
        calls.push_back("raw " + path + " " + std::string(json));
    }
    void Remove(const std::string& path) override { calls.push_back("remove " + path); }
    void Create(const std::string& path, const backend::Value& value, CreateCallback) override {
        // Takes text only: std::get throws if the value holds another alternative.
        calls.push_back("create " + path + " " + std::get<std::string>(value));
    }
};
}  // namespace

TEST(CloudPath, NormaliseJoinAndLastSegment) {
    // Leading, trailing and doubled slashes all go, so a path of nothing but slashes becomes the
    // empty root path. Join gives the same form, and an empty base adds no slash before "coins".
    EXPECT_EQ(CloudPath::Normalise("/user-public//abc/"), "user-public/abc");
    EXPECT_EQ(CloudPath::Normalise("///"), "");
    EXPECT_EQ(CloudPath::Join("", "coins"), "coins");
    EXPECT_EQ(CloudPath::Join("user-public/abc/", "/stats/wins"), "user-public/abc/stats/wins");
    EXPECT_EQ(CloudPath::LastSegment("a/b/c"), "c");
    EXPECT_EQ(CloudPath::LastSegment(""), "");
}

TEST(Reference, EveryOperationReachesTheDatabaseWithItsKind) {
    RecordingDatabase db;
    Reference user = db.GetReference("user-public").Child("abc");
    EXPECT_EQ(user.Path(), "user-public/abc");
    EXPECT_EQ(user.Key(), "abc");
    user.Child("name").SetValueAsync("Guest");  // a literal is text, not a flag
    user.Child("name").SetValueAsync(std::string("Guest"));
    user.Child("level").SetValueAsync(1);
    user.Child("coins").SetValueAsync(150000.0);
    user.Child("iap").SetValueAsync(1.5f);
    user.Child("terms").SetValueAsync(true);
    user.SetRawJsonValueAsync(R"({"a":1})");
    user.RemoveValueAsync();
    user.Child("stats").GetValueAsync([](const ReadResult&) {});
    db.GetReference("user-codes").Child("123").CreateValueAsync("abc", [](const CreateResult&) {});
    EXPECT_EQ(db.calls, (std::vector<std::string>{
                            "set user-public/abc/name text", "set user-public/abc/name text",
                            "set user-public/abc/level int32", "set user-public/abc/coins double",
                            "set user-public/abc/iap float", "set user-public/abc/terms bool",
                            R"(raw user-public/abc {"a":1})", "remove user-public/abc", "read user-public/abc/stats",
                            "create user-codes/123 abc"}));
    EXPECT_EQ(user.Root().Path(), "");
}
