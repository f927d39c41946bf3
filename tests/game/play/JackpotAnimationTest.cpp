// The jackpot celebration on the real layout and animator, driven by the
// manual clock: checkpoints and titles per level, the skip, the countdown,
// the close button, and the card it finishes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Text.h"
#include "game/play/CardGenerator.h"
#include "game/play/GameController.h"
#include "game/play/JackpotAnimation.h"
#include "game/play/Payout.h"
#include "game/play/PlayLinks.h"
#include "tests/game/screens/RewardScreensFixture.h"

namespace {
// One celebration under test, with a log of what its animator went through. The order of the
// members matters: j is bound to the celebration inside r, so r must be built first.
struct Celebrating {
    RewardScreens r;
    JackpotAnimation& j;
    std::vector<std::pair<std::string, double>> entered;  // states entered, with the amount at that moment

    Celebrating() : j(r.Celebration()) {
        // The amount is copied at the moment the state is entered, because currentvalue keeps
        // moving and could not be checked afterwards. The callback holds this object's address, so
        // a Celebrating stays where it was built.
        j.jackpotanimator->onStateEnter.Subscribe(this, [this](const std::string& s) { entered.emplace_back(s, j.currentvalue); });
    }
    // Starts the celebration through the link the game screen uses, not by a direct call, so the
    // linking is tested as well. A refusal fails the test.
    void Start(double value, int level) { ASSERT_TRUE(PlayLinks::Get().showJackpot(value, level)); }
    // The final state is recognised by its close button being active, not by the name of an
    // animator state.
    bool Final() const { return j.closebtn->Owner()->IsActiveInHierarchy(); }
    // Steps single frames so that it stops on the first frame of the final state, with the
    // countdown still at its start. The limit of 1800 frames, 30 s of manual time, turns a stuck
    // animation into a failure instead of an endless loop.
    void UntilFinal() {
        for (int i = 0; i < 60 * 30 && !Final(); ++i) r.g.Frames(1);
        ASSERT_TRUE(Final()) << "the celebration never reached its final state";
    }
    std::string Amount() const { return j.valuetxt->GetText(); }
    std::string Title() const { return j.titlevalue->GetText(); }
    std::string Warning() const { return j.warning->GetText(); }
    // Counts the states whose name starts with the prefix: rfind with position 0 can match only at
    // the start, and each match adds 1. Mind that "Jack" would count the "Jackout" states too.
    int Entered(const std::string& prefix) const {
        int n = 0;
        for (auto& [s, v] : entered) n += s.rfind(prefix, 0) == 0;
        return n;
    }
};

// Both conditions are needed, since a losing card can carry the jackpot icon as its prize icon
// without showing a copy of it.
bool JackpotWinner(const CardOutcome& c) { return c.winnerCard && c.generatedPrizeIconId == JACKPOT_ICON; }
}  // namespace

TEST(JackpotAnimation, EachLevelPassesItsCheckpointsAndEndsOnItsTitle) {
    const struct { int level; double value; const char* title; } cases[] = {
        {1, 1000, "BIG WIN"}, {2, 30000, "GREAT WIN"}, {3, 4000, "SUPER WIN"}, {4, 250000, "MEGA WIN"},
    };
    for (const auto& c : cases) {
        Celebrating s;
        s.Start(c.value, c.level);
        s.r.g.Advance(0.5);
        EXPECT_FALSE(s.j.counting) << "the intro plays first";
        EXPECT_EQ(s.Amount(), "0");
        EXPECT_EQ(s.Title(), "");
        s.UntilFinal();

        std::vector<std::pair<std::string, double>> checkpoints;
        // The exit states also begin with "Jack", so they are ruled out by name to leave only the
        // checkpoints.
        for (auto& e : s.entered)
            if (e.first.rfind("Jack", 0) == 0 && e.first.rfind("Jackout", 0) != 0) checkpoints.push_back(e);
        ASSERT_EQ(checkpoints.size(), size_t(c.level)) << "level " << c.level;
        for (int k = 1; k <= c.level; ++k) {
            EXPECT_EQ(checkpoints[size_t(k - 1)].first, "Jack" + std::to_string(k));
            // The checkpoints cut the value into level + 1 equal parts. For 4000 at level 3 they
            // fall at 1000, 2000 and 3000, and the last quarter is counted after the last
            // checkpoint.
            EXPECT_DOUBLE_EQ(checkpoints[size_t(k - 1)].second, c.value * k / (c.level + 1)) << "checkpoint " << k;
        }
        EXPECT_EQ(s.Title(), c.title);
        EXPECT_EQ(s.Amount(), JackpotAnimation::AmountText(c.value));
        EXPECT_EQ(s.j.currentlevel, c.level);
        EXPECT_EQ(s.Warning(), "fecha em 5 segundos");
        EXPECT_EQ(s.j.closebtn->Owner()->Find("Text")->GetComponent<Text>()->GetText(), "FECHAR");
    }
}

