// The client's whole start on the embedded cloud: a first launch shows the
// loading texts in order and the consent gate, and once it is accepted the
// home screen; what the player changes is written back, so the next launch
// from the same data folder finds it, past the consent and one session on.
// And a start while the scratch-cloud is down, until it is back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/core/DAO.h"
#include "game/core/GameFunctions.h"
#include "game/play/GameController.h"
#include "game/progression/Lobby.h"
#include "game/screens/ConsentScreen.h"
#include "game/screens/LoginController.h"
#include "game/screens/PlayerStart.h"
#include "game/ui/LanguageScreen.h"
#include "game/ui/LocalizationManager.h"
#include "platform/cloud/Cloud.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/RemoteCloud.h"
#include "tests/e2e/Launch.h"
#include "tests/support/CloudProcess.h"
#include "tests/support/Wait.h"


namespace {
const std::string ASSETS = std::string(SCRATCH_SOURCE_DIR) + "/assets";
}  // namespace

TEST(PlayerStartTest, FirstLaunchAsksConsentThenOpensHomeAndTheNextKeepsWhatChanged) {
    TempFolder data;
    {
        Launch first(data.Path());
        ASSERT_TRUE(first.started);
        ASSERT_TRUE(first.Until([&] { return first.ConsentShown(); }));
        auto step = [](int i) { return LoginController::Localized(LoginController::TEXTS[std::size_t(i)]); };
        EXPECT_EQ(LoginController::instance->ShownTexts(), (std::vector<std::string>{step(0), step(2), step(3), step(7)}));
        EXPECT_FALSE(first.canvas->Find("Startup/ConnectingScreen")) << "the loading screen is gone";
        EXPECT_FALSE(first.AtHome()) << "the home screen waits for the consent";
        EXPECT_EQ(DAO::instance->sessions, 1);

        // Accept, twice: the game starts once.
        auto* accept = first.Consent()->Find(ConsentScreen::Paths::BTN_ACCEPT)->GetComponent<Button>();
        ASSERT_TRUE(accept->Press());
        accept->Press();
        ASSERT_TRUE(first.Until([&] { return first.AtHome(); }));
        EXPECT_FALSE(first.ConsentShown());
        EXPECT_TRUE(DAO::instance->acceptedTerms);
        EXPECT_FALSE(AuthManager::instance->starsession);
        EXPECT_EQ(DAO::instance->coins, 150000);  // the template's starting balance
        EXPECT_EQ(DAO::instance->level, 1);
        GameFunctions::AddCoins(-1250.5);
        GameFunctions::AddGems(7);
        first.scene->Advance(0.5);
    }
    {
        Launch second(data.Path());
        LogCapture log;
        ASSERT_TRUE(second.Until([&] { return second.AtHome(); }));
        EXPECT_FALSE(log.Contains("consent: waiting for the player")) << "accepted before: never shown again";
        EXPECT_EQ(DAO::instance->coins, 148749.5);  // fractions kept exactly
        EXPECT_EQ(DAO::instance->gems, 7);
        EXPECT_EQ(DAO::instance->sessions, 2);
    }
    {
        Launch third(data.Path());
        ASSERT_TRUE(third.Until([&] { return third.AtHome(); }));
        EXPECT_EQ(DAO::instance->sessions, 3);
        EXPECT_EQ(DAO::instance->coins, 148749.5);
    }
}

// The upgrade from the lobby on the embedded cloud: the sandbox dialog asks
// for a name never seen before, and the anonymous account is linked in
// place: same user, same record, nothing copied; the next launch signs in
// to it through the game services.
TEST(PlayerStartTest, UpgradingToGameServicesKeepsTheAccountAndItsProgress) {
    TempFolder data;
    std::string uid;
    {
        Launch first(data.Path());
        ASSERT_TRUE(first.HomeShown());
        uid = AuthManager::instance->GetUserId();
        GameFunctions::AddCoins(-2500);
        LogCapture log;
        AuthManager::instance->SignWithGoogle();
        ASSERT_TRUE(first.Until([&] { return first.canvas->Find("GameServicesSignIn") != nullptr; }));
        Object* dialog = first.canvas->Find("GameServicesSignIn");
        dialog->Find("Panel/Account")->GetComponent<InputField>()->OnTextInput("lia");
        ASSERT_TRUE(dialog->Find("Panel/Ok")->GetComponent<Button>()->Press());
        ASSERT_TRUE(first.Until([&] { return AuthManager::instance->googlesignin; }));
        first.scene->Advance(1);
        EXPECT_EQ(AuthManager::instance->GetUserId(), uid);
        EXPECT_EQ(AuthManager::instance->user->displayName, "lia");
        EXPECT_FALSE(log.Contains("progress copied"));
        EXPECT_FALSE(log.Contains("already-linked"));
        EXPECT_FALSE(log.Contains("Updateall")) << "no full write: the record never moved";
        EXPECT_EQ(DAO::instance->coins, 147500);
        EXPECT_EQ(DAO::instance->sessions, 1);
    }
    {
        Launch second(data.Path());
        ASSERT_TRUE(second.Until([&] { return second.AtHome(); }));
        EXPECT_TRUE(AuthManager::instance->googlesignin);
        EXPECT_EQ(AuthManager::instance->GetUserId(), uid);
        EXPECT_EQ(DAO::instance->coins, 147500);
        EXPECT_EQ(DAO::instance->sessions, 2);
    }
}

