/*
 * Gives tests a store that answers on demand and a signed-in player. Purchase parks the product
 * and, with answerAtOnce set, posts Answer to the main-thread queue, so the result arrives only
 * when that queue runs. The fixture's destructor drains the queue first, because a posted answer
 * holds a pointer to the store.
 */
#include "tests/game/monetisation/MonetisationFixture.h"

#include "engine/scene/Object.h"

void ScriptedStore::Purchase(const std::string& name) {
    requests.push_back(name);
    // A name missing from the catalogue still goes through, as a product with an empty price.
    StoreProduct product{name, name == "First time deal", ""};
    for (const StoreProduct& p : catalogue)
        if (p.name == name) product = p;
    waiting = product;
    if (answerAtOnce) MainThread::Post([this] { Answer(); });
}

bool ScriptedStore::IsOwned(const std::string& name) const {
    for (const std::string& o : owned)
        if (o == name) return true;
    return false;
}

void ScriptedStore::Answer() {
    if (!waiting) return;
    const StoreProduct product = *waiting;
    // Cleared before the events go out, so a handler sees no pending purchase and may start the
    // next one; hence the copy above.
    waiting.reset();
    if (failWith) {
        purchaseFailed.Invoke(product, *failWith);
        return;
    }
    if (product.oneTime) owned.push_back(product.name);
    purchaseCompleted.Invoke(product);
}

MonetisationFixture::MonetisationFixture() {
    MainThread::Drain();
    Store::Install(&store);
    account = scene.CreateObject("Account")->AddComponent<AuthManager>();
    account->Connect(db, auth, nullptr, nullptr);
    auth->SetCurrent(clouddoubles::ScriptedAuth::Anonymous("u-shop"), false);
    account->AuthStateChanged();
    store.catalogue = Catalogue(false);
}

MonetisationFixture::~MonetisationFixture() {
    MainThread::Drain();
    Store::Install(nullptr);
}

std::vector<StoreProduct> MonetisationFixture::Catalogue(bool plainPrices) {
    const char* names[] = {"Coins 1", "Coins 2", "Coins 3",   "Coins 4",     "Coins 5",    "Coins 6",        "Coins 7",
                           "Gems 1",  "Gems 2",  "Gems 3",    "Gems 4",      "Gems Banner", "Daily Deal", "First time deal"};
    std::vector<StoreProduct> out;
    int cents = 99;
    for (const char* n : names) {
        // The remainder is 99 for each product, from 0.99 to 13.99, so it needs no zero padding.
        const std::string price = std::to_string(cents / 100) + "." + std::to_string(cents % 100);
        out.push_back({n, std::string(n) == "First time deal", plainPrices ? price : "$" + price});
        cents += 100;
    }
    return out;
}
