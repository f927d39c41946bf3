// The tree store on both engines: every case runs on SQLite, and on
// PostgreSQL when SCRATCH_TEST_PG names a cluster.
#include "backend/store/PostgresTreeStore.h"
#include "backend/store/TreeStore.h"
#include "tests/backend/store/TestDatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

using backend::Error;
using backend::TreeStore;
using backend::Value;
using backend::Write;
using nlohmann::json;

namespace {

// Drives a TreeStore through its public calls and judges it by what later reads return, compared
// as JSON text. Each engine-parameterised case takes its database from TestDatabase, opens a store
// on that database's URL, writes single values, raw JSON or batched requests, then reads back a
// node or the whole tree, which is expected to start empty. The limits fixture adds a guard leaf
// and a snapshot of the tree, so a refused write can be shown to have changed nothing. Other cases
// add threads, a second store on the same database, or a close and reopen. Plain tests at the end
// cover opening and path splitting.
enum class Engine { Sqlite, Postgres };

// Compares type and value: 5 and 5.0 differ, as they do for the game.
void ExpectSameJson(const json& expected, const json& actual) { EXPECT_EQ(expected.dump(), actual.dump()); }

// PathOfDepth(3) gives "k0/k1/k2": one numbered key per level, with a slash before every key but
// the first. A depth of 0 gives the empty path, which the store reads as the root.
std::string PathOfDepth(int depth, const std::string& key = "k") {
    std::string path;
    for (int i = 0; i < depth; ++i) path += (i ? "/" : "") + key + std::to_string(i);
    return path;
}

// The parameter picks the engine, so a case written with TEST_P runs once for each value given
// where the suite is instantiated. A fixture derived from this one is a suite of its own and needs
// its own instantiation.
class TreeStoreTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::Postgres) {
            // An empty optional means no PostgreSQL cluster is available. The skip returns from
            // SetUp before Reopen, so store stays null; GoogleTest then leaves out the test body,
            // but a derived SetUp carries on and has to check for that.
            std::optional<TestDatabase> pg = TestDatabase::Postgres();
            if (!pg) GTEST_SKIP() << TestDatabase::PostgresSkipReason();
            db.emplace(std::move(*pg));
        } else {
            db.emplace(TestDatabase::Sqlite());
        }
        Reopen();
    }

    void Reopen() {
        // The old store is destroyed before the new one opens. What is read after a reopen
        // therefore comes from the database and not from anything the earlier store still held in
        // memory.
        store.reset();
        auto opened = backend::OpenTreeStore(db->Url());
        ASSERT_TRUE(opened) << backend::ToString(opened.Error());
        store = std::move(*opened);
    }

    // An absent node reads as JSON null. A failed read records a failure and returns a marker
    // string, so the caller's comparison fails with readable text instead of dereferencing an
    // empty result.
    json Read(const std::string& path) {
        auto read = store->Read(path);
        EXPECT_TRUE(read) << path << ": " << backend::ToString(read.Error());
        return read ? *read : json("<read failed>");
    }

    // The ASSERT leaves only this helper, so after a failed set the calling test goes on and its
    // own later checks fail as well.
    void Set(const std::string& path, const json& value) {
        auto set = store->SetRaw(path, value);
        ASSERT_TRUE(set) << path << ": " << backend::ToString(set.Error());
    }

    // Members are destroyed in reverse order of declaration, so db has to be declared before
    // store. Swapped, the database would go away while the store was still open on it.
    std::optional<TestDatabase> db;  // outlives the store
    std::unique_ptr<TreeStore> store;
};

TEST_P(TreeStoreTest, SetReadRemoveAtEveryDepth) {
    Set("other", {{"keep", true}});
    // 32 is the deepest path the store accepts, so the list takes in the shallow levels, the limit
    // and the level just under it.
    for (int depth : {1, 2, 3, 8, 31, 32}) {
        SCOPED_TRACE(depth);
        std::string path = PathOfDepth(depth);
        ASSERT_TRUE(store->SetValue(path, "leaf"));
        ExpectSameJson("leaf", Read(path));
        if (depth > 1) {
            std::string parent = path.substr(0, path.rfind('/'));
            // At depth 3 the path is "k0/k1/k2", so reading "k0/k1" must give {"k2": "leaf"}.
            ExpectSameJson({{"k" + std::to_string(depth - 1), "leaf"}}, Read(parent));
        }
        // flatten() turns the nested object into one entry per leaf, so the first entry is the
        // single leaf at whatever depth it sits. At depth 1, "k0" is itself the leaf, and
        // flatten() still gives one entry, under an empty key.
        ExpectSameJson("leaf", Read("")["k0"].flatten().begin().value());

        ASSERT_TRUE(store->Remove(path));
        EXPECT_TRUE(Read(path).is_null());
        EXPECT_TRUE(Read("k0").is_null()) << "a node with no leaves left is absent";
    }
    ExpectSameJson({{"other", {{"keep", true}}}}, Read(""));
}

