// The cloud as several copies, started by scripts/cluster on loopback: a
// PostgreSQL primary with a synchronous standby, three scratch-cloud
// copies and HAProxy in front. The guards hold across copies, and a storm
// of writes survives a killed copy and a killed primary.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <latch>
#include <mutex>
#include <random>
#include <thread>

#include "tests/backend/api/ServerFixture.h"
#include "tests/support/Wait.h"

using namespace servertest;
using Steady = std::chrono::steady_clock;

namespace {

// The tests name copyPorts[2] and "copy 3" outright, so fewer than three copies breaks them.
constexpr int COPIES = 3;

// `count` consecutive free loopback ports (the script numbers its copies'
// ports from the first), found from a random start so parallel runs differ.
std::vector<int> FreePorts(int count) {
    // Tries up to 200 random starts and returns the first run of ports in which each one can be
    // bound. No call to listen is needed, since bind already fails on a taken port.
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 200; ++attempt) {
        // The start lies in 20000..49999, so the six ports a cluster asks for end at 50004 at
        // most, inside the 16-bit range.
        const int first = 20000 + static_cast<int>(random() % 30000);
        std::vector<int> sockets;
        bool free = true;
        // The sockets stay open until the whole run is tested, and the first failed bind ends the
        // loop.
        for (int i = 0; i < count && free; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(first + i));
            free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            sockets.push_back(fd);
        }
        for (int fd : sockets) close(fd);
        if (!free) continue;
        std::vector<int> ports;
        for (int i = 0; i < count; ++i) ports.push_back(first + i);
        return ports;
    }
    // An empty result tells the Cluster constructor to give up before it starts the script.
    return {};
}

// A file that does not exist reads as an empty string, so callers can poll a log before it has
// been created.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One cluster in a private folder, on free ports; stopped when it dies.
class Cluster {
public:
    // Why the cluster cannot run here, or "" when it can.
    static std::string Missing() {
        if (std::system("command -v haproxy >/dev/null 2>&1") != 0) return "HAProxy is not installed (apt-get install haproxy)";
        if (std::system("ls /usr/lib/postgresql/*/bin/pg_ctl >/dev/null 2>&1") != 0) {
            return "PostgreSQL is not installed (apt-get install postgresql)";
        }
        if (std::system("command -v curl >/dev/null 2>&1") != 0) return "curl is not installed";
        return "";
    }

