// Settling a card on the real game screen: what each match pays and how it
// is reported, the statistics, the celebration start, the order of the
// OnVerifyWin and OnCompleteScratching listeners, markers, effects and the
// covers' fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Text.h"
#include "game/play/CardGenerator.h"
#include "game/play/CardIcon.h"
#include "game/play/GameController.h"
#include "game/play/Payout.h"
#include "game/play/PlayLinks.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {
// A game screen on a fresh play (as a tier choice starts it) whose card is
// of a chosen kind, scratched clean; it completes at the next fixed step.
struct Dealt {
    // Declared before gc, which is bound to this screen's controller.
    GameScreen g;
    GameController& gc;
    double coinsBeforeSettling = 0;
    // The order matters: the wanted outcome is seeded before Init deals the card, and the
    // analytics are emptied after Init so that the counts cover the settling alone. Both areas are
    // then scratched above 95 percent, which leaves the card ready to complete.
    explicit Dealt(const std::function<bool(const CardOutcome&)>& accept, GameScreen::Options o = {})
        : g(o), gc(g.Controller()) {
        g.SeedNextCard(accept);
        gc.Init();
        g.analytics.events.clear();
        g.analytics.custom.clear();
        g.ScratchMainAbove(0.95f);
        g.ScratchPrizeAbove(0.95f);
        coinsBeforeSettling = g.Dao().coins;  // the bet is paid at the first fixed step, with the settling
    }
    // One fixed step charges the bet, completes the card and pays it; markers and celebrations
    // need further time.
    void Settle() { g.FixedStep(); }
    // Read from the table at the current stage, so it follows a test that changes either of them.
    double Bet() const { return gc.betValues[size_t(gc.betStage)]; }
    // Counts the board icons equal to the prize icon and multiplies by the unrounded prize value.
    // With no match the result is 0.
    double prizeQtdPaid() {  // what the card's matches paid in all
        const auto matches = std::count(gc.generatedIconsId.begin(), gc.generatedIconsId.end(), gc.generatedPrizeIconId);
        return PrizeValue(Bet(), g.Dao().prizeWinMultiplier[size_t(gc.generatedPrizeIconId)]) * double(matches);
    }
};

// A negative icon or number of copies means that any will do.
bool Kind(const CardOutcome& c, CardKind kind, int icon = -1, int copies = -1) {
    return c.kind == kind && (icon < 0 || c.generatedPrizeIconId == icon) && (copies < 0 || c.prizeQtd == copies);
}
}  // namespace

TEST(GameControllerPayout, EachMatchIsPaidAndReportedSeparately) {
    Dealt d([](const CardOutcome& c) { return Kind(c, CardKind::WINNER_LOW_PRIZE, 5, 2); });  // two x1.5
    ASSERT_EQ(d.gc.generatedPrizeIconId, 5);
    d.Settle();
    const double bet = d.Bet();
    // With a bet of 10K the two matches pay 15K each, so the balance ends 20K higher once the bet
    // is taken off.
    EXPECT_EQ(d.g.Dao().coins, d.coinsBeforeSettling - bet + 2 * 1.5 * bet);
    EXPECT_EQ(d.g.analytics.CountEvents("coins_earned"), 2);
    for (const auto& e : d.g.analytics.events)
        if (e.name == "coins_earned") {
            // Each event carries the value of one match, not the total of 3 times the bet.
            EXPECT_EQ(std::get<double>(e.parameters.at(0).value), 1.5 * bet);
        }
    EXPECT_EQ(d.g.analytics.CountCustom("coins_earned"), 4) << "with its value, then without, per match";
    EXPECT_EQ(d.g.analytics.CountEvents("wins"), 1);
    EXPECT_EQ(d.g.analytics.CountEvents("cards_finished"), 1);
    EXPECT_EQ(d.g.Dao().winsNumber, 1);
    // The biggest win is what the card paid in all, without taking off the bet.
    EXPECT_EQ(d.g.Dao().biggestWin, 3 * bet);
    EXPECT_EQ(d.g.sounds, std::vector<std::string>{"Win"});
}