TEST(PlayerStartTest, TheChosenLanguageIsKeptAcrossLaunches) {
    TempFolder data;
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    setenv("LC_ALL", "en_US.UTF-8", 1);  // a new player on an English device starts in English
    auto label = [] {  // a text of the home screen, the lobby
        return Lobby::instance->Owner()->Find("MenuBot/BtnDaily/Text")->GetComponent<Text>()->GetText();
    };
    {
        Launch first(data.Path());
        ASSERT_TRUE(first.Until([&] { return first.ConsentShown(); }));
        first.Consent()->Find(ConsentScreen::Paths::BTN_ACCEPT)->GetComponent<Button>()->Press();
        ASSERT_TRUE(first.Until([&] { return first.AtHome(); }));
        EXPECT_EQ(DAO::instance->language, "en_us");
        EXPECT_EQ(label(), "Daily");
        Object* screen = first.canvas->Find(LanguageScreen::NAME);
        ASSERT_NE(screen, nullptr) << "the language screen is built with the others";
        screen->SetActive(true);
        first.scene->Step(1.0 / 60);
        screen->GetComponent<LanguageScreen>()->languages[0].btn->onClick.Invoke();  // "pt_br"
        EXPECT_EQ(label(), "Diário");
        first.scene->Advance(0.5);
    }
    {
        Launch second(data.Path());
        ASSERT_TRUE(second.Until([&] { return second.AtHome(); }));
        EXPECT_EQ(DAO::instance->language, "pt_br") << "the record's language wins over the device's";
        EXPECT_EQ(LocalizationManager::instance->currentLanguage, "pt_br");
        EXPECT_EQ(label(), "Diário");
    }
    if (saved) setenv("LC_ALL", before.c_str(), 1);
    else unsetenv("LC_ALL");
}

// A returning player starts while its scratch-cloud is down: the loading
// screen says what it waits for and why, and once the server is back the
// game starts in the same run.
TEST(PlayerStartTest, WithTheServerDownThePlayerIsToldAndTheGameStartsOnceItIsBack) {
    TempFolder server, device;
    std::string error;
    ASSERT_TRUE(DeviceFiles::WriteAtomically(server / "secret", "e2e-start-token-secret-0123456789abcdef\n", error));
    const std::string dbUrl = "sqlite:" + server / "cloud.db";
    ASSERT_EQ(CloudProcess::RunCommand({"seed", "--db", dbUrl, "--config", ASSETS + "/cloud/game-variables.json",
                                        "--template", ASSETS + "/cloud/new-user-setup.json"}),
              0);
    const std::vector<std::string> serve = {"--db", dbUrl, "--secret-file", server / "secret"};
    auto process = std::make_unique<CloudProcess>(serve);
    ASSERT_TRUE(process->Listening()) << process->Log();
    const int port = process->Port();
    const std::string url = process->Url();
    auto sent = [] {
        auto remote = std::dynamic_pointer_cast<RemoteCloud>(AuthManager::instance->database);
        return remote && WaitUntil([&] { return remote->QueuedWrites() == 0; }, 60);
    };
    {  // A first launch while the server is up: a new player who accepts.
        Launch first(device.Path(), url);
        ASSERT_TRUE(first.Until([&] { return first.ConsentShown(); })) << process->Log();
        first.Consent()->Find(ConsentScreen::Paths::BTN_ACCEPT)->GetComponent<Button>()->Press();
        ASSERT_TRUE(first.Until([&] { return first.AtHome(); }));
        GameFunctions::AddCoins(-2000);
        ASSERT_TRUE(sent());
    }
    process->Signal(SIGTERM);
    ASSERT_EQ(process->Wait(std::chrono::seconds(30)), 0) << process->Log();
    process.reset();

    Launch second(device.Path(), url);
    auto* login = LoginController::instance;
    ASSERT_TRUE(second.Until([&] { return login->WaitingShown(); }));
    Object* text = second.canvas->Find(std::string("Startup/") + LoginController::Paths::WAITING_TEXT);
    const std::string told = text->GetComponent<Text>()->GetText();
    EXPECT_NE(told.find("Still waiting for"), std::string::npos) << told;
    EXPECT_NE(told.find("does not answer"), std::string::npos) << told;
    EXPECT_FALSE(second.AtHome());
    // One message with one way on: the connection watch's pop-up stays away from the loading screen.
    second.scene->Advance(6);
    EXPECT_FALSE(second.canvas->Find("Startup/NoInternetPopUp")->IsActiveInHierarchy());

    std::vector<std::string> again = serve;
    again.insert(again.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
    process = std::make_unique<CloudProcess>(again);
    ASSERT_TRUE(process->Listening()) << process->Log();
    ASSERT_TRUE(second.Until([&] { return second.AtHome(); })) << process->Log();
    EXPECT_EQ(DAO::instance->coins, 148000);
    EXPECT_EQ(DAO::instance->sessions, 2);
    ASSERT_TRUE(sent());
    process->Signal(SIGTERM);
    EXPECT_EQ(process->Wait(std::chrono::seconds(30)), 0) << process->Log();
}
