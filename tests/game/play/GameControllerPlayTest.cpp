// One card's road on the real game screen: the first erased pixel starts
// the play and charges the bet, the strict completion thresholds, the next
// card and the bet stepped down for it, the no-coins pop-up, the home link.
#include <gtest/gtest.h>

#include "engine/scratch/ScratchManager.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Text.h"
#include "game/core/GameFunctions.h"
#include "game/play/CardIcon.h"
#include "game/play/GameController.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {
// Subscribed by address together with &Counter::Hit, so a test can read how often an event fired.
// Its address must stay valid while the subscription lives, so the tests declare it before their
// Subscriptions.
struct Counter {
    int count = 0;
    void Hit() { ++count; }
};
}  // namespace

TEST(GameControllerPlay, TheFirstErasedPixelOnEitherSurfaceChargesTheBetOnce) {
    for (const bool prizeFirst : {false, true}) {
        SCOPED_TRACE(prizeFirst ? "prize area first" : "main area first");
        GameScreen g;
        GameController& gc = g.Controller();
        // Both values are read before any stroke, because the later checks compare the balance
        // with coins - bet.
        const double coins = g.Dao().coins;
        const double bet = gc.currentBet;
        const Rect r = prizeFirst ? g.PrizeRect() : g.MainRect();

        // This step runs on an untouched cover. It shows that the later start comes from the
        // erased pixel and not merely from time passing.
        g.FixedStep();
        EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED) << "nothing erased, nothing starts";
        g.Drag(r.Center(), r.Center() + Vec2{30, 0});
        // A fatal check: if the stroke missed the foil, the state checks below would say nothing
        // about when the game starts.
        ASSERT_GT((prizeFirst ? g.PrizeSurface() : g.MainSurface()).ErasedFraction(), 0.f);
        EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED) << "the check runs in the fixed step";
        g.FixedStep();

        EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);
        EXPECT_EQ(g.Dao().coins, coins - bet);
        EXPECT_EQ(g.Dao().cardsPlayed, 1);
        EXPECT_EQ(g.analytics.CountEvents("coins_bet"), 1);
        EXPECT_EQ(g.analytics.CountEvents("card_FrozenMountain"), 1);
        EXPECT_EQ(g.analytics.CountEvents("cards_played"), 1);

        // Scratching on charges nothing more.
        g.ScratchMainAbove(0.3f);
        // Both targets lie under the completion thresholds (0.75 for the main area, 0.4 for the
        // prize area), so the card should stay in play and no payout should blur the comparison of
        // coins.
        g.ScratchPrizeAbove(0.2f);
        g.Advance(0.5);
        EXPECT_EQ(g.Dao().coins, coins - bet);
        EXPECT_EQ(g.Dao().cardsPlayed, 1);
        EXPECT_EQ(g.analytics.CountEvents("coins_bet"), 1);
    }
}

TEST(GameControllerPlay, ASwipeFromTheCardsFrameScratchesFromWhereItEntersTheFoil) {
    for (const bool prize : {false, true}) {
        SCOPED_TRACE(prize ? "into the prize area" : "into the main area");
        GameScreen g;
        GameController& gc = g.Controller();
        const double coins = g.Dao().coins;
        ScratchSurface& surface = prize ? g.PrizeSurface() : g.MainSurface();
        const Rect r = prize ? g.PrizeRect() : g.MainRect();
        // Fourteen units left of the foil at half its height. The raycast below confirms that no
        // scratch surface lies under the point where the finger goes down.
        const Vec2 onFrame{r.x - 14, r.y + r.height * 0.5f};
        const Object* under = g.input.Raycast(onFrame);
        EXPECT_FALSE(under && under->GetComponent<ScratchSurface>()) << "the swipe starts off the foil";

        // With two moves the first lands halfway. On a foil 400 units wide the finger goes from
        // -14 to 200 relative to the edge, and the first move arrives at 93. No event falls near
        // the edge, so the stroke has to be filled in back to it.
        g.Drag(onFrame, {r.x + r.width * 0.5f, onFrame.y}, 2);  // one step in, far past the edge
        // The probe sits two units inside the edge and is converted from canvas to cover pixels,
        // because AlphaAt reads the cover's own image.
        const Vec2 edge = surface.CanvasToSurface({r.x + 2, onFrame.y});
        EXPECT_LT(surface.Cover()->AlphaAt(int(edge.x), int(edge.y)), ScratchSurface::ERASED_BELOW)
            << "erased from the edge it entered by";
        g.FixedStep();
        EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);
        EXPECT_EQ(g.Dao().coins, coins - gc.currentBet);
    }
}

