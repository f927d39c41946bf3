// The analytics upload: batches bounded in lines, the log as the queue
// (nothing lost to a failed upload, a lost answer or a restart, the same
// batch id when sent again), growing pauses, bad lines and refused batches
// skipped so they never hold up the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsUploader.h"
#include "platform/analytics/JsonLinesAnalytics.h"

namespace {
struct Upload : testing::Test {
    std::string dir = (std::filesystem::temp_directory_path() / ("upload-" + std::to_string(::getpid()))).string();
    Timers timers;
    double now = 0;
    std::vector<nlohmann::json> bodies;                 // every body sent, in order
    std::vector<std::function<void(int)>> answers;      // the answers not yet given
    std::unique_ptr<JsonLinesAnalytics> log;

    Upload() {
        std::filesystem::remove_all(dir);
        log = std::make_unique<JsonLinesAnalytics>(dir, [] { return std::string("2026-03-14"); });
        log->SetCollectionEnabled(true);
    }
    ~Upload() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<AnalyticsUploader> Uploader() {
        AnalyticsUploader::Options o{dir, [this](std::string body, std::function<void(int)> done) {
                                         bodies.push_back(nlohmann::json::parse(body));
                                         answers.push_back(std::move(done));
                                     }, &timers};
        o.period = 30;
        o.firstRetry = 5;
        o.longestRetry = 20;
        return std::make_unique<AnalyticsUploader>(o);
    }
    void Advance(double seconds) {
        for (double end = now + seconds; now < end;) timers.Tick(now += 0.5);
    }
    void Answer(int status) {
        ASSERT_FALSE(answers.empty());
        auto done = std::move(answers.front());
        answers.erase(answers.begin());
        done(status);
        timers.Tick(now);   // the follow-up look runs on the next tick
        timers.Tick(now);
    }
    std::uint64_t LogBytes() const { return std::filesystem::file_size(JsonLinesAnalytics::LogFile(dir)); }
};
}  // namespace

TEST_F(Upload, SendsTheLogInBoundedBatchesAndKeepsWhereItGotAcrossRestarts) {
    for (std::size_t i = 0; i < AnalyticsUploader::MAX_EVENTS + 20; ++i) log->LogEvent("wins", {{"qtd", std::int64_t{1}}});
    auto up = Uploader();
    Advance(29);
    EXPECT_TRUE(bodies.empty()) << "the first look is one period away";
    Advance(1);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["events"].size(), AnalyticsUploader::MAX_EVENTS);
    EXPECT_EQ(bodies[0]["events"][0], (nlohmann::json{{"service", "events"}, {"day", "2026-03-14"}, {"name", "wins"},
                                                       {"params", {{{"name", "qtd"}, {"type", "int"}, {"value", 1}}}}}));
    EXPECT_TRUE(up->Busy());
    up->Flush();
    EXPECT_EQ(bodies.size(), 1u) << "one upload at a time";
    Answer(200);
    ASSERT_EQ(bodies.size(), 2u) << "what is left goes at once";
    EXPECT_EQ(bodies[1]["events"].size(), 20u);
    EXPECT_NE(bodies[1]["batch"], bodies[0]["batch"]);
    Answer(200);
    EXPECT_EQ(up->Sent(), LogBytes());

    // A restart sends only what came after.
    log->LogEvent("cards_played");
    up = Uploader();
    up->Flush();
    ASSERT_EQ(bodies.size(), 3u);
    ASSERT_EQ(bodies[2]["events"].size(), 1u);
    EXPECT_EQ(bodies[2]["events"][0]["name"], "cards_played");
}

TEST_F(Upload, AFailedUploadWaitsLongerEachTimeAndSendsTheSameBatchAgain) {
    log->LogEvent("coins_bet", {{"coins_bet", 500.0}});
    auto up = Uploader();
    up->Flush();
    ASSERT_EQ(bodies.size(), 1u);
    const nlohmann::json first = bodies[0];
    std::vector<double> pauses;
    for (int status : {0, 503, 429, 401}) {
        Answer(status);
        EXPECT_EQ(up->Sent(), 0u) << status;
        pauses.push_back(up->Pause());
        const std::size_t sentSoFar = bodies.size();
        up->Flush();
        EXPECT_EQ(bodies.size(), sentSoFar) << "nothing goes before the pause ends";
        Advance(up->Pause());
        ASSERT_EQ(bodies.size(), sentSoFar + 1);
        EXPECT_EQ(bodies.back(), first) << "the same batch again";
    }
    EXPECT_EQ(pauses, (std::vector<double>{5, 10, 20, 20}));
    log->LogEvent("wins", {{"qtd", std::int64_t{1}}});
    // The answer was lost: the restarted device sends a batch with the same id, now with one more event.
    up = Uploader();
    answers.clear();
    up->Flush();
    EXPECT_EQ(bodies.back()["batch"], first["batch"]);
    EXPECT_EQ(bodies.back()["events"].size(), 2u);
    Answer(200);
    EXPECT_EQ(up->Sent(), LogBytes());
    EXPECT_DOUBLE_EQ(up->Pause(), 0);
}

TEST_F(Upload, BadLinesAndRefusedBatchesAreSkipped) {
    log->LogEvent("cards_played");
    log.reset();
    {
        std::ofstream out(JsonLinesAnalytics::LogFile(dir), std::ios::app | std::ios::binary);
        out << "not json\n" << std::string(300, '[') << "\n[1,2]\n" << std::string(AnalyticsUploader::MAX_BATCH_BYTES + 10, 'x') << "\n";
        out << R"({"service":"events","day":"2026-03-14","name":"wins"})" << "\n" << R"({"service":"events","day")";   // the last one half written
    }
    auto up = Uploader();
    up->Flush();
    ASSERT_EQ(bodies.size(), 1u);
    ASSERT_EQ(bodies[0]["events"].size(), 1u);
    EXPECT_EQ(bodies[0]["events"][0]["name"], "cards_played");
    Answer(400);   // refused for good: skipped, the next goes
    ASSERT_EQ(bodies.size(), 2u);
    ASSERT_EQ(bodies[1]["events"].size(), 1u);
    EXPECT_EQ(bodies[1]["events"][0]["name"], "wins");
    Answer(200);
    EXPECT_EQ(up->Sent() + std::string(R"({"service":"events","day")").size(), LogBytes()) << "the half line waits";

    // A cursor that is not ours starts again from the top.
    std::ofstream(AnalyticsUploader::CursorFile(dir), std::ios::trunc) << "{\"device\":\"../x\",\"sent\":-1}";
    up = Uploader();
    EXPECT_EQ(up->Sent(), 0u);
}
