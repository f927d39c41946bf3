// Screen navigation on bare panels under a canvas, with the manual clock:
// the back history of each kind, the interstitial rule, reset-home and the
// requests that are dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "game/ui/ButtonStoreNoCoin.h"
#include "game/ui/Interstitials.h"
#include "game/ui/ScreenLinkTransition.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/support/GameState.h"

namespace {

// Counts the requests and shows nothing. The count keeps growing through a test, so tests compare
// it with an earlier value or set it back to 0.
struct RecordingInterstitials : InterstitialRequests {
    int asked = 0;
    void ShowInterstitial() override { ++asked; }
};

// Bare panels under one canvas stand in for the screens, and the lobby is home. Tests ask for a
// transition, advance the manual clock and then compare the current screen, the history, the
// active flags and the number of interstitials asked for.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        // The names matter: they are how tests and links find a panel, and the interstitial rule
        // goes by them too.
        for (const char* name : {"Lobby", "BetChooseScreen", "Game", "ProfileScreen", "EditProfileScreen", "ShopScreen"}) {
            Object* panel = canvas->AddChild(name);
            panel->SetActive(false);
        }
        // The pop-ups sit inside the game screen, so they can be seen only while Game is active,
        // whatever their own flag says.
        popUps = At("Game")->AddChild("PopUps");
        for (const char* name : {"PopupLeave", "NoCoinsPopUp"}) popUps->AddChild(name)->SetActive(false);
        nav = scene.CreateObject("Navigation")->AddComponent<ScreenTransitionManager>();
        nav->SetInterstitials(&ads);
        // Comes after the panels are hidden, since it makes the lobby the current screen and
        // leaves it shown with an empty history.
        nav->SetHome(*At("Lobby"));
    }

    // The search has to reach hidden panels too, because nearly all of them start inactive.
    Object* At(const std::string& name) const { return canvas->FindDeep(name); }
    // An empty name asks without a target, as back and close do; the navigation then takes the
    // target from the history. Tests that look at a transition halfway call StartTransition
    // themselves.
    void Go(const std::string& next, const std::string& kind) {
        nav->StartTransition(next.empty() ? nullptr : At(next), kind);
        scene.Advance(1, 1.0 / 60);  // every animation is over
    }
    // Oldest first: the last name is the screen that a step back leads to. The list is read from
    // the player state, which the navigation shares.
    std::vector<std::string> History() {
        std::vector<std::string> names;
        for (Object* o : dao.State().previewscreen) names.push_back(o->Name());
        return names;
    }
    // Gives a name even without a current screen, so a failed check prints "none" instead of
    // following a null pointer.
    std::string Current() const { return nav->currentscreen ? nav->currentscreen->Name() : "none"; }

    // Declared before the scene and therefore destroyed after it, so the player state outlives the
    // components.
    ScopedGameState dao;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = nullptr;
    Object* popUps = nullptr;
    ScreenTransitionManager* nav = nullptr;
    RecordingInterstitials ads;
};

using Names = std::vector<std::string>;

