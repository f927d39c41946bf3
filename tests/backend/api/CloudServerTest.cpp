// scratch-cloud over HTTP: the access rules for every path of the layout,
// refused sessions, refused bodies, and the account operations, each
// against a real server process on a loopback port.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "tests/backend/api/ServerFixture.h"
#include "tests/backend/http/RawClient.h"

using namespace servertest;

namespace {

// One server process and its database serve all the tests of this fixture, so what one test writes
// is still there for the next. Tests stay apart by signing in their own users and by using
// different account names and player codes; the before-and-after tree comparisons also need that
// nothing else writes meanwhile.
class CloudServerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new Server(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // A fatal failure in SetUp skips the test body, so a server that did not come up is reported
    // with its log instead of as a string of failed requests.
    void SetUp() override { ASSERT_TRUE(server->Process().Listening()) << server->Process().Log(); }

    static Client NewClient() { return Client(server->Port()); }
    // Goes to the database by its address, not through the HTTP API, so the comparisons do not
    // depend on the access rules being tested.
    static nlohmann::json Tree() { return WholeTree(server->DbUrl()); }

    static Server* server;
};

Server* CloudServerTest::server = nullptr;

// The values index the names array in CallerName, so a new caller needs its name at the same
// position.
enum Caller { NOBODY, OWNER, OTHER, DELETED };
const char* CallerName(Caller caller) {
    static const char* names[] = {"nobody", "owner", "other user", "deleted user"};
    return names[caller];
}

// Every path of the layout, as user A's own; "{A}" is A's uid. Columns:
// what A itself gets, and what another signed-in user B gets. A caller with
// no session or with a deleted account gets 401 everywhere.
struct RuleCase {
    const char* path;
    int ownerRead, ownerWrite, otherRead, otherWrite;
    // Zero, which rows get by leaving it out, means that removal follows ownerWrite. The
    // user-ids/{A} row sets it to 200: the bodies the matrix writes, 7 and {"x": "y"}, are no
    // player codes and get 403, while a removal carries no value to refuse.
    int ownerRemove = 0;  // where the owner's removal differs from its other writes
};
// A 200 in a read column says that the path may be read, not that something is stored there; an
// absent node reads as null.
const RuleCase RULES[] = {
    {"", 403, 403, 403, 403},
    {"game-variables", 200, 403, 200, 403},
    {"game-variables/exp-multiplier", 200, 403, 200, 403},
    {"new-user-setup", 200, 403, 200, 403},
    {"new-user-setup/user-public/coins", 200, 403, 200, 403},
    {"user-ids", 200, 403, 200, 403},
    {"user-ids/{A}", 200, 403, 200, 403, 200},  // the owner writes only a player code (see below)
    {"user-ids/{A}/below", 200, 403, 200, 403},
    {"user-codes", 403, 403, 403, 403},
    {"user-codes/123456789012", 200, 403, 200, 403},   // created only (see ACreateWritesOnlyWhereTheNodeIsAbsent)
    {"user-public", 403, 403, 403, 403},
    {"user-public/{A}", 200, 200, 403, 403},
    {"user-public/{A}/stats/wins", 200, 200, 403, 403},
    {"user-private", 403, 403, 403, 403},
    {"user-private/{A}", 200, 200, 403, 403},
    {"user-private/{A}/daily-streak/0", 200, 200, 403, 403},
    {"_accounts", 403, 403, 403, 403},
    {"_accounts/users/{A}", 403, 403, 403, 403},
    {"other-root", 403, 403, 403, 403},
};

// Replaces the first "{A}" (three characters) and leaves other paths as they are: with uid u1,
// "user-ids/{A}/below" becomes "/v1/db/user-ids/u1/below", and "" becomes "/v1/db/", the root.
std::string WithUid(std::string path, const std::string& uid) {
    if (const auto at = path.find("{A}"); at != std::string::npos) path.replace(at, 3, uid);
    return "/v1/db/" + path;
}

TEST_F(CloudServerTest, RulesMatrixAllowsExactlyTheOwnRecordsAndTheReadOnlyDocuments) {
    auto client = NewClient();
    const auto a = server->SignInAnonymously();
    const auto b = server->SignInAnonymously();
    const auto d = server->SignInAnonymously();
    ASSERT_TRUE(a.contains("idToken") && b.contains("idToken") && d.contains("idToken"));
    const std::string uidA = a["uid"];
    // The account goes after its token was issued, so the token still has a good signature and
    // time left; the later 401 can come only from the account being gone.
    ASSERT_EQ(client.Delete("/v1/auth/user", d["idToken"]).status, 200);

    const std::map<Caller, std::string> tokens = {
        {NOBODY, ""}, {OWNER, a["idToken"]}, {OTHER, b["idToken"]}, {DELETED, d["idToken"]}};
    // The three kinds of write: a typed leaf, a raw subtree, a removal.
    enum Op { READ, SET_VALUE, SET_RAW, REMOVE };
    // 19 paths, 4 callers and 4 operations make 304 requests, each checked against the table.
    for (const auto& rule : RULES) {
        for (const Caller caller : {NOBODY, OWNER, OTHER, DELETED}) {
            for (const Op op : {READ, SET_VALUE, SET_RAW, REMOVE}) {
                const std::string path = WithUid(rule.path, uidA);
                const std::string& token = tokens.at(caller);
                // NOBODY and DELETED keep this 401 on every path. The owner's removal override
                // must come after the general owner line: for user-ids/{A} the value goes from 401
                // to 403 and then, for REMOVE, to 200.
                int expected = 401;
                if (caller == OWNER) expected = op == READ ? rule.ownerRead : rule.ownerWrite;
                if (caller == OWNER && op == REMOVE && rule.ownerRemove != 0) expected = rule.ownerRemove;
                if (caller == OTHER) expected = op == READ ? rule.otherRead : rule.otherWrite;
                SCOPED_TRACE(std::string(CallerName(caller)) + " " + std::to_string(op) + " " + path);

                // Taken anew for each request, because the permitted writes and removals change
                // the tree between one combination and the next.
                const auto before = Tree();
                Reply reply;
                if (op == READ) reply = client.Get(path, token);
                // The kind parameter makes the PUT a typed leaf; without it the body is a raw
                // subtree. The owner's own records accept both bodies, so a 403 elsewhere comes
                // from the path's rule, except at user-ids/{A}, where the value counts too.
                if (op == SET_VALUE) reply = client.Put(path + "?kind=int32", "7", token);
                if (op == SET_RAW) reply = client.Put(path, R"({"x": "y"})", token);
                if (op == REMOVE) reply = client.Delete(path, token);

                EXPECT_EQ(reply.status, expected) << reply.text;
                if (expected != 200) {
                    EXPECT_EQ(Tree(), before) << "a refused request changed the tree";
                    // The lookups below can throw on a body that is not an object, hence the
                    // ASSERT. It leaves the whole test, so the remaining combinations are not
                    // tried.
                    ASSERT_TRUE(reply.body.is_object() && reply.body.contains("error")) << reply.text;
                    EXPECT_EQ(reply.body["error"]["status"], expected);
                    EXPECT_FALSE(reply.body["error"].value("message", "").empty());
                }
                // Both kinds of 401 carry their own code, so a client can tell a deleted account
                // from a missing session.
                if (caller == DELETED) {
                    EXPECT_EQ(reply.ErrorCode(), "user-deleted");
                }
                if (caller == NOBODY) {
                    EXPECT_EQ(reply.ErrorCode(), "unauthenticated");
                }
            }
        }
    }
}

TEST_F(CloudServerTest, AUserIdsEntryTakesExactlyOnePlayerCode) {
    auto client = NewClient();
    const auto a = server->SignInAnonymously();
    const std::string token = a["idToken"];
    const std::string entry = "/v1/db/user-ids/" + a["uid"].get<std::string>();
    struct Case {
        const char* what;
        std::string target;
        std::string body;
        int status;
    };
    // The first two rows are accepted, one through each kind of write, and the second replaces the
    // first, so an entry may be changed. The seven others each break one condition: exactly twelve
    // digits, a string, at the entry itself. The megabyte of digits is below the 10 MB value
    // limit, so it is the rule that answers, with 403, and not the size check with 413.
    const Case cases[] = {
        {"a code as text", entry + "?kind=text", R"("012345678901")", 200},
        {"a code as raw JSON", entry, R"("123456789012")", 200},
        {"eleven digits", entry + "?kind=text", R"("12345678901")", 403},
        {"thirteen digits", entry + "?kind=text", R"("1234567890123")", 403},
        {"a letter", entry + "?kind=text", R"("12345678901x")", 403},
        {"a number", entry + "?kind=float64", "123456789012", 403},
        {"a subtree", entry, R"({"code": "123456789012"})", 403},
        {"megabytes", entry + "?kind=text", "\"" + std::string(1024 * 1024, '1') + "\"", 403},
        {"below the entry", entry + "/code?kind=text", R"("123456789012")", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = Tree();
        const auto reply = client.Put(c.target, c.body, token);
        EXPECT_EQ(reply.status, c.status) << reply.text;
        if (c.status != 200) {
            EXPECT_EQ(Tree(), before);
        }
    }
    // The code from the second row has outlived the seven refusals after it.
    EXPECT_EQ(client.Get(entry, token).body, "123456789012");
    EXPECT_EQ(client.Delete(entry, token).status, 200);
    // A removed entry answers with null rather than with an error.
    EXPECT_TRUE(client.Get(entry, token).body.is_null());
}

TEST_F(CloudServerTest, ACreateWritesOnlyWhereTheNodeIsAbsent) {
    auto client = NewClient();
    const auto a = server->SignInAnonymously();
    const auto b = server->SignInAnonymously();
    // With ifAbsent=true the PUT is a create: it succeeds where the node is absent and gets 409
    // where it exists. The two refused claims come first and must leave nothing behind, or the
    // good claim after them would not get its 200.
    const std::string claim = "/v1/db/user-codes/000011112222?kind=text&ifAbsent=true";
    const std::string uidA = a["uid"], uidB = b["uid"];
    // A claim holds its maker's uid, under a player code.
    EXPECT_EQ(client.Put(claim, nlohmann::json(uidB).dump(), a["idToken"]).status, 403);
    // The uid is right here, but "0000" is not a twelve-digit code.
    EXPECT_EQ(client.Put("/v1/db/user-codes/0000?kind=text&ifAbsent=true", nlohmann::json(uidA).dump(), a["idToken"]).status,
              403);
    EXPECT_EQ(client.Put(claim, nlohmann::json(uidA).dump(), a["idToken"]).status, 200);
    // This claim is correct in itself, B's own uid under a well-formed code, so the occupied node
    // is the only reason left to refuse it: 409 and not 403.
    const auto taken = client.Put(claim, nlohmann::json(uidB).dump(), b["idToken"]);
    EXPECT_EQ(taken.status, 409) << taken.text;
    EXPECT_EQ(taken.ErrorCode(), "already-exists");
    EXPECT_EQ(client.Get("/v1/db/user-codes/000011112222", b["idToken"]).body, uidA);

    // Elsewhere a create needs what a write needs.
    const std::string own = "/v1/db/user-public/" + uidA + "/coins?kind=int32&ifAbsent=true";
    EXPECT_EQ(client.Put(own, "5", a["idToken"]).status, 200);
    EXPECT_EQ(client.Put(own, "6", a["idToken"]).status, 409);
    // The node exists by now, yet B gets 403 and not 409: permission is judged before presence, so
    // the answer does not tell a stranger whether the node is there.
    EXPECT_EQ(client.Put(own, "7", b["idToken"]).status, 403);
}

TEST_F(CloudServerTest, OwnWritesOfEachKindReadBackWithTheirTypes) {
    auto client = NewClient();
    const auto a = server->SignInAnonymously();
    const std::string base = "/v1/db/user-private/" + a["uid"].get<std::string>();
    const std::string token = a["idToken"];
    ASSERT_EQ(client.Put(base + "/language?kind=text", R"("pt_br")", token).status, 200);
    ASSERT_EQ(client.Put(base + "/trophies?kind=int32", "-5", token).status, 200);
    ASSERT_EQ(client.Put(base + "/experience?kind=float64", "150000", token).status, 200);
    ASSERT_EQ(client.Put(base + "/exp-multiplier?kind=float32", "1.1", token).status, 200);
    ASSERT_EQ(client.Put(base + "/termsaccepted?kind=bool", "true", token).status, 200);
    // A raw array is stored as a node with its indexes as keys, which is why the record below
    // shows {"0": true, "1": false}.
    ASSERT_EQ(client.Put(base + "/daily-streak", "[true, false]", token).status, 200);
    const auto record = client.Get(base, token);
    ASSERT_EQ(record.status, 200);
    EXPECT_EQ(record.body["language"], "pt_br");
    // The JSON library holds -5 and -5.0 equal, so the comparison on the next line would not
    // notice an integer that came back as a floating-point number.
    EXPECT_TRUE(record.body["trophies"].is_number_integer());
    EXPECT_EQ(record.body["trophies"], -5);
    EXPECT_EQ(record.body["experience"], 150000.0);
    // Looks at the raw text, since parsing would hide how the number was written. A float32 1.1
    // widened to double would print as 1.10000002..., and the comma in the pattern rules that out;
    // it needs another member to follow this one in the reply.
    EXPECT_NE(record.text.find("\"exp-multiplier\":1.1,"), std::string::npos) << record.text;
    EXPECT_EQ(record.body["termsaccepted"], true);
    EXPECT_EQ(record.body["daily-streak"], (nlohmann::json{{"0", true}, {"1", false}}));

    ASSERT_EQ(client.Delete(base + "/daily-streak", token).status, 200);
    EXPECT_FALSE(client.Get(base, token).body.contains("daily-streak"));
    EXPECT_TRUE(client.Get(base + "/absent", token).body.is_null());
}

TEST_F(CloudServerTest, ForgedExpiredAndForeignTokensAreRefused) {
    auto client = NewClient();
    const auto a = server->SignInAnonymously();
    const std::string uid = a["uid"];
    const std::string good = a["idToken"];
    const std::string path = "/v1/db/user-public/" + uid + "/coins?kind=int32";

    // The last character changes whatever it was: an A becomes B, and anything else becomes A.
    std::string flippedMac = good;
    flippedMac.back() = flippedMac.back() == 'A' ? 'B' : 'A';
    // A payload naming another uid, under the original signature.
    const auto other = server->SignInAnonymously();
    const std::string otherToken = other["idToken"];
    // The last dot starts the signature. From head1.mac1 and head2.mac2 this makes head2.mac1, two
    // genuine parts that do not belong together.
    const std::string swapped = otherToken.substr(0, otherToken.rfind('.')) + good.substr(good.rfind('.'));

    // ID tokens last 3600 seconds, so one issued 7200 seconds ago ran out an hour ago. It is
    // signed with the server's own secret, which leaves its age as the only thing wrong with it;
    // the foreign token is the reverse, fresh but signed with another secret.
    const int64_t twoHoursAgo = backend::SystemClock()() - 7200;
    backend::Tokens past(SECRET, [twoHoursAgo] { return twoHoursAgo; });
    backend::Tokens foreign("another-secret-of-at-least-32-bytes-long!!", backend::SystemClock());

    const std::pair<const char*, std::string> forged[] = {
        {"mac changed", flippedMac},
        {"payload of another token", swapped},
        {"expired", past.IssueId(uid)},
        {"signed with another secret", foreign.IssueId(uid)},
        {"a refresh token", a["refreshToken"]},
        {"garbage", "v1.not-a-token"},
        {"empty claims", "v1..x"},
    };
    for (const auto& [what, token] : forged) {
        SCOPED_TRACE(what);
        const auto before = Tree();
        const auto reply = client.Put(path, "1", token);
        EXPECT_EQ(reply.status, 401) << reply.text;
        // The seven forgeries share one code, so the answer does not say which check failed.
        EXPECT_EQ(reply.ErrorCode(), "invalid-token");
        EXPECT_EQ(Tree(), before);
    }
    // Same path and same body as in the loop, so the refusals above were due to the tokens alone.
    EXPECT_EQ(client.Put(path, "1", good).status, 200) << "the genuine token still works";
}

TEST_F(CloudServerTest, OversizeAndMalformedRequestsAreRefusedAndWriteNothing) {
    auto client = NewClient();
    const auto a = server->SignInAnonymously();
    const std::string token = a["idToken"];
    const std::string base = "/v1/db/user-private/" + a["uid"].get<std::string>();

    struct BadBody {
        const char* what;
        std::string path;
        std::string body;
        int status;
        const char* code;
    };
    // Valid JSON of only 400 bytes, so neither the parser's syntax check nor a size limit can be
    // what refuses it.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // Each row should fail for one reason. The quotes put the first body two bytes over the
    // request limit; the second is one byte over the value limit but still within the request
    // limit. The NUL rows give explicit lengths (8 + 1 + 8 = 17, and 3), as a plain literal would
    // end at the NUL. 3000000000 is above the int32 maximum of 2147483647. The last path is 33
    // keys deep: two for the user's record and 31 below it.
    const BadBody cases[] = {
        {"over 16 MB", base, "\"" + std::string(backend::MAX_REQUEST_BYTES, 'x') + "\"", 413, "request-too-large"},
        {"text over 10 MB", base + "/age?kind=text", "\"" + std::string(backend::MAX_VALUE_BYTES + 1, 'x') + "\"",
         413, "value-too-large"},
        {"not JSON", base, "{\"coins\": ", 400, "invalid-json"},
        {"empty body", base, "", 400, "invalid-json"},
        {"NUL after the JSON", base, std::string("{\"a\": 1}\0{\"b\": 2}", 17), 400, "invalid-json"},
        {"NUL after a typed value", base + "/age?kind=int32", std::string("12\0", 3), 400, "invalid-json"},
        {"nested without end", base, deep, 400, "too-deep"},
        {"int32 of a fraction", base + "/trophies?kind=int32", "1.5", 400, "invalid-value"},
        {"int32 out of range", base + "/trophies?kind=int32", "3000000000", 400, "invalid-value"},
        {"text of a number", base + "/age?kind=text", "12", 400, "invalid-value"},
        {"unknown kind", base + "/age?kind=decimal", "1", 400, "invalid-value"},
        {"key with a dot", base + "/a.b", "1", 400, "invalid-key"},
        {"key with a dollar in the body", base, R"({"a$": 1})", 400, "invalid-key"},
        {"too deep for the tree", base + "/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/0/1/2/3/4", "1", 400,
         "too-deep"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        const auto before = Tree();
        const auto reply = client.Put(bad.path, bad.body, token);
        // Only the start of the reply is printed on failure, which keeps the test output readable
        // if a large body is echoed.
        EXPECT_EQ(reply.status, bad.status) << reply.text.substr(0, 200);
        EXPECT_EQ(reply.ErrorCode(), bad.code) << reply.text.substr(0, 200);
        EXPECT_EQ(Tree(), before);
    }
    // A sign-in body that is not the object it should be.
    EXPECT_EQ(client.PostText("/v1/auth/credential", "[1]").ErrorCode(), "invalid-argument");
    // This text does not parse at all, while the array above parses but has the wrong shape; the
    // two get different codes.
    EXPECT_EQ(client.PostText("/v1/auth/refresh", "{").ErrorCode(), "invalid-json");
    EXPECT_EQ(client.Get("/v1/nothing-here").status, 404);
}

TEST_F(CloudServerTest, ALargeBodyIsRefusedToAStrangerBeforeItIsSent) {
    const auto a = server->SignInAnonymously();
    const std::string token = a["idToken"];
    // With Expect: 100-continue a client sends the head and waits for the server's word before the
    // body. The announced 10,000,000 bytes are below the 16 MB request limit, so size is no ground
    // for refusal. The head has no closing blank line yet; each case adds its Authorization line
    // and then the blank line.
    const std::string head = "PUT /v1/db/user-private/" + a["uid"].get<std::string>() +
                             " HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 10000000\r\n";
    struct Case {
        const char* what;
        std::string authorization;
        int status;
    };
    // 100 is the interim answer that asks for the body. The test ends there and does not send one.
    const Case cases[] = {
        {"no session", "", 401},
        {"a forged token", "Authorization: Bearer v1.forged.token\r\n", 401},
        {"the owner", "Authorization: Bearer " + token + "\r\n", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A connection for each case, because the owner's request is left half finished and the
        // next head would be taken for its body.
        RawClient client(server->Port());
        ASSERT_TRUE(client.Send(head + c.authorization + "\r\n"));
        EXPECT_EQ(client.Next().status, c.status);
    }
}

// Follows the chain of sessions: sign-in, refresh, use of the new ID token, and a second refresh
// with the new refresh token. The user must stay the same throughout.
TEST_F(CloudServerTest, RefreshGivesAWorkingSessionForTheSameUser) {
    auto client = NewClient();
    const auto a = server->SignInAnonymously();
    const auto renewed = client.Post("/v1/auth/refresh", {{"refreshToken", a["refreshToken"]}});
    ASSERT_EQ(renewed.status, 200) << renewed.text;
    EXPECT_EQ(renewed.body["uid"], a["uid"]);
    EXPECT_EQ(renewed.body["expiresIn"], 3600);
    const auto me = client.Get("/v1/auth/user", renewed.body["idToken"]);
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(me.body["uid"], a["uid"]);
    EXPECT_EQ(me.body["displayName"], "");
    // The renewed refresh token renews again; an ID token is no refresh token.
    EXPECT_EQ(client.Post("/v1/auth/refresh", {{"refreshToken", renewed.body["refreshToken"]}}).status, 200);
    // The opposite mix-up, a refresh token used as an ID token, is among the forged tokens above.
    EXPECT_EQ(client.Post("/v1/auth/refresh", {{"refreshToken", a["idToken"]}}).ErrorCode(), "invalid-token");
}

TEST_F(CloudServerTest, CredentialSignInFromTwoDevicesReachesTheSameUser) {
    Client phone = NewClient();
    Client tablet = NewClient();
    // Each device needs a code of its own, since a code works once; the account name inside is
    // what leads both to the same user.
    const auto first = phone.Post("/v1/auth/credential", {{"code", Server::Code("maria@play", "Maria")}});
    const auto second = tablet.Post("/v1/auth/credential", {{"code", Server::Code("maria@play", "Maria")}});
    ASSERT_EQ(first.status, 200) << first.text;
    ASSERT_EQ(second.status, 200) << second.text;
    EXPECT_EQ(first.body["uid"], second.body["uid"]);
    EXPECT_EQ(first.body["displayName"], "Maria");
    EXPECT_NE(phone.Post("/v1/auth/credential", {{"code", Server::Code("joao@play")}}).body["uid"], first.body["uid"]);

    // What the phone writes, the tablet reads.
    const std::string path = "/v1/db/user-public/" + first.body["uid"].get<std::string>() + "/name?kind=text";
    ASSERT_EQ(phone.Put(path, R"("Maria")", first.body["idToken"]).status, 200);
    // The kind belongs to the write, so the query is cut off for the read.
    EXPECT_EQ(tablet.Get(path.substr(0, path.find('?')), second.body["idToken"]).body, "Maria");

    // Replayed, forged and foreign codes.
    const std::string code = Server::Code("replay@play");
    EXPECT_EQ(phone.Post("/v1/auth/credential", {{"code", code}}).status, 200);
    // The first use just above succeeded, so the code is genuine and only its second use is
    // refused.
    EXPECT_EQ(phone.Post("/v1/auth/credential", {{"code", code}}).ErrorCode(), "invalid-credential");
    std::string forged = Server::Code("maria@play");
    // Whatever stands at index 10 changes: an a becomes b, anything else becomes a.
    forged[10] = forged[10] == 'a' ? 'b' : 'a';
    EXPECT_EQ(phone.Post("/v1/auth/credential", {{"code", forged}}).ErrorCode(), "invalid-credential");
    // A well-formed code for an account that exists, but made with a key the server does not hold.
    backend::GameServicesCodes otherProvider("some-other-provider-key-0123456789abcdef", backend::SystemClock());
    EXPECT_EQ(phone.Post("/v1/auth/credential", {{"code", otherProvider.Issue("maria@play", "")}}).ErrorCode(),
              "invalid-credential");
}

TEST_F(CloudServerTest, LinkKeepsTheUserIdAndRefusesATakenAccount) {
    auto client = NewClient();
    const auto anon = server->SignInAnonymously();
    const std::string uid = anon["uid"];
    const std::string token = anon["idToken"];
    const std::string record = "/v1/db/user-public/" + uid + "/coins?kind=int32";
    // Written before the link, so that reading it back afterwards shows that the record stayed
    // with the user.
    ASSERT_EQ(client.Put(record, "500", token).status, 200);

    const auto linked = client.Post("/v1/auth/link", {{"code", Server::Code("ana@play", "Ana")}}, token);
    ASSERT_EQ(linked.status, 200) << linked.text;
    EXPECT_EQ(linked.body["uid"], uid);
    EXPECT_EQ(linked.body["displayName"], "Ana");
    // The token dates from before the link and still shows the new name, so the name is looked up
    // in the account, not read from the token.
    EXPECT_EQ(client.Get("/v1/auth/user", token).body["displayName"], "Ana");
    EXPECT_EQ(client.Get("/v1/db/user-public/" + uid + "/coins", token).body, 500) << "the old token and data stay";

    // Another device signing in with the account lands on the same user.
    const auto elsewhere = client.Post("/v1/auth/credential", {{"code", Server::Code("ana@play")}});
    EXPECT_EQ(elsewhere.body["uid"], uid);

    // Nobody else holds ana2@play; the refusal is about this user, who already has a linked
    // account.
    EXPECT_EQ(client.Post("/v1/auth/link", {{"code", Server::Code("ana2@play")}}, token).ErrorCode(),
              "provider-already-linked");
    const auto stranger = server->SignInAnonymously();
    // The other way round: this user has no link yet, but the account belongs to someone else.
    EXPECT_EQ(client.Post("/v1/auth/link", {{"code", Server::Code("ana@play")}}, stranger["idToken"]).ErrorCode(),
              "credential-already-in-use");
    EXPECT_EQ(client.Post("/v1/auth/link", {{"code", Server::Code("x@play")}}).ErrorCode(), "unauthenticated");

    // The game signs in with a code and then links that same code: refused,
    // so it goes on to copy its progress to the signed-in account.
    const std::string code = Server::Code("bruno@play");
    const auto signedIn = client.Post("/v1/auth/credential", {{"code", code}});
    // The sign-in has already used up this code, yet the answer is provider-already-linked and not
    // invalid-credential. The check for an existing link must therefore come before the check of
    // the code; swapping them would change the error the game acts on.
    const auto relinked = client.Post("/v1/auth/link", {{"code", code}}, signedIn.body["idToken"]);
    EXPECT_EQ(relinked.status, 409);
    EXPECT_EQ(relinked.ErrorCode(), "provider-already-linked");
}

TEST_F(CloudServerTest, DeletedUserIsRefusedEverywhereAndItsAccountCanStartAfresh) {
    auto client = NewClient();
    const auto gs = client.Post("/v1/auth/credential", {{"code", Server::Code("carla@play", "Carla")}});
    ASSERT_EQ(gs.status, 200);
    const std::string token = gs.body["idToken"];
    ASSERT_EQ(client.Delete("/v1/auth/user", token).status, 200);
    EXPECT_EQ(client.Get("/v1/auth/user", token).ErrorCode(), "user-deleted");
    EXPECT_EQ(client.Post("/v1/auth/refresh", {{"refreshToken", gs.body["refreshToken"]}}).ErrorCode(),
              "user-deleted");
    // A second deletion is refused like any other request of a deleted user, not quietly accepted.
    EXPECT_EQ(client.Delete("/v1/auth/user", token).ErrorCode(), "user-deleted");
    const auto again = client.Post("/v1/auth/credential", {{"code", Server::Code("carla@play", "Carla")}});
    ASSERT_EQ(again.status, 200);
    // The account name is free again after the deletion, but it gets a new user and not the old
    // uid.
    EXPECT_NE(again.body["uid"], gs.body["uid"]);
}

TEST_F(CloudServerTest, StudioWebAnswersTheTimeAndThePolicyPages) {
    auto client = NewClient();
    const auto time = client.Get("/docs/gettime.php");
    EXPECT_EQ(time.status, 200);
    // The whole body must match, for example 01-02-2030/03:04:05; a line break or any text after
    // it would fail.
    EXPECT_TRUE(std::regex_match(time.text, std::regex(R"(\d\d-\d\d-\d{4}/\d\d:\d\d:\d\d)"))) << time.text;
    for (const char* page : {"/docs/veltrosa_terms.html", "/docs/veltrosa_privacypolicy.html"}) {
        const auto reply = client.Get(page);
        EXPECT_EQ(reply.status, 200) << page;
        EXPECT_NE(reply.text.find("<html"), std::string::npos) << page;
    }
    EXPECT_EQ(client.Get("/docs/../secret").status, 404);
    // The dot in the route has to be a literal dot: a route used as an unescaped pattern would let
    // the X through.
    EXPECT_EQ(client.Get("/docs/gettimeXphp").status, 404);
}

TEST_F(CloudServerTest, RequestLogShowsRequestsButNoTokenOrCode) {
    auto client = NewClient();
    const std::string code = Server::Code("logged@play");
    const auto session = client.Post("/v1/auth/credential", {{"code", code}});
    const std::string uid = session.body["uid"];
    // Leaves a request with a known path and status, to be looked for in the log below.
    ASSERT_EQ(client.Put("/v1/db/user-ids/" + uid + "?kind=text", R"("123456789012")", session.body["idToken"]).status,
              200);
    client.Post("/v1/auth/refresh", {{"refreshToken", session.body["refreshToken"]}});
    client.Get("/v1/db/x%0AGET /v1/db/forged 200");   // a decoded line break must not start a log line
    const std::string log = server->Process().Log();
    EXPECT_EQ(log.find("\nGET /v1/db/forged"), std::string::npos) << log;
    // Without this positive check an empty log would pass the whole test.
    EXPECT_NE(log.find("PUT /v1/db/user-ids/" + uid + " 200"), std::string::npos) << log;
    for (const std::string& secret :
         {session.body["idToken"].get<std::string>(), session.body["refreshToken"].get<std::string>(), code, SECRET,
          PROVIDER_KEY}) {
        // The signature part is what would let someone in.
        EXPECT_EQ(log.find(secret.substr(secret.rfind('.') + 1)), std::string::npos);
    }
}

TEST(CloudServerStart, AReadOfADamagedPageAnswers500AndSaysSoInTheLog) {
    // Enough leaves that the one damaged later sits on a page of its own,
    // away from the page the sign-in's account rows go to.
    TestDatabase db = TestDatabase::Sqlite();
    // The address is "sqlite:" followed by the file's path. It is taken here because db is moved
    // into the server further down.
    const std::string file = db.Url().substr(std::string("sqlite:").size());
    {
        nlohmann::json variables = nlohmann::json::object();
        // About 100 bytes a leaf, near 20,000 in all, which fills several pages at SQLite's
        // default size of 4096 bytes.
        for (int i = 0; i < 200; ++i) variables["k" + std::to_string(i)] = "variable number " + std::to_string(i) + std::string(80, '.');
        // This store is destroyed at the end of the block, before the server opens the same file.
        auto store = backend::OpenTreeStore(db.Url());
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->SetRaw("game-variables", variables));
    }
    Server server(std::move(db));
    ASSERT_TRUE(server.Process().Listening()) << server.Process().Log();
    // Signing in writes account rows, so it is done while the file is still whole.
    const std::string token = server.SignInAnonymously()["idToken"];
    Client client(server.Port());

    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = bytes.find("variable number 150");
    ASSERT_NE(at, std::string::npos);
    // Opening for both reading and writing keeps the contents; opening for writing alone would
    // empty the file.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(at));
    // Eight bytes replace eight bytes, so the file keeps its size and layout, and the altered text
    // is still valid; the page's checksum is what gives the damage away.
    out.write("VARIABLE", 8);
    // Closing flushes the change to the file before the server is asked to read it.
    out.close();

    const Reply reply = client.Get("/v1/db/game-variables", token);
    EXPECT_EQ(reply.status, 500) << reply.text;
    EXPECT_EQ(reply.ErrorCode(), "storage");
    // The client gets the error code without the damaged data; the reason is found in the log.
    EXPECT_EQ(reply.text.find("VARIABLE"), std::string::npos);
    EXPECT_NE(server.Process().Log().find("fails its checksum"), std::string::npos) << server.Process().Log();
}

TEST(CloudServerStart, AnonymousSignInIsLimitedPerAddressWithABurst) {
    TestDatabase db = TestDatabase::Sqlite();
    // Started directly rather than through the fixture's Server, to pass its own limits: two
    // sign-ins at once, then one more each minute.
    CloudProcess server({"--db", db.Url(), "--anonymous-burst", "2", "--anonymous-per-minute", "1"},
                        {{"SCRATCH_CLOUD_SECRET", SECRET}});
    ASSERT_TRUE(server.Listening()) << server.Log();
    auto signIn = [&](const char* from) {
        // The last argument is the address the connection comes from, so one machine can play
        // several clients on loopback.
        RawClient client(server.Port(), 0, from);
        client.Send("POST /v1/auth/anonymous HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
        return client.Next();
    };
    EXPECT_EQ(signIn("127.0.0.1").status, 200);
    EXPECT_EQ(signIn("127.0.0.1").status, 200);
    const auto refused = signIn("127.0.0.1");
    EXPECT_EQ(refused.status, 429);
    // At one sign-in a minute the next is due after 60 / 1 = 60 seconds.
    EXPECT_NE(refused.head.find("\r\nRetry-After: 60\r\n"), std::string::npos) << refused.head;
    EXPECT_EQ(nlohmann::json::parse(refused.body, nullptr, false)["error"]["code"], "too-many-requests");
    EXPECT_EQ(signIn("127.0.0.2").status, 200) << "another address has its own burst";
}

TEST(CloudServerStart, BehindATrustedBalancerTheLimitCountsTheForwardedClient) {
    TestDatabase db = TestDatabase::Sqlite();
    // With a burst of 1, the first sign-in counted for an address gets 200 and the next 429, so
    // each status below shows which address was counted. This holds while the sequence takes less
    // than a minute, after which an address has a sign-in to spend again.
    CloudProcess server({"--db", db.Url(), "--anonymous-burst", "1", "--anonymous-per-minute", "1",
                         "--trusted-proxy", "127.0.0.3"},
                        {{"SCRATCH_CLOUD_SECRET", SECRET}});
    ASSERT_TRUE(server.Listening()) << server.Log();
    auto signIn = [&](const char* from, const std::string& forwarded) {
        RawClient client(server.Port(), 0, from);
        client.Send("POST /v1/auth/anonymous HTTP/1.1\r\n" + forwarded + "Content-Length: 0\r\n\r\n");
        return client.Next().status;
    };
    // The balancer appends the client's address after whatever the client sent.
    EXPECT_EQ(signIn("127.0.0.3", "X-Forwarded-For: 198.51.100.1\r\n"), 200);
    EXPECT_EQ(signIn("127.0.0.3", "X-Forwarded-For: 198.51.100.1\r\n"), 429);
    EXPECT_EQ(signIn("127.0.0.3", "X-Forwarded-For: 198.51.100.1\r\nX-Forwarded-For: 198.51.100.2\r\n"), 200);
    EXPECT_EQ(signIn("127.0.0.3", "X-Forwarded-For: 198.51.100.2, 198.51.100.1\r\n"), 429)
        << "an address the client wrote first buys nothing";
    EXPECT_EQ(signIn("127.0.0.3", "X-Forwarded-For: not-an-address\r\n"), 200) << "the balancer's own turn";
    // No header and an unreadable one are both counted for the balancer's address, and the line
    // above used its one turn.
    EXPECT_EQ(signIn("127.0.0.3", ""), 429);
    // Any other peer is its own client, whatever it claims.
    EXPECT_EQ(signIn("127.0.0.4", "X-Forwarded-For: 198.51.100.7\r\n"), 200);
    EXPECT_EQ(signIn("127.0.0.4", "X-Forwarded-For: 198.51.100.8\r\n"), 429);
}

TEST(CloudServerStart, RefusesToStartWithoutAUsableSecret) {
    TestDatabase db = TestDatabase::Sqlite();
    // Skips the seven characters of "sqlite:", which leaves the file's path; the short secret goes
    // into the same folder.
    const std::string folder = std::filesystem::path(db.Url().substr(7)).parent_path().string();
    WriteFile(folder + "/short", "too short\n");
    {
        CloudProcess none({"--db", db.Url()});
        EXPECT_FALSE(none.Listening());
        EXPECT_EQ(none.Wait(std::chrono::seconds(30)), 1);
        EXPECT_NE(none.Log().find("without a token secret"), std::string::npos) << none.Log();
    }
    {
        CloudProcess shortSecret({"--db", db.Url(), "--secret-file", folder + "/short"});
        EXPECT_FALSE(shortSecret.Listening());
        EXPECT_EQ(shortSecret.Wait(std::chrono::seconds(30)), 1);
        // The file's contents are the words "too short", so the server's own message must not use
        // that phrase either, or this check fails.
        EXPECT_EQ(shortSecret.Log().find("too short"), std::string::npos) << "the secret itself is never shown";
    }
    {
        // The same database with a good secret starts, so the refusals above were about the
        // secret. SIGTERM then has to end the process with status 0.
        CloudProcess fromEnv({"--db", db.Url()}, {{"SCRATCH_CLOUD_SECRET", SECRET}});
        EXPECT_TRUE(fromEnv.Listening()) << fromEnv.Log();
        fromEnv.Signal(SIGTERM);
        EXPECT_EQ(fromEnv.Wait(std::chrono::seconds(30)), 0);
    }
}

TEST(CloudCommands, SeedWritesBothDocumentsAndGetPrintsThem) {
    TestDatabase db = TestDatabase::Sqlite();
    const std::string data = SCRATCH_TEST_DATA "/server/";
    std::string out;
    ASSERT_EQ(CloudProcess::RunCommand({"seed", "--db", db.Url(), "--config", data + "game-variables.json",
                                        "--template", data + "new-user-setup.json"}, &out),
              0);
    // it says what it wrote, and where (a PostgreSQL address only by name: it may hold a password)
    EXPECT_NE(out.find("wrote \"game-variables\" ("), std::string::npos) << out;
    EXPECT_NE(out.find("\"new-user-setup\" (user-public and user-private, from " + data + "new-user-setup.json)"),
              std::string::npos) << out;
    // rfind with position 0 tests for a prefix: an SQLite address must appear in full, any other
    // only as "PostgreSQL".
    EXPECT_NE(out.find(db.Url().rfind("sqlite:", 0) == 0 ? db.Url() : "PostgreSQL"), std::string::npos) << out;
    ASSERT_EQ(CloudProcess::RunCommand({"get", "--db", db.Url(), "new-user-setup/user-public"}, &out), 0);
    // Parsing without exceptions gives a value that is no object when the output is bad, so the
    // ASSERT can show that output.
    const auto printed = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(printed.is_object()) << out;
    EXPECT_TRUE(printed.contains("coins"));
    EXPECT_TRUE(printed["stats"].contains("wins"));
    ASSERT_EQ(CloudProcess::RunCommand({"get", "--db", db.Url(), "game-variables"}, &out), 0);
    EXPECT_TRUE(nlohmann::json::parse(out).contains("exp-multiplier"));

    // The documents the game ships seed as they are.
    EXPECT_EQ(CloudProcess::RunCommand({"seed", "--db", db.Url(), "--config",
                                        SCRATCH_SOURCE_DIR "/assets/cloud/game-variables.json", "--template",
                                        SCRATCH_SOURCE_DIR "/assets/cloud/new-user-setup.json"}),
              0);

    // A template without its two halves is refused whole: nothing changes.
    const auto before = WholeTree(db.Url());
    // The two files change places, so the template lacks user-public and user-private. The
    // unchanged tree shows that the configuration is not written either when the template is
    // refused.
    EXPECT_EQ(CloudProcess::RunCommand({"seed", "--db", db.Url(), "--config", data + "new-user-setup.json",
                                        "--template", data + "game-variables.json"}),
              1);
    EXPECT_EQ(WholeTree(db.Url()), before);
}

}  // namespace
