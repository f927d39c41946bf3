/*
 * Acts as a store on this machine: it loads a catalogue after a delay, then takes one purchase at
 * a time and reports the result through purchaseCompleted or purchaseFailed. An accepted purchase
 * runs from Purchase through the optional sheet to Answered, then over a timer and a main-thread
 * task to Finish; a refused one only posts its failure. `pending` is held from acceptance until
 * Finish, and `owned` mirrors a file that is read at construction and rewritten after each
 * one-time purchase.
 */
#include "platform/store/SandboxStore.h"

#include <cassert>
#include <fstream>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "engine/time/Timers.h"
#include "platform/cloud/DeviceFiles.h"

namespace {
constexpr const char* FALLBACK_COUNTRY = "en_US";
constexpr std::size_t MAX_NAME_BYTES = 64;
constexpr std::size_t MAX_PRICE_BYTES = 32;

bool Printable(const std::string& text, std::size_t maxBytes) {
    if (text.empty() || text.size() > maxBytes) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}
}  // namespace

// All or nothing: the first bad entry refuses the whole catalogue and `error` says which one and
// why. Products keep the order of the file.
std::optional<std::vector<StoreProduct>> SandboxStore::ParseCatalogue(const std::string& text,
                                                                      const std::string& country, std::string& error) {
    // Tested before parsing, so the parser is never given an oversized text.
    if (text.size() > MAX_CATALOGUE_BYTES) {
        error = "the catalogue is longer than " + std::to_string(MAX_CATALOGUE_BYTES) + " bytes";
        return std::nullopt;
    }
    const nlohmann::json doc = ParseJson(text, &error);
    if (doc.is_discarded()) return std::nullopt;
    if (!doc.is_object() || !doc.contains("products") || !doc["products"].is_array()) {
        error = "the catalogue has no \"products\" list";
        return std::nullopt;
    }
    const nlohmann::json& list = doc["products"];
    if (list.size() > MAX_PRODUCTS) {
        error = "the catalogue lists more than " + std::to_string(MAX_PRODUCTS) + " products";
        return std::nullopt;
    }
    std::vector<StoreProduct> products;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const nlohmann::json& entry = list[i];
        const std::string where = "product " + std::to_string(i);
        // The order of the tests matters: get<std::string>() throws on a value that is not a
        // string, so is_string() has to come first.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !Printable(entry["name"].get<std::string>(), MAX_NAME_BYTES)) {
            error = where + " has no usable \"name\"";
            return std::nullopt;
        }
        StoreProduct product;
        product.name = entry["name"].get<std::string>();
        const auto type = entry.find("type");
        if (type == entry.end() || !type->is_string() || (*type != "consumable" && *type != "oneTime")) {
            error = where + " (" + product.name + ") has a \"type\" other than \"consumable\" or \"oneTime\"";
            return std::nullopt;
        }
        product.oneTime = *type == "oneTime";
        const auto prices = entry.find("prices");
        if (prices == entry.end() || !prices->is_object()) {
            error = where + " (" + product.name + ") has no \"prices\"";
            return std::nullopt;
        }
        // The pointer refers into `doc`, which stays unchanged for the whole call; null means the
        // key is missing.
        auto priceFor = [&](const std::string& key) -> const nlohmann::json* {
            const auto p = prices->find(key);
            return p == prices->end() ? nullptr : &*p;
        };
        const nlohmann::json* price = priceFor(country);
        // The fallback covers a missing country only, not a bad price. For "de_DE", {"en_US":
        // "$0.99"} gives "$0.99", but {"de_DE": 5, "en_US": "$0.99"} is refused.
        if (!price) price = priceFor(FALLBACK_COUNTRY);
        if (!price || !price->is_string() || !Printable(price->get<std::string>(), MAX_PRICE_BYTES)) {
            error = where + " (" + product.name + ") has no usable price for " + country + " or " + FALLBACK_COUNTRY;
            return std::nullopt;
        }
        product.localizedPrice = price->get<std::string>();
        // Purchases and ownership go by name, so a name must be unique. MAX_PRODUCTS keeps this
        // scan of the earlier products short.
        for (const StoreProduct& seen : products)
            if (seen.name == product.name) {
                error = "the catalogue lists \"" + product.name + "\" twice";
                return std::nullopt;
            }
        products.push_back(std::move(product));
    }
    return products;
}

std::string SandboxStore::OwnedFile(const std::string& dataDir) { return dataDir + "/store-owned.json"; }

SandboxStore::SandboxStore(Options o) : options(std::move(o)) {
    assert(options.timers && "the sandbox store runs its delays on the scene's timers");
    LoadOwned();
}

// Cancels the timers registered under this owner. Tasks already posted and sheets still open are
// not reached by this; they check `alive` instead.
SandboxStore::~SandboxStore() { options.timers->CancelOwner(this); }

void SandboxStore::Start() {
    if (started) return;
    // Set before the delay begins, so a second Start during the wait does not schedule another
    // load.
    started = true;
    std::weak_ptr<int> live = alive;
    options.timers->After(
        options.startDelay,
        [this, live] {
            if (live.expired()) return;
            std::ifstream in(options.catalogueFile, std::ios::binary);
            std::ostringstream text;
            if (in) text << in.rdbuf();
            std::string error = in ? "" : "cannot be read";
            auto catalogue = in ? ParseCatalogue(text.str(), options.country, error) : std::nullopt;
            if (!catalogue) {
                // A real store that cannot reach its catalogue never initialises either.
                startError = options.catalogueFile + ": " + error;
                LOG_ERROR("store: the catalogue {}", startError);
                return;
            }
            // `initialized` turns true only once the products are in place. After a failed load it
            // stays false and Purchase keeps refusing.
            products = std::move(*catalogue);
            initialized = true;
            LOG_INFO("store: initialised with {} products for {}", products.size(), options.country);
        },
        this);
}

