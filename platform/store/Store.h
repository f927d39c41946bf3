#pragma once
// The platform's in-app store as the game uses it: start it, wait until it
// is initialised, read the catalogue with each product's localised price,
// request a purchase by store product name and hear how it ended, and ask
// whether a one-time product is owned.
//
//     store.purchaseCompleted.Subscribe(this, &Shop::Completed);
//     store.Purchase("Coins 1");      // later, on the main thread: completed or failed
//
// Threads: call from the main thread. Both notifications run on the main
// thread (through MainThread::Post), never inside the call that asked, so a
// caller may update its screen after Purchase returns and before the answer.
// At most one purchase is pending at a time; a second request while one is
// pending fails with the reason "ExistingPurchasePending".
#include <string>
#include <vector>

#include "engine/core/Signal.h"

struct StoreProduct {
    std::string name;             // the store product name, e.g. "Coins 1"
    bool oneTime = false;         // bought once and owned for good; else consumable
    std::string localizedPrice;   // the price as the store shows it in the device's country, e.g. "R$ 4,99"
};

class StoreService {
public:
    virtual ~StoreService() = default;

    virtual void Start() = 0;                                     // once, at start-up; initialisation takes a while
    virtual bool IsInitialized() const = 0;                       // the catalogue has arrived; poll it
    virtual const std::vector<StoreProduct>& Products() const = 0;  // the catalogue; empty until initialised
    virtual void Purchase(const std::string& productName) = 0;    // answers through one of the two signals below
    virtual bool IsPurchasePending() const = 0;                   // between Purchase and its answer
    virtual bool IsOwned(const std::string& productName) const = 0;  // a one-time product bought on this device's account

    const StoreProduct* Find(const std::string& productName) const;  // the catalogue entry of that name; null when none
    std::string LocalizedPrice(const std::string& productName) const;  // its price text; "" when none

    Signal<void(const StoreProduct& product)> purchaseCompleted;                            // paid for: credit it
    Signal<void(const StoreProduct& product, const std::string& reason)> purchaseFailed;   // cancelled, declined, refused
};

namespace Store {
void Install(StoreService* service);  // at start-up (or by a test); null removes it
StoreService* Get();                  // the installed store; null before start-up installs one
}  // namespace Store
