// The client's --game and --tier start: the asked game and tier open only
// when a new player (level 1, the template's coins) could open them in the
// game; otherwise the log says why and what the player may play opens.
#include "game/screens/StandaloneGame.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/core/DAO.h"
#include "game/play/GameController.h"
#include "tests/game/screens/HeadlessClient.h"

TEST(StandaloneGame, TheFlagsOpenOnlyWhatTheNewPlayerCouldOpen) {
    struct Case {
        const char* name;
        int game, tier;
        int openedGame, openedTier;
        const char* why;   // in the log; empty when the choice stays
    };
    const Case cases[] = {
        {"the first game's low tier is open", 0, 0, 0, 0, ""},
        {"a locked game at a level-locked tier", 4, 2, 0, 0, "the game is locked"},
        {"the first game's high tier opens at a higher level", 0, 2, 0, 0, "the tier opens at a higher level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        HeadlessClient client;
        ASSERT_TRUE(client.Start({.game = c.game, .betId = c.tier, .seed = 3}));
        client.app.RunFrames(1);
        const DAO& dao = *DAO::instance;
        EXPECT_EQ(dao.gameidselected, c.openedGame);
        EXPECT_EQ(dao.betId, c.openedTier);
        ASSERT_TRUE(GameController::instance);
        EXPECT_LE(GameController::instance->currentBet, dao.coins) << "the bet the card asks is one the player can pay";
        EXPECT_TRUE(dao.canGetTrophy) << "the game before the first locked one earns trophies, as after the lobby's press";
        if (*c.why) {
            EXPECT_TRUE(log.Contains(c.why)) << "the log says why";
        } else {
            EXPECT_FALSE(log.Contains("is not open to this player"));
        }
    }
}
