// Durability of acknowledged writes: a storm of writes from several
// clients, the server killed with SIGKILL at random moments, restarted,
// and every write it acknowledged read back.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <iostream>
#include <random>
#include <thread>

#include "tests/backend/api/ServerFixture.h"

using namespace servertest;

namespace {

constexpr int CLIENTS = 6;
constexpr int CYCLES = 50;
constexpr int MAX_WRITES_PER_CLIENT = 2000;   // bounds a cycle whose kill never comes
constexpr auto CYCLE_TIMEOUT = std::chrono::seconds(20);

struct Writer {
    std::string uid;
    std::string token;
    std::vector<std::vector<int>> acked;   // per cycle: the values the server confirmed
    std::vector<int> lastAcked;            // per cycle: the last confirmed "last", -1 for none
};

// CLIENTS new anonymous players, each with room for `cycles` storms.
std::vector<Writer> SignedInWriters(Server& server, int cycles) {
    std::vector<Writer> writers(CLIENTS);
    for (auto& writer : writers) {
        const auto session = server.SignInAnonymously();
        writer.uid = session["uid"];
        writer.token = session["idToken"];
        writer.acked.resize(cycles);
        writer.lastAcked.assign(cycles, -1);
    }
    return writers;
}

// Each client writes storm/<cycle>/<n> = n and overwrites "last" = n, one
// write after the other, until the server stops answering.
void Storm(int port, Writer& writer, int cycle, std::atomic<int>& ackedTotal, std::atomic<bool>& stop) {
    Client client(port);
    const std::string base = "/v1/db/user-private/" + writer.uid + "/storm/";
    auto& acked = writer.acked[cycle];
    for (int n = 0; n < MAX_WRITES_PER_CLIENT && !stop; ++n) {
        const auto reply = client.Put(base + std::to_string(cycle) + "/" + std::to_string(n) + "?kind=int32",
                                      std::to_string(n), writer.token);
        if (reply.status != 200) return;
        acked.push_back(n);
        ++ackedTotal;
        if (client.Put(base + "last?kind=int32", std::to_string(cycle * 100000 + n), writer.token).status != 200) return;
        writer.lastAcked[cycle] = cycle * 100000 + n;
        ++ackedTotal;
    }
}

// The acknowledged values are all there, and "last" holds the last value
// acknowledged for it or the one that was in flight after it.
void ExpectAllThere(int port, const std::vector<Writer>& writers, int upToCycle) {
    Client client(port);
    for (const auto& writer : writers) {
        const auto tree = client.Get("/v1/db/user-private/" + writer.uid + "/storm", writer.token);
        ASSERT_EQ(tree.status, 200) << tree.text;
        for (int cycle = 0; cycle <= upToCycle; ++cycle) {
            for (const int n : writer.acked[cycle]) {
                const auto& node = tree.body[std::to_string(cycle)][std::to_string(n)];
                ASSERT_EQ(node, n) << "lost acknowledged write: cycle " << cycle << " value " << n;
            }
        }
        if (const int lastAcked = writer.lastAcked[upToCycle]; lastAcked >= 0) {
            const int last = tree.body["last"].get<int>();
            EXPECT_TRUE(last == lastAcked || last == lastAcked + 1) << "last " << last << " acked " << lastAcked;
        }
    }
}

// The server is SIGKILLed; on PostgreSQL the database itself lives on,
// so what this shows there is that no write is answered before its commit.
class KillTest : public testing::TestWithParam<const char*> {};

TEST_P(KillTest, EveryAcknowledgedWriteSurvivesSigkill) {
    std::optional<TestDatabase> db =
        std::string(GetParam()) == "Sqlite" ? std::optional<TestDatabase>(TestDatabase::Sqlite()) : TestDatabase::Postgres();
    if (!db) GTEST_SKIP() << TestDatabase::PostgresSkipReason();
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    Server server(std::move(*db));
    ASSERT_TRUE(server.Process().Listening()) << server.Process().Log();

    std::vector<Writer> writers = SignedInWriters(server, CYCLES);

    long total = 0;
    // Each restart is checked first and then takes the next storm.
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        // Kill after a random number of acknowledged writes: early, mid-storm or late.
        const int killAfter = std::uniform_int_distribution<int>(1, 400)(random);
        std::atomic<int> ackedNow{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (auto& writer : writers) {
            threads.emplace_back(Storm, server.Port(), std::ref(writer), cycle, std::ref(ackedNow), std::ref(stop));
        }
        const auto deadline = std::chrono::steady_clock::now() + CYCLE_TIMEOUT;
        while (ackedNow < killAfter && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        server.Process().Signal(SIGKILL);
        const auto status = server.Process().Wait(std::chrono::seconds(30));
        stop = true;
        for (auto& thread : threads) thread.join();
        ASSERT_EQ(status, 128 + SIGKILL);
        total += ackedNow;

        server.Start();
        ASSERT_TRUE(server.Process().Listening()) << server.Process().Log();
        ExpectAllThere(server.Port(), writers, cycle);
        if (HasFatalFailure()) return;
    }
    RecordProperty("cycles", CYCLES);
    RecordProperty("acknowledged_writes", static_cast<int>(total));
    std::cout << "kill test (" << GetParam() << "): " << CYCLES << " SIGKILL cycles, " << CLIENTS << " clients, " << total
              << " acknowledged writes, all present after restart (seed " << seed << ")\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, KillTest, testing::Values("Sqlite", "Postgres"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(SigtermTest, LetsRunningWritesFinishAndExitsCleanly) {
    Server server;
    ASSERT_TRUE(server.Process().Listening()) << server.Process().Log();
    std::vector<Writer> writers = SignedInWriters(server, 1);
    std::atomic<int> acked{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& writer : writers) {
        threads.emplace_back(Storm, server.Port(), std::ref(writer), 0, std::ref(acked), std::ref(stop));
    }
    const auto deadline = std::chrono::steady_clock::now() + CYCLE_TIMEOUT;
    while (acked < 200 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    server.Process().Signal(SIGTERM);
    stop = true;  // writes already sent are in flight; the server must finish them before it exits
    const auto status = server.Process().Wait(std::chrono::seconds(30));
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(status, 0) << server.Process().Log();
    EXPECT_NE(server.Process().Log().find("serve: stopped"), std::string::npos);

    server.Start();
    ASSERT_TRUE(server.Process().Listening());
    ExpectAllThere(server.Port(), writers, 0);
}

}  // namespace
