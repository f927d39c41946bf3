// Analytics batches: the body rules of POST /v1/events, the counts kept per
// day, user and batch (a batch sent twice counts once), the path closed to
// players, the per-user rate, and `scratch-cloud events` reading them back.
#include <gtest/gtest.h>

#include <sstream>

#include "backend/api/AnalyticsEvents.h"
#include "backend/api/CloudServer.h"
#include "backend/api/Commands.h"
#include "tests/backend/api/ServerFixture.h"

using namespace servertest;

namespace {
// Builds a well-formed event unless an argument spoils it; the defaults put events on the same day
// and service, so they add up in one count.
nlohmann::json Event(const char* name, const char* day = "2026-03-14", const char* service = "events") {
    return {{"service", service}, {"day", day}, {"name", name}, {"params", {{{"name", name}, {"type", "int"}, {"value", 1}}}}};
}
}  // namespace

TEST(EventBatch, RefusesBodiesThatAreNotABatch) {
    const nlohmann::json ok = {{"batch", "batch-0001"}, {"events", {Event("coins_bet")}}};
    std::string error;
    // The base body has to pass first, or the refusals below could come from a flaw in it and not
    // from the changed field.
    ASSERT_TRUE(backend::ParseEventBatch(ok.dump(), error)) << error;
    // Works on a copy, so each case differs from the valid batch in one field.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json b = ok;
        b[key] = std::move(value);
        return b.dump();
    };
    // Several cases are nearly right, to pin down one rule each: 12345678 has a fair length but is
    // a number, 2026-13-01 has the right shape but no such month, and the body padded with leading
    // spaces is still valid JSON and fails on size alone.
    const std::vector<std::string> bad = {
        "", "[]", "{", with("batch", "short"), with("batch", "has a space"), with("batch", 12345678),
        with("events", "x"), with("events", {Event("bad name")}), with("events", {Event("x", "2026-13-01")}),
        with("events", {Event("x", "14/03/2026")}), with("events", {Event("x", "2026-03-14", "other")}),
        with("events", {Event(std::string(65, 'a').c_str())}), with("events", {1}),
        with("events", nlohmann::json::array({Event("x")})).insert(0, std::string(backend::MAX_EVENTS_BODY_BYTES, ' ')),
        std::string(20, '[') + std::string(20, ']'),
    };
    for (const std::string& body : bad) {
        // Cleared so that a message left by the previous body cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(backend::ParseEventBatch(body, error)) << body.substr(0, 100);
        EXPECT_FALSE(error.empty());
    }
    nlohmann::json many = ok;
    many["events"] = nlohmann::json::array();
    // The <= adds one event more than the limit.
    for (std::size_t i = 0; i <= backend::MAX_EVENTS_PER_BATCH; ++i) many["events"].push_back({{"service", "events"}, {"day", "2026-03-14"}, {"name", "x"}});
    EXPECT_FALSE(backend::ParseEventBatch(many.dump(), error));
}

namespace {
// On either engine: the counts are kept by the tree store the server runs on.
void KeepsEachBatchOnceAndTheCommandCountsThem(TestDatabase database) {
    Server server(std::move(database));
    ASSERT_TRUE(server.Process().Listening()) << server.Process().Log();
    const auto a = server.SignInAnonymously();
    const auto b = server.SignInAnonymously();
    Client client(server.Port());
    // The five events differ in name, service and day, so they must end up in four separate
    // counts.
    const nlohmann::json first = {{"batch", "batch-a-0001"},
                                  {"events", {Event("coins_bet"), Event("coins_bet"), Event("cards_played"),
                                              Event("coins_bet", "2026-03-14", "custom"), Event("coins_bet", "2026-03-15")}}};
    EXPECT_EQ(client.Post("/v1/events", first, a["idToken"]).status, 200);
    // The repeat is answered with 200 as well, so a client that lost the first answer knows it can
    // stop sending.
    EXPECT_EQ(client.Post("/v1/events", first, a["idToken"]).status, 200) << "sent again after a lost answer";
    EXPECT_EQ(client.Post("/v1/events", {{"batch", "batch-b-0001"}, {"events", {Event("coins_bet")}}}, b["idToken"]).status, 200);

    EXPECT_EQ(client.Post("/v1/events", first).status, 401);
    EXPECT_EQ(client.PostText("/v1/events", "{\"batch\":1}", a["idToken"]).ErrorCode(), "invalid-events");
    // The counts are the server's: no player reads or writes them.
    EXPECT_EQ(client.Get("/v1/db/analytics-events", a["idToken"]).status, 403);

    // The command reads the database by its URL while the server is still running.
    std::ostringstream out, err;
    ASSERT_EQ(backend::Events(server.DbUrl(), out, err), 0) << err.str();
    // The 3 is two events from the first user plus one from the second; counting the repeated
    // batch would make it 5. Another service's events stay apart under a prefix, and the lines are
    // ordered by day, then name.
    EXPECT_EQ(out.str(),
              "2026-03-14 cards_played 1\n"
              "2026-03-14 coins_bet 3\n"
              "2026-03-14 custom:coins_bet 1\n"
              "2026-03-15 coins_bet 1\n");
}
}  // namespace

TEST(EventsServer, KeepsEachBatchOnceAndTheCommandCountsThem) { KeepsEachBatchOnceAndTheCommandCountsThem(TestDatabase::Sqlite()); }

TEST(EventsServer, KeepsEachBatchOnceAndTheCommandCountsThemOnPostgres) {
    auto pg = TestDatabase::Postgres();
    // The result is empty when no PostgreSQL can be used, and dereferencing it below would then be
    // undefined.
    if (!pg) GTEST_SKIP() << TestDatabase::PostgresSkipReason();
    KeepsEachBatchOnceAndTheCommandCountsThem(std::move(*pg));
}

TEST(EventsServer, OneUserSendsAtMostABurstOfBatches) {
    Server server;
    ASSERT_TRUE(server.Process().Listening()) << server.Process().Log();
    const auto a = server.SignInAnonymously();
    Client client(server.Port());
    int refused = 0;
    // Sends two batches more than the burst, each with its own id, so none passes as a repeat of
    // an earlier one.
    for (int i = 0; i < static_cast<int>(backend::EVENT_UPLOAD_BURST) + 2; ++i) {
        const auto reply = client.Post("/v1/events", {{"batch", "batch-r-" + std::to_string(1000 + i)}, {"events", {Event("wins")}}}, a["idToken"]);
        if (reply.status == 429) ++refused;
    }
    // Asks for one refusal, not exactly two, which leaves room for allowance regained while the
    // loop runs.
    EXPECT_GE(refused, 1);
    // A second user, sending from the same machine, is still served, so the limit is tied to the
    // user and not to the address.
    const auto other = server.SignInAnonymously();
    EXPECT_EQ(client.Post("/v1/events", {{"batch", "batch-o-0001"}, {"events", {Event("wins")}}}, other["idToken"]).status, 200);
}
