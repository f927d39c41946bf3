/*
 * Holds one process-wide logger that writes to stderr, and lets tests collect its messages through
 * an extra sink. A capture attaches its sink on construction and detaches it on destruction. In
 * between, messages that pass the logger's level are appended to a list, and Lines and Contains
 * work on a copy of it.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>

namespace Log {
spdlog::logger& Get() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        auto l = std::make_shared<spdlog::logger>("scratch", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        l->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}

void SetLevel(spdlog::level::level_enum level) { Get().set_level(level); }
}  // namespace Log

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::string> lines;
    // Copies under base_sink's mutex, which is also held while sink_it_ appends, so other threads
    // may log meanwhile.
    std::vector<std::string> Snapshot() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload only views the logging call's buffer, so the text has to be copied.
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

LogCapture::LogCapture() : sink(std::make_shared<Sink>()) {
    Log::Get().sinks().push_back(sink);
    // Only ever lowers the threshold: a logger already at trace stays there.
    if (Log::Get().level() > spdlog::level::debug) Log::Get().set_level(spdlog::level::debug);
}

LogCapture::~LogCapture() {
    auto& sinks = Log::Get().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    Log::Get().set_level(spdlog::level::info);
}

std::vector<std::string> LogCapture::Lines() const { return sink->Snapshot(); }

bool LogCapture::Contains(const std::string& fragment) const {
    auto lines = sink->Snapshot();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

void LogCapture::Clear() { sink->Reset(); }