TEST_P(TreeStoreTest, EveryValueKindReadsBackAsItsJsonType) {
    struct Case {
        Value value;
        std::string json;
    };
    // Each value is paired with the exact JSON text it must read back as, so a change of number
    // kind shows even when the amount is equal. The string with an embedded nul is built with its
    // length, 8, because the plain C string constructor would stop at the nul.
    const Case cases[] = {
        {std::string("text"), R"("text")"},
        {std::string(""), R"("")"},
        {std::string("ção \"q\" \\ \n 🎲"), R"("ção \"q\" \\ \n 🎲")"},
        {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
        {std::int32_t{-7}, "-7"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {2.5, "2.5"},
        {150000.0, "150000.0"},  // a whole double stays a double
        {1e300, "1e+300"},
        {0.1f, "0.1"},           // the float's shortest text, not 0.10000000149011612
        {3.4028235e38f, "3.4028235e+38"},
        {true, "true"},
        {false, "false"},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string path = "kinds/" + std::to_string(i++);
        ASSERT_TRUE(store->SetValue(path, c.value)) << path;
        EXPECT_EQ(c.json, Read(path).dump()) << path;
    }
    // A character pointer converts to bool in C++, so a literal could end up stored as true. This
    // pins down that it is taken as text.
    ASSERT_TRUE(store->SetValue("kinds/literal", "a C string"));
    ExpectSameJson("a C string", Read("kinds/literal"));
}

TEST_P(TreeStoreTest, RawJsonRoundTripsEveryKind) {
    const json record = json::parse(R"({
        "coins": 150000.0, "gems": 12.5, "level": 7, "name": "Zé 🎲", "termsaccepted": true, "muted": false,
        "exp-multiplier": 1.25, "low": -2147483648, "high": 2147483647,
        "stats": {"biggest-win": 0.0, "wins": 0, "nested": {"deeper": {"deepest": "x"}}},
        "escapes": "tab\t quote\" slash\\ nul\u0000"
    })");
    Set("user-public/u1", record);
    // Objects in this JSON library keep their keys sorted, so the compared text does not depend on
    // the order in which the record was written or its rows were read.
    ExpectSameJson(record, Read("user-public/u1"));
    ExpectSameJson(record["stats"], Read("user-public/u1/stats"));
    ExpectSameJson(7, Read("user-public/u1/level"));

    // Nulls and empty objects are no children; numbers past 32 bits become doubles.
    Set("odd", json::parse(R"({"gone": null, "empty": {}, "hollow": {"a": {}}, "big": 5000000000, "kept": 1})"));
    // "hollow" goes too, since all it holds is an empty object. 5000000000 is above 2147483647, so
    // it returns as 5000000000.0, while 1 stays an integer.
    ExpectSameJson(json::parse(R"({"big": 5000000000.0, "kept": 1})"), Read("odd"));
}

TEST_P(TreeStoreTest, ArraysAreStoredAsObjectsKeyedByIndex) {
    Set("list", json::parse(R"([true, false, {"x": 1}, ["a", "b"], null, 5])"));
    // The null at index 4 leaves a gap: the 5 after it keeps the key "5" and does not move down to
    // "4".
    ExpectSameJson(json::parse(R"({"0": true, "1": false, "2": {"x": 1}, "3": {"0": "a", "1": "b"}, "5": 5})"),
                   Read("list"));
    ExpectSameJson(1, Read("list/2/x"));
    ExpectSameJson("b", Read("list/3/1"));
    Set("list", json::array());
    EXPECT_TRUE(Read("list").is_null()) << "an empty list removes the node";
}

TEST_P(TreeStoreTest, SettingANodeReplacesItsWholeSubtree) {
    Set("a", json::parse(R"({"x": 1, "y": {"z": 2, "w": 3}})"));
    Set("b", "sibling");

    // Leaves written again change in place (kind too); the others go.
    Set("a", json::parse(R"({"x": "one", "y": {"z": 5}})"));
    ExpectSameJson(json::parse(R"({"x": "one", "y": {"z": 5}})"), Read("a"));
    // The second write covers the first: a/y/z goes from 5 to 6 and then to 7 within one request,
    // so the order of the writes decides the result. x changes from text to a boolean in the same
    // step.
    ASSERT_TRUE(store->Apply({Write{"a/y/z", Value{6}}, Write{"a", json::parse(R"({"y": {"z": 7}, "x": true})")}}));
    ExpectSameJson(json::parse(R"({"x": true, "y": {"z": 7}})"), Read("a"));

    Set("a", json::parse(R"({"v": 4})"));
    ExpectSameJson(json::parse(R"({"v": 4})"), Read("a"));

    ASSERT_TRUE(store->SetValue("a", "leaf"));
    ExpectSameJson("leaf", Read("a"));

    // A deeper set replaces the leaf above it.
    ASSERT_TRUE(store->SetValue("a/p/q", 9));
    ExpectSameJson(json::parse(R"({"p": {"q": 9}})"), Read("a"));
    ASSERT_TRUE(store->SetValue("a/p/r", 10));
    ExpectSameJson(json::parse(R"({"p": {"q": 9, "r": 10}})"), Read("a"));
    // Removing "a/p" takes both q and r and leaves "a" with nothing below it. If the row of the
    // earlier leaf at "a" had only been hidden by the deeper set, it would show again here.
    ASSERT_TRUE(store->Remove("a/p"));
    EXPECT_TRUE(Read("a").is_null()) << "the replaced leaf must not come back";

    // An empty object and a null both act as a removal of the node. With "a" and "b" gone, no leaf
    // is left and the root itself reads as null.
    Set("a", json::object());
    EXPECT_TRUE(Read("a").is_null());
    Set("b", nullptr);
    EXPECT_TRUE(Read("").is_null());
}

// A raw subtree of 20,000 leaves written over another: keys kept (some
// changing kind), dropped, added, leaves turned into subtrees and back,
// with keys whose full paths sort apart from their order as keys ("g1!"
// before "g1/0", "10" before "9").
TEST_P(TreeStoreTest, LargeSubtreeOverwriteReadsBackExactly) {
    // Builds the same tree for the same round, so the expected value can be made again instead of
    // being kept. Each of the 270 groups keeps 75 of its 100 keys, which gives 20,250 entries,
    // plus one extra leaf per group.
    auto subtree = [](int round) {
        json tree = json::object();
        for (int g = 0; g < 270; ++g) {
            for (int k = 0; k < 100; ++k) {
                // For g 0 and k 3, round 0 has the sum 3 and keeps the key, while round 1 has the
                // sum 4 and leaves it out. Going from one round to the next therefore both drops
                // and adds keys.
                if ((g + k + round) % 4 == 0) continue;  // a different quarter is missing each round
                json value = round == 0 ? json(k) : json("r" + std::to_string(round));
                // With g 0, key 9 is the number 9 in round 0 and {"deep": 9} in round 1, while key
                // 10 goes the other way, from a subtree to the text "r1". Both directions of the
                // change are thus met in one overwrite.
                if ((k + round) % 10 == 0) value = {{"deep", k}};
                tree["g" + std::to_string(g)][std::to_string(k)] = value;
            }
            // The extra leaf is named "g5-x" in round 0 and "g5!" in later rounds, so it is
            // replaced by a new key between rounds 0 and 1 and rewritten in place between rounds 1
            // and 2.
            tree["g" + std::to_string(g) + (round == 0 ? "-x" : "!")] = g;
        }
        return tree;
    };
    // '-' sorts before '/' and '0' comes right after it, so these two names lie close on either
    // side of everything under "big/". An overwrite reaching past its own subtree would damage one
    // of them.
    Set("big-x", "sibling before");
    Set("big0", "sibling after");
    Set("big", subtree(0));
    ExpectSameJson(subtree(0), Read("big"));
    Set("big", subtree(1));
    ExpectSameJson(subtree(1), Read("big"));

    // The same in one request beside a write to a separate subtree.
    ASSERT_TRUE(store->Apply({Write{"big", subtree(2)}, Write{"other/leaf", Value{1}}}));
    ExpectSameJson(subtree(2), Read("big"));
    ExpectSameJson("sibling before", Read("big-x"));
    ExpectSameJson("sibling after", Read("big0"));
    ExpectSameJson(1, Read("other/leaf"));

    // Over a leaf above it, then in one request with a write inside it.
    Set("deep", "leaf above");
    Set("deep/big", subtree(0));
    ExpectSameJson({{"big", subtree(0)}}, Read("deep"));
    // The second write falls inside the subtree the first one has just set, and must win. Round 1
    // alone would give "r1" at g1/5.
    ASSERT_TRUE(store->Apply({Write{"deep/big", subtree(1)}, Write{"deep/big/g1/5", Value{"inside"}}}));
    json inside = subtree(1);
    inside["g1"]["5"] = "inside";
    ExpectSameJson(inside, Read("deep/big"));
    // And over a leaf at its own node.
    Set("deep/big", "leaf");
    Set("deep/big", subtree(2));
    ExpectSameJson(subtree(2), Read("deep/big"));
}

TEST_P(TreeStoreTest, SiblingsSharingAPrefixAreNotChildren) {
    // Keys that sort just before and after "b/" in byte order.
    for (const char* sibling : {"bc", "b-c", "b!", "b ", "b,", "b0", "b~", "bé"}) Set(std::string("a/") + sibling, sibling);
    Set("a/b", {{"x", 1}});
    ExpectSameJson({{"x", 1}}, Read("a/b"));

    Set("a/b", {{"y", 2}});
    ASSERT_TRUE(store->Remove("a/b/y"));
    EXPECT_TRUE(Read("a/b").is_null());
    json siblings = Read("a");
    // The eight siblings set at the start must all remain, while "b" itself is gone once its last
    // child is removed.
    EXPECT_EQ(8u, siblings.size()) << siblings.dump();
    ExpectSameJson("b-c", siblings["b-c"]);
    ExpectSameJson("b0", siblings["b0"]);
}

TEST_P(TreeStoreTest, RootAndSlashSpellings) {
    // Empty pieces between slashes are skipped, so this names the same node as "x/y".
    Set("/x//y/", 1);
    ExpectSameJson(1, Read("x/y"));
    ExpectSameJson({{"x", {{"y", 1}}}}, Read("/"));
    EXPECT_EQ(Error::InvalidPath, store->SetValue("", 1).Error()) << "the root holds children only";
    EXPECT_EQ(Error::InvalidPath, store->SetRaw("/", "text").Error());

    // Unlike a single value, an object may be set at the root. It replaces the whole tree, so the
    // earlier "x" is gone from the next read.
    Set("", {{"fresh", true}});
    ExpectSameJson({{"fresh", true}}, Read(""));
    ASSERT_TRUE(store->Remove(""));
    EXPECT_TRUE(Read("").is_null());
}

TEST_P(TreeStoreTest, ApplyRunsItsWritesInOrderAllOrNone) {
    ASSERT_TRUE(store->Apply({
        Write{"p/x", Value{1}},
        Write{"p/x", Write::Remove{}},
        Write{"p/y", json{{"z", 2}}},
        Write{"p/y/w", Value{true}},
    }));
    // p/x is written and then removed by the next write, so it leaves no trace. p/y is first set
    // to {"z": 2}, and the last write adds w beside z without replacing it.
    ExpectSameJson(json::parse(R"({"y": {"w": true, "z": 2}})"), Read("p"));

    // The removal of "p" is valid and comes first, but the dot in "q.bad" refuses the request as a
    // whole. "p" must therefore still be there afterwards.
    EXPECT_EQ(Error::InvalidKey, store->Apply({Write{"p", Write::Remove{}}, Write{"q.bad", Value{1}}}).Error());
    ExpectSameJson(json::parse(R"({"y": {"w": true, "z": 2}})"), Read("p"));  // a refused request writes nothing
    EXPECT_TRUE(store->Apply({}));

    // Writes to separate subtrees, each replacing what was there: a subtree
    // by a leaf, a leaf above by a subtree, a removal, a leaf kept as it is.
    Set("d", json::parse(R"({"a": {"p": 1, "q": 2}, "b": {"c": 5}, "e": {"f": 1}, "g": 3, "h": {"i": 1}})"));
    ASSERT_TRUE(store->Apply({
        Write{"d/a", Value{1}},
        Write{"d/b/c/x", Value{2}},
        Write{"d/e", Write::Remove{}},
        Write{"d/g", Value{3}},
        Write{"d/h", json{{"j", 2}}},
    }));
    ExpectSameJson(json::parse(R"({"a": 1, "b": {"c": {"x": 2}}, "g": 3, "h": {"j": 2}})"), Read("d"));

    // Many writes in one request (more statements than one pipelined round holds).
    std::vector<Write> many;
    for (int i = 0; i < 1500; ++i) many.push_back(Write{"many/k" + std::to_string(i), Value{i}});
    many.push_back(Write{"many/k7", Write::Remove{}});
    ASSERT_TRUE(store->Apply(many));
    json all = Read("many");
    // 1500 keys, k0 to k1499, are written and k7 is removed by the last write of the same request,
    // which leaves 1499.
    EXPECT_EQ(1499u, all.size());
    ExpectSameJson(1499, all["k1499"]);
}

// --- limits: the limit passes, one more is refused, and nothing is written --

class TreeStoreLimitsTest : public TreeStoreTest {
protected:
    void SetUp() override {
        TreeStoreTest::SetUp();
        // When the base SetUp skips or fails to open, it returns only from itself, so this one has
        // to stop before it uses a null store.
        if (!store) return;
        Set("guard", "untouched");
        Snapshot();
    }
    // Has to be called again after any write that succeeds, before the next expected refusal.
    // Otherwise ExpectRefused would report that successful write as a change.
    void Snapshot() { before = Read("").dump(); }
    // A refused write changes nothing, wherever it was aimed.
    void ExpectRefused(Error expected, backend::StoreResult<> result) {
        // The write is an argument, so it has already run when this body starts, and the tree read
        // here is the one it left behind.
        EXPECT_EQ(expected, result.Error()) << backend::ToString(result.Error());
        std::string after = Read("").dump();
        // Comparing inside EXPECT_TRUE keeps the failure message to the first 300 bytes. EXPECT_EQ
        // would print both trees in full, and they can hold values of the largest size.
        EXPECT_TRUE(after == before) << "the tree changed: " << after.substr(0, 300);
    }
    std::string before;
};

TEST_P(TreeStoreLimitsTest, Depth) {
    ExpectRefused(Error::TooDeep, store->SetValue(PathOfDepth(33), 1));
    // Depth counts the path and the nesting of the value together: "guard" and 30 keys make 31,
    // and "a" and "b" bring it to 33.
    ExpectRefused(Error::TooDeep, store->SetRaw("guard/" + PathOfDepth(30), {{"a", {{"b", 1}}}}));
    // Again 31 + 2 = 33. The empty object at "b" would store no leaf, yet its key still counts
    // towards the depth.
    ExpectRefused(Error::TooDeep, store->SetRaw(PathOfDepth(31), {{"a", {{"b", json::object()}}}}));
    EXPECT_EQ(Error::TooDeep, store->Read(PathOfDepth(33)).Error());

    ASSERT_TRUE(store->SetValue(PathOfDepth(32), 1));
    // 30 + 2 = 32 is just allowed. The key prefix "j" keeps this branch apart from the "k" path
    // written above; with the same prefix it would replace an ancestor of that leaf.
    Set(PathOfDepth(30, "j"), {{"a", {{"b", 2}}}});
    ExpectSameJson(2, Read(PathOfDepth(30, "j") + "/a/b"));
}

TEST_P(TreeStoreLimitsTest, KeyLength) {
    const std::string longest(backend::MAX_KEY_BYTES, 'k');
    std::string wide;  // 768 bytes of two-byte characters
    while (wide.size() < backend::MAX_KEY_BYTES) wide += "é";

    ExpectRefused(Error::KeyTooLong, store->SetValue("guard/" + longest + "k", 1));
    // The limit is in bytes, not characters: this key is one byte over it with only 385
    // characters.
    ExpectRefused(Error::KeyTooLong, store->SetValue("guard/" + wide + "a", 1));
    ExpectRefused(Error::KeyTooLong, store->SetRaw("guard", {{longest + "k", 1}}));

    ASSERT_TRUE(store->SetValue("a/" + longest, 1));
    ASSERT_TRUE(store->SetValue("a/" + wide, 2));
    ExpectSameJson(json({{longest, 1}, {wide, 2}}), Read("a"));
}

TEST_P(TreeStoreLimitsTest, ForbiddenKeyCharacters) {
    // Besides the reserved punctuation and control characters, the last two are not valid UTF-8
    // where they are used: 0xff never occurs in it, and 0xc3 opens a two-byte character that the
    // following "b" does not complete.
    for (std::string bad : {".", "$", "#", "[", "]", "\x01", "\x1f", "\x7f", "\n", "\xff", "\xc3"}) {
        SCOPED_TRACE(testing::PrintToString(bad));
        ExpectRefused(Error::InvalidKey, store->SetValue("guard/a" + bad + "b", 1));
        ExpectRefused(Error::InvalidKey, store->SetRaw("guard", {{"a" + bad + "b", 1}}));
        EXPECT_EQ(Error::InvalidKey, store->Read("a" + bad).Error());
    }
    // A slash divides keys in a path, but inside a raw object it is part of one key and is
    // refused, not split. Likewise an empty key is refused here, though empty pieces of a path are
    // skipped.
    ExpectRefused(Error::InvalidKey, store->SetRaw("guard", {{"a/b", 1}}));
    ExpectRefused(Error::InvalidKey, store->SetRaw("guard", {{"", 1}}));
    for (const char* fine : {"a b", "a-b_c", "ação", "~!@%^&*()+=,;:'\"<>?|\\`"}) {
        ASSERT_TRUE(store->SetValue(std::string("fine/") + fine, fine)) << fine;
        ExpectSameJson(fine, Read(std::string("fine/") + fine));
    }
}

TEST_P(TreeStoreLimitsTest, InvalidValues) {
    ExpectRefused(Error::InvalidValue, store->SetValue("guard", std::numeric_limits<double>::quiet_NaN()));
    ExpectRefused(Error::InvalidValue, store->SetValue("guard", std::numeric_limits<float>::infinity()));
    ExpectRefused(Error::InvalidValue, store->SetValue("guard", std::string("bad \xff utf-8")));
    ExpectRefused(Error::InvalidValue, store->SetRaw("guard", {{"x", std::nan("")}}));
    // These three bytes have the shape of a UTF-8 character but encode a surrogate, which UTF-8
    // forbids. The valid "ok" beside it must not be written either.
    ExpectRefused(Error::InvalidValue, store->SetRaw("guard", {{"ok", 1}, {"x", std::string("\xed\xa0\x80")}}));
}

TEST_P(TreeStoreLimitsTest, ValueSize) {
    std::string largest(backend::MAX_VALUE_BYTES, 'v');
    ExpectRefused(Error::ValueTooLarge, store->SetValue("guard", largest + "v"));
    ASSERT_TRUE(store->SetValue("big", largest));
    EXPECT_TRUE(largest == Read("big").get<std::string>());

    // A raw set counts as its compact JSON text: {"s":"..."} is 8 bytes of framing.
    json raw = {{"s", std::string(backend::MAX_VALUE_BYTES - 8, 'r')}};
    ASSERT_EQ(backend::MAX_VALUE_BYTES, raw.dump().size());
    Set("big", raw);
    // The two successful sets of "big" changed the tree, so the snapshot has to be taken anew
    // before the refusal below is compared with it.
    Snapshot();
    raw["s"] = raw["s"].get<std::string>() + "r";
    ExpectRefused(Error::ValueTooLarge, store->SetRaw("guard", raw));
    EXPECT_EQ(backend::MAX_VALUE_BYTES - 8, Read("big/s").get<std::string>().size()) << "refused set left the old value";
}

TEST_P(TreeStoreLimitsTest, RequestSize) {
    // A request counts the bytes of its paths and values: "r/a" + "r/b" + two halves.
    const std::size_t half = backend::MAX_REQUEST_BYTES / 2 - 3;
    std::vector<Write> request = {Write{"r/a", Value{std::string(half, 'a')}}, Write{"r/b", Value{std::string(half, 'b')}}};
    std::vector<Write> tooLarge = request;
    std::get<std::string>(std::get<Value>(tooLarge[1].change)) += "b";
    // The removal goes first, so if any of the refused request were applied, the missing guard
    // leaf would show it.
    tooLarge.insert(tooLarge.begin(), Write{"guard", Write::Remove{}});

    ExpectRefused(Error::RequestTooLarge, store->Apply(tooLarge));
    ASSERT_TRUE(store->Apply(request));
    EXPECT_EQ(half, Read("r/b").get<std::string>().size());
}

TEST_P(TreeStoreLimitsTest, RequestSizeCountsEveryLeafsFullPath) {
    // Three nested keys of 768 bytes around many small leaves: a body of some
    // 90 KB whose rows would repeat the 2.3 KB path for every leaf.
    auto nested = [](int leaves) {
        json inner = json::object();
        for (int i = 0; i < leaves; ++i) inner["k" + std::to_string(i)] = i;
        json outer = inner;
        // Wraps from the inside out: 'c' goes directly around the leaves and 'a' ends up
        // outermost, so the path to a leaf reads a, b, c from the top.
        for (char key : {'c', 'b', 'a'}) outer = json{{std::string(backend::MAX_KEY_BYTES, key), outer}};
        return outer;
    };
    const json tooMuch = nested(7300);
    ASSERT_LT(tooMuch.dump().size(), 100u * 1024);
    // The three keys and the slashes between them take 2306 bytes, so 7300 leaves repeat more than
    // 16.8 million bytes of path, although the JSON text itself is under 100 KB. With 100 leaves,
    // as below, it is about 230 KB and passes.
    ExpectRefused(Error::RequestTooLarge, store->SetRaw("guard", tooMuch));
    ExpectRefused(Error::RequestTooLarge, store->Apply({Write{"guard", Write::Remove{}}, Write{"n", tooMuch}}));
    Set("n", nested(100));
    EXPECT_EQ(100u, Read("n/" + std::string(backend::MAX_KEY_BYTES, 'a') + "/" + std::string(backend::MAX_KEY_BYTES, 'b') +
                         "/" + std::string(backend::MAX_KEY_BYTES, 'c'))
                        .size());
}

TEST_P(TreeStoreLimitsTest, LongestPathWithinTheLimits) {
    // Thirty-two keys of 768 bytes are within the tree's limits; PostgreSQL's
    // index cannot hold such a path, and says so instead of failing inside.
    std::string path;
    for (int i = 0; i < backend::MAX_DEPTH; ++i) path += (i ? "/" : "") + std::string(backend::MAX_KEY_BYTES, 'a' + i % 26);
    if (db->IsPostgres()) {
        std::string fits(backend::POSTGRES_MAX_PATH_BYTES, 'p');
        // The slashes cut the path into keys of 700 bytes or less, under the key limit, so the
        // length of the whole path is what decides the refusals below.
        fits[700] = fits[1400] = fits[2100] = '/';
        ExpectRefused(Error::PathTooLong, store->SetValue(path, 1));
        ExpectRefused(Error::PathTooLong, store->SetValue(fits + "p", 1));
        // The path handed in is only 2100 bytes and fits. With a slash and the 501-byte key from
        // the value, the leaf's full path is 2602 bytes, so the limit has to be checked for each
        // leaf and not just for the path given.
        ExpectRefused(Error::PathTooLong, store->SetRaw(fits.substr(0, 2100), {{std::string(501, 'q'), 1}}));
        ASSERT_TRUE(store->SetValue(fits, 1));
        ExpectSameJson(1, Read(fits));
    } else {
        ASSERT_TRUE(store->SetValue(path, 1));
        ExpectSameJson(1, Read(path));
    }
}

// --- concurrency and durability --------------------------------------------

TEST_P(TreeStoreTest, ConcurrentWritersAllLandAndSurviveReopen) {
    constexpr int THREADS = 8;
    constexpr int WRITES = 150;
    std::atomic<int> failures{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < WRITES; ++i) {
                std::string path = "c/t" + std::to_string(t) + "/k" + std::to_string(i);
                // Every third write is an object and the others are plain integers, so single-row
                // and multi-row writes run side by side. Each thread keeps to its own "c/t"
                // branch, so all 1200 must land.
                bool ok = (i % 3 == 0) ? bool(store->SetRaw(path, {{"n", i}, {"t", t}}))
                                       : bool(store->SetValue(path, std::int32_t{i}));
                // An acknowledged write is visible to the next read at once.
                auto read = store->Read(path);
                if (!ok || !read || read->is_null()) ++failures;
            }
        });
    }
    std::thread reader([&] {
        // Reads run until the last writer has been joined. Null is accepted because the first read
        // may come before any write has landed.
        while (writing) {
            auto read = store->Read("c");
            if (!read || !(read->is_null() || read->is_object())) ++failures;
        }
    });
    for (std::thread& thread : threads) thread.join();
    writing = false;
    reader.join();
    EXPECT_EQ(0, failures.load());

    auto check = [&] {
        json all = Read("c");
        ASSERT_EQ(static_cast<std::size_t>(THREADS), all.size());
        for (int t = 0; t < THREADS; ++t) {
            json& mine = all["t" + std::to_string(t)];
            ASSERT_EQ(static_cast<std::size_t>(WRITES), mine.size()) << "thread " << t;
            for (int i = 0; i < WRITES; ++i) {
                json expected = (i % 3 == 0) ? json{{"n", i}, {"t", t}} : json(i);
                ExpectSameJson(expected, mine["k" + std::to_string(i)]);
            }
        }
    };
    check();
    // The first check may be answered by the store that took the writes. The second goes through a
    // newly opened one and shows that they are in the database.
    Reopen();
    check();
}

