// Fuzzes what the analytics upload reads from the data folder: the log's
// bytes at the cursor, made into a batch, and the cursor file. Whatever the
// bytes, a batch covers whole lines only, holds at most the allowed events,
// and is a body the server's batch rules can take; a cursor is one this
// client wrote or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsUploader.h"

namespace {
void Check(bool holds) {
    if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool full : {false, true}) {
        const auto taken = AnalyticsUploader::Take(bytes, full, "0123456789abcdef-0");
        Check(taken.consumed <= size);
        Check(taken.consumed == 0 || bytes[taken.consumed - 1] == '\n');
        Check(!taken.overlong || (full && taken.consumed == 0 && taken.body.empty()));
        if (taken.body.empty()) continue;
        const auto body = nlohmann::json::parse(taken.body, nullptr, false);
        Check(body.is_object() && body["events"].is_array());
        Check(!body["events"].empty() && body["events"].size() <= AnalyticsUploader::MAX_EVENTS);
        for (const auto& event : body["events"]) Check(event.is_object() && event["name"].is_string());
    }
    if (const auto cursor = AnalyticsUploader::ReadCursor(bytes)) Check(cursor->device.size() == 16);
    return 0;
}
