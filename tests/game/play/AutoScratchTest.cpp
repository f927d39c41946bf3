// Automatic scratching on the real game screen: the scripted strokes, the
// 1 s and 0.8 s waits of the cycle, stopping (in every state it can be
// asked for), the hold during a celebration, and the two ways a cycle could
// strand the player.
#include <gtest/gtest.h>

#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/play/AutoScratch.h"
#include "game/play/CardGenerator.h"
#include "game/play/GameController.h"
#include "game/play/PlayLinks.h"
#include "game/play/ScratchAnimation.h"
#include "game/ui/LocalizationManager.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {
// Path of the button from the game screen's root; Label() appends the child "/Text" to it.
const char* AUTO = "Bottom/BtnAutoScratch";

// Records when the hub's events of one automatic card arrive, in game time.
struct Cycle {
    GameScreen& g;
    std::vector<double> verified, completedAuto, newGames, notEnough;
    // The handlers capture `this`, so a Cycle must stay where it was built and has to be declared
    // after its GameScreen, which makes it the first of the two to be destroyed.
    Subscriptions subs;
    explicit Cycle(GameScreen& screen) : g(screen) {
        auto now = [this] { return g.scene.GetClock().time; };
        subs.Add(g.Hub().OnVerifyWin, this, [this, now] { verified.push_back(now()); });
        subs.Add(g.Hub().OnCompleteAutoScratch, this, [this, now] { completedAuto.push_back(now()); });
        subs.Add(g.Hub().OnStartNewGame, this, [this, now] { newGames.push_back(now()); });
        subs.Add(g.Hub().OnNotEnoughCoins, this, [this, now] { notEnough.push_back(now()); });
    }
    // Frames until `done` holds (at most `limit` seconds); false when it never did.
    template <class Done>
    bool Until(Done done, double limit = 10) {
        // The condition is tested before each frame, so one that already holds costs no game time.
        // A limit of 10 allows about 600 frames, and the last frame's effect is still seen by the
        // check after the loop.
        for (double t = 0; t < limit; t += 1.0 / 60) {
            if (done()) return true;
            g.Frames(1);
        }
        return done();
    }
};

AutoScratch& Auto(GameScreen& g) { return *g.At(AUTO).GetComponent<AutoScratch>(); }
std::string Label(GameScreen& g) { return g.At(std::string(AUTO) + "/Text").GetComponent<Text>()->GetText(); }
// Auto-scratch pressed and a second on: its first card is in play.
void StartAutomaticCard(GameScreen& g) {
    g.Press(AUTO);
    g.Advance(1);
    // A failed ASSERT_ only returns from this helper. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that their own test stops as well.
    ASSERT_EQ(g.Controller().currentState, GameController::STATE_STARTED);
}
}  // namespace

