// The studio's time server unreachable for the whole run: the daily
// features wait for it, and the rest of the game plays.
#include <gtest/gtest.h>

#include "engine/widgets/Button.h"
#include "game/core/DAO.h"
#include "game/daily/TimeController.h"
#include "game/progression/LobbyController.h"
#include "tests/e2e/Launch.h"
#include "tests/support/Wait.h"

namespace {
const std::string UNREACHABLE = "http://127.0.0.1:9";   // nothing listens on the discard port

Button& ButtonIn(Object* slot, const std::string& path) {
    Object* o = path.empty() ? slot : slot->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o->GetComponent<Button>();
}
}  // namespace

// Without the studio's time a game is bought with gems and chosen as
// always: a press on a game opens that game, never the one chosen before.
TEST(NoStudioTime, GamesAreBoughtAndChosenWhileTheTimeIsUnreachable) {
    TempFolder data;
    Launch launch(data.Path(), "", UNREACHABLE);
    ASSERT_TRUE(launch.HomeShown());
    ASSERT_FALSE(TimeController::instance->Isgettime());
    DAO& dao = *DAO::instance;
    ASSERT_FALSE(dao.cards[1].unlocked);
    dao.gems = dao.cards[1].gemsToUnlock;
    ASSERT_EQ(dao.gameidselected, 0);

    Object* slot = LobbyController::instance->Slot(1);
    ASSERT_NE(slot, nullptr);
    ASSERT_TRUE(ButtonIn(slot, "Locked/BtnUnlock").Press());
    EXPECT_TRUE(dao.cards[1].unlocked);
    EXPECT_EQ(dao.gems, 0);
    launch.scene->Advance(1);
    ASSERT_TRUE(ButtonIn(LobbyController::instance->Slot(1), "").Press());
    EXPECT_EQ(dao.gameidselected, 1) << "the pressed game, not the one chosen before";
    EXPECT_FALSE(TimeController::instance->Isgettime());
}
