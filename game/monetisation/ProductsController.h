#pragma once
// The shop's products: the table of what each store product credits, the
// purchase requests of the shop's and the pop-ups' buy buttons, and the
// crediting of completed purchases with their records in the player record
// ("analytics/last-iap", "iap-total", "iap-spend").
//
//     ProductsController::instance->PurchaseProduct("coins7");   // a buy button
//
// One purchase at a time: while one is pending (IsPurchasePending) a second
// request does nothing, and `purchaseStateChanged` tells the screens when
// that changes, so they can show it. A failed or cancelled purchase credits
// nothing; `lastFailure` holds a short text key for the player.
//
// A singleton component: the first copy is `instance`, a second destroys
// itself. Main thread only; the store's notifications arrive there.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "game/core/Date.h"
#include "platform/store/Store.h"

class ProductsController : public Singleton<ProductsController> {
public:
    // One row of the product table: the buttons' id, the store's name, what it credits.
    struct Product {
        const char* id;         // "coins1"
        const char* storeName;  // "Coins 1"
    };
    static const std::array<Product, 14>& Table();   // in the shop's order: coin packs, gem packs, banner, deals
    static const char* StoreNameOf(const std::string& id);  // null for an id not in the table

    std::array<int, 7> coinsValue = {};   // coins per coin pack; set by Init
    std::array<int, 4> gemsValue = {};    // gems per gem pack; set by Init
    int gemsBannerValue = 0;              // gems of the gem banner pack
    int coinsFirstTimeDeal = 0;           // coins of the first-time deal
    int coinsDailyDeal = 0;               // coins of the daily deal
    std::vector<StoreProduct> products;   // the store's catalogue, taken by Init

    void Init();   // once the store is initialised: registers the handlers, sets the amounts, takes the catalogue
    void PurchaseProduct(const std::string& _prod);   // a buy button; an unknown id, or one while a purchase is pending, does nothing
    void PurchaseCompletedHandler(const StoreProduct& product);   // the store's notification: credits and records it
    void PurchaseFailedHandler(const StoreProduct& product, const std::string& failureReason);  // logs; credits nothing
    void ProductBoughtAnalytics(const std::string& priceText);    // lastIap, iapTotal and (a plain-number price) iapSpend, written at once
    bool VerifyDailyDeal() const;   // the daily deal was bought on this start's login day

    std::string LocalizedPrice(const std::string& storeName) const;  // the catalogue's price text of that product; "" when none
    bool IsOwned(const std::string& storeName) const;   // the store reports the one-time product owned
    bool IsPurchasePending() const { return pendingProduct.size() > 0; }
    const std::string& PendingProduct() const { return pendingProduct; }   // the store name of the pending purchase

    static constexpr const char* FAILED_TEXT = "The purchase could not be completed.";   // the key of lastFailure

    Signal<void()> purchaseStateChanged;   // a purchase began or ended; the shop refreshes its buttons
    std::string lastFailure;               // the text key shown after a failed purchase; "" after a completed one

    std::function<Date()> deviceNow;       // the device's clock; local time unless a test sets it

    void OnCreate() override;
    void OnHide() override;      // unregisters both handlers
    void OnDestroy() override;

private:
    void Subscribe();
    Subscriptions storeSubs;
    std::string pendingProduct;
};