TEST(AutoScratch, OneWholeAutomaticCardAndTheStartOfTheNext) {
    GameScreen g;
    GameController& gc = g.Controller();
    Cycle cycle(g);
    const double coins = g.Dao().coins;
    const double bet = gc.currentBet;
    // Kept to tell by address whether the controller has moved on to another card.
    Object* firstCard = gc.scratchCardScene;

    g.Press(AUTO);
    EXPECT_TRUE(gc.isAutoScratching);
    EXPECT_EQ(Auto(g).currentState, AutoScratch::STATE_AUTOSCRATCHING);
    EXPECT_EQ(Label(g), "Stop auto scratch");
    EXPECT_TRUE(gc.cardAnimationComp->IsActive);
    const double start = g.scene.GetClock().time;

    // The main script starts the play at its first erased pixels.
    g.Frames(3);
    EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);
    // The bet is taken when play starts, not when the card is dealt, so one bet is gone after the
    // first erased pixels.
    EXPECT_EQ(g.Dao().coins, coins - bet);

    // 22 strokes at speed 8 (8 frames each), then the prize script takes over.
    ASSERT_TRUE(cycle.Until([&] { return gc.cardAnimationPrizeComp->IsActive; }));
    const double mainTook = g.scene.GetClock().time - start;
    // 22 * 8 = 176 frames, or about 2.93 s. The margin is three frames, 0.05 s, for the start and
    // the polling in Until.
    EXPECT_NEAR(mainTook, 22 * 8 / 60.0, 3 / 60.0);
    EXPECT_FALSE(gc.cardAnimationComp->IsActive);
    EXPECT_GT(g.MainSurface().ErasedFraction(), 0.75f) << "the main script alone clears the main threshold";
    EXPECT_EQ(gc.currentState, GameController::STATE_STARTED) << "the prize area still needs 0.854";

    // The card completes during the prize script, above the auto-scratch threshold.
    ASSERT_TRUE(cycle.Until([&] { return !cycle.verified.empty(); }));
    EXPECT_GT(g.PrizeSurface().ErasedFraction(), 0.854f);
    EXPECT_TRUE(gc.cardAnimationPrizeComp->IsActive) << "completion comes before the script's end";
    EXPECT_FALSE(g.ButtonAt(AUTO).Interactable());
    EXPECT_FALSE(g.ButtonAt("Bottom/BtnNext").Interactable()) << "no next button while auto-scratching";

    // The end of the prize script; the next card 0.8 s later.
    ASSERT_TRUE(cycle.Until([&] { return !cycle.completedAuto.empty(); }));
    // The prize script adds 6 strokes of 13 frames, 78 in all. Together with the main script that
    // is 254 frames, about 4.23 s from the press, give or take four frames.
    EXPECT_NEAR(cycle.completedAuto[0] - start, (22 * 8 + 6 * 13) / 60.0, 4 / 60.0);
    // 0.75 s stops just short of the 0.8 s wait, which pins its lower side. The next 0.2 s window
    // then has to contain the deal.
    g.Advance(0.75);
    EXPECT_EQ(gc.scratchCardScene, firstCard);
    EXPECT_TRUE(cycle.newGames.empty()) << "the next card is not dealt yet";
    ASSERT_TRUE(cycle.Until([&] { return cycle.newGames.size() == 1; }, 0.2));
    // Both times come from the game clock, so a frame and a half, 0.025 s, is enough slack for
    // rounding to whole frames.
    EXPECT_NEAR(cycle.newGames[0] - cycle.completedAuto[0], 0.8, 1.5 / 60);
    EXPECT_NE(gc.scratchCardScene, firstCard);
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    EXPECT_TRUE(g.ButtonAt(AUTO).Interactable());
    EXPECT_FALSE(g.ButtonAt("Bottom/Bet/BtnAdd").Interactable()) << "the bet stays while auto-scratching";

    // The new card's main script starts 1 s after it was dealt.
    g.Advance(0.95);
    EXPECT_FALSE(gc.cardAnimationComp->IsActive);
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    ASSERT_TRUE(cycle.Until([&] { return gc.cardAnimationComp->IsActive; }, 0.1));
    g.Frames(3);
    EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);
    // The second card has only just been started, so cardsPlayed counts cards at their start and
    // not at their completion.
    EXPECT_EQ(g.Dao().cardsPlayed, 2);
}