TEST(GameControllerPlay, PayingTheBetReportsItToBothServices) {
    GameScreen g;
    // A low target ends the scratching after the first row that erases more than 1 % of the main
    // area, which is enough to start the card without finishing it.
    g.ScratchMainAbove(0.01f);
    g.FixedStep();
    const auto& e = g.analytics.events;
    // The listeners of OnStartScratching log first, "cards_played" after them.
    ASSERT_GE(e.size(), 3u);
    // Counting from the end skips whatever was logged before the bet. The size check above also
    // keeps this unsigned subtraction from wrapping around.
    const size_t bet = e.size() - 3;
    EXPECT_EQ(e[bet].name, "coins_bet");
    ASSERT_EQ(e[bet].parameters.size(), 1u);
    EXPECT_EQ(e[bet].parameters[0].name, "coins_bet");
    // std::get throws when the variant holds another type, so this checks the type as well as the
    // value: the bet travels as a double, the card count below as a 64-bit integer.
    EXPECT_EQ(std::get<double>(e[bet].parameters[0].value), 10000.0);
    EXPECT_EQ(e[bet + 1].name, "card_FrozenMountain");
    EXPECT_EQ(std::get<std::int64_t>(e[bet + 1].parameters.at(0).value), 1);
    EXPECT_EQ(e[bet + 2].name, "cards_played");
    // The custom service: "coins_bet" with its value, then without, then the card, then "cards_played".
    const auto& c = g.analytics.custom;
    // An exact size, unlike the lower bound above: the custom service must have received nothing
    // before the bet, so its entries are indexed from the front.
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].name, "coins_bet");
    EXPECT_TRUE(c[0].withData);
    EXPECT_EQ(std::get<double>(c[0].data.at("coins_bet")), 10000.0);
    EXPECT_EQ(c[1].name, "coins_bet");
    EXPECT_FALSE(c[1].withData);
    EXPECT_EQ(c[2].name, "card_FrozenMountain");
    EXPECT_EQ(c[3].name, "cards_played");
}

TEST(GameControllerPlay, TheIconsFadeInWhenScratchingStarts) {
    GameScreen g;
    GameController& gc = g.Controller();
    // The first card of a play is not hidden; the next ones are, until scratched.
    EXPECT_EQ(gc.generatedIcons[0]->Fade()->alpha, 1.f);
    // The first card has to be completed, since NextCard ignores the button in any earlier state.
    g.PlayCard();
    g.Press("Bottom/BtnNext");
    ASSERT_EQ(gc.currentState, GameController::STATE_PAUSED);
    EXPECT_EQ(gc.generatedPrizeIcon->Fade()->alpha, 0.f);
    for (CardIcon* icon : gc.generatedIcons) EXPECT_EQ(icon->Fade()->alpha, 0.f);

    g.ScratchMainAbove(0.01f);
    g.FixedStep();
    // The fade runs over time, so the clock has to move on before alpha is read; 0.15 seconds must
    // be enough for the prize icon and all the others to reach full alpha.
    g.Advance(0.15);
    EXPECT_EQ(gc.generatedPrizeIcon->Fade()->alpha, 1.f);
    for (CardIcon* icon : gc.generatedIcons) EXPECT_EQ(icon->Fade()->alpha, 1.f);
}

