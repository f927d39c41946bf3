// The bet tier screen on its real layout beside the real game screen and
// navigation: each tier's three states (locked by level, unaffordable, open)
// decided afresh each time the screen is shown, and what a press does in each.
#include "game/progression/BetChoose.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/LayoutProps.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/screens/Screens.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {
// The tiers are loaded into the game screen's own canvas, so a press travels through its input and
// the transitions it asks for land in g.transitions.
struct TierScreen {
    GameScreen g;
    Object* screen = nullptr;

    TierScreen() {
        const Screens::Loaded loaded = Screens::LoadSubsystem(*g.canvas, "lobby");
        EXPECT_TRUE(loaded.Ok()) << (loaded.errors.empty() ? "" : loaded.errors.front());
        screen = BetChooseScreen::instance ? BetChooseScreen::instance->Owner() : nullptr;
        if (!screen) {
            ADD_FAILURE() << "no bet tier screen";
            // ADD_FAILURE only records the failure and runs on, and the ASSERT macros cannot be
            // used in a constructor. Going on would use a null screen in every helper below.
            std::abort();
        }
        // Tier 2 of game 0 opens at level 35, with a first bet of 1000.
        DAO::Card& card = g.Dao().cards[0];
        card.highbetunlocked = 35;
        card.highBet = {1000, 2000, 3000, 4000, 5000};
    }
    DAO& Dao() { return g.Dao(); }
    BetChoose& Tier(int id) const { return *BetChooseScreen::instance->Tier(id); }
    // A change to level, coins or game reaches the tiers only through this, so tests set the state
    // first and call it afterwards.
    void Show() {  // hidden, then shown again: every tier decides afresh
        screen->SetActive(false);
        screen->SetActive(true);
        g.Frames(1);
    }
    // Looks at the whole parent chain, so it is also false while the screen itself is hidden; call
    // it with the screen shown.
    bool LockShown(int id) const { return Tier(id).Find("Padlock")->IsActiveInHierarchy(); }
    // The leading :: is needed because this method's name hides the widget class inside the
    // struct.
    std::string Text(int id, const char* part) const { return Tier(id).Find(part)->GetComponent<::Text>()->GetText(); }
    Color DescriptionColor(int id) const { return Tier(id).Find("Description")->GetComponent<::Text>()->color; }
    // Sends a real pointer down and up at the tier's centre and returns how many transitions that
    // added. The list keeps growing over a test, hence the difference.
    size_t Press(int id) {
        const size_t before = g.transitions.size();
        const Vec2 centre = RectMath::WorldRect(*Tier(id).Owner()).Center();
        g.input.Dispatch(PointerEvent::Down(centre, 6));
        g.input.Dispatch(PointerEvent::Up(centre, 6));
        g.Frames(1);
        return g.transitions.size() - before;
    }
};

// Goes through the layout's own colour parser, so the comparison with a text's colour is between
// two values made the same way.
const Color RED = [] {
    bool ok = false;
    return LayoutProps::ParseColor(nlohmann::json(BetChoose::RED), ok);
}();
}  // namespace

TEST(BetChoose, EachTierIsLockedUnaffordableOrOpenAsLevelAndCoinsStandWhenShown) {
    struct Case {
        const char* name;
        int level;
        double coins;
        bool locked, red, opens;
    };
    // The lock is decided before the coins: at level 34 with 0 coins the tier is locked and not
    // red. From level 35 on, only the first bet of 1000 counts: 1000 opens and 999 is red.
    const Case cases[] = {
        {"level 34 against 35: padlock and LV 35", 34, 1e6, true, false, false},
        {"a locked tier is never red, whatever the coins", 34, 0, true, false, false},
        {"level 35 opens it", 35, 1e6, false, false, true},
        {"coins exactly the first bet: open", 35, 1000, false, false, true},
        {"one coin less: red, and the press opens nothing", 35, 999, false, true, false},
    };
    // One screen serves all the cases, so a lock or a red text left over from the case before
    // would show up as a failure.
    TierScreen t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.Dao().level = c.level;
        t.Dao().coins = c.coins;
        // Cleared each time, so that a 2 afterwards can only come from this press.
        t.Dao().betId = 0;
        t.Show();
        BetChoose& tier = t.Tier(2);
        EXPECT_EQ(bool(tier.isblocked), c.locked);
        EXPECT_EQ(t.LockShown(2), c.locked);
        if (c.locked) {
            EXPECT_EQ(t.Text(2, "BlockedLvText"), "LV 35");
        }
        EXPECT_EQ(t.DescriptionColor(2) == RED, c.red);
        EXPECT_EQ(tier.IsOpen(), c.opens);
        const size_t asked = t.Press(2);
        EXPECT_EQ(t.Dao().betId, c.opens ? 2 : 0);
        // Has to stop the test on a mismatch: without a transition, the back() calls below would
        // read from an empty list.
        ASSERT_EQ(asked, c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(t.g.transitions.back().first, t.g.screen);
            EXPECT_EQ(t.g.transitions.back().second, "IN");
        }
    }
}

TEST(BetChoose, AnotherGameBringsItsThumbnailBetsAndLevelsToEveryTier) {
    TierScreen t;
    t.Dao().level = 1;
    // More coins than the bets need, so only the level and the chosen game can make a difference
    // between tiers.
    t.Dao().coins = 1e12;
    for (int game : {0, 4}) {
        SCOPED_TRACE(game);
        t.Dao().gameidselected = game;
        t.Show();
        const DAO::Card& card = t.Dao().cards[size_t(game)];
        // Tier ids index these lists: 0 is low, 1 medium and 2 high. Pointers avoid copying the
        // card's arrays.
        const std::array<const std::array<double, 5>*, 3> bets = {&card.lowBet, &card.mediumBet, &card.highBet};
        const std::array<int, 3> levels = {card.lowbetunlocked, card.mediumbetunlocked, card.highbetunlocked};
        for (int id = 0; id < 3; ++id) {
            BetChoose& tier = t.Tier(id);
            EXPECT_EQ(tier.bet, *bets[size_t(id)]) << id;
            EXPECT_EQ(tier.blockedlv, levels[size_t(id)]) << id;
            EXPECT_EQ(tier.Find("Cover")->GetComponent<Image>()->sprite, "Cards/" + card.cardThumb) << id;
            // The player is at level 1, so a tier is locked exactly when its level is 2 or more.
            EXPECT_EQ(t.LockShown(id), 1 < levels[size_t(id)]) << id;
        }
    }
}