TEST(JackpotAnimation, AtACheckpointTheCountSlowsUntilTheStateRestoresIt) {
    Celebrating s;
    s.Start(1200, 2);
    // The usual increment of the count, here 600 / 180 = 3.33. Reaching a checkpoint cuts it to a
    // thirtieth, about 0.11, until the state puts it back.
    const double normal = 1200.0 / 2 / 180;
    while (s.j.currentlevel == 0) s.r.g.Frames(1);
    EXPECT_DOUBLE_EQ(s.j.valuetoadd, normal / 30);
    EXPECT_EQ(s.j.jackpotanimator->CurrentState(), "Jack1");
    s.r.g.Advance(0.7);  // past the state's setTimeAnime
    EXPECT_DOUBLE_EQ(s.j.valuetoadd, normal);
    EXPECT_EQ(s.Title(), "BIG WIN");
}

TEST(JackpotAnimation, APressDuringTheCountShowsTheFullAmountAndStartsTheCountdown) {
    Celebrating s;
    s.Start(123457, 4);
    s.r.g.Advance(1.6);  // intro over, counting
    ASSERT_TRUE(s.j.counting);
    // Guards the test itself: had the count already ended, the press below would prove nothing
    // about skipping.
    ASSERT_LT(s.j.currentvalue, 123457);
    s.r.g.Press(RewardScreens::CELEBRATION);
    EXPECT_TRUE(s.Final());
    EXPECT_FALSE(s.j.counting);
    EXPECT_EQ(s.Amount(), "123457");
    EXPECT_EQ(s.Title(), "MEGA WIN");
    EXPECT_EQ(s.j.currentlevel, 4);
    // The skip goes straight to the state of the full level, passing over the checkpoints not yet
    // reached.
    EXPECT_EQ(s.j.jackpotanimator->CurrentState(), "Jack4");
    EXPECT_FALSE(s.j.jackpotanimator->GetBool("startidle"));
    EXPECT_EQ(s.Warning(), "fecha em 5 segundos");

    // Slightly over a second, so that the first tick of the countdown has surely happened when the
    // text is read.
    s.r.g.Advance(1.01);
    EXPECT_EQ(s.Warning(), "fecha em 4 segundos");
    s.r.g.Press(RewardScreens::CELEBRATION);  // no skip any more: the countdown goes on
    EXPECT_EQ(s.Warning(), "fecha em 4 segundos");
    s.r.g.Advance(1.0);
    EXPECT_EQ(s.Warning(), "fecha em 3 segundos");
    EXPECT_EQ(s.r.completions, 0);
}

TEST(JackpotAnimation, TheCountdownRunsFiveToOneThenTheExitFinishesTheCard) {
    Celebrating s;
    s.Start(5000, 1);
    s.UntilFinal();
    for (int shown = 5; shown >= 1; --shown) {
        EXPECT_EQ(s.Warning(), "fecha em " + std::to_string(shown) + " segundos");
        EXPECT_TRUE(s.j.warning->Owner()->IsActiveInHierarchy());
        s.r.g.Advance(1.0);
    }
    // The loop has used up the five seconds; two more frames let the end of the countdown take
    // effect.
    s.r.g.Frames(2);
    EXPECT_FALSE(s.Final()) << "the close button goes with the countdown";
    // The exit state carries the level as its suffix, 1 here and 3 for a level 3 celebration.
    EXPECT_EQ(s.j.jackpotanimator->CurrentState(), "Jackout1");
    EXPECT_EQ(s.r.completions, 0) << "the card finishes when the exit has played";
    s.r.g.Advance(0.6);
    EXPECT_EQ(s.r.completions, 1);
    EXPECT_FALSE(s.r.Shown(RewardScreens::CELEBRATION));
}

TEST(JackpotAnimation, TheCloseButtonEndsItOnceAndCancelsTheAutomaticEnd) {
    Celebrating s;
    s.Start(5000, 3);
    s.UntilFinal();
    s.r.g.Advance(2.01);
    EXPECT_EQ(s.Warning(), "fecha em 3 segundos");
    s.r.g.Press(RewardScreens::CLOSE_BTN);
    EXPECT_EQ(s.j.jackpotanimator->CurrentState(), "Jackout3");
    // Far longer than the three seconds left on the countdown. If the close button had not
    // cancelled it, a second exit would show up in the counts below.
    s.r.g.Advance(10);
    EXPECT_EQ(s.Entered("Jackout"), 1);
    EXPECT_EQ(s.r.completions, 1);
    EXPECT_FALSE(s.r.Shown(RewardScreens::CELEBRATION));
}

