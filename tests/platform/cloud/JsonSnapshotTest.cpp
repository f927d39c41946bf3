/*
 * Parses small JSON documents and checks the tree read back from them: lookup by name or slash
 * path, the text of leaf values, the order of children and what counts as absent. Doc turns a
 * literal into a root snapshot, and the tests walk down from it with Child, which hands back a
 * snapshot even where nothing is stored. Each test builds its own documents, so they share no
 * state and can run in any order.
 */
#include "platform/cloud/JsonSnapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
SnapshotPtr Doc(const char* text) {
    std::string error;
    auto snap = JsonSnapshot::Parse(text, &error);
    // ASSERT_TRUE needs a function returning void, so a failed parse is only recorded here and the
    // null pointer still goes back to the caller.
    EXPECT_TRUE(snap) << error;
    return snap;
}

std::vector<std::string> Keys(const DataSnapshot& s) {
    std::vector<std::string> keys;
    for (const auto& c : s.Children()) keys.push_back(c->Key());
    return keys;
}
}  // namespace

TEST(JsonSnapshot, ChildByNameAndSlashPath) {
    auto root = Doc(R"({"chance": {"win": 20, "jackpot": 0.3}, "cards": {"0": "FrozenMountain", "1": "GoldRush"}})");
    EXPECT_EQ(root->Key(), "");
    EXPECT_EQ(root->Kind(), SnapshotKind::Tree);
    EXPECT_EQ(root->Child("chance")->Child("win")->Value(), "20");
    EXPECT_EQ(root->Child("chance/jackpot")->Value(), "0.3");
    EXPECT_EQ(root->Child("chance/jackpot")->Key(), "jackpot");
    // Empty path segments are skipped: "/cards//1/" walks to cards and then to 1.
    EXPECT_EQ(root->Child("/cards//1/")->Value(), "GoldRush");
    EXPECT_TRUE(root->HasChild("chance/win"));
    EXPECT_FALSE(root->HasChild("chance/lose"));
    // win is a leaf holding 20, so a path that goes on through it finds nothing.
    EXPECT_FALSE(root->HasChild("chance/win/deeper"));
    EXPECT_EQ(root->Child("cards")->ChildrenCount(), 2u);
    EXPECT_EQ(root->Child("chance")->Value(), std::nullopt) << "a subtree has no leaf value";
}

TEST(JsonSnapshot, AbsentNodeIsAnEmptySnapshot) {
    auto root = Doc(R"({"a": {"b": 1}})");
    auto missing = root->Child("x/y");
    EXPECT_FALSE(missing->Exists());
    // An absent snapshot still knows the last segment of the path asked for, here "y" of "x/y".
    EXPECT_EQ(missing->Key(), "y");
    EXPECT_EQ(missing->Value(), std::nullopt);
    EXPECT_EQ(missing->ChildrenCount(), 0u);
    EXPECT_EQ(missing->GetRawJsonValue(), std::nullopt);
    EXPECT_TRUE(missing->Children().empty());
    EXPECT_FALSE(missing->Child("z")->Exists());
    EXPECT_FALSE(JsonSnapshot::Absent("k")->Exists());
}

TEST(JsonSnapshot, ValueTextOfEveryKind) {
    // The text of a number is not its spelling in the source: 150000.0 loses its fraction and 1e20
    // reads "1E+20".
    auto root = Doc(R"({"t": "Guest", "i": 150000, "f": 150000.0, "x": 9.7, "n": -3, "big": 1e20, "yes": true, "no": false})");
    const struct {
        const char* key;
        SnapshotKind kind;
        const char* text;
    } cases[] = {
        {"t", SnapshotKind::Text, "Guest"},  {"i", SnapshotKind::Number, "150000"}, {"f", SnapshotKind::Number, "150000"},
        {"x", SnapshotKind::Number, "9.7"},   {"n", SnapshotKind::Number, "-3"},     {"big", SnapshotKind::Number, "1E+20"},
        {"yes", SnapshotKind::Flag, "true"},  {"no", SnapshotKind::Flag, "false"},
    };
    for (const auto& c : cases) {
        auto leaf = root->Child(c.key);
        EXPECT_EQ(leaf->Kind(), c.kind) << c.key;
        EXPECT_EQ(leaf->Value(), c.text) << c.key;
    }
}

TEST(JsonSnapshot, DatabaseFormNullsEmptiesAndArrays) {
    // Arrays read as objects keyed by index; nulls and empty objects do not exist.
    auto root = Doc(R"({"list": ["a", null, "c"], "gone": null, "empty": {}, "hollow": {"x": null, "y": {}}, "keep": {"z": 0}})");
    // Only list and keep are left. hollow goes too, because it is empty once its x and y have
    // dropped out, while keep stays since 0 is a value.
    EXPECT_EQ(root->ChildrenCount(), 2u);
    EXPECT_FALSE(root->HasChild("gone"));
    EXPECT_FALSE(root->HasChild("empty"));
    EXPECT_FALSE(root->HasChild("hollow"));
    auto list = root->Child("list");
    EXPECT_EQ(list->ChildrenCount(), 2u);
    EXPECT_EQ(list->Child("2")->Value(), "c");
    // The null leaves a gap and the later items do not move up, so "c" keeps key 2.
    EXPECT_FALSE(list->HasChild("1"));
    EXPECT_EQ(list->GetRawJsonValue(), R"({"0":"a","2":"c"})");
    EXPECT_FALSE(Doc("null")->Exists());
    EXPECT_FALSE(Doc("{}")->Exists());
}

TEST(JsonSnapshot, ChildrenInDatabaseOrder) {
    auto root = Doc(R"({"10": 1, "2": 1, "0": 1, "b": 1, "a": 1, "01": 1})");
    // Whole-number keys come first, by value, so 2 stands before 10. "01" has a leading zero and
    // sorts as text, ahead of "a".
    EXPECT_EQ(Keys(*root), (std::vector<std::string>{"0", "2", "10", "01", "a", "b"}));
}

TEST(JsonSnapshot, RawJsonAndBadInput) {
    auto root = Doc(R"({"a": {"b": [1, 2]}})");
    EXPECT_EQ(root->Child("a")->GetRawJsonValue(), R"({"b":{"0":1,"1":2}})");
    std::string error;
    EXPECT_EQ(JsonSnapshot::Parse("{not json", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(JsonSnapshot::FromFile("/nonexistent/file.json", &error), nullptr);
    // error already holds the message of the failed parse; the path in it shows that FromFile
    // reported its own failure.
    EXPECT_NE(error.find("/nonexistent/file.json"), std::string::npos);
}

TEST(JsonSnapshot, SnapshotsOutliveTheirParents) {
    SnapshotPtr leaf;
    {
        auto root = Doc(R"({"a": {"b": "kept"}})");
        leaf = root->Child("a/b");
    }
    EXPECT_EQ(leaf->Value(), "kept");
}
