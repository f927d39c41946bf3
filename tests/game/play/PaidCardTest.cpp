// A paid card cut short by the app's end (a kill, a crash): what it would
// have paid is kept on the device from the payment on, and the next start
// settles it once, with a completion's bookkeeping. A card that completes,
// or is left through the leave pop-up, leaves nothing to settle.
#include <gtest/gtest.h>

#include "game/play/CardGenerator.h"
#include "game/play/GameController.h"
#include "game/play/PaidCard.h"
#include "game/play/Payout.h"
#include "game/ui/DeviceSettings.h"
#include "tests/game/play/GameScreenFixture.h"
#include "tests/support/Wait.h"

namespace {
// The device's settings file in a folder of the test's, read anew at every
// launch as the app reads it.
struct Device {
    TempFolder folder;
    DeviceSettings* before = DeviceSettings::UseShared(nullptr);
    std::unique_ptr<DeviceSettings> settings;
    void Launch() {
        DeviceSettings::UseShared(nullptr);
        settings = std::make_unique<DeviceSettings>();
        settings->Open(folder.Path());
        DeviceSettings::UseShared(settings.get());
    }
    std::string Kept() const { return settings->GetString(PaidCards::KEPT); }
    ~Device() { DeviceSettings::UseShared(before); }
};

// The record as the first run left it when it ended mid-card.
struct Record {
    double coins = 0, xp = 0, biggestWin = 0, dailyCoinsWon = 0;
    int cardsPlayed = 0, winsNumber = 0, dailyWins = 0, level = 0;
    void Take(const DAO& d) {
        coins = d.coins, xp = d.xp, biggestWin = d.biggestWin, dailyCoinsWon = d.dailyCoinsWon;
        cardsPlayed = d.cardsPlayed, winsNumber = d.winsNumber, dailyWins = d.dailyWins, level = d.level;
    }
    void Give(DAO& d) const {
        d.coins = coins, d.xp = xp, d.biggestWin = biggestWin, d.dailyCoinsWon = dailyCoinsWon;
        d.cardsPlayed = cardsPlayed, d.winsNumber = winsNumber, d.dailyWins = dailyWins, d.level = level;
    }
};

// Plays a card of the chosen kind up to its payment, then drops the screen
// with the app: what the record held then.
Record KilledMidCard(Device& device, const std::function<bool(const CardOutcome&)>& accept, PaidCard& card) {
    device.Launch();
    GameScreen g;
    g.SeedNextCard(accept);
    g.Controller().Init();
    const double coins = g.Dao().coins;
    g.ScratchMainAbove(0.2f);
    g.FixedStep();
    EXPECT_EQ(g.Controller().currentState, GameController::STATE_STARTED);
    EXPECT_EQ(g.Dao().coins, coins - g.Controller().betValues[0]) << "the bet is paid";
    card = g.Controller().ThisCard();
    Record r;
    r.Take(g.Dao());
    return r;
}
}  // namespace