// The thresholds are strict; exact fractions come from small covers erased pixel by pixel.
TEST(GameControllerPlay, CompletionThresholdsAreStrict) {
    // One row of the table. Pixel counts are used instead of fractions so that a case can sit on a
    // threshold or a single pixel above it.
    struct Case {
        const char* name;
        bool autoScratching;
        int mainPixels;    // of 400
        int prizePixels;   // of 1000
        bool completes;
    };
    // Each row tests one area while the other is clearly past its own limit: 900 of 1000 is 0.9
    // for the prize, 320 of 400 is 0.8 for the main area. Both limits must be passed, and
    // auto-scratching raises the prize limit from 0.4 to 0.854. One pixel decides: 300 of 400 is
    // 0.75 and stays open, 301 is 0.7525 and completes.
    const Case cases[] = {
        {"main exactly 0.75", false, 300, 900, false},
        {"main just above 0.75", false, 301, 900, true},
        {"prize exactly 0.4", false, 320, 400, false},
        {"prize just above 0.4", false, 320, 401, true},
        {"auto-scratch: prize above 0.4 is not enough", true, 320, 600, false},
        {"auto-scratch: prize exactly 0.854", true, 320, 854, false},
        {"auto-scratch: prize just above 0.854", true, 320, 855, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameScreen g;
        GameController& gc = g.Controller();
        gc.isAutoScratching = c.autoScratching;  // the flag alone: no script runs on these covers
        // The covers are resized before any pixel is erased, because SmallCover resets the
        // surface. 20 by 20 gives the 400 pixels of the table, 40 by 25 the 1000.
        GameScreen::SmallCover(g.MainSurface(), 20, 20);
        GameScreen::SmallCover(g.PrizeSurface(), 40, 25);
        GameScreen::ErasePixels(g.MainSurface(), c.mainPixels);
        GameScreen::ErasePixels(g.PrizeSurface(), c.prizePixels);
        g.FixedStep();
        // A second step repeats the check on unchanged fractions, so a card exactly on a threshold
        // must also stay in play when it is looked at again.
        g.FixedStep();
        // A case that does not complete still ends in STATE_STARTED, since its erased pixels have
        // already started the play.
        EXPECT_EQ(gc.currentState, c.completes ? GameController::STATE_COMPLETED : GameController::STATE_STARTED);
        EXPECT_EQ(g.analytics.CountEvents("cards_finished"), c.completes ? 1 : 0);
    }
}

TEST(GameControllerPlay, NextCardDoesNothingBeforeTheCardIsComplete) {
    GameScreen g;
    GameController& gc = g.Controller();
    // The scene pointer and the icon ids together reveal a new deal: a replaced card changes the
    // pointer, and new icons would change the list.
    Object* surface = gc.scratchCardScene;
    const std::vector<int> icons = gc.generatedIconsId;

    // Called directly, because a button that is not interactable would hide whether NextCard
    // itself checks the state.
    gc.NextCard();  // STATE_PAUSED
    EXPECT_EQ(gc.scratchCardScene, surface);
    EXPECT_EQ(gc.generatedIconsId, icons);

    g.ScratchMainAbove(0.3f);
    g.FixedStep();
    ASSERT_EQ(gc.currentState, GameController::STATE_STARTED);
    gc.NextCard();
    EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);
    EXPECT_EQ(gc.scratchCardScene, surface);
    EXPECT_EQ(gc.generatedIconsId, icons);
    EXPECT_FALSE(g.ButtonAt("Bottom/BtnNext").IsInteractable());
}

TEST(GameControllerPlay, TheNextCardComesOnFreshFullyCoveredSurfaces) {
    GameScreen g;
    GameController& gc = g.Controller();
    g.PlayCard();
    ASSERT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    EXPECT_TRUE(g.ButtonAt("Bottom/BtnNext").IsInteractable());
    // The old object lives until the end of the frame, so comparing pointers right after the press
    // cannot be fooled by a new object placed at the same address.
    Object* oldSurface = gc.scratchCardScene;

    g.Press("Bottom/BtnNext");

    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    EXPECT_NE(gc.scratchCardScene, oldSurface);
    EXPECT_EQ(g.MainSurface().ErasedFraction(), 0.f);
    EXPECT_EQ(g.PrizeSurface().ErasedFraction(), 0.f);
    EXPECT_FALSE(g.ButtonAt("Bottom/BtnNext").IsInteractable());
    g.Frames(1);  // the old card leaves at the end of the frame
    // Counted only after the frame has ended. An old card left behind would show up here as extra
    // children.
    EXPECT_EQ(g.At("Card/CardContainer").ChildCount(), 2u);
    EXPECT_EQ(g.At("Card/ScratchArea").ChildCount(), 14u);
    EXPECT_EQ(g.At("Card/PrizeArea").ChildCount(), 1u);
    EXPECT_EQ(gc.generatedIcons.size(), 14u);
}

