/*
 * Keeps analytics calls in two lists, one per service, so a test can inspect them after the code
 * under test has run. The constructor installs the object as both services and the destructor
 * installs null for both, so it must outlive the code that logs through it. Names are copied into
 * strings, since a string_view may not outlast its call.
 */
#include "tests/support/RecordingAnalytics.h"

#include <algorithm>

RecordingAnalytics::RecordingAnalytics() { Analytics::Install(this, this); }

RecordingAnalytics::~RecordingAnalytics() { Analytics::Install(nullptr, nullptr); }

void RecordingAnalytics::LogEvent(std::string_view name) { events.push_back({std::string(name), {}, {}, false}); }

void RecordingAnalytics::LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) {
    events.push_back({std::string(name), parameters, {}, false});
}

AnalyticsResult RecordingAnalytics::CustomEvent(std::string_view name) {
    custom.push_back({std::string(name), {}, {}, false});
    return answer;
}

AnalyticsResult RecordingAnalytics::CustomEvent(std::string_view name, const std::map<std::string, AnalyticsValue>& data) {
    // True even for an empty map, which sets this form apart from the name-only one.
    custom.push_back({std::string(name), {}, data, true});
    return answer;
}

int RecordingAnalytics::CountEvents(std::string_view name) const {
    return int(std::count_if(events.begin(), events.end(), [&](const Logged& e) { return e.name == name; }));
}

int RecordingAnalytics::CountCustom(std::string_view name) const {
    return int(std::count_if(custom.begin(), custom.end(), [&](const Logged& e) { return e.name == name; }));
}
