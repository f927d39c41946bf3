// The top bar on the real game screen, beside the real level rules: what it
// paints when created, the coin and gem count-ups (exact ends, never past
// the balance, restarts from what is shown), the flags while counting, a
// level-up, and the coin button's report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "game/core/GameFunctions.h"
#include "game/play/GameController.h"
#include "game/progression/TopBar.h"
#include "game/progression/TopMenu.h"
#include "game/screens/Screens.h"
#include "tests/game/screens/RewardScreensFixture.h"

namespace {
// Path of the bar inside the game screen's slot; the tests append child paths to it.
constexpr const char* MENU = "Top/TopBarSlot/TopMenu";

// The game screen, the rewards subsystem and the top bar, loaded in the
// screen builder's order; the bar is in the game screen's slot and has run.
struct TopBarScreen {
    RewardScreens r;
    TopMenu* menu = nullptr;

    // `before` runs once the game screen exists but ahead of the bar's load, so the bar paints the
    // changed values when it is created and does not count up to them.
    explicit TopBarScreen(GameScreen::Options options = {}, void (*before)(DAO&) = nullptr) : r(options) {
        if (before) before(r.g.Dao());
        const Screens::Loaded loaded = Screens::LoadSubsystem(*r.g.canvas, "topbar");
        EXPECT_TRUE(loaded.Ok()) << (loaded.errors.empty() ? "" : loaded.errors.front());
        menu = r.g.At(MENU).GetComponent<TopMenu>();
        // The members below use `menu` unchecked, so a missing bar ends the run here.
        if (!menu) {
            ADD_FAILURE() << "no TopMenu in the slot";
            std::abort();
        }
        r.g.Frames(1);  // first run: subscribes
    }
    GameScreen& G() { return r.g; }
    DAO& Dao() { return r.g.Dao(); }
    std::string Coins() const { return menu->coins->GetText(); }
    std::string Gems() const { return menu->gems->GetText(); }
    float Bar() const { return menu->lvslider->Value(); }
    // Frames until the coin count-up ends; every shown value is checked
    // against `check`. -1 when it has not ended within `limit` frames.
    template <class F>
    int CountCoins(F check, int limit = 200) {
        // Each round runs a frame, checks the number and only then looks at the flag, so the final
        // value is checked as well. The result is the number of frames run, counting the one that
        // ended it.
        for (int frame = 1; frame <= limit; ++frame) {
            G().Frames(1);
            check(menu->coin);
            if (menu->updatecoin.empty()) return frame;
        }
        return -1;
    }
};
}  // namespace

// Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. A small negative
// such as -0.4 shows no minus sign, and 1e20 lies beyond a 64-bit integer yet still has to come
// out in plain digits.
TEST(TopBar, BalanceTextIsTheNearestWholeNumberTiesToEvenPlainDigitsAndASpace) {
    const struct { double value; const char* text; } cases[] = {
        {0, "0 "},          {149000, "149000 "},  {0.5, "0 "},       {1.5, "2 "},    {2.5, "2 "},
        {149016.67, "149017 "}, {-0.4, "0 "},     {-2.5, "-2 "},     {1e15, "1000000000000000 "},
        {1e20, "100000000000000000000 "},
    };
    for (const auto& c : cases) EXPECT_EQ(TopMenu::BalanceText(c.value), c.text) << c.value;
}

TEST(TopBar, CreationPaintsTheBalancesLevelAndBarAtOnceWithNoCountUp) {
    TopBarScreen t({.coins = 1234567.5}, [](DAO& dao) {
        dao.gems = 42.5;
        dao.level = 7;
        dao.xp = 70;
        dao.maxxp = 280;
    });
    // 1234567.5 and 42.5 are both ties: the first goes up to the even 1234568, the second down to
    // the even 42.
    EXPECT_EQ(t.Coins(), "1234568 ");
    EXPECT_EQ(t.Gems(), "42 ");
    EXPECT_EQ(t.menu->lv->GetText(), "7");
    EXPECT_FLOAT_EQ(t.Bar(), 0.25f);
    // The slider's value alone does not prove the picture: the fill's right anchor must sit at the
    // same quarter, 70 of 280.
    EXPECT_FLOAT_EQ(t.G().At(std::string(MENU) + "/XpBar/Fill Area/Fill").rect.anchorMax.x, 0.25f) << "the fill does not show it";
    EXPECT_EQ(t.menu->updatecoin, "");
    EXPECT_EQ(t.menu->updategem, "");
    EXPECT_EQ(t.menu->updatexp, "");
    // The amounts never wrap: one line, as wide as the text wants.
    EXPECT_FALSE(t.menu->coins->Wrap());
    EXPECT_FALSE(t.menu->gems->Wrap());
}

