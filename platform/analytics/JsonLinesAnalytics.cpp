/*
 * Checks each event, builds its JSON line in memory and appends it to the log. LogEvent and
 * CustomEvent test the collecting flag first and the names next, and reach Append only with a
 * finished line, so a refused event leaves no partial output. Append opens the file at the first
 * line and keeps it open until the destructor.
 */
#include "platform/analytics/JsonLinesAnalytics.h"

#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace {
// The type is stored beside the value because JSON has a single number type. The last get cannot
// throw, as double is the one alternative left.
nlohmann::json Typed(const AnalyticsValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return {{"type", "text"}, {"value", *text}};
    if (const auto* whole = std::get_if<std::int64_t>(&value)) return {{"type", "int"}, {"value", *whole}};
    return {{"type", "double"}, {"value", std::get<double>(value)}};
}

std::string LocalDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}
}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::string dir, std::function<std::string()> d)
    : dataDir(std::move(dir)), day(d ? std::move(d) : LocalDay) {}

JsonLinesAnalytics::~JsonLinesAnalytics() {
    if (file) std::fclose(file);
}

std::string JsonLinesAnalytics::LogFile(const std::string& dir) { return dir + "/analytics.jsonl"; }

bool JsonLinesAnalytics::UsableName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_BYTES) return false;
    // Plain ASCII ranges keep the answer independent of the locale; bytes of accented letters are
    // refused.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

void JsonLinesAnalytics::LogEvent(std::string_view name, const std::vector<AnalyticsParameter>& parameters) {
    if (!collecting) return;
    if (!UsableName(name)) {
        LOG_WARN("analytics: event name \"{}\" refused", name);
        return;
    }
    // An event without parameters still writes an empty "params" array, whereas CustomEvent leaves
    // "data" out when there is none.
    nlohmann::json params = nlohmann::json::array();
    for (const AnalyticsParameter& p : parameters) {
        if (!UsableName(p.name)) {
            LOG_WARN("analytics: event \"{}\" refused: parameter name \"{}\"", name, p.name);
            return;
        }
        nlohmann::json entry = Typed(p.value);
        entry["name"] = p.name;
        params.push_back(std::move(entry));
    }
    Append(nlohmann::json{{"service", "events"}, {"day", day()}, {"name", name}, {"params", std::move(params)}}.dump());
}

AnalyticsResult JsonLinesAnalytics::CustomEvent(std::string_view name, const std::map<std::string, AnalyticsValue>& data) {
    if (!collecting) return AnalyticsResult::Disabled;
    if (!UsableName(name)) return AnalyticsResult::InvalidData;
    nlohmann::json line = {{"service", "custom"}, {"day", day()}, {"name", name}};
    if (!data.empty()) {
        line["data"] = nlohmann::json::object();
        for (const auto& [key, value] : data) {
            if (!UsableName(key)) return AnalyticsResult::InvalidData;
            line["data"][key] = Typed(value);
        }
    }
    // NotInitialized here means that the file could not be opened or written.
    return Append(line.dump()) ? AnalyticsResult::Ok : AnalyticsResult::NotInitialized;
}

bool JsonLinesAnalytics::Append(const std::string& line) {
    if (!file) {
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        // A failed open leaves file null, so the next event tries again. The error from creating
        // the folder is not checked because this open then fails and reports it.
        file = std::fopen(LogFile(dataDir).c_str(), "ab");
        if (!file) {
            LOG_ERROR("analytics: {} cannot be opened; events are lost", LogFile(dataDir));
            return false;
        }
    }
    // The newline marks the line as complete for AnalyticsUploader::Take. dump escapes newlines
    // inside values, so each event stays on one line.
    const std::string whole = line + "\n";
    if (std::fwrite(whole.data(), 1, whole.size(), file) != whole.size() || std::fflush(file) != 0) {
        LOG_ERROR("analytics: {} cannot be written; an event is lost", LogFile(dataDir));
        return false;
    }
    return true;
}
