// The shop, ads and analytics in the started game: the start-up chain
// starts the store and waits for it, sets the products, grants the ads
// consent on accept and shows the banner with every screen above it, and
// no ad covers the chain. With a scratch-cloud (loopback) the analytics log
// of a scripted session reaches the server, which counts the same events.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/device/Device.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ShrinkToFit.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/monetisation/Banner.h"
#include "game/monetisation/GameAnalytics.h"
#include "game/monetisation/InterstitialSystem.h"
#include "game/monetisation/Monetisation.h"
#include "game/monetisation/ProductsController.h"
#include "platform/ads/Ads.h"
#include "platform/analytics/JsonLinesAnalytics.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/store/Store.h"
#include "tests/e2e/Launch.h"
#include "tests/support/CloudProcess.h"

namespace {
const std::string ASSETS = std::string(SCRATCH_SOURCE_DIR) + "/assets";

// The bottom edge of a stretched root, as an offset from its parent's (y down).
float Bottom(const Object& o) { return o.rect.anchoredPosition.y + (1 - o.rect.pivot.y) * o.rect.sizeDelta.y; }
}  // namespace

TEST(MonetisationStart, TheChainStartsTheStoreAndTheBannerComesOnlyAfterTheConsent) {
    TempFolder data;
    Device::SetScreen(540, 960, 0.5f);
    Launch game(data.Path());
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(WaitUntil([&] {
        game.scene->Step(1.0 / 60);
        Object* consent = game.canvas->Find("Startup/TermScreen");
        return consent && consent->IsActiveInHierarchy();
    }, 60));
    ASSERT_NE(Store::Get(), nullptr);
    EXPECT_TRUE(Store::Get()->IsInitialized()) << "the chain waited for the store";
    ASSERT_NE(ProductsController::instance, nullptr);
    EXPECT_EQ(ProductsController::instance->products.size(), 14u) << "the product table is set";
    EXPECT_EQ(ProductsController::instance->coinsDailyDeal, 28000000);
    ASSERT_NE(Ads::Get(), nullptr);
    EXPECT_FALSE(Ads::Get()->HasConsent());
    EXPECT_FALSE(Ads::Get()->IsBannerShown()) << "no ad over the start-up chain";
    game.scene->Advance(20);   // ads load meanwhile; none may show over the gate
    InterstitialSystem::instance->ShowInterstitial();
    EXPECT_FALSE(Ads::Get()->IsShowing());
    EXPECT_EQ(game.canvas->Find("Game"), nullptr) << "the screens come with the home screen";

    ASSERT_TRUE(game.HomeShown());
    EXPECT_TRUE(Ads::Get()->HasConsent()) << "granted on accept";
    EXPECT_TRUE(Ads::Get()->IsBannerShown());
    // 540 x 960 at half density: a 75-pixel banner, 150 canvas units; the screens end above it.
    const float banner = Banner::adHeightInCanvasUnits();
    EXPECT_FLOAT_EQ(banner, 150);
    for (const char* screen : {"Game", "Shop", "Daily"}) {
        ASSERT_NE(game.canvas->Find(screen), nullptr) << screen;
        EXPECT_FLOAT_EQ(Bottom(*game.canvas->Find(screen)), -banner) << screen;
    }
    // The table screen's three tiers all fit above the banner, shadows included.
    Object* tables = game.canvas->Find("BetChoose");
    ASSERT_NE(tables, nullptr);
    EXPECT_FLOAT_EQ(Bottom(*tables), -banner);
    for (const char* tier : {"Tier0", "Tier1", "Tier2"})
        EXPECT_LE(RectMath::WorldRect(*tables->Find(std::string(tier) + "/Shadow")).Max().y, RectMath::WorldRect(*tables).Max().y)
            << tier;
    // The card will shrink into the room left between the top bar and the bet bar.
    const auto* fit = game.canvas->Find("Game/Card")->GetComponent<ShrinkToFit>();
    ASSERT_NE(fit, nullptr);
    EXPECT_FLOAT_EQ(fit->Scale(), (1920 - banner - 200 - 470) / 1230);
    Object* view = game.canvas->Find("SandboxViews/Banner");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsActiveInHierarchy());
    EXPECT_FLOAT_EQ(view->rect.sizeDelta.y, banner);
    EXPECT_FLOAT_EQ(Bottom(*game.canvas->Find("SandboxViews")), 0) << "the ad views keep the whole screen";
    Device::SetScreen(0, 0, 1);
}

