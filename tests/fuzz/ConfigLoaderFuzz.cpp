// Fuzzes the configuration loader with any "game-variables" document a
// studio file, the cloud or an operator's --config could hold, read the way
// the simulator reads its --config (the game's start-up loader, then every
// table of the catalogue picked). Whatever the input, the load fails with a
// message, or every table it offers is one a card can be played on: a
// tuning without problems and a positive, finite bet.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "game/sim/SimConfig.h"
#include "platform/cloud/JsonSnapshot.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::SetLevel(spdlog::level::off), true);
    (void)quiet;
    const SnapshotPtr config = JsonSnapshot::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!config) return 0;
    DAO dao;
    std::string error;
    if (!LoadSimConfig(*config, dao, error)) {
        Check(!error.empty());
        return 0;
    }
    for (const DAO::Card& card : dao.cards) {
        for (const char* tier : {"low", "medium", "high"}) {
            for (int stage = 0; stage < 5; ++stage) {
                std::string why;
                const auto table = PickSimTable(dao, std::to_string(card.Id), tier, stage, why);
                if (!table) {
                    Check(!why.empty());
                    continue;
                }
                Check(table->bet > 0 && std::isfinite(table->bet) && table->tuning.Problem().empty());
            }
        }
    }
    return 0;
}
