// Fuzzes the analytics batch parser of POST /v1/events with any body a
// signed-in client could send. Whatever the input, it is refused with a
// reason or gives a batch within the limits: a usable id, at most the
// allowed events, and tree paths of known shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend/api/AnalyticsEvents.h"

namespace {
void Check(bool holds) {
    if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto batch = backend::ParseEventBatch(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!batch) {
        Check(!error.empty());
        return 0;
    }
    Check(batch->batch.size() >= 8 && batch->batch.size() <= 64);
    std::size_t events = 0;
    for (const auto& [day, names] : batch->counts) {
        Check(day.size() == 10);
        for (const auto& [name, count] : names) {
            Check(!name.empty() && count > 0);
            events += static_cast<std::size_t>(count);
        }
    }
    Check(events <= backend::MAX_EVENTS_PER_BATCH);
    for (const auto& [path, counts] : backend::EventWrites("uid", *batch)) Check(path.rfind("analytics-events/", 0) == 0 && counts.is_object());
    return 0;
}