TEST_F(Navigation, LobbyToTiersToGameThenBackOrHome) {
    Go("BetChooseScreen", "INOUT");
    EXPECT_EQ(ads.asked, 0);
    Go("Game", "IN");
    EXPECT_EQ(History(), (Names{"Lobby", "BetChooseScreen"}));
    EXPECT_EQ(ads.asked, 1) << "tiers -> game asks for an interstitial";
    EXPECT_FALSE(At("Lobby")->IsActive());
    EXPECT_FALSE(At("BetChooseScreen")->IsActive());
    EXPECT_EQ(At("Game")->rect.anchoredPosition, Vec2(0, 0)) << "slid back to where it rests";
    EXPECT_EQ(At("BetChooseScreen")->rect.localScale, Vec2(1, 1)) << "the screen left is hidden at full size";

    {
        SCOPED_TRACE("back from the game");
        // Back takes the last history entry as its target and removes it, leaving the lobby alone.
        // This way round, from the game to the tiers, no interstitial is asked for.
        Go("", "PREVIEW_INOUT");
        EXPECT_EQ(Current(), "BetChooseScreen");
        EXPECT_EQ(History(), (Names{"Lobby"}));
        EXPECT_TRUE(At("BetChooseScreen")->IsActive());
        EXPECT_FALSE(At("Game")->IsActive());
        EXPECT_EQ(ads.asked, 1);
    }
    {
        SCOPED_TRACE("the game's home button instead");
        // Going forward again asks once more, which brings the count to 2 before the home button
        // is tried.
        Go("Game", "IN");
        ASSERT_EQ(ads.asked, 2);
        // A close aimed at home works from an ordinary screen as well: it empties the history
        // instead of removing one entry, and leaving the game for the lobby asks for the third
        // interstitial.
        Go("Lobby", "POPUPOUT");
        EXPECT_EQ(Current(), "Lobby");
        EXPECT_TRUE(History().empty());
        EXPECT_FALSE(At("BetChooseScreen")->IsActive());
        EXPECT_FALSE(At("Game")->IsActive());
        EXPECT_TRUE(At("Lobby")->IsActive());
        EXPECT_EQ(ads.asked, 3);
    }
    // The player state follows every completion, on the same list.
    EXPECT_EQ(dao.State().currentscreen, At("Lobby"));
    EXPECT_EQ(dao.State().nextscreen, nullptr);
    // Compares addresses, not contents: both must be the same list, so a change made through one
    // is seen through the other.
    EXPECT_EQ(&nav->previewscreen(), &dao.State().previewscreen);
}

TEST_F(Navigation, InterstitialOnTheWayBackToTheLobbyFromTheListedScreensOnly) {
    struct Case {
        const char* from;
        int asked;   // interstitials asked for by Lobby -> from -> Lobby
    };
    for (const Case c : {Case{"Game", 1}, {"ProfileScreen", 1}, {"EditProfileScreen", 1}, {"ShopScreen", 1},
                         {"BetChooseScreen", 1}}) {
        SCOPED_TRACE(c.from);
        // Set back before each visit, so the check after the way out proves that the request
        // counted at the end came from the way back.
        ads.asked = 0;
        nav->SetHome(*At("Lobby"));
        Go(c.from, "INOUT");
        EXPECT_EQ(ads.asked, 0) << "Lobby -> " << c.from << " asks for none";
        Go("", "PREVIEW_INOUT");
        EXPECT_EQ(Current(), "Lobby");
        EXPECT_EQ(ads.asked, c.asked);
    }
}

TEST_F(Navigation, APopUpOpensOverItsScreenAndClosesBackToItWithOneCallback) {
    Go("Game", "INOUT");
    // Called directly rather than through Go, which would run the animation to its end.
    nav->StartTransition(At("PopupLeave"), "POPUPIN");
    // One animation is running: the pop-up grows while the screen beneath does not move.
    EXPECT_EQ(nav->totalcount, 1);
    // The count of open pop-ups rises with the request, before the pop-up has finished growing.
    EXPECT_EQ(dao.State().isdpopupopened, 1);
    // Looks partway through the growth; the further 0.2 seconds below bring the total to 0.35, by
    // which time it is over.
    scene.Advance(0.15, 1.0 / 60);
    EXPECT_GT(At("PopupLeave")->rect.localScale.x, 0.f);
    EXPECT_LT(At("PopupLeave")->rect.localScale.x, 1.f) << "it grows";
    scene.Advance(0.2, 1.0 / 60);
    EXPECT_EQ(Current(), "PopupLeave");
    EXPECT_EQ(History(), (Names{"Lobby", "Game"}));
    EXPECT_TRUE(At("Game")->IsActive()) << "the screen beneath stays";

    nav->StartTransition(nullptr, "POPUPOUT");
    EXPECT_EQ(nav->totalcount, 1) << "only the pop-up shrinks";
    // The target is taken from the history at once, before the shrink has run.
    EXPECT_EQ(nav->nextscreen, At("Game"));
    scene.Advance(0.25, 1.0 / 60);
    EXPECT_FALSE(nav->istransition);
    EXPECT_EQ(Current(), "Game");
    // Closing removes Game from the history, since it is the current screen again and must not
    // also be the place to go back to.
    EXPECT_EQ(History(), (Names{"Lobby"}));
    // Checks the pop-up's own flag; it has to be off by itself, because its parent Game is still
    // active.
    EXPECT_FALSE(At("PopupLeave")->IsActiveSelf());
    EXPECT_TRUE(At("Game")->IsActive());
    EXPECT_EQ(dao.State().isdpopupopened, 0);

    // The count is already 0 here, but the history still holds the lobby, so this request has a
    // target and really reaches the count.
    Go("", "POPUPOUT");  // a second close
    EXPECT_EQ(dao.State().isdpopupopened, 0) << "never below 0";
}