TEST(GameControllerPayout, PayingBackExactlyTheBetIsNoWin) {
    // A consolation card with one copy of icon 4 (x1) pays the bet back.
    Dealt d([](const CardOutcome& c) { return Kind(c, CardKind::LOSER_ICON4, 4, 1); });
    // Read before settling, so the check does not depend on the number the fixture starts with.
    const int wins = d.g.Dao().winsNumber;
    d.Settle();
    EXPECT_EQ(d.g.Dao().coins, d.coinsBeforeSettling);
    EXPECT_EQ(d.g.analytics.CountEvents("coins_earned"), 1);
    // A win needs a payout above the bet. Here the coins are credited and reported, but 10K back
    // for 10K paid leaves the win count and the sound alone.
    EXPECT_EQ(d.g.analytics.CountEvents("wins"), 0);
    EXPECT_EQ(d.g.Dao().winsNumber, wins);
    EXPECT_TRUE(d.g.sounds.empty());
}

TEST(GameControllerPayout, TwoCopiesOfTheBetIconAreAWin) {
    Dealt d([](const CardOutcome& c) { return Kind(c, CardKind::LOSER_ICON4, 4, 2); });
    d.Settle();
    // Two copies pay twice the bet, which is one bet more than the card cost and therefore counts
    // as a win.
    EXPECT_EQ(d.g.Dao().coins, d.coinsBeforeSettling + d.Bet());
    EXPECT_EQ(d.g.analytics.CountEvents("wins"), 1);
}

TEST(GameControllerPayout, ANoMatchLoserPaysNothingButStillGivesExperience) {
    // The prize icon may be any here; what counts is that no board icon equals it.
    Dealt d([](const CardOutcome& c) { return c.kind == CardKind::LOSER_NO_MATCH; });
    const double biggest = d.g.Dao().biggestWin;
    const int wins = d.g.Dao().winsNumber;
    const double xp = d.g.Dao().xp;
    d.Settle();
    EXPECT_EQ(d.g.Dao().coins, d.coinsBeforeSettling - d.Bet());
    EXPECT_EQ(d.g.analytics.CountEvents("coins_earned"), 0);
    EXPECT_EQ(d.g.Dao().biggestWin, biggest);
    EXPECT_EQ(d.g.Dao().winsNumber, wins);
    // Experience follows the bet and not the result: a bet of 10K gives 10 times the multiplier.
    // The division is floored, so part of a thousand earns nothing.
    EXPECT_EQ(d.g.Dao().xp, xp + std::floor(d.Bet() / 1000) * d.g.Dao().expMultiplier);
    EXPECT_EQ(d.g.analytics.CountEvents("cards_finished"), 1);
    // Effects and markers can come some frames after the settling, so a second passes before their
    // absence is checked.
    d.g.Advance(1);
    EXPECT_FALSE(d.g.At("Card/SmallWinFx").IsActive());
    EXPECT_FALSE(d.g.At("Card/BigWinFx").IsActive());
    // An icon has two children of its own; a marker would be the third.
    for (CardIcon* icon : d.gc.generatedIcons) EXPECT_EQ(icon->Owner()->ChildCount(), 2u) << "no marker";
}

TEST(GameControllerPayout, BiggestWinComparesTheUnroundedTotal) {
    // Three copies of icon 1 (x0.25) at a bet of 10: 7.5 in all, shown as 2 + 2 + 2 on the card.
    Dealt d([](const CardOutcome& c) { return Kind(c, CardKind::LOSER_CONSOLATION, 1, 3); });
    // The table is replaced after the deal but before the step that charges and settles, so the
    // bet of 10 applies to both.
    d.gc.betValues = {10, 20, 30, 40, 50};
    d.gc.betStage = 0;
    d.gc.UpdatePrizeValues();
    d.g.Dao().biggestWin = 7.4;
    d.Settle();
    EXPECT_EQ(d.g.Dao().biggestWin, 7.5) << "three rounded values (2 + 2 + 2) would not beat 7.4";
}