    // Writes the configuration, then runs the script's start command and keeps its outcome in
    // `started`; a failure is not thrown but shows in Started().
    Cluster() {
        // The run is dealt out in order: primary, standby, balancer, then the copies. With 20000
        // as the first port, the balancer gets 20002 and the copies get 20003 to 20005.
        const auto ports = FreePorts(3 + COPIES);
        if (ports.empty()) return;
        balancerPort = ports[2];
        for (int i = 0; i < COPIES; ++i) copyPorts.push_back(ports[3 + i]);
        // The tests issue their sign-in codes with this same key, which is why the copies accept
        // them.
        WriteFile(folder / "provider-key", PROVIDER_KEY);
        // PostgreSQL runs as its own user when the test is root, and reaches its files through this folder.
        std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_exec);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the script reads it. Four failed polls a quarter of a second apart let
        // the fail-over begin about a second after the primary dies. The raised anonymous burst
        // leaves room for the 32 sign-ins the storm test makes in a row.
        std::ofstream(folder / "cluster.conf")
            << "CLUSTER_DIR=" << folder / "c" << "\n"
            << "SCRATCH_CLOUD=" << CloudProcess::Binary() << "\n"
            << "PG_PRIMARY=127.0.0.1:" << ports[0] << "\nPG_STANDBY=127.0.0.1:" << ports[1] << "\n"
            << "PG_LISTEN=127.0.0.1\nPG_CLIENTS=127.0.0.1/32\nPG_DATABASE=scratch\nPG_USER=scratch\n"
            << "PG_REPLICATION_USER=replicator\n"
            << "PG_PASSWORD_FILE=" << folder / "pg-password" << "\n"
            << "PG_REPLICATION_PASSWORD_FILE=" << folder / "pg-replication-password" << "\n"
            << "SECRET_FILE=" << folder / "token-secret" << "\n"
            << "GAMESERVICES_KEY_FILE=" << folder / "provider-key" << "\n"
            << "COPIES=" << COPIES << "\nCOPY_HOST=127.0.0.1\nCOPY_FIRST_PORT=" << copyPorts[0] << "\nCOPY_ADDRESSES=\n"
            << "COPY_ARGS=\"--log-level warn --anonymous-burst 1000 --loops 2 --workers 8\"\n"
            << "TRUSTED_PROXY=127.0.0.1\nBALANCER_LISTEN=127.0.0.1:" << balancerPort << "\nBALANCER_STATS=\n"
            << "BALANCER_MAXCONN_PER_COPY=200\n"
            << "FAILOVER_POLL_SECONDS=0.25\nFAILOVER_AFTER_FAILED_POLLS=4\n";
        started = Run("start");
    }
    // Also runs when the start failed, so that processes from a half-finished start are stopped
    // too. The folder is a member and is destroyed only after this body, so the script still finds
    // its configuration.
    ~Cluster() { Run("stop"); }

    bool Started() const { return started; }
    // Joins the script's own output with each file in the log folder, as the message for a failed
    // assertion.
    std::string Log() const {
        std::string log = ReadFile(folder / "cluster.out");
        for (const auto& entry : std::filesystem::directory_iterator(folder / "c/logs")) {
            log += "--- " + entry.path().filename().string() + "\n" + ReadFile(entry.path());
        }
        return log;
    }
    // The script counts copies from 1 while copyPorts counts from 0: copy 1 listens on
    // copyPorts[0].
    pid_t CopyPid(int copy) const { return std::atoi(ReadFile(folder / ("c/run/copy-" + std::to_string(copy) + ".pid")).c_str()); }
    // PostgreSQL keeps the server's process id on the first line of this file, and atoi stops at
    // the line's end.
    pid_t PrimaryPid() const { return std::atoi(ReadFile(folder / "c/pg/primary/postmaster.pid").c_str()); }
    // Writes to a file of its own, so the answer holds nothing from earlier commands. The exit
    // code is ignored because the tests judge the text, which also explains a failure.
    std::string Status() {
        std::filesystem::remove(folder / "status.out");
        [[maybe_unused]] const int exit = std::system(("timeout 30 " + std::string(SCRATCH_TEST_DATA) + "/../../scripts/cluster --conf " +
                     (folder / "cluster.conf") + " status >" + (folder / "status.out") + " 2>&1")
                        .c_str());
        return ReadFile(folder / "status.out");
    }
    // The newline in the search ties the match to a line that ends in this word.
    bool Promoted() const { return ReadFile(folder / "c/logs/watch.log").find("promoted\n") != std::string::npos; }

    int balancerPort = 0;
    std::vector<int> copyPorts;

private:
    // A script that hangs is ended after 60 seconds and counts as failed, since timeout then exits
    // with a non-zero code. Output is appended, so one command does not wipe what an earlier one
    // wrote.
    bool Run(const std::string& command) {
        const std::string line = "timeout 60 " + std::string(SCRATCH_TEST_DATA) + "/../../scripts/cluster --conf " +
                                 (folder / "cluster.conf") + " " + command + " >>" + (folder / "cluster.out") + " 2>&1";
        return std::system(line.c_str()) == 0;
    }

    TempFolder folder;
    bool started = false;
};

// GoogleTest builds a new fixture for each test, so a test that kills processes leaves no damaged
// cluster to the next one.
class ClusterTest : public testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp before a cluster is made, and GoogleTest then leaves out the
        // test body, so the bodies may use `cluster` unchecked.
        if (const std::string missing = Cluster::Missing(); !missing.empty()) GTEST_SKIP() << missing;
        cluster.emplace();
        ASSERT_TRUE(cluster->Started()) << cluster->Log();
    }
    std::optional<Cluster> cluster;
};

