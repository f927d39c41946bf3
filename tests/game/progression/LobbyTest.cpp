// The lobby on its real layout beside the real game screen and navigation:
// the pairs of the catalogue, the lock states and the trophy progress, which
// game earns trophies, the gem and trophy unlocks, and the lobby's top bar
// following a profile change.
#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/Image.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "game/core/GameFunctions.h"
#include "game/progression/Lobby.h"
#include "game/progression/LobbyController.h"
#include "game/screens/Screens.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {
// The game screen, then the lobby subsystem (and, on request, the top bar)
// in the screen builder's order; `before` shapes the catalogue first.
struct LobbyScreen {
    // One GameScreen lives as long as this object, so all checks in a test run on the same DAO,
    // hub and input.
    GameScreen g;
    LobbyController* lobby = nullptr;

    // The order matters: `before` edits the DAO ahead of the subsystem load, so the lobby is built
    // from the shaped catalogue. The lobby's owner is then switched on and given a frame, Init
    // fills it, and another frame runs before the test looks at any slot.
    explicit LobbyScreen(void (*before)(DAO&) = nullptr, bool topBar = false) {
        // Links is shared state that outlives a single lobby, so it starts empty here. A test that
        // wants its own links must therefore set them after building a LobbyScreen.
        LobbyController::Links() = {};
        if (before) before(g.Dao());
        // Without the top bar the second entry is null and the loop skips it, so the lobby is
        // loaded first in either case.
        for (const char* subsystem : {"lobby", topBar ? "topbar" : nullptr}) {
            if (!subsystem) continue;
            const Screens::Loaded loaded = Screens::LoadSubsystem(*g.canvas, subsystem);
            EXPECT_TRUE(loaded.Ok()) << (loaded.errors.empty() ? "" : loaded.errors.front());
        }
        lobby = LobbyController::instance;
        // A constructor cannot use the fatal ASSERT macros, which return a value-less result. The
        // failure is recorded and the process stopped, because the lines below would go through
        // null pointers.
        if (!lobby || !Lobby::instance) {
            ADD_FAILURE() << "no lobby";
            std::abort();
        }
        Lobby::instance->Owner()->SetActive(true);
        g.Frames(1);
        Lobby::instance->Init();
        g.Frames(1);
    }
    // Tests store lambdas here that capture their locals by reference. Emptying the links stops a
    // later lobby from calling them after those locals are gone.
    ~LobbyScreen() { LobbyController::Links() = {}; }

    DAO& Dao() { return g.Dao(); }
    // An empty part name gives the slot itself, and a missing slot gives null, so callers can test
    // a single pointer.
    Object* SlotPart(int id, const std::string& part) const {
        Object* slot = lobby->Slot(id);
        return slot && !part.empty() ? slot->Find(part) : slot;
    }
    // Looks at the whole hierarchy: a trophy slider that is active itself but sits under an
    // inactive Locked part counts as hidden. A missing part counts as hidden too.
    bool Shown(int id, const std::string& part) const {
        Object* o = SlotPart(id, part);
        return o && o->IsActiveInHierarchy();
    }
    // Gives the text under the slider, such as "4 / " followed by the trophies needed, or an empty
    // string when the slot has no such part.
    std::string Progress(int id) const {
        Object* o = SlotPart(id, "Locked/Slider_trophy/Text_Slider");
        return o ? o->GetComponent<Text>()->GetText() : "";
    }
    // Sends a real press through the input at the middle of the object's world rectangle, so
    // whatever lies on top there would receive it. ASSERT_TRUE on a null object leaves only this
    // method; the test itself goes on.
    void Press(Object* o) {
        ASSERT_TRUE(o);
        const Vec2 centre = RectMath::WorldRect(*o).Center();
        g.input.Dispatch(PointerEvent::Down(centre, 5));
        g.input.Dispatch(PointerEvent::Up(centre, 5));
        g.Frames(1);
    }
};

// Writes the flag of every card, so games 0 to 2 are open and game 3 is the first locked one
// whatever the catalogue held before.
void FirstThreeUnlocked(DAO& dao) {
    for (size_t i = 0; i < dao.cards.size(); ++i) dao.cards[i].unlocked = i < 3;
}
}  // namespace

// Two games share a pair: ten games fill pairs 0 to 4, and the eleventh opens pair 5 with only its
// Up half in use.
TEST(Lobby, TenGamesMakeFivePairsAndElevenHideTheLastDownSlot) {
    {
        // The inner block ends this lobby before the next is built. Both are reached through the
        // static instance pointers, so they must not overlap.
        LobbyScreen ten;
        for (int pair = 0; pair < 5; ++pair) {
            ASSERT_TRUE(ten.lobby->Pair(pair)) << pair;
            EXPECT_EQ(ten.lobby->Pair(pair)->Name(), "Double" + std::to_string(pair));
            EXPECT_TRUE(ten.lobby->Pair(pair)->Find("Down")->IsActiveSelf());
        }
        EXPECT_FALSE(ten.lobby->Pair(5));
    }
    // The extra game is a copy of the last card; only the number of cards matters here.
    LobbyScreen eleven([](DAO& dao) { dao.cards.push_back(dao.cards.back()); });
    ASSERT_TRUE(eleven.lobby->Pair(5));
    EXPECT_TRUE(eleven.lobby->Pair(5)->Find("Up")->IsActiveSelf());
    EXPECT_FALSE(eleven.lobby->Pair(5)->Find("Down")->IsActiveSelf());
}

