// Fuzzes the translation table's reader with any file a broken download or a
// modder could hand it. Whatever the input, the split ends, keeps its line
// numbers in order, gives no line more fields than it has bytes, and a
// manager built from it answers every key of the table without failing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/time/Clock.h"
#include "game/ui/LocalizationManager.h"

namespace {
void Check(bool holds) {
    if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::SetLevel(spdlog::level::off), true);   // a warning per input would drown the fuzzer
    (void)quiet;
    const std::string csv(reinterpret_cast<const char*>(data), size);

    const auto rows = LocalizationManager::ParseTable(csv);
    int previous = 0;
    for (const auto& row : rows) {
        Check(row.line > previous);
        previous = row.line;
        Check(!row.cells.empty());
        // Each field but an empty one before a CR takes at least one byte of
        // the line (after the icon placeholders grew it).
        Check(row.cells.size() <= LocalizationManager::MAX_LINE_BYTES + 1);
    }

    Scene scene{std::make_unique<ManualTimeSource>()};
    auto* manager = scene.CreateObject("Localization")->AddComponent<LocalizationManager>(csv, "pt_BR");
    Check(manager == LocalizationManager::instance);
    Check(manager->dictionariesBuilt);
    Check(manager->pt_br.size() == manager->en_us.size());
    for (const auto& row : rows)
        if (row.cells[0]) Check(manager->pt_br.count(*row.cells[0]) == 1);
    return 0;
}