TEST(AutoScratch, AStopAskedForFinishesTheCardThenStops) {
    GameScreen g;
    GameController& gc = g.Controller();
    Cycle cycle(g);
    ASSERT_NO_FATAL_FAILURE(StartAutomaticCard(g));

    // A second press during play asks for a stop. It clears autoScratchNextCard at once but leaves
    // isAutoScratching set, so the scripts still carry this card to its end.
    g.Press(AUTO);
    EXPECT_EQ(Auto(g).currentState, AutoScratch::STATE_WAIT);
    EXPECT_EQ(Label(g), "Wait");
    EXPECT_EQ(g.At(AUTO).GetComponent<Image>()->color, Color::Black());
    EXPECT_FALSE(g.ButtonAt(AUTO).Interactable());
    EXPECT_FALSE(gc.autoScratchNextCard);
    EXPECT_TRUE(gc.isAutoScratching) << "the card in play is still finished automatically";

    Auto(g).StartAutoScratch();  // a press while waiting (the button is off; the call itself does nothing)
    EXPECT_EQ(Auto(g).currentState, AutoScratch::STATE_WAIT);

    ASSERT_TRUE(cycle.Until([&] { return !cycle.completedAuto.empty(); }));
    // All of this must hold at the moment OnCompleteAutoScratch has been seen. The label and state
    // go back to stopped before the next card is dealt, not along with it.
    EXPECT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    EXPECT_EQ(Auto(g).currentState, AutoScratch::STATE_STOPPED);
    EXPECT_FALSE(gc.isAutoScratching);
    EXPECT_EQ(Label(g), "Auto scratch");

    // The next card still follows after 0.8 s, for manual play.
    ASSERT_TRUE(cycle.Until([&] { return cycle.newGames.size() == 1; }, 0.9));
    EXPECT_TRUE(g.ButtonAt("Bottom/Bet/BtnAdd").Interactable());
    EXPECT_TRUE(g.ButtonAt(AUTO).Interactable());
    // Two seconds is twice the pause that comes before an automatic card's script, so a script
    // that was still scheduled would have shown itself.
    g.Advance(2);
    EXPECT_FALSE(gc.cardAnimationComp->IsActive) << "no script starts after a stop";
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
}

TEST(AutoScratch, WhileTheNextCardIsDueAfterAStopTheNextButtonStaysOff) {
    // The stop asked for in the middle of the card, or the network lost in
    // the 0.8 s before the next card: either way that card comes by itself.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "no network during the wait" : "stop asked for");
        GameScreen g;
        GameController& gc = g.Controller();
        Cycle cycle(g);
        g.Press(AUTO);
        g.Advance(1);
        // In the stop case the press lands while the card is in play. The network case leaves the
        // cycle running and cuts it off later, between two cards.
        if (!network) g.Press(AUTO);
        ASSERT_TRUE(cycle.Until([&] { return !cycle.completedAuto.empty(); }));
        if (network) {
            // 0.3 s lies inside the 0.8 s wait, so the deal is already due when the network goes.
            g.Advance(0.3);
            g.Hub().CallNoInternet();
        }
        EXPECT_FALSE(gc.isAutoScratching);
        int framesOn = 0;
        for (double waited = 0; cycle.newGames.empty() && waited < 0.9; waited += 1.0 / 60) {
            // The bool adds 0 or 1, so framesOn counts every frame on which the button could have
            // been pressed. A single frame matters here, because a press then would compete with
            // the deal that is coming by itself.
            framesOn += g.ButtonAt("Bottom/BtnNext").IsInteractable();
            g.Frames(1);
        }
        EXPECT_EQ(framesOn, 0) << "frames with the next button on before the automatic next card";
        ASSERT_EQ(cycle.newGames.size(), 1u);
        // The time is still measured from the card's end. Losing the network 0.3 s into the wait
        // must neither restart it nor cut it short.
        EXPECT_NEAR(cycle.newGames[0] - cycle.completedAuto[0], 0.8, 1.5 / 60);
        EXPECT_FALSE(g.ButtonAt("Bottom/BtnNext").IsInteractable());
        EXPECT_TRUE(g.ButtonAt("Bottom/Bet/BtnAdd").IsInteractable());
    }
}