TEST_F(Navigation, ClosingAPopUpTowardsHomeHidesTheWholeHistory) {
    Go("BetChooseScreen", "INOUT");
    Go("Game", "IN");
    Go("PopupLeave", "POPUPIN");
    ASSERT_EQ(History(), (Names{"Lobby", "BetChooseScreen", "Game"}));
    // The way here already asked for an interstitial between tiers and game, so the check below
    // compares with this value instead of 0.
    const int asked = ads.asked;
    Go("Lobby", "POPUPOUT");
    EXPECT_EQ(Current(), "Lobby");
    EXPECT_TRUE(History().empty());
    // Looks at each panel's own flag, since PopupLeave would seem hidden anyway once its parent
    // Game is.
    for (const char* hidden : {"BetChooseScreen", "Game", "PopupLeave"}) EXPECT_FALSE(At(hidden)->IsActiveSelf()) << hidden;
    EXPECT_TRUE(At("Lobby")->IsActive());
    EXPECT_EQ(ads.asked, asked) << "a pop-up named otherwise is not a listed screen";
}

TEST_F(Navigation, ClosingAPopUpTowardsAnotherScreenKeepsTheOneBeneath) {
    Go("Game", "INOUT");
    Go("PopupLeave", "POPUPIN");
    Go("ShopScreen", "POPUPOUT");
    EXPECT_EQ(Current(), "ShopScreen");
    // The closed pop-up leaves no entry, while Game stays in the history and active, although the
    // shop is now the current screen.
    EXPECT_EQ(History(), (Names{"Lobby", "Game"}));
    EXPECT_TRUE(At("Game")->IsActiveSelf());
    EXPECT_FALSE(At("PopupLeave")->IsActiveSelf());
}

TEST_F(Navigation, TheNoCoinsStoreButtonLeavesOnlyHomeInTheHistory) {
    Go("BetChooseScreen", "INOUT");
    Go("Game", "IN");
    Go("NoCoinsPopUp", "POPUPIN");
    Object* store = At("NoCoinsPopUp")->AddChild("BtnStore");
    auto* link = store->AddComponent<ScreenLinkTransition>();
    // The link finds its target by this name when the button is pressed.
    link->nextPath = "ShopScreen";
    store->AddComponent<ButtonStoreNoCoin>();
    scene.Advance(1.0 / 60, 1.0 / 60);  // both start and listen to the button
    const int asked = ads.asked;

    ASSERT_TRUE(store->GetComponent<Button>()->Press());
    scene.Advance(1, 1.0 / 60);
    EXPECT_EQ(Current(), "ShopScreen");
    // The tiers and the game are dropped from the history, so a step back from the shop goes to
    // the lobby and not to a game without coins.
    EXPECT_EQ(History(), (Names{"Lobby"}));
    for (const char* hidden : {"BetChooseScreen", "Game", "NoCoinsPopUp", "Lobby"}) EXPECT_FALSE(At(hidden)->IsActiveSelf()) << hidden;
    EXPECT_EQ(ads.asked, asked + 1);
    // The reset serves one transition and is then cleared; left on, it would also empty the
    // history at a later, unrelated one.
    EXPECT_FALSE(nav->resethome);

    Go("", "PREVIEW_INOUT");  // back from the shop
    EXPECT_EQ(Current(), "Lobby");
    EXPECT_TRUE(History().empty());
}

