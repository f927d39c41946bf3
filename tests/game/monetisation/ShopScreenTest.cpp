// The shop screen and the no-gems pop-up on their real layout: amounts and
// prices, the balance after a purchase, the daily deal button across a run
// and a new start, the first-time deal once owned, tabs and snapping.
#include <gtest/gtest.h>

#include "engine/core/NumberText.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"
#include "game/monetisation/Monetisation.h"
#include "game/monetisation/NoGemsPopUp.h"
#include "game/monetisation/ProductsController.h"
#include "game/monetisation/ShopScreen.h"
#include "game/screens/Screens.h"
#include "tests/game/monetisation/MonetisationFixture.h"

namespace {
// Adds a working shop to the monetisation fixture: first a ProductsController, then a canvas, then
// shop.json loaded onto that canvas. Tests read labels through the public fields of ShopScreen and
// buy through `products`, so they check the wiring between the two. Each Shop builds all of this
// anew, which lets a second one stand for another start of the game.
struct Shop : MonetisationFixture {
    ProductsController* products = nullptr;
    Object* canvas = nullptr;
    Object* root = nullptr;
    ShopScreen* screen = nullptr;

    Shop() {
        // Last login and device clock are both fixed, one hour apart on the same day, so no result
        // hangs on the date the tests are run.
        Dao().lastLogin = *Date::FromParts(2026, 3, 14, 9, 0, 0);
        products = scene.CreateObject("Products")->AddComponent<ProductsController>();
        products->deviceNow = [] { return *Date::FromParts(2026, 3, 14, 10, 0, 0); };
        products->Init();
        canvas = scene.CreateObject("Canvas");
        canvas->rect.anchorMin = {0, 0};
        canvas->rect.anchorMax = {0, 0};
        canvas->rect.sizeDelta = {1080, 1920};
        Screens::RegisterComponents(ComponentRegistry::Global());
        root = Screens::LoadLayout(*canvas, Screens::LayoutDir() + "/shop.json", nullptr);
        // A constructor cannot use the ASSERT_ macros, as they need a function returning void. A
        // layout that does not load therefore ends the program here, before `root` is
        // dereferenced.
        if (!root) std::abort();
        screen = root->Find("ShopScreen")->GetComponent<ShopScreen>();
    }
    void Open() {
        // Activation alone runs no frames. The short advance gives the screen time to fill its
        // widgets before a test reads them.
        root->Find("ShopScreen")->SetActive(true);
        scene.Advance(0.05);
    }
    void Close() {
        root->Find("ShopScreen")->SetActive(false);
        scene.Advance(0.05);
    }
};
}  // namespace

TEST(ShopScreen, ShowsAmountsPricesAndTheBalanceAtOnceAfterAPurchase) {
    Shop s;
    s.Open();
    // The arrays count from 0, so index 6 is the seventh pack: "Coins 7" when asking for its
    // price, "coins7" when buying it.
    EXPECT_EQ(s.screen->productsCoinsTxt[6]->GetText(), "260,000,000");
    EXPECT_EQ(s.screen->productsGemsTxt[1]->GetText(), "123");
    EXPECT_EQ(s.screen->dailyDealTxt->GetText(), "28,000,000");
    EXPECT_EQ(s.screen->productsCoinsPriceTxt[6]->GetText(), s.products->LocalizedPrice("Coins 7"));
    EXPECT_EQ(s.screen->firstTimeDealPriceTxt->GetText(), s.products->LocalizedPrice("First time deal"));
    EXPECT_EQ(s.screen->coinsTxt->GetText(), "150000");
    s.products->PurchaseProduct("coins7");
    MainThread::Drain();
    // 150000 + 260000000 = 260150000. The screen was not reopened in between, so the label has to
    // follow the purchase by itself. Unlike the pack amounts, the balance has no separators.
    EXPECT_EQ(s.screen->coinsTxt->GetText(), "260150000");
}

TEST(ShopScreen, AmountsFollowTheDevicesFormatAndBadgesStayClearOfTheButtons) {
    struct Portuguese {
        // The device culture is shared by the whole process. Resetting it in the destructor also
        // covers an ASSERT_ that leaves the test early, so later tests do not inherit the
        // Portuguese format.
        Portuguese() { NumberCulture::SetDevice(NumberCulture::PortugueseBrazil()); }
        ~Portuguese() { NumberCulture::SetDevice(NumberCulture::Invariant()); }
    } device;
    {
        Shop s;
        s.Open();
        EXPECT_EQ(s.screen->freeCoinsTxt->GetText(), "50.000") << "the video's coins, as the packs' amounts";
        EXPECT_EQ(s.screen->dailyDealTxt->GetText(), "28.000.000");
        // A badge's line sits beside the top of the panel's button: it ends before the button
        // starts, and a longer translation shrinks there instead of running under it.
        for (const char* panel : {"FirstTimeDeal/BtnBuy", "DailyDeal/BtnBuy", "FreeCoins/BtnVideo"}) {
            Object* button = s.screen->contentPanel->Find(panel);
            ASSERT_NE(button, nullptr) << panel;
            Object* badge = button->Parent()->Find("Badge");
            ASSERT_NE(badge, nullptr) << panel;
            // World rectangles make the badge's right edge and the button's left edge comparable
            // whatever their parents are.
            EXPECT_LE(RectMath::WorldRect(*badge).Max().x, RectMath::WorldRect(*button).x) << panel;
            EXPECT_TRUE(badge->GetComponent<Text>()->ShrinkToFit()) << panel;
        }
    }
}

