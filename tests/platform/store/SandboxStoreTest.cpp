// The sandbox store: the shipped catalogue per country, the purchase sheet's
// three answers with their delays, one purchase at a time, the one-time
// product remembered across launches, and catalogues it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "platform/store/SandboxStore.h"

namespace {
// The shipped catalogue from the source tree, so a change to its products or prices shows up in
// these tests.
std::string Catalogue() { return std::string(SCRATCH_SOURCE_DIR) + "/assets/store/products.json"; }

// Completed and failed purchases go into one list, so a test can check their order as well as
// their number.
struct Outcome {
    std::string product;
    std::optional<std::string> failure;   // none: completed
};

// A store on a clock that moves only when the test calls Advance. The scene is declared before the
// store because the store is given a pointer to its timers, which must outlive it.
struct StoreRig {
    Scene scene{std::make_unique<ManualTimeSource>()};
    std::filesystem::path dir;
    std::optional<SheetAnswer> answer = SheetAnswer::Buy;   // none: the sheet stays up
    // Keeps the sheet's callback while answer is none, so that a test can answer later by hand.
    SandboxStore::Answer openSheet;
    std::vector<Outcome> outcomes;
    std::unique_ptr<SandboxStore> store;

    // The folder is named after the process, so the rigs of one run share it. By default it is
    // wiped first and nothing is owned; keepDir leaves it in place, which plays the part of a
    // second launch.
    explicit StoreRig(std::string country = "en_US", bool keepDir = false) {
        dir = std::filesystem::temp_directory_path() / ("store-test-" + std::to_string(::getpid()));
        if (!keepDir) std::filesystem::remove_all(dir);
        Make(country);
    }
    ~StoreRig() { store.reset(); }
    void Make(const std::string& country) {
        SandboxStore::Options o;
        o.catalogueFile = Catalogue();
        o.country = country;
        o.dataDir = dir.string();
        o.timers = &scene.GetTimers();
        // With an answer set, the sheet replies inside the store's own call. That is the hardest
        // case for the rule that a purchase is never reported from within Purchase.
        o.sheet = [this](const StoreProduct&, SandboxStore::Answer a) {
            if (answer) a(*answer);
            else openSheet = std::move(a);
        };
        store = std::make_unique<SandboxStore>(o);
        // Both handlers are attached before Start, so no outcome can be missed.
        store->purchaseCompleted.Subscribe(this, [this](const StoreProduct& p) { outcomes.push_back({p.name, {}}); });
        store->purchaseFailed.Subscribe(this, [this](const StoreProduct& p, const std::string& why) {
            outcomes.push_back({p.name, why});
        });
        store->Start();
        // Long enough for the catalogue to arrive, which takes more than 0.3 and at most 0.8
        // seconds, as the test of that delay shows.
        scene.Advance(1.0);
    }
};
}  // namespace

TEST(SandboxStore, ShipsTheFourteenProductsWithPricesPerCountry) {
    StoreRig us("en_US");
    ASSERT_TRUE(us.store->IsInitialized()) << us.store->StartError();
    EXPECT_EQ(us.store->Products().size(), 14u);
    EXPECT_EQ(us.store->LocalizedPrice("Coins 1"), "$0.99");
    EXPECT_TRUE(us.store->Find("First time deal")->oneTime);
    EXPECT_FALSE(us.store->Find("Daily Deal")->oneTime);
    StoreRig br("pt_BR");
    EXPECT_EQ(br.store->LocalizedPrice("Coins 1"), "R$ 4,99");
    StoreRig other("de_DE");
    EXPECT_EQ(other.store->LocalizedPrice("Gems Banner"), "$4.99");  // a country without prices pays in dollars
}

TEST(SandboxStore, NotInitialisedUntilTheCatalogueArrives) {
    Scene scene{std::make_unique<ManualTimeSource>()};
    SandboxStore::Options o;
    o.catalogueFile = Catalogue();
    o.country = "en_US";
    o.timers = &scene.GetTimers();
    SandboxStore store(o);
    store.Start();
    // Checked at 0.3 seconds and, after the second step, at 0.8; the catalogue has to arrive in
    // between.
    scene.Advance(0.3);
    EXPECT_FALSE(store.IsInitialized());
    EXPECT_TRUE(store.Products().empty());
    scene.Advance(0.5);
    EXPECT_TRUE(store.IsInitialized());
}

TEST(SandboxStore, EachSheetAnswerEndsThePurchaseOnTheMainThreadAfterItsDelay) {
    struct Case {
        SheetAnswer answer;
        std::optional<std::string> failure;
        double settles;   // seconds until the answer arrives
    };
    for (const Case& c : {Case{SheetAnswer::Buy, {}, 1.2}, Case{SheetAnswer::Cancel, "UserCancelled", 0.0},
                          Case{SheetAnswer::Fail, "PaymentDeclined", 1.2}}) {
        StoreRig rig;
        rig.answer = c.answer;
        rig.store->Purchase("Coins 3");
        EXPECT_TRUE(rig.outcomes.empty()) << "never answered inside the request";
        EXPECT_TRUE(rig.store->IsPurchasePending());
        // For a delay of 1.2 the clock first goes to 1.0, where nothing may have arrived, and then
        // to 1.4, where the outcome must be there. Cancel has no delay, so it skips the early
        // check and needs only the next step.
        if (c.settles > 0) {
            rig.scene.Advance(c.settles - 0.2);
            EXPECT_TRUE(rig.outcomes.empty());
        }
        rig.scene.Advance(0.4);
        ASSERT_EQ(rig.outcomes.size(), 1u);
        EXPECT_EQ(rig.outcomes[0].product, "Coins 3");
        EXPECT_EQ(rig.outcomes[0].failure, c.failure);
        EXPECT_FALSE(rig.store->IsPurchasePending());
    }
}