TEST_F(Navigation, ResetHomeOnTheHomeScreenItselfKeepsItShown) {
    // The game screen is home until a lobby exists: the store's reset must not hide it.
    nav->SetHome(*At("Game"));
    Go("NoCoinsPopUp", "POPUPIN");
    // Set by hand in place of the store button, so that the close below has Game both as its
    // target and as home.
    nav->resethome = true;
    Go("", "POPUPOUT");
    EXPECT_EQ(Current(), "Game");
    // The reset hides the screens in the history, and Game is one of them here, so home has to be
    // left out of the hiding.
    EXPECT_TRUE(At("Game")->IsActive());
    EXPECT_TRUE(History().empty()) << "nothing to go back to at home";
}

TEST_F(Navigation, TwoTapsWithinTheGrowStartOneTransition) {
    Object* button = At("Lobby")->AddChild("BtnTiers");
    auto* link = button->AddComponent<ScreenLinkTransition>();
    link->nextPath = "BetChooseScreen";
    Object* shop = At("Lobby")->AddChild("BtnShop");
    shop->AddComponent<ScreenLinkTransition>()->nextPath = "ShopScreen";
    scene.Advance(1.0 / 60, 1.0 / 60);

    ASSERT_TRUE(button->GetComponent<Button>()->Press());
    // Short enough that the first transition is still running when the next two presses arrive.
    scene.Advance(0.1, 1.0 / 60);
    // A true result means the button took the press, not that a transition began; the navigation
    // drops the request because one is under way.
    EXPECT_TRUE(button->GetComponent<Button>()->Press());   // the lobby still shrinks: the button is live
    EXPECT_TRUE(shop->GetComponent<Button>()->Press());     // nor is another request queued
    scene.Advance(1, 1.0 / 60);
    EXPECT_EQ(Current(), "BetChooseScreen");
    // A second accepted tap would have put another entry in the history, and a queued one would
    // have ended in the shop.
    EXPECT_EQ(History(), (Names{"Lobby"}));
    EXPECT_FALSE(At("ShopScreen")->IsActiveSelf());
    EXPECT_FALSE(nav->istransition);
}

TEST_F(Navigation, RequestsThatCannotCompleteAreDropped) {
    struct Case {
        const char* name;
        const char* next;
        const char* kind;
    };
    // Each request must leave the state as it was, so the cases run one after another from the
    // same lobby without a reset.
    for (const Case c : {Case{"to the screen shown", "Lobby", "INOUT"},
                         {"a kind that does not exist", "ShopScreen", "FADE"},
                         {"a forward kind without a screen", "", "INOUT"},
                         {"back with no history", "", "PREVIEW_INOUT"},
                         {"a close with no history", "", "POPUPOUT"}}) {
        SCOPED_TRACE(c.name);
        Go(c.next, c.kind);
        // After a full second this would still be true if a request had begun and could not
        // finish.
        EXPECT_FALSE(nav->istransition);
        EXPECT_EQ(Current(), "Lobby");
        EXPECT_TRUE(At("Lobby")->IsActive());
        EXPECT_TRUE(History().empty());
        // The close without history must not change the count of open pop-ups either.
        EXPECT_EQ(dao.State().isdpopupopened, 0);
    }
}

// The target and the kind are both valid here; what is lacking is a current screen to leave, which
// SetHome would have provided. The panel must stay hidden.
TEST(NavigationWithoutHome, RefusesEveryRequest) {
    ScopedGameState dao;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* shop = scene.CreateObject("ShopScreen");
    shop->SetActive(false);
    auto* nav = scene.CreateObject("Navigation")->AddComponent<ScreenTransitionManager>();
    nav->StartTransition(shop, "INOUT");
    scene.Advance(1, 1.0 / 60);
    EXPECT_FALSE(shop->IsActiveSelf());
    EXPECT_FALSE(nav->istransition);
    EXPECT_EQ(nav->currentscreen, nullptr);
}