TEST(GameControllerPayout, AnOrdinaryCardFinishesBeforeItIsPaid) {
    Dealt d([](const CardOutcome& c) { return Kind(c, CardKind::WINNER_LOW_PRIZE, 6); });
    // No balance is negative, so -1 would show that the listener had not run.
    double coinsAtFinish = -1;
    Subscriptions subs;
    // Records the balance at the moment of the event. The variable is captured by reference and
    // therefore declared before the subscription.
    subs.Add(d.g.Hub().OnCompleteScratching, &coinsAtFinish, [&] { coinsAtFinish = d.g.Dao().coins; });
    d.Settle();
    // The bet has already been charged when the listeners run, while the prize has not yet been
    // added.
    EXPECT_EQ(coinsAtFinish, d.coinsBeforeSettling - d.Bet()) << "OnCompleteScratching runs before the payout";
    EXPECT_GT(d.g.Dao().coins, coinsAtFinish);
    EXPECT_EQ(d.g.trophyChecks, 1) << "one trophy check per finished card";
    EXPECT_TRUE(d.g.ButtonAt("Bottom/BtnNext").IsInteractable());
    EXPECT_FALSE(d.g.ButtonAt("Bottom/BtnAutoScratch").Interactable()) << "off until the next card";
}

TEST(GameControllerPayout, MarkersAppearOneAfterAnotherOverTheMatches) {
    Dealt d([](const CardOutcome& c) { return Kind(c, CardKind::WINNER_LOW_PRIZE, 5, 2); });
    d.Settle();
    std::vector<CardIcon*> matches;
    // Collected in board order, which is also the order in which the markers are expected.
    for (size_t i = 0; i < d.gc.generatedIcons.size(); ++i)
        if (d.gc.generatedIconsId[i] == 5) matches.push_back(d.gc.generatedIcons[i]);
    ASSERT_EQ(matches.size(), 2u);
    // A marker is recognised by the name of the child it adds to the icon.
    auto marked = [](CardIcon* icon) { return icon->Owner()->Find("WinningNumber") != nullptr; };
    // The first marker is there after one frame; the second follows after a delay that the 0.2
    // seconds below cover.
    d.g.Frames(1);
    EXPECT_TRUE(marked(matches[0]));
    EXPECT_FALSE(marked(matches[1]));
    d.g.Advance(0.2);
    EXPECT_TRUE(marked(matches[1]));
    EXPECT_EQ(matches[1]->Owner()->Find("WinningNumber")->rect.rotation, 45.f);
    EXPECT_TRUE(d.g.At("Card/SmallWinFx").IsActive()) << "icons up to 6 flash the small effect";
    EXPECT_FALSE(d.g.At("Card/BigWinFx").IsActive());
    // Longer than the effect stays on, with nothing else done to end it.
    d.g.Advance(3);
    EXPECT_FALSE(d.g.At("Card/SmallWinFx").IsActive()) << "the effect switches itself off";
}

TEST(GameControllerPayout, MiddlePrizesFlashTheBigEffect) {
    Dealt d([](const CardOutcome& c) { return Kind(c, CardKind::WINNER_HIGH_PRIZE, 10); });
    d.Settle();
    // The effect is on straight after the fixed step, without any further frame.
    EXPECT_TRUE(d.g.At("Card/BigWinFx").IsActive());
    EXPECT_FALSE(d.g.At("Card/SmallWinFx").IsActive());
    EXPECT_TRUE(d.g.celebrations.empty());
}

