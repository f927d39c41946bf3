// The whole game from launch, headless on the embedded cloud, driven as a
// player drives it: the loading texts and the consent, the lobby, game 0,
// its low tier, a card scratched by strokes through the input system, the
// payout on the top bar and in the player's record; then a second launch
// that skips the consent and finds the same coins.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/Text.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/PlayerRecord.h"
#include "game/core/DAO.h"
#include "game/daily/TimeController.h"
#include "game/progression/BetChoose.h"
#include "game/progression/LobbyController.h"
#include "game/progression/TopMenu.h"
#include "game/screens/LoginController.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/e2e/Launch.h"
#include "tests/support/Wait.h"

namespace {
// A launched game plus an input system on its scene, so a test plays by dispatching pointer events
// and stepping frames itself. The helpers that assert return void, as gtest needs, and a fatal
// failure in one leaves only that helper, not the test that called it.
struct Player : Launch {
    InputSystem input{*scene};
    using Launch::Launch;

    // Runs one frame of 1/60 s before each check of the condition, so game time moves only while
    // something waits, and the condition is first asked after a frame has passed.
    bool Step(const std::function<bool()>& until) {
        return WaitUntil([&] {
            scene->Step(1.0 / 60);
            return until();
        }, 60);
    }
    // A press where the player's finger would land: the centre of the object.
    void Tap(const std::string& path) {
        Object* o = canvas->Find(path);
        ASSERT_TRUE(o) << path;
        const Rect r = RectMath::WorldRect(*o);
        const Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        // Press and release land on the same point with no frame between them; the step afterwards
        // lets the scene run a frame on the result before the caller looks.
        input.Dispatch(PointerEvent::Down(centre, 3));
        input.Dispatch(PointerEvent::Up(centre, 3));
        scene->Step(1.0 / 60);
    }
    // Rows of strokes across a surface until it is erased past `fraction`.
    void Scratch(ScratchSurface& surface, float fraction) {
        const Rect r = RectMath::WorldRect(*surface.Owner());
        // The erased fraction is checked before each row, so scratching stops at the first row
        // that finds it past the limit. On a surface 200 high the rows lie at 10, 34 and so on to
        // 178, eight at most. Running out of rows is not reported here; the caller waits for the
        // state that the scratching should bring about.
        for (float y = r.y + 10; y < r.y + r.height && surface.ErasedFraction() <= fraction; y += 24) {
            input.Dispatch(PointerEvent::Down({r.x + 2, y}, 4));
            // Twelve moves spread evenly from 2 units inside the left edge to 2 inside the right.
            // With a width of 100 they are 8 apart, at 10, 18 and so on to 98, so the last one is
            // already where the finger lifts.
            for (int i = 1; i <= 12; ++i) input.Dispatch(PointerEvent::Move({r.x + 2 + (r.width - 4) * float(i) / 12, y}, 4));
            input.Dispatch(PointerEvent::Up({r.x + r.width - 2, y}, 4));
            scene->Step(1.0 / 60);
        }
    }
    bool Shown(const char* path) const {
        // An object that is not found counts as not shown, and one under a hidden parent does too,
        // since the whole hierarchy must be active.
        Object* o = canvas->Find(path);
        return o && o->IsActiveInHierarchy();
    }
    std::string TopBarCoins(const char* screen) const {
        // Each screen has its own top bar, so the caller names the one to read. A missing bar or
        // label gives an empty text, which fails the comparison.
        Object* bar = canvas->Find(std::string(screen) + "/TopMenu");
        Object* value = bar ? bar->Find(TopMenu::Paths::COINS) : nullptr;
        return value ? value->GetComponent<Text>()->GetText() : "";
    }
    std::optional<double> StoredCoins() {
        std::optional<double> coins;
        bool read = false;
        // Asks the database rather than the DAO, so the test sees what was really stored. The
        // answer arrives in a callback, hence the frames stepped below until it has run. A failed
        // read or a record without coins leaves the optional empty, which equals no number.
        AuthManager::instance->database->GetReference(PlayerRecord::PublicPath(AuthManager::instance->GetUserId()) + "/coins")
            .GetValueAsync([&](const ReadResult& r) {
                read = true;
                if (r && (*r)->Value()) coins = NumberText::ParseDouble(*(*r)->Value(), NumberCulture::Invariant());
            });
        Step([&] { return read; });
        return coins;
    }
};
}  // namespace

