/*
 * Turns a paid card into a one-line record, reads it back under checks, and pays and counts a
 * card. Keep stores the record, which stays until Forget or SettleKept takes it. Book leaves it
 * alone, so whoever books a card in play must also call Forget, or the next SettleKept pays it
 * again. SettleKept joins the pieces: take, parse, book.
 */
#include "game/play/PaidCard.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "engine/core/Log.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/play/CardGenerator.h"
#include "game/play/Payout.h"
#include "game/ui/DeviceSettings.h"
#include "platform/analytics/Analytics.h"

std::string PaidCard::ToText() const {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Seventeen significant digits bring a double back unchanged, which the exact comparison of
    // bets in FromText relies on. A winner card of game 2, tier 1, bet 50 and icon 12 with 3
    // copies gives "2 1 50 12 3 1".
    out << game << ' ' << tier << ' ' << std::setprecision(17) << bet << ' ' << prizeIcon << ' ' << copies << ' '
        << (winner ? 1 : 0);
    return out.str();
}

std::optional<PaidCard> PaidCard::FromText(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    PaidCard card;
    int winner = -1;
    in >> card.game >> card.tier >> card.bet >> card.prizeIcon >> card.copies >> winner;
    // A missing field, text left after the sixth one, or a winner flag other than 0 and 1 rejects
    // the record.
    if (!in || !(in >> std::ws).eof() || (winner != 0 && winner != 1)) return std::nullopt;
    card.winner = winner == 1;
    if (!CardGenerator::CanDeal(card.winner, card.prizeIcon, card.copies)) return std::nullopt;
    // The bet must be one of the game's tier as the record's catalogue has it.
    const DAO& dao = State();
    if (card.game < 0 || card.game >= static_cast<int>(dao.cards.size()) || card.tier < 0 || card.tier > 2)
        return std::nullopt;
    const DAO::Card& game = dao.cards[static_cast<size_t>(card.game)];
    const auto& bets = card.tier == 0 ? game.lowBet : card.tier == 1 ? game.mediumBet : game.highBet;
    // A slot of 0 never matches. A bet no longer in the catalogue gives none, so SettleKept drops
    // that card.
    for (const double bet : bets)
        if (bet > 0 && bet == card.bet) return card;
    return std::nullopt;
}

namespace PaidCards {

void Keep(const PaidCard& card) { DeviceSettings::Shared().Keep(KEPT, card.ToText()); }

void Forget() { DeviceSettings::Shared().Take(KEPT); }

CardBooking Book(const PaidCard& card) {
    DAO& dao = State();
    const float multiplier = card.prizeIcon >= 0 && card.prizeIcon < static_cast<int>(dao.prizeWinMultiplier.size())
                                 ? dao.prizeWinMultiplier[static_cast<size_t>(card.prizeIcon)]
                                 : 0.f;
    const double each = PrizeValue(card.bet, multiplier);
    CardBooking booked;
    // Paid copy by copy, so each has its own coin event: three copies at 50 make 150. With no
    // copies the card pays nothing but still earns experience and counts as finished.
    for (int i = 0; i < card.copies; ++i) {
        GameFunctions::AddCoins(each);
        booked.coins += each;
        Analytics::Events().LogEvent("coins_earned", {{"coins_earned", each}});
        Analytics::Custom().CustomEvent("coins_earned", {{"coins_earned", each}});
        const AnalyticsResult result = Analytics::Custom().CustomEvent("coins_earned");
        LOG_INFO("play: Result = {}", ToString(result));
    }
    booked.jackpot = card.winner && card.prizeIcon == JACKPOT_ICON;
    if (booked.jackpot) {
        // Counted before the hub call, so that a handler reading the record finds the new number;
        // the biggest win and the wins below keep the same order.
        GameFunctions::CountOne(dao.jackpotsNumber);
        Analytics::Events().LogEvent("wins", {{"qtd", std::int64_t{1}}});
        Hub().CallUpdateJackpotNumber();
    }
    if (booked.coins > dao.biggestWin) {
        dao.biggestWin = booked.coins;
        Hub().CallUpdateBiggestWIn();
    }
    booked.win = IsWinningPayout(booked.coins, card.bet);
    if (booked.win) {
        GameFunctions::CountOne(dao.winsNumber);
        Analytics::Events().LogEvent("wins", {{"qtd", std::int64_t{1}}});
        Hub().CallUpdatetWIn();
    }
    // The day's counters the daily quests follow.
    dao.dailyCoinsWon += booked.coins;
    if (booked.win) {
        GameFunctions::CountOne(dao.dailyWins);
        // This sits inside the win test, so a card with icon 11 or higher that pays no more than
        // its bet is not counted as a big win.
        if (card.prizeIcon >= CELEBRATION_MIN_ICON) GameFunctions::CountOne(dao.dailyBigWins);
    }
    Hub().CallUpdateQuests();
    booked.exp = CardExperience(card.bet, dao.expMultiplier);
    GameFunctions::AddExp(booked.exp);
    Analytics::Events().LogEvent("cards_finished", {{"cards_finished", std::int64_t{1}}});
    return booked;
}

std::optional<CardBooking> SettleKept() {
    // Off the device before anything is paid: an end during the payout loses
    // this one card's payout rather than paying it twice.
    const std::string kept = DeviceSettings::Shared().Take(KEPT);
    if (kept.empty()) return std::nullopt;
    const std::optional<PaidCard> card = PaidCard::FromText(kept);
    if (!card) {
        LOG_WARN("play: the kept card \"{}\" is none the game deals; dropped", kept);
        return std::nullopt;
    }
    LOG_INFO("play: a card cut short by the app's end is settled now: {}", kept);
    return Book(*card);
}

}  // namespace PaidCards
