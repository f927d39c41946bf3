// The products controller: what each product credits, purchase records and
// the price-text rule for "iap-spend", one purchase at a time with a short
// message after a failure, the daily deal across a run and a new start, and
// the handlers leaving with a disabled controller.
#include <gtest/gtest.h>

#include "engine/core/NumberText.h"
#include "engine/scene/Object.h"
#include "game/monetisation/ProductsController.h"
#include "tests/game/monetisation/MonetisationFixture.h"

namespace {
// Buys through the products controller on a scripted store and checks what reaches the player
// state, the hub events and the recorded database writes. A purchase goes in under the
// controller's short id and on to the store under the store's own name; the answer comes back
// through the main-thread queue or by a direct Answer. Login and device clock are fixed on the
// same evening, so day comparisons do not depend on when the tests run.
const Date LOGIN = *Date::FromParts(2026, 3, 14, 22, 0, 0);

struct Products : MonetisationFixture {
    ProductsController* controller = nullptr;
    Date now = *Date::FromParts(2026, 3, 14, 23, 30, 0);
    int coinEvents = 0, gemEvents = 0, dealEvents = 0;
    Subscriptions subs;

    Products() {
        Dao().lastLogin = LOGIN;
        controller = scene.CreateObject("Products")->AddComponent<ProductsController>();
        controller->deviceNow = [this] { return now; };
        controller->Init();
        subs.Add(game.Hub().OnAddCoins, this, [this] { ++coinEvents; });
        subs.Add(game.Hub().OnAddGems, this, [this] { ++gemEvents; });
        subs.Add(game.Hub().OnBoughtDailyDeal, this, [this] { ++dealEvents; });
    }
    // Draining runs the answer the store posted, so the purchase is settled on return; with
    // answerAtOnce off it would stay pending.
    void Buy(const std::string& id) {
        controller->PurchaseProduct(id);
        MainThread::Drain();
    }
};
}  // namespace

TEST(ProductsController, EveryProductCreditsItsAmount) {
    struct Case {
        const char* id;
        double coins, gems;
    };
    const Case cases[] = {
        {"coins1", 2000000, 0},   {"coins2", 4100000, 0},      {"coins3", 11000000, 0}, {"coins4", 23000000, 0},
        {"coins5", 48000000, 0},  {"coins6", 125000000, 0},    {"coins7", 260000000, 0}, {"gems1", 0, 60},
        {"gems2", 0, 123},        {"gems3", 0, 315},           {"gems4", 0, 660},        {"gemsbanner", 0, 350},
        {"dailyDeal", 28000000, 0}, {"firstTimeDeal", 40000000, 0},
    };
    for (const Case& c : cases) {
        Products p;
        // Coins are compared as a gain because a new player starts with 150000, so coins1 ends at
        // 2150000; gems start at zero and are read directly.
        const double coins = p.Dao().coins;
        p.Buy(c.id);
        EXPECT_EQ(p.Dao().coins - coins, c.coins) << c.id;
        EXPECT_EQ(p.Dao().gems, c.gems) << c.id;
        EXPECT_EQ(p.coinEvents, c.coins > 0 ? 1 : 0) << c.id;
        EXPECT_EQ(p.gemEvents, c.gems > 0 ? 1 : 0) << c.id;
        EXPECT_EQ(p.Dao().iapTotal, 1) << c.id;
        EXPECT_FALSE(p.controller->IsPurchasePending());
    }
}

TEST(ProductsController, AnUnknownOrEmptyIdAsksTheStoreForNothing) {
    Products p;
    // The scripted store takes any name, so an empty request list shows that the controller itself
    // stopped these. "Coins 1" is the store's name and not an id, and the case of an id matters.
    for (const char* id : {"", "coins8", "Coins 1", "COINS1"}) p.Buy(id);
    EXPECT_TRUE(p.store.requests.empty());
    // A completion for a product the table does not know is ignored too.
    p.controller->PurchaseCompletedHandler({"Coins 99", false, "$1"});
    EXPECT_EQ(p.Dao().iapTotal, 0);
}

