#pragma once
// The diagnostic log: spdlog behind a few macros, so every layer writes
// "subsystem: what happened" lines the same way. Tests capture lines with
// LogCapture instead of reading stderr.
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Log {
spdlog::logger& Get();                              // the game's logger; created on first use
void SetLevel(spdlog::level::level_enum level);     // e.g. warn in benchmarks
}  // namespace Log

#define LOG_DEBUG(...) ::Log::Get().debug(__VA_ARGS__)
#define LOG_INFO(...) ::Log::Get().info(__VA_ARGS__)
#define LOG_WARN(...) ::Log::Get().warn(__VA_ARGS__)
#define LOG_ERROR(...) ::Log::Get().error(__VA_ARGS__)

// Collects every line logged while it lives (and still forwards them to the
// other sinks). One capture at a time is enough for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;          // the messages, without level or time
    bool Contains(const std::string& fragment) const;  // any line containing fragment
    void Clear();

private:
    struct Sink;
    std::shared_ptr<Sink> sink;
};
