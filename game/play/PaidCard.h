#pragma once
// A card from the moment its bet is paid to its payout. What the payout
// needs is kept in the device settings (the way the wheel keeps a spin not
// yet paid out) until the card completes or is left, so a card cut short by
// the app's end is settled on the next launch: paid once, never lost.
//
// The completion's bookkeeping lives here too, so the card screen and the
// settling on a later launch pay and count alike. Main thread only.
#include <optional>
#include <string>

struct PaidCard {
    int game = 0;            // index into DAO.cards
    int tier = 0;            // DAO.betId: 0 low, 1 medium, 2 high
    double bet = 0;          // one of that tier's bets
    int prizeIcon = 0;       // the prize area's icon, 0..14
    int copies = 0;          // card icons equal to it
    bool winner = false;     // a winner card (only those count a jackpot)

    std::string ToText() const;                               // "game tier bet icon copies winner", C locale
    static std::optional<PaidCard> FromText(const std::string& text);  // only a card the game's tables can give; else none
};

// What a completed card paid and counted.
struct CardBooking {
    double coins = 0;        // the payout, unrounded
    double exp = 0;
    bool win = false;        // paid more than its bet
    bool jackpot = false;
};

namespace PaidCards {
inline constexpr const char* KEPT = "CardInPlay";   // device setting: PaidCard::ToText of a paid card not yet settled

void Keep(const PaidCard& card);      // when the bet is paid; settings without a file (a test's) keep nothing
void Forget();                        // when the card completes or is left by the player
// Pays and counts a completed card, each through its hub event: coins per
// copy (the top bar and the sync follow), biggest win, wins and jackpots,
// the day's counters, experience (which may level up). Not Forget.
CardBooking Book(const PaidCard& card);
// At start-up, on the loaded record: a kept card is taken off the device
// first, then, when valid, booked. A damaged entry is logged and dropped.
std::optional<CardBooking> SettleKept();
}  // namespace PaidCards
