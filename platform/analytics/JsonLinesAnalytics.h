#pragma once
// Both analytics services of this machine: every event, typed or custom,
// becomes one JSON line appended to "analytics.jsonl" in the data folder,
// in the order logged, with its day and kept value types:
//
//     {"service":"events","day":"2026-03-14","name":"coins_bet","params":[{"name":"coins_bet","type":"double","value":500.0}]}
//     {"service":"custom","day":"2026-03-14","name":"coins_bet","data":{"coins_bet":{"type":"double","value":500.0}}}
//
// Types are "text", "int" (64-bit integer) and "double". Nothing is logged
// until collection is enabled (start-up), as the real first service
// answers; the custom service then answers Disabled. A line is written
// whole with one write and flushed, so a crash loses at most the line being
// written. Main thread only.
#include <cstdio>
#include <functional>
#include <string>

#include "platform/analytics/Analytics.h"

class JsonLinesAnalytics final : public EventAnalytics, public CustomAnalytics {
public:
    static constexpr std::size_t MAX_NAME_BYTES = 64;   // a longer event or parameter name is refused (InvalidData)

    // day: the calendar day an event is counted under, "yyyy-MM-dd"; the device's local day when empty.
    explicit JsonLinesAnalytics(std::string dataDir, std::function<std::string()> day = {});
    ~JsonLinesAnalytics() override;

    static std::string LogFile(const std::string& dataDir);   // dataDir + "/analytics.jsonl"
    static bool UsableName(std::string_view name);             // letters, digits and "_" (as in card_Lucky7), 1 to 64 bytes

    void SetCollectionEnabled(bool enabled) override { collecting = enabled; }
    void LogEvent(std::string_view name) override { LogEvent(name, {}); }
    void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) override;
    AnalyticsResult CustomEvent(std::string_view name) override { return CustomEvent(name, {}); }
    AnalyticsResult CustomEvent(std::string_view name, const std::map<std::string, AnalyticsValue>& data) override;

private:
    bool Append(const std::string& line);

    std::string dataDir;
    std::function<std::string()> day;
    bool collecting = false;
    std::FILE* file = nullptr;
};
