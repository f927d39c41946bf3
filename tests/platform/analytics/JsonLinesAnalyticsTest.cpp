// The JSON-lines analytics services: nothing before collection is enabled,
// one line per event with its day and its value types, refused names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/JsonLinesAnalytics.h"

namespace {
// Parses each line on its own, so a malformed line throws and fails the test. A file that does not
// exist gives an empty vector, because the loop body never runs.
std::vector<nlohmann::json> Lines(const std::string& dir) {
    std::ifstream in(JsonLinesAnalytics::LogFile(dir));
    std::vector<nlohmann::json> out;
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}
}  // namespace

TEST(JsonLinesAnalytics, WritesEveryEventAsATypedLineOnceCollectionIsEnabled) {
    // The process id keeps test runs at the same time apart. Clearing the folder first matters
    // because a log left there could add to the line count checked below.
    const auto dir = (std::filesystem::temp_directory_path() / ("analytics-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dir);
    {
        // The day comes from a function, which lets the test fix it. The inner scope destroys the
        // service before the log is read.
        JsonLinesAnalytics a(dir, [] { return std::string("2026-03-14"); });
        a.LogEvent("too_early");
        EXPECT_EQ(a.CustomEvent("too_early"), AnalyticsResult::Disabled);
        a.SetCollectionEnabled(true);
        a.LogEvent("cards_played");
        a.LogEvent("screen_view", {{"screen_name", std::string("Lobby")}});
        a.LogEvent("coins_bet", {{"coins_bet", 500.0}});
        a.LogEvent("wins", {{"qtd", std::int64_t{1}}});
        EXPECT_EQ(a.CustomEvent("coins_earned", {{"coins_earned", 12.5}}), AnalyticsResult::Ok);
        EXPECT_EQ(a.CustomEvent("coins_earned"), AnalyticsResult::Ok);
        EXPECT_EQ(a.CustomEvent("bad name"), AnalyticsResult::InvalidData);
        a.LogEvent("x", {{"bad-param", std::int64_t{1}}});
        a.LogEvent(std::string(65, 'a'));
    }
    const auto lines = Lines(dir);
    // Four accepted LogEvent calls and two accepted CustomEvent calls make six. The two early
    // events, the two bad names and the 65-character name leave no line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"service":"events","day":"2026-03-14","name":"cards_played","params":[]})"));
    EXPECT_EQ(lines[1]["params"][0], nlohmann::json::parse(R"({"name":"screen_name","type":"text","value":"Lobby"})"));
    EXPECT_EQ(lines[2]["params"][0]["type"], "double");
    EXPECT_EQ(lines[3]["params"][0], nlohmann::json::parse(R"({"name":"qtd","type":"int","value":1})"));
    EXPECT_EQ(lines[4]["data"], nlohmann::json::parse(R"({"coins_earned":{"type":"double","value":12.5}})"));
    EXPECT_EQ(lines[4]["service"], "custom");
    // A custom event without data has no "data" key at all, whereas a plain event without
    // parameters still writes an empty "params" list.
    EXPECT_FALSE(lines[5].contains("data"));
    std::filesystem::remove_all(dir);
}