TEST(GameControllerPayout, TopPrizesOnAWinnerCardAreCelebratedAndFinishWhenItCloses) {
    struct Case {
        int icon;
        int level;
    };
    // The level is the icon number less 10, from 1 for icon 11 to 4 for the jackpot icon 14.
    for (const Case c : {Case{11, 1}, Case{12, 2}, Case{13, 3}, Case{14, 4}}) {
        SCOPED_TRACE(c.icon);
        Dealt d([&](const CardOutcome& o) { return o.winnerCard && o.generatedPrizeIconId == c.icon; });
        // Taken after the deal and before the settling, as the base for the jackpot count below.
        const int jackpots = d.g.Dao().jackpotsNumber;
        d.Settle();
        const double each = PrizeValue(d.Bet(), d.g.Dao().prizeWinMultiplier[size_t(c.icon)]);
        // The sum has a single prize because these winner cards carry one match.
        EXPECT_EQ(d.g.Dao().coins, d.coinsBeforeSettling - d.Bet() + each) << "paid at once, before the celebration";
        // While this flag is set the next card stays locked, so a player cannot deal over a
        // celebration that is about to open.
        EXPECT_TRUE(d.gc.isPlayingJackpot);
        EXPECT_FALSE(d.g.ButtonAt("Bottom/BtnNext").IsInteractable());
        EXPECT_FALSE(d.g.At("Card/SmallWinFx").IsActive());
        EXPECT_FALSE(d.g.At("Card/BigWinFx").IsActive());
        EXPECT_EQ(d.g.trophyChecks, 0) << "the card is not finished yet";

        d.g.Advance(0.6);
        EXPECT_TRUE(d.g.celebrations.empty()) << "the celebration waits 0.7 s";
        // 0.6 and 0.2 seconds make 0.8, just past the wait of 0.7.
        d.g.Advance(0.2);
        ASSERT_EQ(d.g.celebrations.size(), 1u);
        // The celebration is given the rounded prize, whereas the balance above received the
        // unrounded one.
        EXPECT_EQ(d.g.celebrations[0].first, RoundHalfEven(each));
        EXPECT_EQ(d.g.celebrations[0].second, c.level);
        const bool jackpot = c.icon == 14;
        EXPECT_EQ(d.g.Dao().jackpotsNumber, jackpots + (jackpot ? 1 : 0));
        EXPECT_EQ(d.g.analytics.CountEvents("wins"), jackpot ? 2 : 1) << "the jackpot logs a second \"wins\"";

        // Closing is what finishes the card: it frees the next button and runs the trophy check
        // that was held back.
        d.g.CloseCelebration();
        EXPECT_TRUE(d.g.ButtonAt("Bottom/BtnNext").IsInteractable());
        EXPECT_EQ(d.g.trophyChecks, 1);
    }
}

TEST(GameControllerPayout, ATopPrizeIconOnALoserCardIsNotCelebrated) {
    // A loser's prize area may show a top icon as long as the board has no match, so the icon
    // number alone must not start a celebration.
    Dealt d([](const CardOutcome& c) { return c.kind == CardKind::LOSER_NO_MATCH && c.generatedPrizeIconId >= 11; });
    d.Settle();
    // Goes past the 0.7 second wait, so a celebration started by mistake would have shown up.
    d.g.Advance(1);
    EXPECT_TRUE(d.g.celebrations.empty());
    EXPECT_FALSE(d.gc.isPlayingJackpot);
    EXPECT_TRUE(d.g.ButtonAt("Bottom/BtnNext").IsInteractable());
}

TEST(GameControllerPayout, WithoutACelebrationScreenTheCardStillFinishes) {
    Dealt d([](const CardOutcome& c) { return c.winnerCard && c.generatedPrizeIconId == 12; }, {.celebration = false});
    d.Settle();
    // The card is held back at first even though there is no screen to open; it is released once
    // the wait is over.
    EXPECT_FALSE(d.g.ButtonAt("Bottom/BtnNext").IsInteractable());
    d.g.Advance(0.8);
    EXPECT_TRUE(d.g.ButtonAt("Bottom/BtnNext").IsInteractable()) << "nobody would ever close it";
}

TEST(GameControllerPayout, TheJackpotIconCanStandInTheLoserPrizeArea) {
    GameScreen g;
    g.SeedNextCard([](const CardOutcome& c) { return c.kind == CardKind::LOSER_NO_MATCH && c.generatedPrizeIconId == 14; });
    g.Controller().Init();
    EXPECT_EQ(g.Controller().generatedPrizeIconId, 14);
    EXPECT_FALSE(g.Controller().winnerCard);
    // An icon 14 on the board would be a match, and the card would no longer be a loser.
    for (int id : g.Controller().generatedIconsId) EXPECT_NE(id, 14);
}