TEST_P(TreeStoreTest, OverlappingWritesFromTwoServersNeverMerge) {
    // Two stores on one database stand for two servers. Each replaces a whole
    // record again and again; a read must always show one record as some
    // write left it, never two mixed.
    auto opened = backend::OpenTreeStore(db->Url());
    ASSERT_TRUE(opened);
    std::unique_ptr<TreeStore> other = std::move(*opened);
    constexpr int ROUNDS = 120;
    std::atomic<int> failures{0};
    std::atomic<int> mixed{0};
    auto writer = [&](TreeStore* target, int offset) {
        for (int i = 0; i < ROUNDS; ++i) {
            int n = offset + i;
            // For n = 5 the record is {"a5": 5, "b5": 5, "c5": 5}. Every round uses new keys, so
            // leaves left over from another write show up as a second number.
            json record = {{"a" + std::to_string(n), n}, {"b" + std::to_string(n), n}, {"c" + std::to_string(n), n}};
            if (!target->SetRaw("rec", record)) ++failures;
        }
    };
    std::atomic<bool> writing{true};
    std::thread reader([&] {
        while (writing) {
            auto read = store->Read("rec");
            if (!read) ++failures;
            if (!read || read->is_null()) continue;
            std::set<std::string> numbers;  // every key of one record carries the same number
            for (auto& [key, value] : read->items()) numbers.insert(key.substr(1));
            // One number alone is not enough: a record read half-written, say with only a5 and b5,
            // also has one number, and the count of three keys catches it.
            if (numbers.size() != 1 || read->size() != 3) ++mixed;
        }
    });
    std::thread first(writer, store.get(), 0);
    // The offset keeps the two writers' numbers apart, 0 to 119 against 100000 to 100119, so
    // records from different writers can never pass for one.
    std::thread second(writer, other.get(), 100000);
    first.join();
    second.join();
    writing = false;
    reader.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, mixed.load());
    json last = Read("rec");
    std::set<std::string> numbers;
    for (auto& [key, value] : last.items()) numbers.insert(key.substr(1));
    EXPECT_EQ(1u, numbers.size()) << last.dump();
}

