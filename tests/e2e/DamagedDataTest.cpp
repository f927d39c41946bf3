// A data folder damaged or held between two launches: the player's
// progress comes back, or the player is told why it cannot and nothing in
// the folder is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/cloud/AuthManager.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/GameFunctions.h"
#include "game/screens/LoginController.h"
#include "platform/cloud/CloudSession.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/EmbeddedCloud.h"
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

std::string Told(Launch& launch) {
    Object* text = launch.canvas->Find(std::string("Startup/") + LoginController::Paths::WAITING_TEXT);
    return text ? text->GetComponent<Text>()->GetText() : "";
}

// The waiting text fits its box, measured as the screens' texts are (TextFitTest).
bool Fits(Launch& launch) {
    Object* o = launch.canvas->Find(std::string("Startup/") + LoginController::Paths::WAITING_TEXT);
    const Rect box = RectMath::WorldRect(*o);
    return o->GetComponent<Text>()->PreferredSize(box.width).y <= box.height + 2;
}

void PressRetry(Launch& launch) {
    launch.canvas->Find(std::string("Startup/") + LoginController::Paths::BTN_RETRY)->GetComponent<Button>()->Press();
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

// A cloud on the device that will not open stops the start on the loading
// screen with what is wrong and a retry, and leaves its files as they were;
// once the cause is gone, the retry starts the game in the same run.
TEST(DamagedData, ACloudThatWillNotOpenIsSaidAndTheRetryOpensItOnceMended) {
    struct Case {
        const char* what;
        const char* told;
        std::function<std::function<void()>(const std::string& dataDir)> breakIt;  // gives the mend
    };
    const std::vector<Case> cases = {
        {"a damaged database", "cannot be opened",
         [](const std::string& dataDir) {
             const std::string file = dataDir + "/cloud.db";
             const std::string whole = DeviceFiles::Read(file).value();
             std::string damaged = whole;
             damaged.replace(damaged.size() / 2, 16, "garbage-garbage!");
             Overwrite(file, damaged);
             return std::function<void()>([file, whole, damaged] {
                 EXPECT_EQ(DeviceFiles::Read(file).value(), damaged) << "the damaged file is left for a restore";
                 Overwrite(file, whole);   // the player restores it from a backup
             });
         }},
        {"a second copy of the game", "already open in another window",
         [](const std::string& dataDir) {
             std::string error;
             auto first = std::shared_ptr<EmbeddedCloud>(
                 EmbeddedCloud::Open(dataDir, std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud", error));
             EXPECT_TRUE(first) << error;
             return std::function<void()>([first]() mutable { first.reset(); });   // the other window closes
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder data;
        PlayOnce(data.Path());
        std::function<void()> mend = c.breakIt(data.Path());

        Launch second(data.Path());
        ASSERT_TRUE(second.started) << "the app stays up to say why";
        ASSERT_TRUE(second.Until([&] { return LoginController::instance->WaitingShown(); }));
        EXPECT_NE(Told(second).find(c.told), std::string::npos) << Told(second);
        EXPECT_NE(Told(second).find("RETRY"), std::string::npos) << Told(second);
        for (const char* language : {"pt_br", "en_us"}) {   // nothing mended yet: said again, in either language
            DAO::instance->language = language;
            EventManager::instance->CallLanguageSelected();
            PressRetry(second);
            ASSERT_TRUE(second.Until([&] { return LoginController::instance->WaitingShown(); }));
            EXPECT_TRUE(Fits(second)) << language << ": " << Told(second);
        }
        EXPECT_NE(Told(second).find(c.told), std::string::npos) << Told(second);
        EXPECT_FALSE(second.AtHome());

        mend();
        PressRetry(second);
        ASSERT_TRUE(second.HomeShown());
        EXPECT_EQ(DAO::instance->coins, 148500);
        EXPECT_EQ(DAO::instance->gems, 4);
    }
}
