#pragma once
// Which game and bet tier the player may open. A game opens once it is
// unlocked; a tier once the player's level reaches the level that opens it
// and its first bet is affordable. The lobby and the bet tier screen
// enforce this rule with their buttons; a start that names a game and tier
// (the client's --game and --tier) goes through the same rule, so no way
// in skips a lock.
#include <string_view>

#include "game/core/DAO.h"

namespace PlayAccess {

enum class Refusal {
    None,                  // open
    NoSuchGame,            // outside the catalogue
    NoSuchTier,            // not 0, 1 or 2
    GameLocked,            // not unlocked yet (trophies or gems)
    TierLevel,             // the player's level is below the tier's unlock level
    FirstBetUnaffordable,  // the tier's first bet is more than the player's coins
};
std::string_view ToString(Refusal r);  // a short reason, for the log

Refusal Check(const DAO& dao, int game, int tier);  // None when the player could open that game at that tier

struct Choice {
    int game = 0;
    int betId = 0;
};
// What the player may open instead of (game, tier): the asked choice when
// open; else the nearest unlocked game at or before `game` (game 0 when none
// is), at the highest open tier not above `tier`, or tier 0 when no tier is
// open (the game screen then offers coins). `game` must exist.
Choice Nearest(const DAO& dao, int game, int tier);

}  // namespace PlayAccess