// Makes a write that lands only where the node holds neither a leaf nor anything below it.
// Otherwise the whole request is answered with Error::Exists.
Write IfAbsent(std::string path, Value value) { return {.path = std::move(path), .change = std::move(value), .onlyIfAbsent = true}; }

TEST_P(TreeStoreTest, OnlyIfAbsentWritesWhereNothingIsAndRefusesTheWholeRequestElse) {
    Set("taken/leaf", "first");
    Set("taken/parent", {{"child", 1}});
    // Three ways a node can be taken: it is a leaf, it has a child, or it is an ancestor of other
    // leaves. "beside" must be absent afterwards, since it shares the refused request.
    for (const char* path : {"taken/leaf", "taken/parent", "taken"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Error::Exists, store->Apply({IfAbsent(path, "second"), Write{"beside", Value{1}}}).Error());
    }
    ExpectSameJson(json::parse(R"({"taken": {"leaf": "first", "parent": {"child": 1}}})"), Read(""));

    ASSERT_TRUE(store->Apply({IfAbsent("taken/new", "claimed"), Write{"beside", Value{1}}}));
    ExpectSameJson("claimed", Read("taken/new"));
    ExpectSameJson(1, Read("beside"));
    ASSERT_TRUE(store->Remove("taken/leaf"));
    EXPECT_TRUE(store->Apply({IfAbsent("taken/leaf", "again")})) << "a removed node is absent again";
    // The root cannot be claimed, even with an object, which an ordinary raw set accepts there.
    EXPECT_EQ(Error::InvalidPath, store->Apply({Write{.path = "", .change = json{{"a", 1}}, .onlyIfAbsent = true}}).Error());
}