TEST(MonetisationStart, TheLobbysBannerSellsItsDealAtTheStoresPriceThenOffersTheNext) {
    TempFolder data;
    Launch game(data.Path());
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.HomeShown());
    ProductsController& products = *ProductsController::instance;
    Object* first = game.canvas->Find("Lobby/Content/Banners/Banner1");
    Object* daily = game.canvas->Find("Lobby/Content/Banners/Banner2");
    ASSERT_TRUE(first && daily);
    const auto text = [](Object* banner, const char* path) { return banner->Find(path)->GetComponent<Text>()->GetText(); };
    ASSERT_TRUE(first->IsActiveSelf());
    EXPECT_FALSE(daily->IsActiveSelf());
    ASSERT_TRUE(first->Find("BtnValue")->IsActiveSelf()) << "a price to press";
    EXPECT_EQ(text(first, "BtnValue/FirstTimeMoney"), products.LocalizedPrice("First time deal"));
    EXPECT_FALSE(products.LocalizedPrice("First time deal").empty());
    EXPECT_EQ(text(first, "CoinsValue"), "40,000,000");
    EXPECT_EQ(text(daily, "BtnValue/DailyMoney"), products.LocalizedPrice("Daily Deal"));

    // Pressed, the banner asks the store; paid for, the daily deal takes its place at once.
    const double coins = DAO::instance->coins;
    game.scene->Step(1.0 / 60);   // a frame on screen before a finger reaches it
    ASSERT_TRUE(first->Find("BtnValue")->GetComponent<Button>()->Press());
    Object* sheet = game.canvas->Find("SandboxViews/PurchaseSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(game.Until([&] { return sheet->IsActiveInHierarchy(); }, 10)) << "the store's sheet for the deal";
    sheet->Find("Sheet/BtnBuy")->GetComponent<Button>()->Press();
    ASSERT_TRUE(game.Until([&] { return DAO::instance->coins == coins + 40000000; }, 10));
    EXPECT_TRUE(products.IsOwned("First time deal"));
    EXPECT_FALSE(first->IsActiveSelf()) << "an owned deal is not offered again";
    EXPECT_TRUE(daily->IsActiveSelf());

    game.scene->Step(1.0 / 60);   // a frame on screen before a finger reaches it
    daily->Find("BtnValue")->GetComponent<Button>()->Press();
    ASSERT_TRUE(game.Until([&] { return sheet->IsActiveInHierarchy(); }, 10));
    sheet->Find("Sheet/BtnBuy")->GetComponent<Button>()->Press();
    ASSERT_TRUE(game.Until([&] { return products.VerifyDailyDeal(); }, 10));
    EXPECT_FALSE(daily->IsActiveSelf()) << "bought today";
    EXPECT_TRUE(game.canvas->Find("Lobby/Content/Banners/Banner3")->IsActiveSelf());
}

TEST(MonetisationStart, AScriptedSessionsEventsReachTheServer) {
    TempFolder server, device;
    std::string error;
    ASSERT_TRUE(DeviceFiles::WriteAtomically(server / "secret", "e2e-events-token-secret-0123456789abcdef\n", error));
    const std::string dbUrl = "sqlite:" + server / "cloud.db";
    ASSERT_EQ(CloudProcess::RunCommand({"seed", "--db", dbUrl, "--config", ASSETS + "/cloud/game-variables.json",
                                        "--template", ASSETS + "/cloud/new-user-setup.json"}),
              0);
    CloudProcess process({"--db", dbUrl, "--secret-file", server / "secret"});
    ASSERT_TRUE(process.Listening()) << process.Log();
    {
        Launch game(device.Path(), process.Url());
        ASSERT_TRUE(game.started);
        ASSERT_TRUE(game.HomeShown());
        // The session: the shop and coins buttons, the no-money banner, a coin pack bought.
        GameAnalytics::ClickBtnShop();
        GameAnalytics::ClickBtnCoins();
        GameAnalytics::ClickBtnCoins();
        GameAnalytics::ShowNoMoneyBanner();
        GameAnalytics::ClickNoMoneyBanner();
        Analytics::Events().LogEvent("coins_bet", {{"coins_bet", 500.0}});
        (void)Analytics::Custom().CustomEvent("coins_bet", {{"coins_bet", 500.0}});
        AnalyticsUploader* uploader = Monetisation::Uploader();
        ASSERT_NE(uploader, nullptr) << "a configured server gets the events";
        const auto size = [&] { return std::filesystem::file_size(JsonLinesAnalytics::LogFile(device.Path())); };
        ASSERT_TRUE(WaitUntil([&] {
            game.scene->Step(0.5);   // the upload's period passes on game time
            MainThread::Drain();
            return uploader->Sent() == size() && !uploader->Busy();
        }, 60)) << process.Log();
    }
    // What the device logged, counted as the server counts it.
    std::map<std::string, int> logged;
    std::ifstream in(JsonLinesAnalytics::LogFile(device.Path()));
    for (std::string line; std::getline(in, line);) {
        const auto event = nlohmann::json::parse(line);
        const std::string name = event["name"];
        ++logged[event["day"].get<std::string>() + " " + (event["service"] == "custom" ? "custom:" : "") + name];
    }
    EXPECT_EQ(logged.count(logged.begin()->first.substr(0, 11) + "click_btn_coins"), 1u);
    std::string out;
    ASSERT_EQ(CloudProcess::RunCommand({"events", "--db", dbUrl}, &out), 0);
    std::map<std::string, int> counted;
    std::istringstream lines(out);
    for (std::string day, name; lines >> day >> name;) lines >> counted[day + " " + name];
    EXPECT_EQ(counted, logged);
    EXPECT_EQ(counted[logged.begin()->first.substr(0, 11) + "click_btn_coins"], 2);
}
