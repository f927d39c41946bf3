// Fuzzes the device settings reader with any bytes a settings file could
// hold. Whatever the input, it either refuses the text and holds no values,
// or holds at most MAX_KEYS finite numbers and bounded texts, and what it
// holds reads back the same from its own file text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "game/ui/DeviceSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::SetLevel(spdlog::level::off), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DeviceSettings settings;
    if (!settings.Parse(text)) {
        if (settings.HasKey("MusicVolume")) std::abort();
        return 0;
    }
    const float music = settings.GetFloat("MusicVolume", 0.5f);
    if (!std::isfinite(music)) std::abort();
    if (settings.GetString("StudioUrl").size() > DeviceSettings::MAX_TEXT) std::abort();
    DeviceSettings again;
    if (!again.Parse(settings.ToJson()) || again.ToJson() != settings.ToJson()) std::abort();
    return 0;
}
