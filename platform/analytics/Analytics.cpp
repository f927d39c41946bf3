#include "platform/analytics/Analytics.h"

namespace {
// Takes everything and keeps nothing: the services before start-up installs them.
class SilentAnalytics final : public EventAnalytics, public CustomAnalytics {
public:
    void SetCollectionEnabled(bool) override {}
    void LogEvent(std::string_view) override {}
    void LogEvent(std::string_view, const std::vector<AnalyticsParameter>&) override {}
    AnalyticsResult CustomEvent(std::string_view) override { return AnalyticsResult::NotInitialized; }
    AnalyticsResult CustomEvent(std::string_view, const std::map<std::string, AnalyticsValue>&) override {
        return AnalyticsResult::NotInitialized;
    }
};

SilentAnalytics silent;
EventAnalytics* events = nullptr;
CustomAnalytics* custom = nullptr;
}  // namespace

const char* ToString(AnalyticsResult result) {
    switch (result) {
        case AnalyticsResult::Ok: return "Ok";
        case AnalyticsResult::NotInitialized: return "NotInitialized";
        case AnalyticsResult::Disabled: return "Disabled";
        case AnalyticsResult::InvalidData: return "InvalidData";
        case AnalyticsResult::TooManyRequests: return "TooManyRequests";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

namespace Analytics {
void Install(EventAnalytics* e, CustomAnalytics* c) {
    events = e;
    custom = c;
}

EventAnalytics& Events() { return events ? *events : silent; }

CustomAnalytics& Custom() { return custom ? *custom : silent; }
}  // namespace Analytics