TEST_P(TreeStoreTest, OfConcurrentWritesOnlyIfAbsentToOneNodeExactlyOneLands) {
    // Two stores on one database stand for two servers; every round, eight
    // threads claim the same node and record the claim beside it.
    auto opened = backend::OpenTreeStore(db->Url());
    ASSERT_TRUE(opened);
    std::unique_ptr<TreeStore> other = std::move(*opened);
    constexpr int ROUNDS = 20, CLAIMERS = 8;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string node = "codes/c" + std::to_string(round);
        std::atomic<int> won{0}, refused{0}, failed{0};
        std::vector<std::thread> claimers;
        for (int t = 0; t < CLAIMERS; ++t) {
            claimers.emplace_back([&, t] {
                const std::string who = "u" + std::to_string(t);
                // Odd threads use the second store and even ones the first, so claims compete
                // within one store as well as between two.
                TreeStore& target = t % 2 ? *other : *store;
                const Error error =
                    target.Apply({IfAbsent(node, who), Write{"owners/" + who + "/c" + std::to_string(round), Value{true}}}).Error();
                (error == Error::Success ? won : error == Error::Exists ? refused : failed)++;
            });
        }
        for (std::thread& claimer : claimers) claimer.join();
        ASSERT_EQ(1, won.load()) << node;
        EXPECT_EQ(CLAIMERS - 1, refused.load());
        EXPECT_EQ(0, failed.load());
        // The node holds the name of the thread that won, which leads to the ownership record
        // written in the same request. Both must have landed together.
        const json winner = Read(node);
        ASSERT_TRUE(winner.is_string()) << winner.dump();
        ExpectSameJson(true, Read("owners/" + winner.get<std::string>() + "/c" + std::to_string(round)));
    }
    // flatten() gives one entry per leaf, so 20 rounds with one winner each must leave exactly 20
    // records, whoever won.
    EXPECT_EQ(static_cast<std::size_t>(ROUNDS), Read("owners").flatten().size()) << "no refused claim left its record";
}