TEST(SandboxStore, RefusesASecondPurchaseWhileOneIsPendingAndUnknownProducts) {
    StoreRig rig;
    // With no answer the sheet for "Coins 1" stays open, which keeps that purchase pending through
    // the next two requests.
    rig.answer.reset();
    rig.store->Purchase("Coins 1");
    rig.store->Purchase("Coins 2");
    rig.store->Purchase("Coins 99");
    rig.scene.Advance(0.1);
    ASSERT_EQ(rig.outcomes.size(), 2u);
    EXPECT_EQ(rig.outcomes[0].failure, "ExistingPurchasePending");
    // "Coins 99" is reported as unavailable and not as a second purchase, so the product is looked
    // up before the pending one is considered.
    EXPECT_EQ(rig.outcomes[1].failure, "ProductUnavailable");
    // The two refusals must not clear the purchase that is still waiting for its sheet.
    EXPECT_TRUE(rig.store->IsPurchasePending());
    rig.openSheet(SheetAnswer::Buy);
    rig.openSheet(SheetAnswer::Buy);   // a sheet answers once
    rig.scene.Advance(2);
    ASSERT_EQ(rig.outcomes.size(), 3u);
    EXPECT_EQ(rig.outcomes[2].product, "Coins 1");
    EXPECT_FALSE(rig.outcomes[2].failure);
}

TEST(SandboxStore, TheOneTimeProductIsOwnedForGoodOnThisDevice) {
    {
        StoreRig rig;
        EXPECT_FALSE(rig.store->IsOwned("First time deal"));
        rig.store->Purchase("First time deal");
        rig.scene.Advance(2);
        EXPECT_TRUE(rig.store->IsOwned("First time deal"));
        rig.store->Purchase("Coins 1");
        rig.scene.Advance(2);
        // A consumable leaves no mark of ownership, so it can be bought again.
        EXPECT_FALSE(rig.store->IsOwned("Coins 1"));
    }
    // A new store over the same folder: ownership has to come from what the first one saved.
    StoreRig again("en_US", /*keepDir=*/true);
    EXPECT_TRUE(again.store->IsOwned("First time deal"));
    again.store->Purchase("First time deal");
    again.scene.Advance(2);
    // This rig has its own list, so the single entry is the refusal of the repeat purchase.
    ASSERT_EQ(again.outcomes.size(), 1u);
    EXPECT_EQ(again.outcomes[0].failure, "DuplicateTransaction");
    // The rig's destructor leaves the folder behind, so it is removed here.
    std::filesystem::remove_all(again.dir);
}

TEST(SandboxStore, RefusesCataloguesThatAreNotOne) {
    // A product without its name; the opening brace is cut off further down, where a name is put
    // in front.
    const std::string one = R"({"type":"consumable","prices":{"en_US":"$1"}})";
    // Among the rows are a wrong top-level type, missing fields, an unknown type, no price for the
    // country asked for, an empty price, a control character in a name, a repeated name and a text
    // one byte over the limit.
    const std::vector<std::string> bad = {
        "",
        "[]",
        R"({"products":{}})",
        R"({"products":[{"name":"A"}]})",
        R"({"products":[{"name":"A","type":"free","prices":{"en_US":"$1"}}]})",
        R"({"products":[{"name":"A","type":"consumable","prices":{"pt_BR":"R$ 1"}}]})",
        R"({"products":[{"name":"A","type":"consumable","prices":{"en_US":""}}]})",
        R"({"products":[{"name":"A\u0001","type":"consumable","prices":{"en_US":"$1"}}]})",
        R"({"products":[{"name":"A","type":"consumable","prices":{"en_US":"$1"}},{"name":"A","type":"consumable","prices":{"en_US":"$1"}}]})",
        std::string(SandboxStore::MAX_CATALOGUE_BYTES + 1, ' '),
    };
    for (const std::string& text : bad) {
        std::string error;
        // Cut to 80 characters so that the oversized row does not flood the failure message.
        EXPECT_FALSE(SandboxStore::ParseCatalogue(text, "en_US", error)) << text.substr(0, 80);
        EXPECT_FALSE(error.empty());
    }
    std::string many = R"({"products":[)";
    // The loop includes MAX_PRODUCTS itself, so it writes one product too many. Each gets its own
    // name, as in {"name":"P0","type":"consumable",...}, so that the repeated-name rule is not
    // what refuses the list.
    for (std::size_t i = 0; i <= SandboxStore::MAX_PRODUCTS; ++i)
        many += (i ? "," : "") + std::string(R"({"name":"P)") + std::to_string(i) + "\"," + one.substr(1);
    many += "]}";
    std::string error;
    EXPECT_FALSE(SandboxStore::ParseCatalogue(many, "en_US", error));
    // The text of the message shows that the number of products caused the refusal, and not some
    // other rule.
    EXPECT_NE(error.find("more than"), std::string::npos);
}