TEST(GameControllerPlay, NextCardStepsAnUnaffordableBetDownOneStageAtATime) {
    GameScreen g;
    GameController& gc = g.Controller();
    // The stage and its value are set together because the bet buttons, which normally change
    // them, are bypassed. They must agree, or the step down would begin from a different bet than
    // the one paid.
    gc.betStage = 4;  // 50K
    gc.currentBet = gc.betValues[4];
    g.Dao().coins = 60000;
    g.PlayCard();  // pays the bet; the card's payout may follow
    ASSERT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    // Overwriting the balance after completion makes the test independent of any payout. With
    // 25000 coins the bets of 50K, 40K and 30K are too high and 20K is the first that fits, so
    // stage 4 falls to stage 1 in three steps.
    g.Dao().coins = 25000;  // between the 20K and 30K stages

    std::vector<double> stagesSeen;
    Counter newGames;
    // Declared after the vector and the counter it points to, so it is destroyed before them.
    Subscriptions subs;
    // The listener reads currentBet while the event is being raised, so the new value must already
    // be in place at each step and not only after the last one.
    subs.Add(g.Hub().OnChangeBet, &stagesSeen, [&] { stagesSeen.push_back(gc.currentBet); });
    subs.Add(g.Hub().OnStartNewGame, &newGames, &Counter::Hit);
    g.Press("Bottom/BtnNext");

    EXPECT_EQ(stagesSeen, (std::vector<double>{40000, 30000, 20000})) << "one OnChangeBet per step down";
    EXPECT_EQ(gc.betStage, 1);
    EXPECT_EQ(g.At("Bottom/Bet/BetText").GetComponent<Text>()->GetText(), "20K");
    EXPECT_EQ(newGames.count, 1);
    // No pop-up may be requested, because a lower stage could still be paid.
    EXPECT_TRUE(g.transitions.empty());
}

TEST(GameControllerPlay, WithoutCoinsForTheLowestBetTheNoCoinsPopUpOpensOnAnUnpaidCard) {
    GameScreen g;
    GameController& gc = g.Controller();
    g.PlayCard();
    ASSERT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    g.Dao().coins = 9999;  // the lowest bet is 10K

    // Exactly one of the two events may follow a deal: a card that cannot be paid raises
    // OnNotEnoughCoins and must not be announced as a new game.
    Counter notEnough, newGames;
    Subscriptions subs;
    subs.Add(g.Hub().OnNotEnoughCoins, &notEnough, &Counter::Hit);
    subs.Add(g.Hub().OnStartNewGame, &newGames, &Counter::Hit);
    g.Press("Bottom/BtnNext");

    EXPECT_EQ(notEnough.count, 1);
    EXPECT_EQ(newGames.count, 0);
    ASSERT_EQ(g.transitions.size(), 1u);
    EXPECT_EQ(g.transitions[0].first, &g.At("PopUps/NoCoinsPopUp"));
    EXPECT_EQ(g.transitions[0].second, "POPUPIN");
    EXPECT_EQ(gc.betStage, 0);
    EXPECT_EQ(gc.generatedIcons.size(), 14u) << "the new card is dealt and stays on screen";
    for (const char* b : {"Bottom/Bet/BtnAdd", "Bottom/Bet/BtnSubtract", "Bottom/BtnNext"})
        EXPECT_FALSE(g.ButtonAt(b).IsInteractable()) << b;

    // The card cannot be scratched, so it is never paid.
    const int played = g.Dao().cardsPlayed;
    // The stroke helper stops at the bottom of the foil even when nothing is erased, so asking for
    // 0.5 on a disabled card still ends.
    g.ScratchMainAbove(0.5f);
    g.FixedStep();
    EXPECT_EQ(g.MainSurface().ErasedFraction(), 0.f);
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    EXPECT_EQ(g.Dao().coins, 9999);
    EXPECT_EQ(g.Dao().cardsPlayed, played);
}

