// Bets on the real game screen: stepping through the tier's table with the
// two bet buttons, the coin checks, and re-pricing the dealt card.
#include <gtest/gtest.h>

#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/play/CardIcon.h"
#include "game/play/GameController.h"
#include "game/play/Payout.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {
// Paths of the two bet buttons within the screen, as Press and ButtonAt take them.
const char* ADD = "Bottom/Bet/BtnAdd";
const char* SUBTRACT = "Bottom/Bet/BtnSubtract";

// Counts how often an event is raised. It is subscribed by address, so declare it before the
// Subscriptions that refers to it; it then outlives them.
struct Counter {
    int count = 0;
    void Hit() { ++count; }
};
}  // namespace

// A betId of 1 selects the mediumBet table, and the controller starts at its stage 0 with a card
// already dealt but not yet paid.
TEST(GameControllerBet, StartsAtTheTiersFirstBet) {
    GameScreen g({.betId = 1});
    GameController& gc = g.Controller();
    const auto& medium = g.Dao().cards[0].mediumBet;
    // The size is asserted first because std::equal, given three iterators, does not check how
    // long the second range is.
    ASSERT_EQ(gc.betValues.size(), 5u);
    EXPECT_TRUE(std::equal(medium.begin(), medium.end(), gc.betValues.begin()));
    EXPECT_EQ(gc.betStage, 0);
    EXPECT_EQ(gc.currentBet, medium[0]);
    EXPECT_EQ(g.At("Bottom/Bet/BetText").GetComponent<Text>()->GetText(), "100K");
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    EXPECT_FALSE(g.ButtonAt("Bottom/BtnNext").Interactable());
    EXPECT_EQ(gc.generatedIcons.size(), 14u);
}

TEST(GameControllerBet, StepsThroughTheTableWithTheButtons) {
    // Low tier of the first game: 10K, 20K, 30K, 40K, 50K.
    struct Case {
        const char* name;
        double coins;
        int startStage;
        const char* button;
        int stage;            // after the press
        int notEnough;        // OnNotEnoughCoins raised
    };
    // The coins are compared with the bet the press would move to: from stage 1, 25000 is short of
    // the 30K of stage 2, while exactly 30000 will do. The wrap from 4 to 0 asks for no coins; the
    // wrap from 0 to 4 asks for the full 50K.
    const Case cases[] = {
        {"add steps up when affordable", 150000, 1, ADD, 2, 0},
        {"add on the highest wraps to the lowest without a coin check", 0, 4, ADD, 0, 0},
        {"add to an unaffordable bet stays and says so", 25000, 1, ADD, 1, 1},
        {"add to exactly the balance is affordable", 30000, 1, ADD, 2, 0},
        {"subtract steps down without a coin check", 0, 3, SUBTRACT, 2, 0},
        {"subtract on the lowest wraps to the highest when affordable", 50000, 0, SUBTRACT, 4, 0},
        {"subtract on the lowest stays when the highest is unaffordable", 49999, 0, SUBTRACT, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameScreen g;
        GameController& gc = g.Controller();
        // Setting the stage directly leaves currentBet at the first bet. The press has to bring it
        // in line with the stage, even when the step is refused.
        gc.betStage = c.startStage;
        g.Dao().coins = c.coins;
        Counter notEnough, changed;
        Subscriptions subs;
        subs.Add(g.Hub().OnNotEnoughCoins, &notEnough, &Counter::Hit);
        subs.Add(g.Hub().OnChangeBet, &changed, &Counter::Hit);

        g.Press(c.button);

        EXPECT_EQ(gc.betStage, c.stage);
        EXPECT_EQ(gc.currentBet, gc.betValues[size_t(c.stage)]);
        EXPECT_EQ(notEnough.count, c.notEnough);
        EXPECT_EQ(changed.count, 1) << "the card is re-priced even when the stage did not move";
        EXPECT_EQ(g.Dao().coins, c.coins) << "stepping the bet charges nothing";
    }
}

TEST(GameControllerBet, ABetChangeRepricesTheDealtCardInPlace) {
    GameScreen g;
    GameController& gc = g.Controller();
    // Copies, not references, so that they still hold the state before the press.
    const std::vector<int> ids = gc.generatedIconsId;
    const std::vector<CardIcon*> icons = gc.generatedIcons;
    const int prize = gc.generatedPrizeIconId;

    g.Press(ADD);  // 10K -> 20K

    ASSERT_EQ(gc.currentBet, 20000);
    EXPECT_EQ(gc.generatedIconsId, ids) << "the card keeps its icons";
    EXPECT_EQ(gc.generatedIcons, icons) << "and the very same icon objects";
    for (size_t i = 0; i < icons.size(); ++i)
        EXPECT_EQ(icons[i]->prizeValue->GetText(), ValueText(20000, g.Dao().prizeWinMultiplier[size_t(ids[i])]));
    EXPECT_EQ(gc.generatedPrizeIcon->prizeValue->GetText(), ValueText(20000, g.Dao().prizeWinMultiplier[size_t(prize)]));
}

TEST(GameControllerBet, ValueTextsRoundHalvesToEven) {
    GameScreen g;
    GameController& gc = g.Controller();
    // At a bet of 10, icon 1 (x0.25) is worth 2.5 and icon 3 (x0.75) 7.5.
    gc.generatedIconsId[0] = 1;
    gc.generatedIconsId[1] = 3;
    // Bets chosen so that a quarter and three quarters of them end in exactly one half.
    gc.betValues = {10, 30, 50, 70, 90};
    gc.betStage = 0;
    // The bet is taken from betValues at betStage, so setting these two is enough before this
    // call.
    gc.UpdatePrizeValues();
    // Rounding halves up would give 3 here and 13 at a bet of 50. The values of icon 3, 7.5 and
    // 37.5, go up to 8 and 38 under either rule.
    EXPECT_EQ(gc.generatedIcons[0]->prizeValue->GetText(), "2");
    EXPECT_EQ(gc.generatedIcons[1]->prizeValue->GetText(), "8");
    gc.betStage = 2;  // 12.5 and 37.5
    gc.UpdatePrizeValues();
    EXPECT_EQ(gc.generatedIcons[0]->prizeValue->GetText(), "12");
    EXPECT_EQ(gc.generatedIcons[1]->prizeValue->GetText(), "38");
}

TEST(GameControllerBet, TheBetButtonsGoOffAtTheFirstScratchAndComeBackWithTheNextCard) {
    GameScreen g;
    GameController& gc = g.Controller();
    EXPECT_TRUE(g.ButtonAt(ADD).IsInteractable());
    // Just over one percent of the main area is enough to start the card once a fixed step has
    // run.
    g.ScratchMainAbove(0.01f);
    g.FixedStep();
    EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);
    EXPECT_FALSE(g.ButtonAt(ADD).IsInteractable());
    EXPECT_FALSE(g.ButtonAt(SUBTRACT).IsInteractable());
    const int stage = gc.betStage;
    // A press on the switched-off button has to be ignored, not just drawn differently.
    g.Press(ADD);
    EXPECT_EQ(gc.betStage, stage) << "a paid card's bet cannot move";

    // Finishes the started card, since the next one can be dealt after completion.
    g.PlayCard();
    ASSERT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    g.Press("Bottom/BtnNext");
    EXPECT_EQ(gc.currentState, GameController::STATE_PAUSED);
    EXPECT_TRUE(g.ButtonAt(ADD).IsInteractable());
    EXPECT_TRUE(g.ButtonAt(SUBTRACT).IsInteractable());
}