TEST_F(ClusterTest, GuardsHoldAcrossCopies) {
    const std::string status = cluster->Status();
    // A standby that is merely streaming is not enough: "sync" means that a commit waits for it,
    // which the storm test's promise about confirmed writes rests on.
    EXPECT_NE(status.find("replica standby: streaming, sync"), std::string::npos) << status;
    EXPECT_NE(status.find("copy 3 (127.0.0.1:" + std::to_string(cluster->copyPorts[2]) + "): healthy"), std::string::npos)
        << status;
    EXPECT_NE(status.find("fail-over watcher: running"), std::string::npos) << status;

    backend::GameServicesCodes provider(PROVIDER_KEY, backend::SystemClock());
    // Two devices sign in with a brand-new account at the same instant:
    // through the balancer, and straight to two different copies.
    for (int account = 0; account < 12; ++account) {
        // Even accounts go through the balancer, odd ones straight to two neighbouring copies:
        // account 1 uses indexes 1 and 2, account 5 uses 2 and 0.
        const bool direct = account % 2 == 1;
        const int ports[2] = {direct ? cluster->copyPorts[account % COPIES] : cluster->balancerPort,
                              direct ? cluster->copyPorts[(account + 1) % COPIES] : cluster->balancerPort};
        const std::string name = "player-" + std::to_string(account) + "@play";
        Reply replies[2];
        // Each thread connects its client and gets its code before it waits here, so the two
        // requests leave as close together as possible and race to create the account.
        std::latch ready(2);
        std::vector<std::thread> devices;
        for (int device = 0; device < 2; ++device) {
            devices.emplace_back([&, device] {
                Client client(ports[device]);
                // Each device needs its own code, because a code is accepted once.
                const std::string code = provider.Issue(name, "Player");
                ready.arrive_and_wait();
                replies[device] = client.Post("/v1/auth/credential", {{"code", code}});
            });
        }
        // Both threads write into `replies`, so it may be read only after the joins.
        for (auto& device : devices) device.join();
        ASSERT_EQ(replies[0].status, 200) << replies[0].text;
        ASSERT_EQ(replies[1].status, 200) << replies[1].text;
        EXPECT_EQ(replies[0].body["uid"], replies[1].body["uid"]) << name << (direct ? " on two copies" : " through the balancer");
    }

    // A code used on one copy is refused on every other, and through the balancer.
    const std::string code = provider.Issue("once@play", "Once");
    ASSERT_EQ(Client(cluster->copyPorts[0]).Post("/v1/auth/credential", {{"code", code}}).status, 200);
    // The balancer may pick a copy other than the first, so its refusal too depends on the copies
    // sharing what they know of used codes.
    for (int port : {cluster->copyPorts[1], cluster->copyPorts[2], cluster->balancerPort}) {
        const Reply again = Client(port).Post("/v1/auth/credential", {{"code", code}});
        EXPECT_EQ(again.status, 401) << port;
        EXPECT_EQ(again.ErrorCode(), "invalid-credential");
    }
    // Linking with it elsewhere is refused too: its account is taken.
    const Reply anonymous = Client(cluster->copyPorts[2]).Post("/v1/auth/anonymous", nlohmann::json::object());
    ASSERT_EQ(anonymous.status, 200);
    EXPECT_EQ(Client(cluster->copyPorts[1]).Post("/v1/auth/link", {{"code", code}}, anonymous.body["idToken"]).status, 409);
}

// One storm thread owns each Writer while it runs; the test reads the lists only after joining the
// threads, so they need no lock.
struct Writer {
    std::string uid, idToken, refreshToken;
    std::vector<int> acked;   // the values the cluster confirmed
    int refusals = 0;         // answers other than 200, and answers that never came
};