// With games 0 to 2 open, game 3 carries the trophy slider, games 4 to 9 are locked without one,
// and the hint sits on game 2, the one just before the first locked game.
TEST(Lobby, OnlyTheFirstLockedGameShowsTrophiesAndOnlyTheGameBeforeItEarnsThem) {
    LobbyScreen t([](DAO& dao) {
        FirstThreeUnlocked(dao);
        dao.currentTrophies = 4;
    });
    for (int id = 0; id < 10; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(t.Shown(id, "Locked"), id >= 3);
        EXPECT_EQ(t.Shown(id, "Locked/Slider_trophy"), id == 3);
        EXPECT_EQ(t.Shown(id, "TooltipHint"), id == 2);
        if (id >= 3) {
            EXPECT_EQ(t.SlotPart(id, "Locked/BtnUnlock/Layout/GemText")->GetComponent<Text>()->GetText(),
                      std::to_string(t.Dao().cards[size_t(id)].gemsToUnlock));
        }
    }
    EXPECT_EQ(t.Progress(3), "4 / " + std::to_string(t.Dao().cards[3].trophiesToUnlock));
    // The slider holds the plain count of trophies, 4, and not a fraction of the number needed.
    EXPECT_EQ(t.SlotPart(3, "Locked/Slider_trophy")->GetComponent<Slider>()->Value(), 4);

    // A selection is always an unlocked game: a press on a locked one selects nothing.
    for (int selected = 0; selected < 3; ++selected) {
        // Writing the selection alone does not refresh canGetTrophy; CanGetTrophyOnGame works it
        // out again from the selected id and the lock states.
        t.Dao().gameidselected = selected;
        t.lobby->CanGetTrophyOnGame();
        EXPECT_EQ(t.Dao().canGetTrophy, selected == 2) << selected;
    }
    // Pressing an unlocked game selects it on the way to the tiers.
    t.Press(t.lobby->Slot(2));
    EXPECT_EQ(t.Dao().gameidselected, 2);
    EXPECT_TRUE(t.Dao().canGetTrophy);
    // Must be fatal, since back() on an empty list is undefined.
    ASSERT_FALSE(t.g.transitions.empty());
    EXPECT_EQ(t.g.transitions.back().first->Name(), "BetChoose");
}