TEST(PaidCard, ACardCutShortIsSettledOnceOnTheNextStart) {
    struct Case {
        const char* what;
        std::function<bool(const CardOutcome&)> accept;
    };
    const Case cases[] = {
        {"a win", [](const CardOutcome& c) { return c.kind == CardKind::WINNER_LOW_PRIZE && c.prizeQtd == 2; }},
        {"a loss", [](const CardOutcome& c) { return c.kind == CardKind::LOSER_NO_MATCH; }},
        {"the jackpot", [](const CardOutcome& c) { return c.kind == CardKind::WINNER_JACKPOT; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Device device;
        PaidCard card;
        const Record killed = KilledMidCard(device, c.accept, card);
        device.Launch();
        ASSERT_FALSE(device.Kept().empty()) << "the paid card was kept on the device";

        GameScreen g;
        killed.Give(g.Dao());
        const double each = PrizeValue(card.bet, g.Dao().prizeWinMultiplier[size_t(card.prizeIcon)]);
        const std::optional<CardBooking> booked = PaidCards::SettleKept();
        ASSERT_TRUE(booked);
        EXPECT_EQ(booked->coins, each * card.copies);
        EXPECT_EQ(g.Dao().coins, killed.coins + each * card.copies);
        EXPECT_EQ(g.Dao().cardsPlayed, killed.cardsPlayed) << "the card was counted when it was paid";
        EXPECT_EQ(g.Dao().dailyCoinsWon, killed.dailyCoinsWon + each * card.copies);
        const bool win = IsWinningPayout(each * card.copies, card.bet);
        EXPECT_EQ(booked->win, win);
        EXPECT_EQ(g.Dao().winsNumber, killed.winsNumber + (win ? 1 : 0));
        EXPECT_EQ(g.Dao().dailyWins, killed.dailyWins + (win ? 1 : 0));
        EXPECT_EQ(g.Dao().jackpotsNumber, card.prizeIcon == JACKPOT_ICON ? 1 : 0);
        EXPECT_GT(booked->exp, 0);
        EXPECT_TRUE(g.Dao().xp > killed.xp || g.Dao().level > killed.level) << "the card's experience is added";
        EXPECT_EQ(g.analytics.CountEvents("cards_finished"), 1);

        const double settled = g.Dao().coins;
        EXPECT_FALSE(PaidCards::SettleKept()) << "a second start in the same run pays nothing";
        device.Launch();
        EXPECT_TRUE(device.Kept().empty()) << "and the device keeps nothing for a later launch";
        EXPECT_FALSE(PaidCards::SettleKept());
        EXPECT_EQ(g.Dao().coins, settled);
    }
}

TEST(PaidCard, ACompletedOrLeftCardLeavesNothingToSettle) {
    Device device;
    device.Launch();
    GameScreen g;
    g.PlayCard();
    EXPECT_TRUE(device.Kept().empty()) << "a completed card is settled on the screen, not again later";

    g.Controller().NextCard();
    g.ScratchMainAbove(0.2f);
    g.FixedStep();
    ASSERT_FALSE(device.Kept().empty());
    g.Press("Top/BtnHome");
    g.Frames(30);
    g.Press("PopUps/PopupLeave/Panel/BtnLeave");
    EXPECT_TRUE(device.Kept().empty()) << "leaving a card forfeits it";
    device.Launch();
    EXPECT_FALSE(PaidCards::SettleKept());
}

TEST(PaidCard, OnlyACardTheTablesDealIsAcceptedFromTheDevice) {
    GameScreen g;
    const DAO::Card& game = g.Dao().cards.at(0);
    const std::string bet = std::to_string(static_cast<long long>(game.mediumBet[2]));
    EXPECT_TRUE(PaidCard::FromText("0 1 " + bet + " 5 2 1"));
    EXPECT_TRUE(PaidCard::FromText("0 1 " + bet + " 9 0 0")) << "a no-match loser";
    for (const std::string& damaged : std::vector<std::string>{
             "", "garbage", "0 1 " + bet + " 5 2",              // cut short
             "0 1 " + bet + " 5 2 1 7",                          // trailing
             "0 1 " + bet + " 5 3 1",                            // three copies of a low prize
             "0 1 " + bet + " 14 2 1",                           // two jackpots
             "0 1 " + bet + " 15 1 1", "0 1 " + bet + " -1 0 0",  // no such icon
             "0 1 " + bet + " 12 1 0",                           // a loser with a high prize
             "0 1 " + bet + " 5 1 2",                            // winner neither 0 nor 1
             "0 1 123456789 5 1 1",                              // a bet the tier has not
             "0 3 " + bet + " 5 1 1", "99 1 " + bet + " 5 1 1",  // no such tier, no such game
             "0 1 nan 5 1 1", "0 1 1e308 5 1 1", "0 1 -" + bet + " 5 1 1"}) {
        EXPECT_FALSE(PaidCard::FromText(damaged)) << damaged;
    }

    Device device;
    device.Launch();
    device.settings->SetString(PaidCards::KEPT, "0 1 " + bet + " 14 2 1");
    device.settings->Save();
    const double coins = g.Dao().coins;
    EXPECT_FALSE(PaidCards::SettleKept());
    EXPECT_EQ(g.Dao().coins, coins);
    device.Launch();
    EXPECT_TRUE(device.Kept().empty()) << "a damaged entry is dropped, not read again";
}