TEST(TopBar, APaidBetCountsDownToTheNewBalanceInSixtyFramesNeverBelowIt) {
    TopBarScreen t({.coins = 150000});
    GameFunctions::AddCoins(-1000);
    EXPECT_EQ(t.menu->updatecoin, "COINS");
    // The step is the whole difference spread over sixty frames, about -16.67 coins in each.
    EXPECT_NEAR(t.menu->cointoadd, -1000.0 / 60, 1e-9);
    EXPECT_EQ(t.Coins(), "150000 ") << "nothing moves before the next frame";

    double previous = 150000;
    // Every frame must fall and none may go under 149000, so an overshoot that is corrected later
    // would be caught too.
    const int frames = t.CountCoins([&](double shown) {
        EXPECT_GE(shown, 149000) << "below the balance";
        EXPECT_LT(shown, previous) << "not falling";
        previous = shown;
    });
    // Adding a fraction sixty times is not exact, so the end may come a frame early or late. A
    // count that never ends returns -1 and fails here.
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
    // Compared exactly: the count must finish on the balance itself, without the rounding error of
    // the added steps.
    EXPECT_EQ(t.menu->coin, 149000);
    EXPECT_EQ(t.Coins(), "149000 ");
    EXPECT_EQ(t.menu->updatecoin, "");
}

// The balance changes twice, once for the bet and again if the card wins, with the second change
// falling inside the first count.
TEST(TopBar, ScratchingACardCountsTheBetAndThePayoutToTheExactBalance) {
    TopBarScreen t({.seed = 3, .coins = 150000});
    const double bet = t.G().Controller().currentBet;
    ASSERT_GT(bet, 0);
    t.G().ScratchMainAbove(0.02f);
    t.G().Frames(1);
    EXPECT_EQ(t.Dao().coins, 150000 - bet) << "the first stroke pays the bet";
    EXPECT_EQ(t.menu->updatecoin, "COINS");

    t.G().PlayCard();  // settles: a win adds to the balance again, mid count-up
    // Read after the card has settled, so it includes any payout; the count has to end on this
    // number.
    const double balance = t.Dao().coins;
    ASSERT_NE(t.CountCoins([](double) {}), -1) << "the count-up never ends";
    EXPECT_EQ(t.menu->coin, balance);
    EXPECT_EQ(t.Coins(), TopMenu::BalanceText(balance));
}

TEST(TopBar, ANewChangeMidCountRestartsFromTheShownNumber) {
    TopBarScreen t({.coins = 150000});
    GameFunctions::AddCoins(6000);
    t.G().Frames(30);
    // Half of the sixty frames at 100 coins each make 3000.
    ASSERT_EQ(t.Coins(), "153000 ");
    GameFunctions::AddCoins(6000);
    EXPECT_EQ(t.menu->coin, 153000);
    // The balance is now 162000 and 153000 is shown, so the remaining 9000 is spread over a fresh
    // sixty frames, 150 in each.
    EXPECT_NEAR(t.menu->cointoadd, 9000.0 / 60, 1e-9);
    double previous = 153000;
    const int frames = t.CountCoins([&](double shown) {
        EXPECT_LE(shown, 162000) << "past the balance";
        EXPECT_GT(shown, previous);
        previous = shown;
    });
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
    EXPECT_EQ(t.Coins(), "162000 ");
}

// The event is raised with the balance unchanged, so the step is zero. The count must see that it
// has already arrived, or the flag would stay set.
TEST(TopBar, AChangeOfZeroEndsInTheFirstFrame) {
    TopBarScreen t({.coins = 150000});
    t.G().Hub().CallAddCoins();
    EXPECT_EQ(t.menu->updatecoin, "COINS");
    t.G().Frames(1);
    EXPECT_EQ(t.menu->updatecoin, "");
    EXPECT_EQ(t.Coins(), "150000 ");
}

// Both counts run side by side, each with its own flag and step: after 30 frames 5 of 10 gems are
// added and 1500 of 3000 coins are gone.
TEST(TopBar, GemsCountUpUnderTheirOwnFlagBesideTheCoins) {
    TopBarScreen t({.coins = 150000}, [](DAO& dao) { dao.gems = 5; });
    GameFunctions::AddGems(10);
    GameFunctions::AddCoins(-3000);
    EXPECT_EQ(t.menu->updategem, "GEM");
    EXPECT_EQ(t.menu->updatecoin, "COINS");
    t.G().Frames(30);
    EXPECT_EQ(t.Gems(), "10 ");
    EXPECT_EQ(t.Coins(), "148500 ");
    // One frame more than the sixty in total, to allow for rounding in the added steps.
    t.G().Frames(31);
    EXPECT_EQ(t.menu->updategem, "");
    EXPECT_EQ(t.menu->updatecoin, "");
    EXPECT_EQ(t.Gems(), "15 ");
    EXPECT_EQ(t.Coins(), "147000 ");
}