TEST_P(TreeStoreTest, PostgresConnectionsDroppedByTheServerAreReplaced) {
    if (!db->IsPostgres()) GTEST_SKIP() << "a PostgreSQL case";
    Set("before", 1);
    ASSERT_TRUE(db->DropConnections());
    // Idle connections the server ended are found dead and replaced: the
    // next read and every next write still succeed.
    ExpectSameJson(1, Read("before"));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(store->SetValue("after/" + std::to_string(i), i)) << i;
    EXPECT_EQ(8u, Read("after").size());
}

TEST_P(TreeStoreTest, ADatabaseFailureIsReportedNotAcknowledged) {
    Set("kept", 1);
    // With the table renamed away, the store's statements fail inside the database. Once the name
    // is restored, the same store must work again without being reopened, and "lost" must not turn
    // up in the final read.
    db->Execute("ALTER TABLE tree_leaves RENAME TO tree_leaves_gone");
    EXPECT_EQ(Error::Storage, store->SetValue("lost", 1).Error());
    EXPECT_EQ(Error::Storage, store->Read("kept").Error());
    db->Execute("ALTER TABLE tree_leaves_gone RENAME TO tree_leaves");
    ASSERT_TRUE(store->SetValue("back", 2));
    ExpectSameJson(json({{"back", 2}, {"kept", 1}}), Read(""));
}