// Each case presses the price button of one locked game and then checks every value a purchase
// touches, or that none of them moved when it is refused.
TEST(Lobby, AGemUnlockNeedsTheGemsAndTheTimeAndKeepsTrophiesUnlessTheBoughtGameEarnsThem) {
    struct Case {
        const char* name;
        int game;
        // Negative means too few: -1 leaves the player one gem below the price, and 0 is exactly
        // enough.
        double gemsOverPrice;  // gems the player has beyond the price
        bool clickable;
        // countRestarts tells whether the trophy count drops from 6 to 0; canGetTrophy is the flag
        // expected after the purchase.
        bool unlocks, countRestarts, canGetTrophy;
    };
    const Case cases[] = {
        {"a later game: game 3 still earns the trophies", 5, 0, true, true, false, false},
        {"the first locked game: it earns them now, from 0", 3, 7, true, true, true, true},
        {"one gem short", 3, -1, true, false, false, false},
        {"before the trusted time is known", 3, 50, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LobbyScreen t([](DAO& dao) {
            FirstThreeUnlocked(dao);
            dao.currentTrophies = 6;
            dao.gemsSpend = 10;
        });
        int written = 0;
        // Set after the constructor, which empties the links. The lambda reads the current case,
        // so the fourth one refuses the press although the player has 50 gems to spare.
        LobbyController::Links().clickable = [&c] { return c.clickable; };
        LobbyController::Links().gemsSpent = [&written] { ++written; };
        const int price = t.Dao().cards[size_t(c.game)].gemsToUnlock;
        t.Dao().gems = price + c.gemsOverPrice;
        // Selecting game 2 first makes a change of selection visible, because a purchase selects
        // the bought game.
        t.Dao().gameidselected = 2;
        int catalogueEvents = 0;
        Subscriptions subs;
        subs.Add(t.g.Hub().OnUpdateCatalog, nullptr, [&catalogueEvents] { ++catalogueEvents; });

        t.Press(t.SlotPart(c.game, "Locked/BtnUnlock"));  // the player's press on the price

        EXPECT_EQ(t.Dao().cards[size_t(c.game)].unlocked, c.unlocks);
        // A refused press must leave gems, trophies and selection as they were, and raise no
        // catalogue event, no analytics event and no gemsSpent call.
        if (!c.unlocks) {
            EXPECT_EQ(t.Dao().gems, price + c.gemsOverPrice);
            EXPECT_EQ(t.Dao().currentTrophies, 6);
            EXPECT_EQ(t.Dao().gameidselected, 2);
            EXPECT_EQ(catalogueEvents, 0);
            EXPECT_EQ(t.g.analytics.CountEvents("card_bought_gems"), 0);
            EXPECT_EQ(written, 0);
            continue;
        }
        // Only the price is taken: a player holding the price plus 7 keeps 7.
        EXPECT_EQ(t.Dao().gems, c.gemsOverPrice);
        EXPECT_EQ(t.Dao().gameidselected, c.game);
        // Buying game 5 leaves game 3 as the first locked one, so the selected game 5 earns
        // nothing and the count of 6 stays. Buying game 3 makes game 4 the first locked one, so
        // the selected game 3 now earns trophies, counted from 0.
        EXPECT_EQ(t.Dao().canGetTrophy, c.canGetTrophy);
        EXPECT_EQ(t.Dao().currentTrophies, c.countRestarts ? 0 : 6);
        EXPECT_EQ(catalogueEvents, 1);
        EXPECT_EQ(t.g.analytics.CountEvents("card_bought_gems"), 1);
        // The price is added to the 10 gems spent before, not written over them.
        EXPECT_EQ(t.Dao().gemsSpend, 10 + price);
        EXPECT_EQ(written, 1);
        // The rebuilt list shows the bought game open.
        t.g.Frames(1);
        EXPECT_FALSE(t.Shown(c.game, "Locked"));
        // The trophy slider moves to game 4 only when game 3 was bought; after buying game 5 it is
        // still on game 3.
        EXPECT_EQ(t.Shown(4, "Locked/Slider_trophy"), c.game == 3);
    }
}

// The count is written straight into the DAO and the trophy event raised by hand, so the test can
// stop one short of the goal and then land exactly on it.
TEST(Lobby, TheLastTrophyUnlocksTheNextGameOnThatTrophyAndTheCountStartsAgain) {
    LobbyScreen t(FirstThreeUnlocked);
    DAO& dao = t.Dao();
    dao.gameidselected = 2;
    t.lobby->CanGetTrophyOnGame();
    ASSERT_TRUE(dao.canGetTrophy);
    const int need = dao.cards[3].trophiesToUnlock;

    dao.currentTrophies = need - 1;
    t.g.Hub().CallGetTrophy();
    EXPECT_FALSE(dao.cards[3].unlocked);
    // Read with no frame in between: the event itself repaints the progress text.
    EXPECT_EQ(t.Progress(3), std::to_string(need - 1) + " / " + std::to_string(need));

    dao.currentTrophies = need;
    t.g.Hub().CallGetTrophy();
    EXPECT_TRUE(dao.cards[3].unlocked);
    EXPECT_EQ(dao.currentTrophies, 0);
    // Game 4 is now the first locked one, so trophies come from game 3 and the selected game 2 no
    // longer earns them.
    EXPECT_FALSE(dao.canGetTrophy);
    t.g.Frames(1);
    EXPECT_FALSE(t.Shown(3, "Locked"));
    EXPECT_TRUE(t.Shown(4, "Locked/Slider_trophy"));
    EXPECT_EQ(t.Progress(4), "0 / " + std::to_string(dao.cards[4].trophiesToUnlock));
}

TEST(Lobby, TheLobbysTopBarFollowsAProfileChange) {
    LobbyScreen t(nullptr, true);
    Object* bar = Lobby::instance->Owner()->Find(std::string(Lobby::Paths::TOP_BAR_SLOT) + "/TopMenu");
    ASSERT_TRUE(bar);
    DAO& dao = t.Dao();
    ASSERT_TRUE(dao.playerAvatar && dao.playerBorder);
    // If the bar showed the very same object as the DAO, the sprite checks below would pass
    // without the event doing any copying.
    ASSERT_NE(dao.playerAvatar, bar->Find("Avatar/Picture")) << "the lobby's bar shows copies";

    // Only the source images change here; the bar's own pictures follow when the avatar event is
    // raised, with no frame needed.
    dao.playerAvatar->GetComponent<Image>()->sprite = dao.avatarAtlas + "/Avatar_05";
    dao.playerBorder->GetComponent<Image>()->sprite = dao.borderAtlas + "/Border_silver1";
    t.g.Hub().CallUpdateAvatar();
    EXPECT_EQ(bar->Find("Avatar/Picture")->GetComponent<Image>()->sprite, dao.avatarAtlas + "/Avatar_05");
    EXPECT_EQ(bar->Find("Avatar/Border")->GetComponent<Image>()->sprite, dao.borderAtlas + "/Border_silver1");
}