TEST_F(ClusterTest, AcknowledgedWritesSurviveAKilledCopyAndAKilledPrimary) {
    constexpr int CLIENTS = 32;
    constexpr int MAX_WRITES = 20000;   // bounds a storm whose faults never end
    std::vector<Writer> writers(CLIENTS);
    for (auto& writer : writers) {
        const Reply session = Client(cluster->balancerPort).Post("/v1/auth/anonymous", nlohmann::json::object());
        ASSERT_EQ(session.status, 200) << session.text;
        writer = {session.body["uid"], session.body["idToken"], session.body["refreshToken"], {}, 0};
    }

    std::atomic<bool> stop{false};
    std::atomic<int> ackedTotal{0};
    // Guards lastAck and longestGap, which the writer threads share.
    std::mutex gapMutex;
    Steady::time_point lastAck = Steady::now();
    Steady::duration longestGap{};
    std::vector<std::thread> threads;
    for (auto& writer : writers) {
        threads.emplace_back([&] {
            Client client(cluster->balancerPort);
            const std::string base = "/v1/db/user-private/" + writer.uid + "/storm/";
            // One value after the other; a refused one is sent again until it is confirmed.
            for (int n = 0; n < MAX_WRITES && !stop;) {
                const Reply reply = client.Put(base + std::to_string(n) + "?kind=int32", std::to_string(n), writer.idToken);
                if (reply.status != 200) {
                    ++writer.refusals;
                    std::this_thread::yield();
                    continue;
                }
                writer.acked.push_back(n++);
                ++ackedTotal;
                // The gap is measured across all clients, so one stuck client does not count while
                // others get answers. Confirmations at 10, 14 and 900 ms give a longest gap of 886
                // ms. Taking the time under the lock keeps it from being older than lastAck.
                std::lock_guard lock(gapMutex);
                const auto now = Steady::now();
                longestGap = std::max(longestGap, now - lastAck);
                lastAck = now;
            }
        });
    }

    const auto ackedAtLeast = [&](int count) { return WaitUntil([&] { return ackedTotal >= count; }, 30); };
    EXPECT_TRUE(ackedAtLeast(2000));
    // At most 32 writes are in flight at the kill, one per client, so 2000 more than this count
    // cannot come from those alone.
    const int beforeCopyKill = ackedTotal;
    // SIGKILL cannot be caught, so the copy gets no chance to finish requests or close
    // connections.
    ASSERT_EQ(kill(cluster->CopyPid(1), SIGKILL), 0);
    EXPECT_TRUE(ackedAtLeast(beforeCopyKill + 2000)) << "the other copies carry on";
    const int beforePrimaryKill = ackedTotal;
    {
        std::lock_guard lock(gapMutex);
        // lastAck is kept, so the first gap measured starts at the last write confirmed before the
        // kill.
        longestGap = {};   // from here: how long the fail-over refused writes
    }
    ASSERT_EQ(kill(cluster->PrimaryPid(), SIGKILL), 0);
    EXPECT_TRUE(WaitUntil([&] { return cluster->Promoted(); }, 30)) << cluster->Log();
    EXPECT_TRUE(ackedAtLeast(beforePrimaryKill + 2000)) << "writes go on on the promoted standby";
    // The writers loop until they see this, so it has to come before the joins.
    stop = true;
    for (auto& thread : threads) thread.join();

    // Every confirmed write reads back, and every session still works.
    int acked = 0, lost = 0, refusals = 0;
    Client reader(cluster->balancerPort);
    for (const auto& writer : writers) {
        const Reply stored = reader.Get("/v1/db/user-private/" + writer.uid + "/storm", writer.idToken);
        ASSERT_EQ(stored.status, 200) << stored.text;
        for (int n : writer.acked) {
            ++acked;
            const auto key = std::to_string(n);
            // The checks come before the lookup because reading a missing key of a const JSON
            // object is undefined. Writes that were stored but not confirmed are not counted, as
            // the cluster promised nothing for them.
            if (!stored.body.is_object() || !stored.body.contains(key) || stored.body[key] != n) ++lost;
        }
        refusals += writer.refusals;
        // These sessions were opened before both kills, so they must have reached the standby as
        // well.
        EXPECT_EQ(reader.Get("/v1/auth/user", writer.idToken).status, 200);
        EXPECT_EQ(reader.Post("/v1/auth/refresh", {{"refreshToken", writer.refreshToken}}).status, 200);
    }
    EXPECT_EQ(lost, 0);
    EXPECT_GE(acked, beforePrimaryKill + 2000);
    const auto refusedMs = std::chrono::duration_cast<std::chrono::milliseconds>(longestGap).count();
    std::cout << "cluster storm: " << CLIENTS << " clients, " << acked << " writes acknowledged, " << lost
              << " lost, " << refusals << " answers refused or lost and sent again; writes refused for "
              << refusedMs << " ms after the primary was killed\n";
    // The numbers also go into GoogleTest's report, where separate runs can be compared.
    RecordProperty("acknowledged", acked);
    RecordProperty("lost", lost);
    RecordProperty("refused_ms", static_cast<int>(refusedMs));
}

}  // namespace
