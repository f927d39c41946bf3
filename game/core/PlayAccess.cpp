/*
 * Decides whether a game and tier may be opened by testing conditions in a fixed order, so the
 * answer names the first obstacle and not a full list. Nearest reuses Check for the tiers, but
 * picks the game by its unlocked flag alone. Both read the player state without changing it.
 */
#include "game/core/PlayAccess.h"

#include <algorithm>

namespace PlayAccess {

namespace {
const DAO::Card* GameAt(const DAO& dao, int game) {
    if (game < 0 || game >= static_cast<int>(dao.cards.size())) return nullptr;
    return &dao.cards[static_cast<size_t>(game)];
}
}  // namespace

std::string_view ToString(Refusal r) {
    switch (r) {
        case Refusal::None: return "open";
        case Refusal::NoSuchGame: return "there is no such game";
        case Refusal::NoSuchTier: return "there is no such tier";
        case Refusal::GameLocked: return "the game is locked";
        case Refusal::TierLevel: return "the tier opens at a higher level";
        case Refusal::FirstBetUnaffordable: return "the tier's first bet is more than the player's coins";
    }
    return "unknown";
}

Refusal Check(const DAO& dao, int game, int tier) {
    const DAO::Card* card = GameAt(dao, game);
    if (!card) return Refusal::NoSuchGame;
    if (tier < 0 || tier > 2) return Refusal::NoSuchTier;
    if (!card->unlocked) return Refusal::GameLocked;
    const int level = tier == 0 ? card->lowbetunlocked : tier == 1 ? card->mediumbetunlocked : card->highbetunlocked;
    // Level comes before coins: at level 8, a tier that opens at 10 gives TierLevel even when its
    // first bet is also too dear.
    if (dao.level < level) return Refusal::TierLevel;
    const auto& bets = tier == 0 ? card->lowBet : tier == 1 ? card->mediumBet : card->highBet;
    if (dao.coins < bets[0]) return Refusal::FirstBetUnaffordable;
    return Refusal::None;
}

Choice Nearest(const DAO& dao, int game, int tier) {
    Choice c{0, 0};
    // With 10 cards, a request for game 12 starts at 9 and walks down. A negative game skips the
    // loop and leaves game 0.
    for (int g = std::min(game, static_cast<int>(dao.cards.size()) - 1); g >= 0; --g)
        if (dao.cards[static_cast<size_t>(g)].unlocked) {
            c.game = g;
            break;
        }
    // Tier 0 is the fallback and is not checked, so the returned choice can still be refused by
    // Check.
    for (int t = std::clamp(tier, 0, 2); t > 0; --t)
        if (Check(dao, c.game, t) == Refusal::None) {
            c.betId = t;
            break;
        }
    return c;
}

}  // namespace PlayAccess
