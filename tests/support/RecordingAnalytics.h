#pragma once
// A recording stand-in for both analytics services: installs itself while it
// lives and keeps every event in order, so tests check names, parameters
// and how often each was logged.
#include <string>
#include <vector>

#include "platform/analytics/Analytics.h"

class RecordingAnalytics final : public EventAnalytics, public CustomAnalytics {
public:
    struct Logged {
        std::string name;
        std::vector<AnalyticsParameter> parameters;    // first service
        std::map<std::string, AnalyticsValue> data;    // second service
        bool withData = false;                         // second service: the dictionary form was used
    };

    RecordingAnalytics();   // installs itself as both services
    ~RecordingAnalytics();  // puts the silent stand-in back

    void SetCollectionEnabled(bool enabled) override { collectionEnabled = enabled; }
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) override;
    AnalyticsResult CustomEvent(std::string_view name) override;
    AnalyticsResult CustomEvent(std::string_view name, const std::map<std::string, AnalyticsValue>& data) override;

    int CountEvents(std::string_view name) const;   // first-service events of that name
    int CountCustom(std::string_view name) const;   // second-service events of that name

    bool collectionEnabled = false;
    std::vector<Logged> events;   // first service, in order
    std::vector<Logged> custom;   // second service, in order
    AnalyticsResult answer = AnalyticsResult::Ok;  // what the second service answers
};