TEST(JackpotAnimation, AReplayCountsAgainFromZero) {
    Celebrating s;
    s.Start(800, 2);
    s.UntilFinal();
    s.r.g.Press(RewardScreens::CLOSE_BTN);
    s.r.g.Advance(1);
    ASSERT_EQ(s.r.completions, 1);
    // Replays without giving a value or level, so those passed to Start must still be held: the
    // count ends again on 800 and the level 2 title.
    s.j.AnimateJackpot();
    EXPECT_TRUE(s.r.Shown(RewardScreens::CELEBRATION));
    EXPECT_EQ(s.Amount(), "0");
    EXPECT_EQ(s.Title(), "") << "no title before this count's first checkpoint";
    EXPECT_EQ(s.j.jackpotanimator->CurrentState(), "Intro");
    s.UntilFinal();
    EXPECT_EQ(s.Amount(), "800");
    EXPECT_EQ(s.Title(), "GREAT WIN");
}

TEST(JackpotAnimation, AJackpotCardCelebratesItsPrizeAndGetsItsNextButtonAtTheClose) {
    RewardScreens r;
    GameController& gc = r.g.Controller();
    // The seed has to be chosen before Init, which deals the card from it.
    r.g.SeedNextCard(JackpotWinner);
    gc.Init();
    const double bet = gc.betValues[size_t(gc.betStage)];
    r.g.PlayCard();
    ASSERT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    EXPECT_TRUE(gc.isPlayingJackpot);
    // The two waits bracket the 0.7 s delay: still hidden at 0.6 s, open by 0.8 s.
    r.g.Advance(0.6);
    EXPECT_FALSE(r.Shown(RewardScreens::CELEBRATION)) << "the celebration opens 0.7 s after the card completes";
    r.g.Advance(0.2);
    ASSERT_TRUE(r.Shown(RewardScreens::CELEBRATION));
    JackpotAnimation& j = r.Celebration();
    // The celebration is given the prize of one jackpot copy, 20 times the bet, rounded: 200000
    // for a bet of 10000.
    EXPECT_EQ(j.value, RoundHalfEven(bet * 20));
    EXPECT_EQ(j.level, 4);
    // Next stays blocked while celebrating, and the completion at the end of the exit frees it.
    EXPECT_FALSE(gc.btnNext->Interactable());
    EXPECT_EQ(r.completions, 0);

    r.g.Press(RewardScreens::CELEBRATION);  // during the intro
    r.g.Frames(1);
    EXPECT_FLOAT_EQ(FadeGroup::AlphaOf(r.g.At(RewardScreens::CELEBRATION)), 1) << "the skip lands on a whole pose";
    EXPECT_EQ(r.g.At(RewardScreens::CELEBRATION).Find("Panel")->rect.localScale.x, 1);
    r.g.Press(RewardScreens::CLOSE_BTN);
    r.g.Advance(0.6);
    EXPECT_EQ(r.completions, 1);
    EXPECT_TRUE(gc.btnNext->Interactable());
}

TEST(JackpotAnimation, AutoScratchWaitsForTheCelebrationThenDealsAtOnce) {
    RewardScreens r;
    GameController& gc = r.g.Controller();
    r.g.SeedNextCard(JackpotWinner);
    gc.Init();
    r.g.Press("Bottom/BtnAutoScratch");
    ASSERT_TRUE(gc.isAutoScratching);
    // Waits frame by frame because the automatic strokes take a time the test does not fix; ten
    // seconds is the limit.
    for (int i = 0; i < 60 * 10 && !r.Shown(RewardScreens::CELEBRATION); ++i) r.g.Frames(1);
    ASSERT_TRUE(r.Shown(RewardScreens::CELEBRATION));
    r.g.Advance(3);  // the prize script has long ended
    EXPECT_EQ(gc.currentState, GameController::STATE_COMPLETED) << "no next card while celebrating";
    // This press must come first, as it brings up the close button that the next one needs.
    r.g.Press(RewardScreens::CELEBRATION);
    r.g.Press(RewardScreens::CLOSE_BTN);
    r.g.Advance(0.55);  // the exit plays; at its end the next card is dealt
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    // The jackpot flag is cleared with the new card, while auto scratch stays on and carries over
    // to it.
    EXPECT_FALSE(gc.isPlayingJackpot);
    EXPECT_TRUE(gc.isAutoScratching);
}