TEST(ShopScreen, TheDailyDealButtonIsOffForTheRestOfTheRunOnceBought) {
    {
        // The inner block destroys this Shop before `next` is built, so the two runs do not
        // overlap.
        Shop s;
        s.Open();
        ASSERT_NE(s.screen->dailyDealBtn, nullptr);
        EXPECT_TRUE(s.screen->dailyDealBtn->Interactable());
        s.products->PurchaseProduct("dailyDeal");
        MainThread::Drain();
        EXPECT_FALSE(s.screen->dailyDealBtn->Interactable());
        s.Close();
        s.Open();
        EXPECT_FALSE(s.screen->dailyDealBtn->Interactable()) << "shown again in the same run";
    }
    Shop next;   // a new start
    next.Open();
    EXPECT_TRUE(next.screen->dailyDealBtn->Interactable());
}

TEST(ShopScreen, TheFirstTimeDealIsHiddenOnceOwned) {
    Shop s;
    s.Open();
    EXPECT_TRUE(s.screen->firstTimeDealPrefab->IsActiveSelf());
    s.products->PurchaseProduct("firstTimeDeal");
    MainThread::Drain();
    // The deal is checked after reopening; the test says nothing about whether it vanishes while
    // the screen is still open.
    s.Close();
    s.Open();
    EXPECT_FALSE(s.screen->firstTimeDealPrefab->IsActiveSelf());
}

TEST(ShopScreen, ATabHighlightsItselfAndBringsItsHeadingToTheTop) {
    Shop s;
    s.Open();
    ASSERT_EQ(s.screen->tabs.size(), 3u);
    ASSERT_EQ(s.screen->titleAnchors.size(), 3u);
    s.screen->tabs[2]->onClick.Invoke();
    EXPECT_TRUE(s.screen->tabsFocus[2]->IsActiveSelf());
    EXPECT_FALSE(s.screen->tabsFocus[0]->IsActiveSelf());
    const Text* selected = s.screen->tabs[2]->Owner()->Find("Text")->GetComponent<Text>();
    const Text* other = s.screen->tabs[0]->Owner()->Find("Text")->GetComponent<Text>();
    EXPECT_EQ(selected->color, Color::White());
    EXPECT_EQ(other->color, (Color{0.29f, 0.67f, 0.96f, 1}));
    // The gems heading's top edge is at the top of the scroll view's content area.
    Object& view = *s.screen->scrollRect->Owner();
    // Turns the top edge of an object into the view's own space, so a heading and the viewport can
    // be compared directly. The x passed in is 0 because the result's y is all that is used.
    auto top = [&view](const Object& o) { return RectMath::WorldToLocal(view, {0, RectMath::WorldRect(o).y}).y; };
    EXPECT_LT(s.screen->contentPanel->rect.anchoredPosition.y, -1000) << "scrolled down to the gems";
    EXPECT_NEAR(top(*s.screen->titleAnchors[2]), top(*s.screen->scrollRect->Viewport()), 1.0f);
    // The list flings under the finger, and a snap stays where it put the heading.
    EXPECT_TRUE(s.screen->scrollRect->inertia);
    s.screen->tabs[1]->onClick.Invoke();
    // The position right after the click is the reference. Three seconds on, leftover velocity or
    // inertia would show as a shift of more than one unit.
    const float snapped = top(*s.screen->titleAnchors[1]);
    s.scene.Advance(3.0);
    EXPECT_NEAR(top(*s.screen->titleAnchors[1]), snapped, 1.0f);
    EXPECT_EQ(s.screen->scrollRect->Velocity(), (Vec2{0, 0}));
}

TEST(NoGemsPopUp, OffersTheBannerPackAtItsPrice) {
    Shop s;
    Object* popUp = s.root->Find("NoGemsPopUp");
    popUp->SetActive(true);
    s.scene.Advance(0.05);
    const NoGemsPopUp* p = popUp->GetComponent<NoGemsPopUp>();
    EXPECT_EQ(p->btnDescTxt->GetText(), "350 GEMS");
    EXPECT_EQ(p->btnValueTxt->GetText(), s.products->LocalizedPrice("Gems Banner"));
    popUp->Find("Panel/BtnBuy")->GetComponent<Button>()->onClick.Invoke();
    MainThread::Drain();
    // Comparing the whole list also catches a second request from one press.
    EXPECT_EQ(s.store.requests, std::vector<std::string>{"Gems Banner"});
    EXPECT_EQ(s.Dao().gems, 350);
}
