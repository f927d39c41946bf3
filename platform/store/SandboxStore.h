#pragma once
// The store of this machine, behaving like the real one in its test mode:
// the catalogue (assets/store/products.json) arrives a moment after Start,
// with each product's price text for the device's country (pt_BR in
// Brazilian reais, en_US and every other country in US dollars); a purchase
// shows a purchase sheet, whose answer (buy, cancel, a payment that fails)
// comes back after the payment's delay; a one-time product once bought is
// remembered in the data folder ("store-owned.json") and refused if bought
// again, as the real store refuses a duplicate.
//
// Time: every delay runs on the Timers given (the scene's), so a test drives
// it with the manual clock; the answers then reach the main thread through
// MainThread::Post, as a real store's callbacks do.
//
// The sheet itself is the game's (Options::sheet): the platform draws
// nothing. Without one, every purchase is approved, as a test account's are.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/store/Store.h"

class Timers;

enum class SheetAnswer { Buy, Cancel, Fail };   // what the player did on the purchase sheet

class SandboxStore final : public StoreService {
public:
    using Answer = std::function<void(SheetAnswer answer)>;                 // call once
    using Sheet = std::function<void(const StoreProduct& product, Answer answer)>;  // shows the purchase sheet

    struct Options {
        std::string catalogueFile;   // assets/store/products.json
        std::string country;         // "pt_BR", "en_US", ...; others see en_US prices
        std::string dataDir;         // where owned one-time products are kept; "" keeps nothing
        Timers* timers = nullptr;    // required: the scene's timers
        double startDelay = 0.6;     // seconds from Start to an initialised store
        double paymentDelay = 1.2;   // seconds from the sheet's answer to the notification
        Sheet sheet;                 // empty: every purchase is approved
    };

    static constexpr std::size_t MAX_CATALOGUE_BYTES = 64 * 1024;   // a catalogue file longer than this is refused
    static constexpr std::size_t MAX_PRODUCTS = 64;                 // and one listing more products

    // The catalogue for one country, from the file's text; none (and error)
    // when the text is not a catalogue: not JSON, too long, too many or
    // malformed products, a name twice, no price for en_US.
    static std::optional<std::vector<StoreProduct>> ParseCatalogue(const std::string& text, const std::string& country,
                                                                   std::string& error);
    static std::string OwnedFile(const std::string& dataDir);  // the remembered one-time products

    explicit SandboxStore(Options options);
    ~SandboxStore() override;

    void Start() override;
    bool IsInitialized() const override { return initialized; }
    const std::vector<StoreProduct>& Products() const override { return products; }
    void Purchase(const std::string& productName) override;
    bool IsPurchasePending() const override { return pending; }
    bool IsOwned(const std::string& productName) const override { return owned.count(productName) > 0; }

    const std::string& StartError() const { return startError; }   // why the catalogue did not load; "" when it did

private:
    void Answered(const StoreProduct& product, SheetAnswer answer);
    void Finish(const StoreProduct& product, std::optional<std::string> failure);  // on the main thread
    void LoadOwned();
    void SaveOwned();

    Options options;
    bool started = false;
    bool initialized = false;
    bool pending = false;
    std::string startError;
    std::vector<StoreProduct> products;
    std::set<std::string> owned;
    std::shared_ptr<int> alive = std::make_shared<int>(0);  // timers and posts that outlive the store see it gone
};