TEST(AutoScratch, AStopPressedAfterTheCardCompletedOffersTheNextButton) {
    GameScreen g;
    GameController& gc = g.Controller();
    Cycle cycle(g);
    g.Press(AUTO);
    // Between OnVerifyWin and OnCompleteAutoScratch the card is complete while its prize script
    // still runs. This test is about a stop that falls in that gap.
    ASSERT_TRUE(cycle.Until([&] { return !cycle.verified.empty(); }));
    ASSERT_TRUE(gc.cardAnimationPrizeComp->IsActive) << "the prize script is still running";
    ASSERT_FALSE(g.ButtonAt("Bottom/BtnNext").IsInteractable());

    Auto(g).StartAutoScratch();  // the stop (its button is off from completion on, but the press can land first)

    EXPECT_EQ(Auto(g).currentState, AutoScratch::STATE_STOPPED) << "a stop on a complete card takes effect at once";
    EXPECT_FALSE(gc.isAutoScratching);
    EXPECT_FALSE(gc.cardAnimationPrizeComp->IsActive);
    // What is left of the prize script, at most 78 frames or 1.3 s, plus the 0.8 s wait comes to
    // 2.1 s. Three seconds would therefore show a card dealt in spite of the stop.
    g.Advance(3);
    EXPECT_TRUE(cycle.completedAuto.empty());
    EXPECT_TRUE(cycle.newGames.empty()) << "no card is dealt by itself";
    EXPECT_TRUE(g.ButtonAt("Bottom/BtnNext").IsInteractable()) << "the player is not left without a way on";

    g.Press("Bottom/BtnNext");
    // No frame is run between the press and this check, so the deal has to happen within the press
    // itself.
    EXPECT_EQ(cycle.newGames.size(), 1u);
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    EXPECT_TRUE(g.ButtonAt("Bottom/Bet/BtnAdd").IsInteractable());
}

TEST(AutoScratch, ScriptsThatEndShortOfTheThresholdsStillFinishTheCard) {
    GameScreen g;
    GameController& gc = g.Controller();
    Cycle cycle(g);
    g.Press(AUTO);
    // The press has already started the main script, so it is shortened while running: 2 strokes
    // of 22 are left here and 1 of 6 in the prize script. Neither area can reach its threshold
    // that way.
    gc.cardAnimationComp->Scratches.resize(2);       // a script that misses most of the card
    gc.cardAnimationPrizeComp->Scratches.resize(1);
    ASSERT_TRUE(cycle.Until([&] { return !cycle.completedAuto.empty(); }));
    EXPECT_EQ(gc.currentState, GameController::STATE_COMPLETED) << "finished, not stranded in STATE_STARTED";
    // Finishing the card by force must go through the normal check once: one verification, one
    // analytics event, and a main surface that is erased completely.
    EXPECT_EQ(cycle.verified.size(), 1u);
    EXPECT_EQ(g.analytics.CountEvents("cards_finished"), 1);
    EXPECT_EQ(g.MainSurface().ErasedFraction(), 1.f);

    // And the cycle goes on as usual, with full scripts on the next card.
    ASSERT_TRUE(cycle.Until([&] { return cycle.newGames.size() == 1; }, 0.9));
    // The pointer is read again from the controller and now leads to the new card's script, which
    // the resize above did not touch.
    EXPECT_EQ(gc.cardAnimationComp->Scratches.size(), 22u);
    ASSERT_TRUE(cycle.Until([&] { return gc.currentState == GameController::STATE_STARTED; }, 1.2));
    EXPECT_TRUE(gc.isAutoScratching);
}

TEST(AutoScratch, ACelebrationHoldsTheCycleUntilItCloses) {
    GameScreen g;
    GameController& gc = g.Controller();
    // Seeds the generator so that the next card meets the condition, here a winner with icon 13.
    // The Init that follows deals again, so the card in play is one drawn after the seeding.
    g.SeedNextCard([](const CardOutcome& c) { return c.winnerCard && c.generatedPrizeIconId == 13; });
    gc.Init();
    Cycle cycle(g);
    g.Press(AUTO);
    ASSERT_TRUE(cycle.Until([&] { return !cycle.completedAuto.empty(); }));
    EXPECT_TRUE(gc.isPlayingJackpot);
    // Far longer than the 0.8 s wait, so a deal that ignored the celebration would have happened
    // by now.
    g.Advance(5);
    EXPECT_EQ(g.celebrations.size(), 1u);
    EXPECT_TRUE(cycle.newGames.empty()) << "no card while the celebration plays";
    EXPECT_EQ(gc.currentState, GameController::STATE_COMPLETED);

    g.CloseCelebration();
    EXPECT_EQ(cycle.newGames.size(), 1u) << "the next card follows at once, without the 0.8 s pause";
    EXPECT_FALSE(gc.isPlayingJackpot);
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    // Only the wait before the deal is skipped. The new card still has its 1 s pause before the
    // script starts.
    ASSERT_TRUE(cycle.Until([&] { return gc.cardAnimationComp->IsActive; }, 1.1));
}