TEST(GameControllerPayout, TheSmallEffectSaysWinOnlyWhenTheCardPaysMoreThanItsBet) {
    struct Case {
        const char* what;
        std::function<bool(const CardOutcome&)> accept;
        bool win;
    };
    // At a bet of 10K the four cards pay 2500, 10K, 20K and 30K. The first two do not exceed the
    // bet and show the amount, the last two show the text.
    const Case cases[] = {
        {"one cherry: a quarter of the bet back", [](const CardOutcome& c) { return Kind(c, CardKind::LOSER_CONSOLATION, 1, 1); }, false},
        {"one bell: the bet back", [](const CardOutcome& c) { return Kind(c, CardKind::LOSER_ICON4, 4, 1); }, false},
        {"two bells: twice the bet", [](const CardOutcome& c) { return Kind(c, CardKind::LOSER_ICON4, 4, 2); }, true},
        {"two clovers: three times the bet", [](const CardOutcome& c) { return Kind(c, CardKind::WINNER_LOW_PRIZE, 5, 2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dealt d(c.accept);
        d.Settle();
        const double paid = d.prizeQtdPaid();
        ASSERT_TRUE(d.g.At("Card/SmallWinFx").IsActive());
        // IsActiveSelf reads the child's own switch, so the result does not depend on whether its
        // parent is showing.
        EXPECT_EQ(d.g.At("Card/SmallWinFx/Text").IsActiveSelf(), c.win);
        const Object& amount = d.g.At("Card/SmallWinFx/Amount");
        EXPECT_EQ(amount.IsActiveSelf(), !c.win);
        if (!c.win) {
            // The total is passed with a multiplier of 1, which formats it as it is, in the same
            // style as the values on the card.
            EXPECT_EQ(amount.GetComponent<Text>()->GetText(), "+" + ValueText(paid, 1));
        }
    }
}

TEST(GameControllerPayout, AWinEffectLeavesWithItsCard) {
    Dealt d([](const CardOutcome& c) { return Kind(c, CardKind::WINNER_LOW_PRIZE, 8); });
    d.Settle();
    ASSERT_TRUE(d.g.At("Card/BigWinFx").IsActive());
    // Two frames leave the effect still running, so it is the press that has to end it and not its
    // own timer.
    d.g.Frames(2);
    d.g.Press("Bottom/BtnNext");
    EXPECT_EQ(d.gc.currentState, GameController::STATE_PAUSED) << "a fresh card is dealt";
    EXPECT_FALSE(d.g.At("Card/BigWinFx").IsActive()) << "BIG WIN! is not the fresh card's";
    EXPECT_FALSE(d.g.At("Card/SmallWinFx").IsActive());
}

TEST(GameControllerPayout, WhatIsLeftOfTheCoversFadesOutOnceTheCardIsComplete) {
    GameScreen g;
    GameController& gc = g.Controller();
    // A surface without a FadeGroup has not been faded and counts as fully opaque.
    auto alpha = [](const ScratchSurface& s) {
        const FadeGroup* f = s.Owner()->GetComponent<FadeGroup>();
        return f ? f->alpha : 1.f;
    };
    // The main area is scratched far enough here; the prize area at 0.2 is what keeps the card
    // from completing, and raising it to 0.45 below is enough.
    g.ScratchMainAbove(0.8f);
    g.ScratchPrizeAbove(0.2f);
    g.FixedStep();
    ASSERT_EQ(gc.currentState, GameController::STATE_STARTED);
    g.Advance(1);
    EXPECT_EQ(alpha(g.MainSurface()), 1.f) << "an unfinished card keeps its foil";
    g.ScratchPrizeAbove(0.45f);
    // Noted before the completing step, so that the fade can be shown to leave the scratched share
    // alone.
    const float main = g.MainSurface().ErasedFraction(), prize = g.PrizeSurface().ErasedFraction();
    g.FixedStep();
    ASSERT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    // The extra 0.05 seconds make sure the last frame of the fade has run.
    g.Advance(GameController::COVER_FADE_SECONDS + 0.05);
    EXPECT_EQ(alpha(g.MainSurface()), 0.f);
    EXPECT_EQ(alpha(g.PrizeSurface()), 0.f);
    EXPECT_EQ(g.MainSurface().ErasedFraction(), main) << "only the look goes";
    EXPECT_EQ(g.PrizeSurface().ErasedFraction(), prize);
    g.Press("Bottom/BtnNext");
    // A deal has to undo both the fade and the scratching; with the alpha left at 0 the fresh card
    // would lie open.
    EXPECT_EQ(alpha(g.MainSurface()), 1.f) << "the next card comes fully covered";
    EXPECT_EQ(g.MainSurface().ErasedFraction(), 0.f);
}