TEST(GameControllerPlay, ACardWhoseBetCannotBePaidIsNeverStarted) {
    // Low tier of the first game: the lowest bet is 10K.
    struct Case {
        const char* name;
        double coinsAtStart;      // when the first card is dealt
        double coinsAtScratch;    // when the player scratches it
        int refusedAtDeal;        // no-coins pop-ups opened before any stroke
    };
    // In the first two rows the pop-up opens at the deal and must not open again. In the third,
    // 150000 coins pass the deal, the balance then drops to 5000, and the attempt to scratch has
    // to open it. Each row therefore ends with exactly one request.
    const Case cases[] = {
        {"a restart without coins for the first bet", 0, 0, 1},
        {"one coin short of the first bet", 9999, 9999, 1},
        {"coins fell below the bet after the card was dealt", 150000, 5000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameScreen g({.coins = c.coinsAtStart});
        GameController& gc = g.Controller();
        EXPECT_EQ(g.transitions.size(), size_t(c.refusedAtDeal));
        if (c.refusedAtDeal) {
            for (const char* b : {"Bottom/Bet/BtnAdd", "Bottom/Bet/BtnSubtract", "Bottom/BtnNext", "Bottom/BtnAutoScratch"})
                EXPECT_FALSE(g.ButtonAt(b).IsInteractable()) << b;
        }
        // This changes the balance only in the last row; the other two keep the coins they started
        // with.
        g.Dao().coins = c.coinsAtScratch;

        // Strokes on both areas, the auto-scratch button and five seconds of running time cover
        // each way of starting a card that these tests know.
        g.ScratchMainAbove(0.5f);
        g.ScratchPrizeAbove(0.5f);
        g.FixedStep();
        g.Press("Bottom/BtnAutoScratch");
        g.Advance(5);

        EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
        EXPECT_EQ(g.Dao().coins, c.coinsAtScratch) << "nothing is charged";
        EXPECT_EQ(g.Dao().cardsPlayed, 0);
        EXPECT_EQ(g.analytics.CountEvents("coins_bet"), 0);
        EXPECT_EQ(g.MainSurface().ErasedFraction(), 0.f) << "the cover is whole";
        EXPECT_EQ(g.PrizeSurface().ErasedFraction(), 0.f);
        ASSERT_EQ(g.transitions.size(), 1u) << "the no-coins pop-up opens once";
        EXPECT_EQ(g.transitions[0].first, &g.At("PopUps/NoCoinsPopUp"));
        EXPECT_EQ(g.transitions[0].second, "POPUPIN");
    }
}

TEST(GameControllerPlay, TheNoCoinsPopUpOpensAndClosesThroughTheNavigation) {
    GameScreen g;
    g.PlayCard();
    // Set after the card is complete, so that a payout cannot lift the balance back above the
    // lowest bet.
    g.Dao().coins = 0;
    g.Press("Bottom/BtnNext");
    Object& popUp = g.At("PopUps/NoCoinsPopUp");
    EXPECT_TRUE(popUp.IsActive());
    // The pop-up is active at once, but the navigation makes it the current screen only when its
    // transition has run, hence the wait.
    g.Advance(0.4);
    EXPECT_EQ(ScreenTransitionManager::instance->currentscreen, &popUp);
    EXPECT_EQ(g.Dao().previewscreen, std::vector<Object*>{g.screen}) << "the game screen stays beneath";
    EXPECT_TRUE(g.screen->IsActive());

    g.Press("PopUps/NoCoinsPopUp/Panel/BtnClose");
    g.Advance(0.3);
    EXPECT_FALSE(popUp.IsActive());
    EXPECT_EQ(ScreenTransitionManager::instance->currentscreen, g.screen);
    // Closing has to take the game screen off this stack again; a leftover entry would keep it
    // listed beneath itself.
    EXPECT_TRUE(g.Dao().previewscreen.empty());
}

// A refused card waits on screen; coins that arrive while the player is still
// on the game screen (the lucky wheel, the timed bonus) offer it again.
TEST(GameControllerPlay, ARefusedCardIsOfferedOnceCoinsPayItsBet) {
    GameScreen g;
    GameController& gc = g.Controller();
    g.PlayCard();
    g.Dao().coins = 5000;  // the lowest bet is 10K
    g.Press("Bottom/BtnNext");
    ASSERT_EQ(g.transitions.size(), 1u);
    // The pop-up is opened and closed completely before coins arrive, so the offer below cannot be
    // a side effect of closing it.
    g.Advance(0.4);
    g.Press("PopUps/NoCoinsPopUp/Panel/BtnClose");
    g.Advance(0.3);
    ASSERT_FALSE(g.At("PopUps/NoCoinsPopUp").IsActive());

    Counter newGames;
    Subscriptions subs;
    subs.Add(g.Hub().OnStartNewGame, &newGames, &Counter::Hit);
    // 5000 plus 4000 gives 9000, under the 10K bet, so the refused card must keep waiting with its
    // buttons off.
    GameFunctions::AddCoins(4000);  // 9000: still short
    EXPECT_EQ(newGames.count, 0);
    EXPECT_FALSE(g.ButtonAt("Bottom/Bet/BtnAdd").IsInteractable());
    // Remembered here so that the last check can show that neither the new offer nor later coins
    // requested another screen.
    const size_t asked = g.transitions.size();

    // 9000 plus 21000 makes 30000, which would also pay the 30K stage, yet the card keeps stage 0.
    // Scratching it then leaves 30000 - 10000 = 20000.
    GameFunctions::AddCoins(21000);  // 30000
    EXPECT_EQ(newGames.count, 1);
    EXPECT_EQ(gc.betStage, 0);
    for (const char* b : {"Bottom/Bet/BtnAdd", "Bottom/Bet/BtnSubtract", "Bottom/BtnAutoScratch"})
        EXPECT_TRUE(g.ButtonAt(b).IsInteractable()) << b;
    EXPECT_FALSE(g.ButtonAt("Bottom/BtnNext").IsInteractable());

    g.ScratchMainAbove(0.1f);
    g.FixedStep();
    EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);
    EXPECT_EQ(g.Dao().coins, 20000) << "paid once, at its bet";
    GameFunctions::AddCoins(50000);
    EXPECT_EQ(newGames.count, 1) << "a card in play is not offered again";
    EXPECT_EQ(g.transitions.size(), asked) << "the pop-up does not come back on its own";
}