TEST(AutoScratch, RunningOutOfCoinsStopsItAndOpensTheNoCoinsPopUp) {
    GameScreen g({.coins = 10000});  // exactly one lowest bet
    GameController& gc = g.Controller();
    // A losing card without a match pays nothing. The balance goes from 10000 to 0 with the first
    // bet, and the second card cannot be paid for.
    g.SeedNextCard([](const CardOutcome& c) { return c.kind == CardKind::LOSER_NO_MATCH; });
    gc.Init();
    Cycle cycle(g);
    g.Press(AUTO);
    // The first card takes about 4.23 s and the wait 0.8 s, together about 5 s, so the limit of 6
    // s leaves some room.
    ASSERT_TRUE(cycle.Until([&] { return !cycle.notEnough.empty(); }, 6));
    EXPECT_FALSE(gc.isAutoScratching);
    EXPECT_EQ(Auto(g).currentState, AutoScratch::STATE_STOPPED);
    // Stops the test before back() is called on an empty list, which would be undefined behaviour.
    ASSERT_FALSE(g.transitions.empty());
    EXPECT_EQ(g.transitions.back().first, &g.At("PopUps/NoCoinsPopUp"));
    g.Advance(2);
    // After two more seconds the balance is 0 and one card has been played, so the refused card
    // was neither started nor charged.
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    EXPECT_FALSE(gc.cardAnimationComp->IsActive);
    EXPECT_EQ(g.Dao().coins, 0);
    EXPECT_EQ(g.Dao().cardsPlayed, 1);
}

TEST(AutoScratch, StartingOnAPartlyScratchedCardFinishesItAndPaysOnce) {
    GameScreen g;
    GameController& gc = g.Controller();
    Cycle cycle(g);
    const double coins = g.Dao().coins;
    g.ScratchMainAbove(0.2f);
    // The scratch alone changes the surface. The fixed step lets the game notice it and start the
    // play, which takes the bet before auto-scratch is pressed.
    g.FixedStep();
    ASSERT_EQ(gc.currentState, GameController::STATE_STARTED);
    g.Press(AUTO);
    ASSERT_TRUE(cycle.Until([&] { return !cycle.verified.empty(); }));
    EXPECT_EQ(g.Dao().cardsPlayed, 1);
    EXPECT_EQ(g.analytics.CountEvents("coins_bet"), 1);
    // This test does not choose the card, so the prize is read from the coins_earned events. With
    // none, `paid` stays 0 and the balance must be exactly one bet lower. A second payment or a
    // second bet would break the equation.
    double paid = 0;
    for (const auto& e : g.analytics.events)
        if (e.name == "coins_earned") paid += std::get<double>(e.parameters.at(0).value);
    EXPECT_EQ(g.Dao().coins, coins - gc.currentBet + paid);
}