void SandboxStore::Purchase(const std::string& productName) {
    const StoreProduct* found = Find(productName);
    std::optional<std::string> refusal;
    // The first match gives the reason: before the catalogue has loaded, even an unknown name gets
    // "PurchasingUnavailable".
    if (!initialized) refusal = "PurchasingUnavailable";
    else if (!found) refusal = "ProductUnavailable";
    else if (pending) refusal = "ExistingPurchasePending";
    else if (found->oneTime && IsOwned(found->name)) refusal = "DuplicateTransaction";
    if (refusal) {
        // The product as asked for, so the caller can tell which request failed.
        const StoreProduct product = found ? *found : StoreProduct{productName, false, ""};
        std::weak_ptr<int> live = alive;
        // Posted, so that purchaseFailed does not fire inside the caller's own Purchase call;
        // everything the task needs is captured by value.
        MainThread::Post([this, live, product, reason = *refusal] {
            if (live.expired()) return;
            LOG_INFO("store: purchase of \"{}\" refused: {}", product.name, reason);
            purchaseFailed.Invoke(product, reason);
        });
        return;
    }
    // Set before the sheet opens, so another Purchase made while it is showing is refused with
    // "ExistingPurchasePending".
    pending = true;
    const StoreProduct product = *found;
    if (!options.sheet) {
        Answered(product, SheetAnswer::Buy);
        return;
    }
    std::weak_ptr<int> live = alive;
    // Shared between copies of the callback, so a second answer through any copy is ignored.
    // Otherwise one purchase could be finished twice.
    auto answered = std::make_shared<bool>(false);
    options.sheet(product, [this, live, product, answered](SheetAnswer answer) {
        if (live.expired() || *answered) return;  // a sheet answers once
        *answered = true;
        Answered(product, answer);
    });
}

void SandboxStore::Answered(const StoreProduct& product, SheetAnswer answer) {
    std::optional<std::string> failure;
    if (answer == SheetAnswer::Cancel) failure = "UserCancelled";
    if (answer == SheetAnswer::Fail) failure = "PaymentDeclined";
    // A cancel is answered at once; a payment takes the payment's time either way.
    const double delay = answer == SheetAnswer::Cancel ? 0.0 : options.paymentDelay;
    std::weak_ptr<int> live = alive;
    options.timers->After(
        delay,
        [this, live, product, failure] {
            MainThread::Post([this, live, product, failure] {
                // Tested again here because the store may be destroyed between the timer firing
                // and this task running, when CancelOwner can no longer stop it.
                if (!live.expired()) Finish(product, failure);
            });
        },
        this);
}

void SandboxStore::Finish(const StoreProduct& product, std::optional<std::string> failure) {
    // Cleared before either event fires, so a handler can start the next purchase straight away.
    pending = false;
    if (failure) {
        LOG_INFO("store: purchase of \"{}\" failed: {}", product.name, *failure);
        purchaseFailed.Invoke(product, *failure);
        return;
    }
    // Recorded and saved before purchaseCompleted, so a handler already finds the product owned. A
    // consumable leaves no record and can be bought again.
    if (product.oneTime) {
        owned.insert(product.name);
        SaveOwned();
    }
    LOG_INFO("store: purchase of \"{}\" completed", product.name);
    purchaseCompleted.Invoke(product);
}

void SandboxStore::LoadOwned() {
    if (options.dataDir.empty()) return;
    const std::optional<std::string> text = DeviceFiles::Read(OwnedFile(options.dataDir));
    // No readable file simply means that nothing is owned yet, so it is not logged.
    if (!text) return;
    std::string error;
    // An oversized file is turned into a discarded value without being parsed, and so takes the
    // same path as malformed JSON.
    const nlohmann::json doc = text->size() <= MAX_CATALOGUE_BYTES ? ParseJson(*text, &error) : nlohmann::json(nlohmann::json::value_t::discarded);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("owned") || !doc["owned"].is_array()) {
        LOG_WARN("store: {} is not a list of owned products; ignored", OwnedFile(options.dataDir));
        return;
    }
    // Unlike in the catalogue, a bad entry is skipped on its own and the other names are kept.
    for (const nlohmann::json& name : doc["owned"])
        if (name.is_string() && Printable(name.get<std::string>(), MAX_NAME_BYTES) && owned.size() < MAX_PRODUCTS)
            owned.insert(name.get<std::string>());
}

void SandboxStore::SaveOwned() {
    if (options.dataDir.empty()) return;
    std::string error;
    // The whole list is written each time, for example {"owned":["pro"]}, so the new file replaces
    // the old one rather than adding to it.
    nlohmann::json doc = {{"owned", nlohmann::json::array()}};
    for (const std::string& name : owned) doc["owned"].push_back(name);
    // The folder has to exist before the write, and if it cannot be made the write is not tried.
    // After a failure `owned` still holds for this run.
    if (!DeviceFiles::EnsureFolder(options.dataDir, error) ||
        !DeviceFiles::WriteAtomically(OwnedFile(options.dataDir), doc.dump() + "\n", error))
        LOG_ERROR("store: the owned products could not be kept: {}", error);
}