TEST(NavigationSingleton, ASecondCopyDestroysItself) {
    Scene scene{std::make_unique<ManualTimeSource>()};
    auto* first = scene.CreateObject("A")->AddComponent<ScreenTransitionManager>();
    Object* b = scene.CreateObject("B");
    b->AddComponent<ScreenTransitionManager>();
    // The frame lets the second copy remove itself; its whole object "B" goes, not just the
    // component.
    scene.Advance(1.0 / 60, 1.0 / 60);
    EXPECT_EQ(ScreenTransitionManager::instance, first);
    EXPECT_EQ(scene.Root().Find("B"), nullptr);
}

}  // namespace

namespace {

TEST(ScreenLinkTransition, ListensToItsButtonUntilItIsDestroyed) {
    Scene scene(std::make_unique<ManualTimeSource>());
    Object* object = scene.CreateObject("BtnLeave");
    auto* link = object->AddComponent<ScreenLinkTransition>();
    scene.Step(0.02);  // started: the link made its button and listens to it
    auto* button = object->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    // Exactly one listener: two would send each press to the navigation twice.
    EXPECT_EQ(button->onClick.Count(), 1u);

    link->Destroy();  // the button stays; a press must not reach the dead link
    // The destruction is carried out during a step, so the listener count is read after it.
    scene.Step(0.02);
    EXPECT_EQ(button->onClick.Count(), 0u);
}

TEST_F(Navigation, AStoreButtonWhoseLinkLeadsNowhereLeavesTheHistoryAlone) {
    Go("Game", "INOUT");
    Go("NoCoinsPopUp", "POPUPIN");
    Object* store = At("NoCoinsPopUp")->AddChild("BtnStore");
    store->AddComponent<ScreenLinkTransition>()->nextPath = "NoSuchScreen";
    store->AddComponent<ButtonStoreNoCoin>();
    scene.Advance(1.0 / 60, 1.0 / 60);
    store->GetComponent<Button>()->Press();
    // The reset is requested only when the link has a screen to go to. Otherwise no transition
    // would start to use it up, and it would wait for the next one.
    EXPECT_FALSE(nav->resethome);
    Go("", "POPUPOUT");
    EXPECT_EQ(History(), (Names{"Lobby"})) << "no reset at the next, unrelated, change";
}

}  // namespace

TEST_F(Navigation, OpeningByNameReachesAScreenOrAPopUpInsideAHiddenOne) {
    // Nested two levels inside a hidden screen, so activating the pop-up alone would not make it
    // visible.
    Object* avatars = At("EditProfileScreen")->AddChild("PopUps")->AddChild("AvatarPopUp");
    avatars->SetActive(false);
    // Registers each screen with the kind of transition that OpenByName uses for it, so callers
    // need just the name.
    nav->RegisterScreen(*At("ProfileScreen"), "INOUT");
    nav->RegisterScreen(*At("EditProfileScreen"), "INOUT");
    nav->RegisterScreen(*avatars, "POPUPIN");
    // A name that was not registered is reported by the result and starts nothing.
    EXPECT_FALSE(nav->OpenByName("NoSuchScreen"));

    ASSERT_TRUE(nav->OpenByName("ProfileScreen"));
    scene.Advance(1, 1.0 / 60);
    EXPECT_EQ(Current(), "ProfileScreen");
    EXPECT_FALSE(At("Lobby")->IsActive());

    ASSERT_TRUE(nav->OpenByName("AvatarPopUp"));  // its screen first, then the pop-up over it
    // One second has to cover both transitions, from the profile to the edit screen and then the
    // pop-up.
    scene.Advance(1, 1.0 / 60);
    EXPECT_EQ(Current(), "AvatarPopUp");
    // Requires the parents to be active as well, which the pop-up's own flag would not show.
    EXPECT_TRUE(avatars->IsActiveInHierarchy());
    EXPECT_FALSE(At("ProfileScreen")->IsActive());
    // The edit screen is in the history although no caller asked for it by name, so closing the
    // pop-up returns there and not to the profile.
    EXPECT_EQ(History(), (Names{"Lobby", "ProfileScreen", "EditProfileScreen"}));
    Go("", "POPUPOUT");
    EXPECT_EQ(Current(), "EditProfileScreen");
    EXPECT_EQ(dao.State().isdpopupopened, 0);
}