TEST(GameControllerPlay, HomeLeadsToTheLeavePopUpOnlyWhileACardIsInPlay) {
    GameScreen g;
    GameController& gc = g.Controller();
    // The card is dealt but untouched, so nothing has been paid and Home leaves without asking.
    g.Press("Top/BtnHome");
    ASSERT_EQ(g.transitions.size(), 1u);
    EXPECT_EQ(g.transitions[0].second, "POPUPOUT");
    EXPECT_EQ(g.transitions[0].first, nullptr) << "no lobby is built in this scene";

    g.ScratchMainAbove(0.1f);
    g.FixedStep();
    ASSERT_EQ(gc.currentState, GameController::STATE_STARTED);
    g.Press("Top/BtnHome");
    ASSERT_EQ(g.transitions.size(), 2u);
    EXPECT_EQ(g.transitions[1].first, &g.At("PopUps/PopupLeave"));
    EXPECT_EQ(g.transitions[1].second, "POPUPIN");

    // This scratches the card already in play to its end, after which Home leads out directly
    // again.
    g.PlayCard();
    g.Press("Top/BtnHome");
    EXPECT_EQ(g.transitions.back().second, "POPUPOUT");
}

TEST(GameControllerPlay, AnOpenPopUpKeepsTheCardsInputOff) {
    GameScreen g;
    GameController& gc = g.Controller();
    gc.isPopUpOpen = true;  // what the trophy pop-up sets
    // The flag is applied in the fixed step, so one must pass before the strokes are expected to
    // do nothing.
    g.FixedStep();
    g.ScratchMainAbove(0.5f);
    g.FixedStep();
    EXPECT_EQ(g.MainSurface().ErasedFraction(), 0.f);
    gc.EnableCard();        // a stray enable is undone at the next fixed step
    // Without this step the stroke below would reach a card that the stray call has just enabled.
    g.FixedStep();
    g.ScratchMainAbove(0.5f);
    EXPECT_EQ(g.MainSurface().ErasedFraction(), 0.f);

    gc.isPopUpOpen = false;  // what closing it does
    // No fixed step follows: once the flag is down, EnableCard takes effect at once and the next
    // stroke erases.
    gc.EnableCard();
    g.ScratchMainAbove(0.2f);
    EXPECT_GT(g.MainSurface().ErasedFraction(), 0.2f);
}

TEST(GameControllerPlay, TheScratchCoinFollowsAFingerOnTheCard) {
    GameScreen g;
    Object& coin = g.At("ScratchCoin");
    EXPECT_FALSE(coin.IsActive());
    const Rect r = g.MainRect();
    // Well away from the centre where the finger goes down, so a coin that stayed at the first
    // touch would fail the position checks.
    const Vec2 at = r.Center() + Vec2{120, 20};
    g.input.Dispatch(PointerEvent::Down(r.Center(), 3));
    // No Up event is sent yet. The coin is placed during a frame, so the finger must still be held
    // down when that frame runs.
    g.input.Dispatch(PointerEvent::Move(at, 3));
    g.Frames(1);
    EXPECT_TRUE(coin.IsActive());
    EXPECT_TRUE(g.Controller().draggingItem);
    const Vec2 shown = RectMath::WorldPosition(coin);
    EXPECT_NEAR(shown.x, at.x, 0.5);
    EXPECT_NEAR(shown.y, at.y, 0.5);
    g.input.Dispatch(PointerEvent::Up(at, 3));
    g.Frames(1);
    EXPECT_FALSE(coin.IsActive());
    EXPECT_FALSE(g.Controller().draggingItem);
}