TEST_P(TreeStoreTest, CloseFinishesWritesHandedInAndRefusesLaterOnes) {
    constexpr int THREADS = 6;
    std::atomic<bool> go{true};
    // Sized before the threads start, so the outer vector never moves. Each thread appends only to
    // its own list, and the main thread reads them after the joins, so no lock is needed.
    std::vector<std::vector<int>> acknowledged(THREADS);
    std::atomic<int> written{0};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            // A writer goes on until it is told that the store is closed. If go is cleared first,
            // it still makes at least ten attempts.
            for (int i = 0; go || i < 10; ++i) {
                auto result = store->SetValue("w/" + std::to_string(t) + "/" + std::to_string(i), i);
                if (result) {
                    acknowledged[t].push_back(i);
                    ++written;
                } else if (result.Error() == Error::Unavailable) {
                    return;  // closed
                } else {
                    ++unexpected;
                }
            }
        });
    }
    // Close while the writers are busy (bounded wait for some progress first).
    for (int spin = 0; written < 50 && spin < 10'000'000; ++spin) std::this_thread::yield();
    store->Close();
    go = false;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, unexpected.load());
    EXPECT_EQ(Error::Unavailable, store->SetValue("late", 1).Error());
    EXPECT_EQ(Error::Unavailable, store->Read("w").Error());

    Reopen();
    json all = Read("w");
    int found = 0;
    for (int t = 0; t < THREADS; ++t) {
        for (int i : acknowledged[t]) {
            // Every write that was reported as successful must be found after the reopen,
            // including those in progress when Close was called.
            ExpectSameJson(i, all[std::to_string(t)][std::to_string(i)]);
            ++found;
        }
    }
    EXPECT_EQ(written.load(), found);
    // Fails when too few writes landed for the close to have met busy writers, as could happen if
    // the bounded wait ran out.
    EXPECT_GE(found, 50);
}

