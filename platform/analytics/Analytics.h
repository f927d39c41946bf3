#pragma once
// The two analytics services the game reports to, as the game sees them:
// the first logs named events with typed parameters, the second records
// named custom events, optionally with a dictionary of values, and answers
// with a result code. Neither is ever waited for. Main thread only.
//
// Until real services are installed (start-up), a silent stand-in takes
// every event, so features never check for null.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using AnalyticsValue = std::variant<std::string, std::int64_t, double>;  // text, 64-bit integer or double

struct AnalyticsParameter {
    std::string name;      // lower case with underscores, e.g. "coins_bet"
    AnalyticsValue value;
};

// First service: named events with a list of parameters.
class EventAnalytics {
public:
    virtual ~EventAnalytics() = default;
    virtual void SetCollectionEnabled(bool enabled) = 0;                 // once, when start-up's dependency check completes
    virtual void LogEvent(std::string_view name) = 0;                    // an event without parameters
    virtual void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) = 0;  // with parameters
};

enum class AnalyticsResult { Ok, NotInitialized, Disabled, InvalidData, TooManyRequests };
const char* ToString(AnalyticsResult result);  // the code's name, e.g. "Ok", for the "Result = " diagnostic line

// Second service: custom events.
class CustomAnalytics {
public:
    virtual ~CustomAnalytics() = default;
    virtual AnalyticsResult CustomEvent(std::string_view name) = 0;      // without data
    virtual AnalyticsResult CustomEvent(std::string_view name,
                                        const std::map<std::string, AnalyticsValue>& data) = 0;  // with a dictionary
};

namespace Analytics {
void Install(EventAnalytics* events, CustomAnalytics* custom);  // at start-up (or by a test); null puts the silent stand-in back
EventAnalytics& Events();   // the first service
CustomAnalytics& Custom();  // the second service
}  // namespace Analytics
