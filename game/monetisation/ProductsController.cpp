/*
 * Turns purchase requests into store calls and the store's answers into coins, gems and records. A
 * button's id is mapped to a store name, which is kept as the pending product until the store's
 * completed or failed signal names the same product. Init has to run first: it connects those
 * signals, sets the amounts and takes the catalogue that prices are read from.
 */
#include "game/monetisation/ProductsController.h"

#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "game/cloud/PlayerRecord.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"

namespace {
Date LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024. If FromParts
    // rejects the parts, the date is made from the Unix seconds instead.
    return Date::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec)
        .value_or(Date::FromUnixSeconds(now));
}
}  // namespace

const std::array<ProductsController::Product, 14>& ProductsController::Table() {
    // The row order matters: PurchaseCompletedHandler takes rows 0 to 6 as coin packs and 7 to 10
    // as gem packs, and uses the row as index into the amounts. The last three rows are matched by
    // store name.
    static const std::array<Product, 14> table = {{
        {"coins1", "Coins 1"},
        {"coins2", "Coins 2"},
        {"coins3", "Coins 3"},
        {"coins4", "Coins 4"},
        {"coins5", "Coins 5"},
        {"coins6", "Coins 6"},
        {"coins7", "Coins 7"},
        {"gems1", "Gems 1"},
        {"gems2", "Gems 2"},
        {"gems3", "Gems 3"},
        {"gems4", "Gems 4"},
        {"gemsbanner", "Gems Banner"},
        {"dailyDeal", "Daily Deal"},
        {"firstTimeDeal", "First time deal"},
    }};
    return table;
}

const char* ProductsController::StoreNameOf(const std::string& id) {
    for (const Product& p : Table())
        if (id == p.id) return p.storeName;
    return nullptr;
}

void ProductsController::OnCreate() {
    // A clock that was set before creation is kept.
    if (!deviceNow) deviceNow = LocalNow;
}

void ProductsController::Init() {
    Subscribe();
    coinsValue = {2000000, 4100000, 11000000, 23000000, 48000000, 125000000, 260000000};
    gemsValue = {60, 123, 315, 660};
    gemsBannerValue = 350;
    coinsFirstTimeDeal = 40000000;
    coinsDailyDeal = 28000000;
    StoreService* store = Store::Get();
    products = store ? store->Products() : std::vector<StoreProduct>{};
    if (!store) LOG_ERROR("products: no store is installed; nothing can be bought");
}

void ProductsController::Subscribe() {
    // Cleared first, so that a second Init does not connect the handlers twice and credit a
    // purchase twice.
    storeSubs.Clear();
    StoreService* store = Store::Get();
    if (!store) return;
    storeSubs.Add(store->purchaseCompleted, this, &ProductsController::PurchaseCompletedHandler);
    storeSubs.Add(store->purchaseFailed, this, &ProductsController::PurchaseFailedHandler);
}

void ProductsController::OnHide() { storeSubs.Clear(); }

void ProductsController::OnDestroy() { storeSubs.Clear(); }

void ProductsController::PurchaseProduct(const std::string& _prod) {
    const char* storeName = StoreNameOf(_prod);
    if (!storeName) return;
    if (IsPurchasePending()) {
        // A second tap while the store's sheet is up: the first purchase is still on its way.
        LOG_INFO("products: \"{}\" ignored while \"{}\" is pending", _prod, pendingProduct);
        return;
    }
    StoreService* store = Store::Get();
    if (!store) {
        LOG_ERROR("products: no store is installed; \"{}\" cannot be bought", _prod);
        return;
    }
    // Set before the store is called, so an answer given inside Purchase already finds its product
    // pending. The store name is kept, not the button's id, because the answers carry that name.
    pendingProduct = storeName;
    lastFailure.clear();
    purchaseStateChanged.Invoke();
    store->Purchase(storeName);
}

// Credits any product in the table, pending or not; a name outside the table is ignored. "Gems 3"
// is row 9, so it credits gemsValue[2], 315 gems.
void ProductsController::PurchaseCompletedHandler(const StoreProduct& product) {
    const std::string& name = product.name;
    const auto& table = Table();
    std::size_t row = table.size();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (name == table[i].storeName) row = i;
    if (row == table.size()) return;
    LOG_INFO("products: purchase completed: {}", name);
    if (row < 7) GameFunctions::AddCoins(coinsValue[row]);
    else if (row < 11) GameFunctions::AddGems(gemsValue[row - 7]);
    else if (name == "Gems Banner") GameFunctions::AddGems(gemsBannerValue);
    else if (name == "First time deal") GameFunctions::AddCoins(coinsFirstTimeDeal);
    else if (name == "Daily Deal") {
        GameFunctions::AddCoins(coinsDailyDeal);
        // The date is stored before the event goes out, so listeners that ask VerifyDailyDeal
        // already see the deal as bought.
        State().boughtDailyDeal = deviceNow();
        Hub().CallBoughtDailyDeal();
    }
    // The price of the catalogue entry with this product's own name.
    ProductBoughtAnalytics(LocalizedPrice(name));
    // A completion for another product leaves the pending one waiting.
    if (pendingProduct == name) pendingProduct.clear();
    lastFailure.clear();
    purchaseStateChanged.Invoke();
}

void ProductsController::PurchaseFailedHandler(const StoreProduct& product, const std::string& failureReason) {
    LOG_INFO("The purchase of product {} has failed with reason: {}", product.name, failureReason);
    // A refusal of a second request leaves the first one pending.
    if (pendingProduct != product.name || failureReason == "ExistingPurchasePending") return;
    pendingProduct.clear();
    // Cancelling is the player's own choice, so it ends the purchase without a message.
    lastFailure = failureReason == "UserCancelled" ? "" : FAILED_TEXT;
    purchaseStateChanged.Invoke();
}

// Each counter is written right after its field changes, so the record keeps up with the state. A
// price text of "4.99" adds 4.99 to iapSpend; the date and the count are recorded whatever the
// price looks like.
void ProductsController::ProductBoughtAnalytics(const std::string& priceText) {
    DAO& dao = State();
    dao.lastIap = deviceNow();
    PlayerRecord::WriteCounter(PlayerRecord::Counter::LastIap);
    dao.iapTotal += 1;
    PlayerRecord::WriteCounter(PlayerRecord::Counter::IapTotal);
    // A price with a currency sign is not a plain number: the sum is left alone.
    if (const std::optional<float> price = NumberText::ParseFloat(priceText)) {
        dao.iapSpend += *price;
        PlayerRecord::WriteCounter(PlayerRecord::Counter::IapSpend);
    }
}

bool ProductsController::VerifyDailyDeal() const {
    // The purchase day is compared with the last login's day, not with the clock: bought and
    // logged in on 5 May gives true, and a login on 6 May makes the deal available again.
    const DAO& dao = State();
    // Never bought this run: available, even before the login day is known.
    return !dao.boughtDailyDeal.IsMin() && dao.boughtDailyDeal.SameDay(dao.lastLogin);
}

std::string ProductsController::LocalizedPrice(const std::string& storeName) const {
    for (const StoreProduct& p : products)
        if (p.name == storeName) return p.localizedPrice;
    return "";
}

bool ProductsController::IsOwned(const std::string& storeName) const {
    const StoreService* store = Store::Get();
    return store && store->IsOwned(storeName);
}
