// The client's start with an account on the embedded cloud: a first launch
// makes a new player from the template and opens the game screen; what the
// player changes is written back, so the next launch from the same data
// folder finds it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/core/DAO.h"
#include "game/core/GameFunctions.h"
#include "game/play/GameController.h"
#include "game/screens/PlayerStart.h"
#include "game/ui/LanguageScreen.h"
#include "game/ui/LocalizationManager.h"
#include "tests/e2e/Launch.h"
#include "tests/support/Wait.h"

TEST(PlayerStartTest, ANewPlayerKeepsWhatChangedAcrossLaunches) {
    TempFolder data;
    {
        Launch first(data.Path());
        ASSERT_TRUE(first.started);
        ASSERT_TRUE(first.GameShown());
        EXPECT_EQ(DAO::instance->coins, 150000);  // the template's starting balance
        EXPECT_EQ(DAO::instance->level, 1);
        const int sessions = DAO::instance->sessions;
        GameFunctions::AddCoins(-1250.5);
        GameFunctions::AddGems(7);
        first.scene->Advance(0.5);
        EXPECT_GE(sessions, 1);
    }
    {
        Launch second(data.Path());
        ASSERT_TRUE(second.GameShown());
        EXPECT_EQ(DAO::instance->coins, 148749.5);  // fractions kept exactly
        EXPECT_EQ(DAO::instance->gems, 7);
        EXPECT_EQ(DAO::instance->sessions, 2);
    }
}

TEST(PlayerStartTest, TheChosenLanguageIsKeptAcrossLaunches) {
    TempFolder data;
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    setenv("LC_ALL", "en_US.UTF-8", 1);  // a new player on an English device starts in English
    auto label = [] {
        return GameController::instance->Owner()->Find("Bottom/Bet/BetLabel")->GetComponent<Text>()->GetText();
    };
    {
        Launch first(data.Path());
        ASSERT_TRUE(first.GameShown());
        EXPECT_EQ(DAO::instance->language, "en_us");
        EXPECT_EQ(label(), "BET");
        Object* screen = first.canvas->Find(LanguageScreen::NAME);
        ASSERT_NE(screen, nullptr) << "the language screen is built with the others";
        screen->SetActive(true);
        first.scene->Step(1.0 / 60);
        screen->GetComponent<LanguageScreen>()->languages[0].btn->onClick.Invoke();  // "pt_br"
        EXPECT_EQ(label(), "APOSTA");
        first.scene->Advance(0.5);
    }
    {
        Launch second(data.Path());
        ASSERT_TRUE(second.GameShown());
        EXPECT_EQ(DAO::instance->language, "pt_br") << "the record's language wins over the device's";
        EXPECT_EQ(LocalizationManager::instance->currentLanguage, "pt_br");
        EXPECT_EQ(label(), "APOSTA");
    }
    if (saved) setenv("LC_ALL", before.c_str(), 1);
    else unsetenv("LC_ALL");
}
