// A data folder damaged from outside between two launches: the player's
// progress comes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "game/cloud/AuthManager.h"
#include "game/core/DAO.h"
#include "game/core/GameFunctions.h"
#include "platform/cloud/CloudSession.h"
#include "platform/cloud/DeviceFiles.h"
#include "tests/e2e/Launch.h"
#include "tests/support/Wait.h"

namespace {
// A first launch that accepts the terms and changes the balances; the user id it played as.
std::string PlayOnce(const std::string& dataDir) {
    Launch first(dataDir);
    EXPECT_TRUE(first.HomeShown());
    GameFunctions::AddCoins(-1500);
    GameFunctions::AddGems(4);
    first.scene->Advance(0.5);
    return AuthManager::instance->GetUserId();
}

void Overwrite(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}
}  // namespace

// The session file is what ties the device to its player: when it is
// damaged, the next launch signs in from its copy, to the same player.
TEST(DamagedData, ADamagedSessionFileKeepsThePlayerAndTheirProgress) {
    for (const std::string& damage : {std::string("{\"uid\":"), std::string(), std::string("\x00\x01garbage", 9)}) {
        SCOPED_TRACE(testing::PrintToString(damage));
        TempFolder data;
        const std::string uid = PlayOnce(data.Path());
        ASSERT_FALSE(uid.empty());
        const std::string sessionFile = data / "cloud-session.json";
        Overwrite(sessionFile, damage);

        LogCapture log;
        Launch second(data.Path());
        ASSERT_TRUE(second.HomeShown());
        EXPECT_EQ(AuthManager::instance->GetUserId(), uid);
        EXPECT_EQ(DAO::instance->coins, 148500);
        EXPECT_EQ(DAO::instance->gems, 4);
        EXPECT_EQ(DAO::instance->sessions, 2);
        EXPECT_TRUE(log.Contains("is damaged; the player is signed in from its copy"));
        // The file is whole again, so a later damage to the copy costs nothing.
        const auto mended = CloudSession::Parse(DeviceFiles::Read(sessionFile).value_or(""));
        ASSERT_TRUE(mended.has_value());
        EXPECT_EQ(mended->uid, uid);
    }
}

// A sign-out (the account's deletion) removes the copy with the file, so a
// copy never brings back a session the player left.
TEST(DamagedData, ASignedOutDeviceLeavesNoCopyBehind) {
    TempFolder data;
    PlayOnce(data.Path());
    const std::string sessionFile = data / "cloud-session.json";
    ASSERT_TRUE(std::filesystem::exists(CloudSession::BackupOf(sessionFile)));
    {
        CloudSession session(sessionFile);
        ASSERT_TRUE(session.Forget());
    }
    EXPECT_FALSE(std::filesystem::exists(CloudSession::BackupOf(sessionFile)));
    EXPECT_FALSE(CloudSession(sessionFile).Get().has_value());
}