TEST(AutoScratch, TheLeavePopUpStopsItAfterTheCardInPlay) {
    GameScreen g;
    GameController& gc = g.Controller();
    Cycle cycle(g);
    ASSERT_NO_FATAL_FAILURE(StartAutomaticCard(g));
    g.Press("Top/BtnHome");
    ASSERT_TRUE(cycle.Until([&] { return g.At("PopUps/PopupLeave").IsActiveInHierarchy(); }, 1));
    EXPECT_FALSE(gc.autoScratchNextCard) << "no next card is dealt while the player decides";
    const Text& message = *g.At("PopUps/PopupLeave/Panel/Message").GetComponent<Text>();
    EXPECT_NE(message.GetText().find("paid"), std::string::npos) << message.GetText();
    // Read while the card is in play, after its bet was taken. From here a prize may raise the
    // balance, and any drop would mean another bet.
    const double coins = g.Dao().coins;
    ASSERT_TRUE(cycle.Until([&] { return !cycle.completedAuto.empty(); }));
    // Five seconds cover the 0.8 s wait and the 1 s pause, so both a further deal and a further
    // script would have had time to happen.
    g.Advance(5);
    EXPECT_FALSE(gc.isAutoScratching);
    EXPECT_FALSE(gc.cardAnimationComp->IsActive) << "no script runs behind the pop-up";
    EXPECT_LE(cycle.newGames.size(), 1u) << "at most the next card dealt for manual play";
    EXPECT_NE(gc.currentState, GameController::STATE_STARTED) << "and no bet paid for it";
    EXPECT_GE(g.Dao().coins, coins) << "no bet paid behind the pop-up";
    EXPECT_EQ(message.GetText(), "Nothing is at stake now: leaving costs nothing.")
        << "the pop-up no longer speaks of a paid bet";
}

TEST(AutoScratch, NoNetworkAndLeavingTheScreenStopIt) {
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "screen hidden" : "no network");
        GameScreen g;
        GameController& gc = g.Controller();
        g.Press(AUTO);
        // Half a second in, the main script of about 2.93 s is still running, so the cycle is
        // interrupted in the middle of a stroke sequence.
        g.Advance(0.5);
        if (leave)
            g.screen->SetActive(false);
        else
            g.Hub().CallNoInternet();
        // No frame runs between the interruption and these checks, so the stop has to take effect
        // inside the call. A hidden screen could not rely on a later update to do it.
        EXPECT_FALSE(gc.isAutoScratching);
        EXPECT_EQ(Auto(g).currentState, AutoScratch::STATE_STOPPED);
        EXPECT_FALSE(gc.cardAnimationComp->IsActive);
        EXPECT_FALSE(gc.cardAnimationComp->IsComplete);
        EXPECT_FALSE(gc.cardAnimationPrizeComp->IsComplete) << "a later start must not take the prize script as done";
        EXPECT_EQ(Label(g), "Auto scratch");
    }
}

TEST(AutoScratch, AStopDuringTheOneSecondPauseStartsNoScript) {
    GameScreen g;
    GameController& gc = g.Controller();
    Cycle cycle(g);
    g.Press(AUTO);
    ASSERT_TRUE(cycle.Until([&] { return cycle.newGames.size() == 1; }));
    // Half of the 1 s pause has passed when the network goes. The further second reaches 1.5 s
    // after the deal, well beyond the point where the script would have started.
    g.Advance(0.5);
    g.Hub().CallNoInternet();
    g.Advance(1);
    EXPECT_FALSE(gc.cardAnimationComp->IsActive);
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED) << "the new card is not scratched, so not paid";
}

TEST(AutoScratch, TheButtonTextFollowsTheLanguage) {
    GameScreen g;
    g.Press(AUTO);
    EXPECT_EQ(Label(g), "Stop auto scratch");
    // The manager comes after the screen here, so it is told the language
    // before the event that the button hears.
    auto* manager = g.scene.CreateObject("Localization")
                        ->AddComponent<LocalizationManager>("Stop auto scratch,Parar automático,Stop auto scratch", "en_US");
    // The language has to be stored before UpdateLanguage, and the event sent last. Sent earlier,
    // it would make the button fetch its text while the manager still held the old language.
    g.Dao().language = "pt_br";
    manager->UpdateLanguage();
    g.Hub().CallLanguageSelected();
    EXPECT_EQ(Label(g), "Parar automático");
    // Black marks the waiting state. Redrawing the label in another language must leave a running
    // cycle's button white.
    EXPECT_EQ(g.At(AUTO).GetComponent<Image>()->color, Color::White());
}