TEST(TopBar, ALevelUpRewritesTheLevelAtOnceAndMovesTheBarOverAFifthOfASecond) {
    // 20 more experience makes 290, past the 280 needed, so exactly one level-up follows.
    TopBarScreen t({}, [](DAO& dao) { dao.xp = 270; });  // level 1 of 280
    ASSERT_NEAR(t.Bar(), 270.0 / 280, 1e-6);
    GameFunctions::AddExp(20);
    ASSERT_EQ(t.Dao().level, 2) << "the level rules did not level up";
    EXPECT_EQ(t.menu->lv->GetText(), "2");
    // The fraction within the new level is small, so the bar has to travel down from 270 of 280
    // instead of filling further.
    const float target = GameFunctions::GetExpPerc();
    ASSERT_LT(target, 0.1f);

    // Halfway through the move the bar must lie strictly between the old and the new fraction;
    // 0.25 seconds in total is past its end.
    t.G().Advance(0.1);
    EXPECT_LT(t.Bar(), 270.0f / 280) << "the bar has not started moving";
    EXPECT_GT(t.Bar(), target) << "the bar jumped";
    t.G().Advance(0.15);
    EXPECT_FLOAT_EQ(t.Bar(), target);
}

TEST(TopBar, ExperienceWithoutALevelUpMovesTheBarToTheNewFraction) {
    TopBarScreen t;  // level 1, 0 of 280
    GameFunctions::AddExp(70);
    // Read before any time passes: AddExp only starts the move, and the bar reaches 70 of 280
    // later.
    EXPECT_EQ(t.Bar(), 0) << "the bar moves over time, not at once";
    t.G().Advance(0.25);
    EXPECT_FLOAT_EQ(t.Bar(), 0.25f);
    EXPECT_EQ(t.menu->lv->GetText(), "1");
}

TEST(TopBar, TheCoinButtonReportsItsClick) {
    TopBarScreen t;
    t.G().Press(std::string(MENU) + "/Balances/Row/Coins");
    ASSERT_EQ(t.G().analytics.CountEvents("click_btn_coins"), 1);
    for (const auto& e : t.G().analytics.events)
        if (e.name == "click_btn_coins") {
            // Fatal, because the next two lines index the first parameter. std::get also requires
            // the value to be stored as a 64-bit integer and throws for another type.
            ASSERT_EQ(e.parameters.size(), 1u);
            EXPECT_EQ(e.parameters[0].name, "click_btn_coins");
            EXPECT_EQ(std::get<std::int64_t>(e.parameters[0].value), 1);
        }
}

// These two methods change the DAO and start the count themselves, adding 1000 coins and 10 gems,
// so subscribers to the hub hear nothing.
TEST(TopBar, TestHooksAddAndCountUpWithoutRaisingEvents) {
    TopBarScreen t({.coins = 150000});
    int raised = 0;
    Subscriptions subs;
    subs.Add(t.G().Hub().OnAddCoins, &raised, [&] { ++raised; });
    subs.Add(t.G().Hub().OnAddGems, &raised, [&] { ++raised; });
    t.menu->teste_coin();
    t.menu->teste_gem();
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(t.Dao().coins, 151000);
    EXPECT_EQ(t.Dao().gems, 10);
    t.G().Frames(61);
    EXPECT_EQ(t.Coins(), "151000 ");
    EXPECT_EQ(t.Gems(), "10 ");
}

TEST(TopBar, BigAmountsStayOnOneLineInsideTheBar) {
    // Each case: the row fits its room whether the amounts are short or huge.
    const double cases[] = {150000, 123456789012345.0, 1e20};
    for (double coins : cases) {
        TopBarScreen t({.coins = coins}, [](DAO& dao) { dao.gems = 25; });
        // Adding nothing still raises the coin event, so the bar handles a change while the amount
        // under test stays the same.
        GameFunctions::AddCoins(0);
        t.G().Frames(2);
        Object& row = t.G().At(std::string(MENU) + "/Balances/Row");
        // Laid out at once, so that the rectangles measured below belong to the current text and
        // not to an earlier layout.
        LayoutRebuilder::ForceRebuildLayoutImmediate(row);
        const Rect room = RectMath::WorldRect(t.G().At(std::string(MENU) + "/Balances"));
        const Rect shown = RectMath::WorldRect(row);
        // Half a unit of slack on either side absorbs float rounding in the layout.
        EXPECT_GE(shown.x + 0.5f, room.x) << coins;
        EXPECT_LE(shown.x + shown.width, room.x + room.width + 0.5f) << coins;
        EXPECT_GE(room.x, RectMath::WorldRect(t.G().At(std::string(MENU) + "/Level")).Max().x) << "the amounts clear the level star";
        EXPECT_FALSE(t.menu->coins->Wrap());
        EXPECT_EQ(t.Coins(), TopMenu::BalanceText(coins));
        // Short amounts are not shrunk.
        if (coins == 150000) {
            // Scaling the row down is the way a huge amount may fit; a short one must keep its
            // full size.
            EXPECT_EQ(row.rect.localScale.x, 1.0f);
        }
    }
}
