// The shop and the sandbox ad view as the client draws them, headless: the
// no-coins pop-up's store button opens the shop, a coin pack is bought
// through the purchase sheet, and an interstitial is shown and closed.
// Frames are saved (build/.../shop.png, shop_sheet.png, interstitial.png)
// for a person to look at.
#include <gtest/gtest.h>

#include "engine/core/NumberText.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/core/GameState.h"
#include "game/monetisation/InterstitialSystem.h"
#include "game/monetisation/Monetisation.h"
#include "game/monetisation/ProductsController.h"
#include "platform/ads/Ads.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
// Paths start at the canvas root, hence the "Game/", "Shop/" and "SandboxViews/" prefixes. A wrong
// path aborts the run after recording itself, since there is no button to return a reference to.
Button& ButtonAt(Object& canvas, const std::string& path) {
    Object* o = canvas.Find(path);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    if (!b) {
        ADD_FAILURE() << "no button at " << path;
        std::abort();
    }
    return *b;
}
std::string TextAt(Object& canvas, const std::string& path) {
    Object* o = canvas.Find(path);
    const Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->GetText() : "<none>";
}
}  // namespace

TEST(ShopShot, StoreButtonOpensTheShopAndAPackIsBoughtThroughTheSheet) {
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    client.app.RunFrames(60);   // the store's catalogue arrives
    Object& canvas = client.app.CanvasRoot();
    ASSERT_NE(ProductsController::instance, nullptr);
    ASSERT_FALSE(ProductsController::instance->products.empty());

    // The pop-up is switched on directly, so the test need not spend the player's coins first;
    // from here on the store button does the work.
    canvas.Find("Game/PopUps/NoCoinsPopUp")->SetActive(true);
    client.app.RunFrames(2);
    EXPECT_TRUE(ButtonAt(canvas, "Game/PopUps/NoCoinsPopUp/Panel/BtnStore").Press());
    client.app.RunFrames(90);   // the screen transition
    Object* shop = canvas.Find("Shop/ShopScreen");
    ASSERT_TRUE(shop && shop->IsActiveInHierarchy());
    const std::string row = "Shop/ShopScreen/Scroll/Viewport/Content/Coins1/";
    EXPECT_EQ(TextAt(canvas, row + "Amount"), "2,000,000");
    // The expected price is asked of the controller, not written out, so the row is checked
    // against the catalogue and a changed price does not break the test.
    EXPECT_EQ(TextAt(canvas, row + "BtnBuy/Price"), ProductsController::instance->LocalizedPrice("Coins 1"));
    // Raises the tab's click handlers directly, without going through Press as the other buttons
    // here do.
    ButtonAt(canvas, "Shop/ShopScreen/Tabs/TabDeals").onClick.Invoke();
    client.app.RunFrames(30);
    client.Save("shop");

    // Taken before the purchase, so the final check measures the gain and does not depend on the
    // starting balance: a balance of 10,000 would have to become 2,010,000.
    const double coins = State().coins;
    EXPECT_TRUE(ButtonAt(canvas, row + "BtnBuy").Press());
    // Long enough for the sheet to open, while the purchase still waits for its own button. The
    // shop must show it as pending and refuse a second tap on the pack.
    client.app.RunFrames(3);
    EXPECT_TRUE(canvas.Find("SandboxViews/PurchaseSheet")->IsActiveInHierarchy());
    EXPECT_TRUE(canvas.Find("Shop/ShopScreen/Pending")->IsActiveInHierarchy());
    EXPECT_FALSE(ButtonAt(canvas, row + "BtnBuy").IsInteractable()) << "no second tap while pending";
    client.Save("shop_sheet");
    EXPECT_TRUE(ButtonAt(canvas, "SandboxViews/PurchaseSheet/Sheet/BtnBuy").Press());
    client.app.RunFrames(90);   // the payment's delay
    EXPECT_EQ(State().coins, coins + 2000000);
    EXPECT_FALSE(canvas.Find("Shop/ShopScreen/Pending")->IsActiveInHierarchy());
    // The label is compared through the same formatter, so this checks that the shop refreshed its
    // balance after the payment, not how numbers are shortened.
    EXPECT_EQ(TextAt(canvas, "Shop/ShopScreen/Balances/Coins/Text"), NumberText::Shortest(coins + 2000000));
}

TEST(ShopShot, AnInterstitialShowsAndClosesWithItsButton) {
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    client.app.RunFrames(200);   // ads load
    Object& canvas = client.app.CanvasRoot();
    // A banner is requested first, so the interstitial is shown with a banner already asked for.
    Ads::Get()->ShowBanner(BannerPosition::Bottom);
    InterstitialSystem::instance->ShowInterstitial();
    client.app.RunFrames(2);
    ASSERT_TRUE(canvas.Find("SandboxViews/AdView")->IsActiveInHierarchy());
    client.Save("interstitial");
    EXPECT_TRUE(ButtonAt(canvas, "SandboxViews/AdView/BtnClose").Press());
    client.app.RunFrames(2);
    EXPECT_FALSE(canvas.Find("SandboxViews/AdView")->IsActiveInHierarchy());
    // Closing the ad must leave the cooldown running, the state that marks an interstitial as
    // recently shown.
    EXPECT_TRUE(InterstitialSystem::instance->onCooldown);
}
