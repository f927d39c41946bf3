#pragma once
// The analytics events a signed-in client uploads in batches
// (POST /v1/events), and where the server keeps them: per day, user and
// batch, the count of each event name, under
// "analytics-events/<yyyy-MM-dd>/<uid>/<batch>" (a path no player may read
// or write through /v1/db). A batch id is the client's: a batch sent again
// after a lost answer replaces itself instead of counting twice.
//
//     {"batch": "a1b2c3d4e5f6", "events": [{"service": "events", "day": "2026-03-14", "name": "coins_bet"}, ...]}
//
// Each event may carry its "params" or "data" as the client logged them;
// the server counts names and keeps nothing else. Pure: no store, no I/O.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace backend {

inline constexpr const char* EVENTS_ROOT = "analytics-events";
inline constexpr std::size_t MAX_EVENTS_BODY_BYTES = 256 * 1024;   // a longer body is refused before it is parsed
inline constexpr std::size_t MAX_EVENTS_PER_BATCH = 500;
inline constexpr std::size_t MAX_EVENT_NAME_BYTES = 64;

struct EventBatch {
    std::string batch;                                          // 8 to 64 letters, digits, "-" or "_"
    std::map<std::string, std::map<std::string, int>> counts;   // day -> event name -> count
};

// The batch in a request body, or none with `error` saying what is wrong.
std::optional<EventBatch> ParseEventBatch(std::string_view body, std::string& error);

// The tree writes that keep the batch for this user: one subtree per day.
std::vector<std::pair<std::string, nlohmann::json>> EventWrites(const std::string& uid, const EventBatch& batch);

// Counts per day and event name over the whole "analytics-events" subtree
// as the store reads it back.
std::map<std::string, std::map<std::string, long long>> CountEvents(const nlohmann::json& root);

}  // namespace backend
