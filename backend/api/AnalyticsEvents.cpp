/*
 * Turns an uploaded body into counts per day and event name, lays those counts out as tree writes,
 * and adds them up again from the stored tree. ParseEventBatch refuses the whole batch at the
 * first bad event, so EventWrites only meets checked words and days. EventWrites nests by day,
 * user and batch, and CountEvents walks the same three levels, so the two must change together.
 * Nothing is kept between calls.
 */
#include "backend/api/AnalyticsEvents.h"

#include "backend/api/JsonNesting.h"

namespace backend {
namespace {
// Accepts ASCII only, by explicit ranges, so the locale plays no part and the length in bytes is
// the length in letters. A slash never passes, which keeps a batch id to a single step of the path
// that EventWrites builds.
bool Word(std::string_view s, std::size_t min, std::size_t max, bool dash) {
    if (s.size() < min || s.size() > max) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        (dash && c == '-');
        if (!ok) return false;
    }
    return true;
}

// The length is checked first, which makes the fixed positions below valid to read. "2026-03-14"
// gives month 3 and day 14, while "2026-3-14" fails on length and "2026-13-01" on the month.
bool Day(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    const int month = (s[5] - '0') * 10 + (s[6] - '0');
    const int day = (s[8] - '0') * 10 + (s[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}
}  // namespace

// The checks run from cheap to costly: size, nesting, parse, then each field. Every refusal sets
// error before it returns none.
std::optional<EventBatch> ParseEventBatch(std::string_view body, std::string& error) {
    if (body.size() > MAX_EVENTS_BODY_BYTES) {
        error = "the body is longer than " + std::to_string(MAX_EVENTS_BODY_BYTES) + " bytes";
        return std::nullopt;
    }
    // An event sits three levels down (object, list, object), so the limit leaves some room for
    // nested "params" or "data".
    if (!NestingWithin(body, 8) || body.find('\0') != std::string_view::npos) {
        error = "the body is not a batch of events (too deep or not JSON)";
        return std::nullopt;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests.
    const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "the body is not a JSON object";
        return std::nullopt;
    }
    EventBatch out;
    const auto batch = doc.find("batch");
    // The order matters: get_ref throws on a value that is not a string, so is_string has to come
    // before it.
    if (batch == doc.end() || !batch->is_string() || !Word(batch->get_ref<const std::string&>(), 8, 64, true)) {
        error = "\"batch\" must be 8 to 64 letters, digits, - or _";
        return std::nullopt;
    }
    out.batch = batch->get<std::string>();
    const auto events = doc.find("events");
    if (events == doc.end() || !events->is_array()) {
        error = "\"events\" must be a list";
        return std::nullopt;
    }
    // Only the upper end is limited. An empty list passes and gives a batch without counts, for
    // which EventWrites returns no writes.
    if (events->size() > MAX_EVENTS_PER_BATCH) {
        error = "a batch holds at most " + std::to_string(MAX_EVENTS_PER_BATCH) + " events";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < events->size(); ++i) {
        const nlohmann::json& e = (*events)[i];
        // The index starts at 0, so "event 0" in a message is the first one in the list.
        const std::string where = "event " + std::to_string(i);
        if (!e.is_object()) {
            error = where + " is not an object";
            return std::nullopt;
        }
        const auto service = e.find("service");
        if (service == e.end() || !service->is_string() || (*service != "events" && *service != "custom")) {
            error = where + ": \"service\" must be \"events\" or \"custom\"";
            return std::nullopt;
        }
        const auto day = e.find("day");
        if (day == e.end() || !day->is_string() || !Day(day->get_ref<const std::string&>())) {
            error = where + ": \"day\" must be yyyy-MM-dd";
            return std::nullopt;
        }
        const auto name = e.find("name");
        if (name == e.end() || !name->is_string() || !Word(name->get_ref<const std::string&>(), 1, MAX_EVENT_NAME_BYTES, false)) {
            error = where + ": \"name\" must be 1 to 64 letters, digits or _";
            return std::nullopt;
        }
        // The two services count apart: "custom:" keeps a custom event from adding to its namesake.
        const std::string key = (*service == "custom" ? "custom:" : "") + name->get<std::string>();
        // A missing day or name starts at 0, so three "coins_bet" events on one day end as a count
        // of 3.
        ++out.counts[day->get<std::string>()][key];
    }
    return out;
}

// A batch whose events fall on two days gives two writes, both ending in the same batch id. Each
// write holds that day's full counts, such as {"coins_bet": 3}.
std::vector<std::pair<std::string, nlohmann::json>> EventWrites(const std::string& uid, const EventBatch& batch) {
    std::vector<std::pair<std::string, nlohmann::json>> writes;
    for (const auto& [day, names] : batch.counts) {
        nlohmann::json counts = nlohmann::json::object();
        for (const auto& [name, count] : names) counts[name] = count;
        writes.emplace_back(std::string(EVENTS_ROOT) + "/" + day + "/" + uid + "/" + batch.batch, std::move(counts));
    }
    return writes;
}

// A level that is not an object is skipped instead of failing the count, and a root that is not an
// object gives an empty result.
std::map<std::string, std::map<std::string, long long>> CountEvents(const nlohmann::json& root) {
    std::map<std::string, std::map<std::string, long long>> out;
    if (!root.is_object()) return out;
    for (const auto& [day, users] : root.items()) {
        if (!users.is_object()) continue;
        for (const auto& [uid, batches] : users.items()) {
            if (!batches.is_object()) continue;
            for (const auto& [id, counts] : batches.items()) {
                if (!counts.is_object()) continue;
                // Batches add up across users: counts of 3 and 2 for one name on one day give 5.
                // Values that are not whole numbers are left out.
                for (const auto& [name, n] : counts.items())
                    if (n.is_number_integer()) out[day][name] += n.get<long long>();
            }
        }
    }
    return out;
}

}  // namespace backend