// The way the server writes: one thread hands in many writes without
// waiting. Each answer comes exactly once, and Close waits for every write
// already handed in.
TEST_P(TreeStoreTest, AsyncWritesAreEachAnsweredOnceAndCloseWaitsForThem) {
    constexpr int WRITES = 300;
    std::mutex mutex;
    std::vector<int> answers(WRITES, 0);
    // Starts out as an error, so a write that is never answered cannot be taken for a success.
    std::vector<Error> results(WRITES, Error::Storage);
    for (int i = 0; i < WRITES; ++i) {
        store->ApplyAsync({Write{"async/" + std::to_string(i), backend::Value{i}}}, [&, i](Error result) {
            // Answers may arrive on another thread while this one is still handing in writes, so
            // both vectors are changed under the lock.
            std::lock_guard lock(mutex);
            ++answers[i];
            results[i] = result;
        });
    }
    Error refused = Error::Success;
    store->ApplyAsync({Write{"async/bad.key", backend::Value{1}}}, [&](Error result) { refused = result; });
    // Read without a lock or a wait, because the answer must have come before ApplyAsync returned.
    // A callback that came later would leave the initial Success here and fail the check.
    EXPECT_EQ(Error::InvalidKey, refused) << "a refusal is answered at once, on the caller's thread";

    // All answers have been given when Close returns, so the vectors are read below without the
    // lock. It also means no callback is left holding references to these locals when the test
    // ends.
    store->Close();
    for (int i = 0; i < WRITES; ++i) {
        EXPECT_EQ(1, answers[i]) << i;
        EXPECT_EQ(Error::Success, results[i]) << i;
    }
    Error late = Error::Success;
    store->ApplyAsync({Write{"async/late", backend::Value{1}}}, [&](Error result) { late = result; });
    EXPECT_EQ(Error::Unavailable, late);

    Reopen();
    const json all = Read("async");
    ASSERT_EQ(WRITES, static_cast<int>(all.size()));
    for (int i = 0; i < WRITES; ++i) ExpectSameJson(i, all[std::to_string(i)]);
}

// Gives the suffix of each test's name. GoogleTest needs it to be unique within the suite and made
// of letters, digits or underscores.
std::string EngineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

INSTANTIATE_TEST_SUITE_P(Engines, TreeStoreTest, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, TreeStoreLimitsTest, testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

// --- opening -----------------------------------------------------------------

TEST(TreeStoreOpenTest, BadAddressesAreRefusedClearly) {
    EXPECT_EQ(Error::Unavailable, backend::OpenTreeStore("mysql://nope").Error());
    EXPECT_EQ(Error::Unavailable, backend::OpenTreeStore("sqlite:").Error());
    // SQLite can create a missing database file but not the folders above it, so the open fails.
    EXPECT_EQ(Error::Unavailable, backend::OpenTreeStore("sqlite:/nonexistent-folder/x/tree.db").Error());
    // A host starting with a slash is taken by PostgreSQL's client library as the folder of a Unix
    // socket, so no network is involved, and the timeout bounds the wait.
    EXPECT_EQ(Error::Unavailable, backend::OpenTreeStore("host=/nonexistent-socket-folder dbname=x connect_timeout=2").Error());
}

TEST(TreeStoreOpenTest, PathsSplitAndJoin) {
    using backend::Paths::Split;
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), *Split("/a//b/"));
    EXPECT_TRUE(Split("")->empty());
    EXPECT_TRUE(Split("///")->empty());
    EXPECT_EQ("user-public/u1/stats", backend::Paths::Join(*Split("user-public/u1/stats/")));
    // The depth and key rules are applied while splitting, so a bad path is refused here without
    // any store or database being open.
    EXPECT_EQ(Error::TooDeep, Split(PathOfDepth(33)).Error());
    EXPECT_EQ(Error::InvalidKey, Split("a/b.c").Error());
}

}  // namespace