TEST(WholeGame, FromLaunchToAPaidCardAndBackOnTheNextLaunch) {
    // The folder outlives both launches. Each launch has its own block, so the first game is
    // destroyed before the second opens the same data.
    TempFolder data;
    double coinsAfter = 0;
    {
        Player first(data.Path());
        ASSERT_TRUE(first.started);
        ASSERT_TRUE(first.Step([&] { return first.Shown("Startup/TermScreen"); }));
        // The expected texts go through the same localization as the shown ones, so the check does
        // not depend on the language in use.
        auto text = [](int i) { return LoginController::Localized(LoginController::TEXTS[std::size_t(i)]); };
        EXPECT_EQ(LoginController::instance->ShownTexts(), (std::vector<std::string>{text(0), text(2), text(3), text(7)}));
        EXPECT_EQ(DAO::instance->sessions, 1);
        first.Tap("Startup/TermScreen/" + std::string(ConsentScreen::Paths::BTN_ACCEPT));
        ASSERT_TRUE(first.Step([&] { return Lobby::instance->IsShown() && TimeController::instance->Isgettime(); }));
        // The first login's streak pop-up comes up over the lobby; claim it.
        ASSERT_TRUE(first.Step([&] { return first.Shown("Daily/DailyStreak"); }));
        first.scene->Advance(1);
        first.Tap("Daily/DailyStreak/Panel/Claim");
        ASSERT_TRUE(first.Step([&] { return !first.Shown("Daily/DailyStreak"); }));
        first.scene->Advance(1);
        // Read after the streak prize is claimed, so that the prize is not taken for part of the
        // card's payout below.
        const double start = DAO::instance->coins;
        for (const char* popUp : {"Daily/DailyStreak", "Daily/Roulette", "Daily/Menu", "Daily/DailyQuests"})
            EXPECT_FALSE(first.Shown(popUp)) << popUp;
        first.Tap("Lobby/Content/Catalog/Viewport/Content/Double0/Up");
        EXPECT_TRUE(DAO::instance->canGetTrophy) << "game 0 is right before the first locked game";
        ASSERT_TRUE(first.Step([&] { return BetChooseScreen::instance->IsShown() && !ScreenTransitionManager::instance->istransition; }));
        EXPECT_EQ(DAO::instance->gameidselected, 0);
        ASSERT_TRUE(BetChooseScreen::instance->Tier(0)->IsOpen());
        EXPECT_FALSE(BetChooseScreen::instance->Tier(1)->IsOpen()) << "level 1 is below the medium tier's level";
        first.Tap("BetChoose/Tier0");
        ASSERT_TRUE(first.Step([&] { return GameController::instance->IsShown() && !ScreenTransitionManager::instance->istransition; }));
        EXPECT_EQ(DAO::instance->betId, 0);

        GameController& game = *GameController::instance;
        const double bet = game.currentBet;
        first.Scratch(*game.card, 0.8f);
        first.Scratch(*game.cardPrize, 0.5f);
        ASSERT_TRUE(first.Step([&] { return game.currentState == GameController::STATE_COMPLETED; }));
        first.scene->Advance(3);  // the count-ups and any celebration run out
        // What the card paid is the balance now less the balance after the bet. With 1000 at the
        // start, a bet of 50 and 1200 now, that is 1200 - 950 = 250. A losing card gives 0, and a
        // bet charged twice would make it negative.
        const double paid = DAO::instance->coins - (start - bet);
        EXPECT_GE(paid, 0);
        EXPECT_EQ(DAO::instance->cardsPlayed, 1);
        coinsAfter = DAO::instance->coins;
        EXPECT_EQ(first.TopBarCoins("Game/Top/TopBarSlot"), TopMenu::BalanceText(coinsAfter));
        EXPECT_EQ(first.TopBarCoins("Lobby/TopMenu/TopBarSlot"), TopMenu::BalanceText(coinsAfter));
        EXPECT_EQ(first.StoredCoins(), coinsAfter);

        // Home: the card is settled, so the lobby again.
        first.Tap("Game/Top/BtnHome");
        ASSERT_TRUE(first.Step([&] { return Lobby::instance->IsShown() && !ScreenTransitionManager::instance->istransition; }));
    }
    {
        Player second(data.Path());
        LogCapture log;
        // The pointer is tested first because the wait may begin before this launch has a lobby.
        ASSERT_TRUE(second.Step([&] { return Lobby::instance && Lobby::instance->IsShown(); }));
        EXPECT_FALSE(log.Contains("consent: waiting for the player"));
        EXPECT_EQ(DAO::instance->coins, coinsAfter);
        EXPECT_EQ(DAO::instance->sessions, 2);
    }
}
