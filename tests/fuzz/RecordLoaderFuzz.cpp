// Fuzzes the configuration and player-record loaders with any document a
// cloud or a device file could hold. The input is one JSON object with the
// three documents the game loads at start ("game-variables", "user-public",
// "user-private"), read through the same snapshot parser as at start-up.
// Whatever the input, a load either fails naming a key, leaving the player
// state as it was, or fills it with values a player can have.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "game/core/DAO.h"
#include "game/core/GameSetup.h"
#include "platform/cloud/JsonSnapshot.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

bool Within(double value, double max) { return value >= 0 && value <= max; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::SetLevel(spdlog::level::off), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SnapshotPtr all = JsonSnapshot::Parse(text);
    if (!all) return 0;
    const SnapshotPtr config = all->Child("game-variables");
    const SnapshotPtr pub = all->Child("user-public");
    const SnapshotPtr priv = all->Child("user-private");
    const NumberCulture& culture = NumberCulture::Invariant();

    DAO dao;
    if (const auto error = GameSetup::SetupGame(config.get(), priv.get(), dao, culture)) {
        Check(!error->key.empty() && dao.cards.empty());
        return 0;
    }
    Check(dao.currentTrophies >= 0);
    if (const auto error = GameSetup::SetupUser(pub.get(), priv.get(), config.get(), dao, nullptr, "en_US", culture)) {
        Check(!error->key.empty() && dao.level == DAO{}.level && dao.coins == DAO{}.coins);
        return 0;
    }
    Check(dao.level >= 1 && dao.level <= MAX_LEVEL);
    Check(Within(dao.coins, MAX_BALANCE) && Within(dao.gems, MAX_BALANCE) && Within(dao.xp, MAX_BALANCE) &&
          Within(dao.biggestWin, MAX_BALANCE));
    Check(dao.winsNumber >= 0 && dao.jackpotsNumber >= 0 && dao.cardsPlayed >= 0 && dao.sessions >= 0);
    Check(std::isfinite(dao.maxxp) && dao.maxxp > 0);
    return 0;
}