TEST(ProductsController, RecordsEachPurchaseAndSumsOnlyPlainNumberPrices) {
    struct Case {
        bool plain;
        const char* culture;
        const char* price;
        float spend;
    };
    // The price must be a bare number in the device's own format: 4,99 counts in Brazilian
    // Portuguese, while 4.99 there, or a currency sign, adds nothing to the spend. The purchase is
    // recorded either way.
    for (const Case& c : {Case{true, "en", "4.99", 4.99f}, Case{false, "en", "$4.99", 0}, Case{true, "pt", "4,99", 4.99f},
                          Case{false, "pt", "R$ 4,99", 0}, Case{false, "pt", "4.99", 0}}) {
        Products p;
        NumberCulture::SetDevice(std::string(c.culture) == "pt" ? NumberCulture::PortugueseBrazil()
                                                                 : NumberCulture::Invariant());
        // Index 2 is Coins 3, bought below. Init runs a second time after the change, and the
        // total of 1 shows that this does not count the purchase twice.
        p.store.catalogue[2].localizedPrice = c.price;
        p.controller->Init();
        p.Buy("coins3");
        // The culture is static and would carry into later tests.
        NumberCulture::SetDevice(NumberCulture::Invariant());
        EXPECT_FLOAT_EQ(p.Dao().iapSpend, c.spend) << c.price;
        EXPECT_EQ(p.Dao().iapTotal, 1);
        EXPECT_EQ(p.Dao().lastIap, p.now);
        std::vector<std::string> paths;
        // Each write becomes its last path part and value type, such as iap-total:int32; the
        // comparison also fixes their order.
        for (const auto& w : p.Counters()) paths.push_back(w.path.substr(w.path.rfind('/') + 1) + ":" + clouddoubles::KindOf(*w.value));
        std::vector<std::string> expected = {"last-iap:text", "iap-total:int32"};
        if (c.spend > 0) expected.push_back("iap-spend:float32");
        EXPECT_EQ(paths, expected) << c.price;
    }
}

TEST(ProductsController, TakesOneTapWhilePendingAndShowsAFailure) {
    Products p;
    p.store.answerAtOnce = false;
    int changes = 0;
    p.controller->purchaseStateChanged.Subscribe(&p, [&] { ++changes; });
    p.controller->PurchaseProduct("coins1");
    p.controller->PurchaseProduct("coins2");
    EXPECT_EQ(p.store.requests, std::vector<std::string>{"Coins 1"});
    EXPECT_TRUE(p.controller->IsPurchasePending());
    EXPECT_EQ(p.controller->PendingProduct(), "Coins 1");
    p.store.failWith = "PaymentDeclined";
    p.store.Answer();
    EXPECT_FALSE(p.controller->IsPurchasePending());
    // One change for the start and one for the failure; the second tap was dropped without one.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(p.Dao().coins, 150000);
    EXPECT_EQ(p.Dao().iapTotal, 0);
    EXPECT_TRUE(p.Counters().empty());
    EXPECT_FALSE(p.controller->lastFailure.empty());

    p.controller->PurchaseProduct("coins1");
    p.store.failWith = "UserCancelled";
    p.store.Answer();
    EXPECT_TRUE(p.controller->lastFailure.empty()) << "the player cancelled: nothing to tell";
}

TEST(ProductsController, TheDailyDealStaysBoughtForTheRunAndReturnsOnANewStart) {
    {
        // The block ends the first run before the next is built, as both install their store in
        // the same global place.
        Products p;
        EXPECT_FALSE(p.controller->VerifyDailyDeal());
        p.Buy("dailyDeal");
        EXPECT_EQ(p.dealEvents, 1);
        EXPECT_EQ(p.Dao().boughtDailyDeal, p.now);
        EXPECT_TRUE(p.controller->VerifyDailyDeal());
        // Past midnight the run's login day is still the day it was bought.
        p.now = p.now.AddSeconds(3600);
        // The clock now reads 00:30 on the 15th while lastLogin is still the 14th, so the login
        // day decides and not the clock.
        EXPECT_TRUE(p.controller->VerifyDailyDeal());
    }
    Products next;   // a new start: a fresh player state, the purchase date not kept
    next.Dao().lastLogin = LOGIN.AddDays(0);
    EXPECT_FALSE(next.controller->VerifyDailyDeal());
}

TEST(ProductsController, ADisabledControllerHearsNoStore) {
    Products p;
    p.store.answerAtOnce = false;
    p.controller->PurchaseProduct("gems1");
    // Disabled while the purchase still waits, so the store's completion reaches no handler and
    // credits nothing.
    p.controller->Owner()->SetActive(false);
    p.store.Answer();
    EXPECT_EQ(p.Dao().gems, 0);
    p.controller->Owner()->SetActive(true);
    p.controller->Init();   // registered again as start-up does
    p.controller->PurchaseCompletedHandler({"Gems 1", false, "$0.99"});
    EXPECT_EQ(p.Dao().gems, 60);
}
