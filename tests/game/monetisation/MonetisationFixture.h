#pragma once
// A headless scene with a fresh player state, recording analytics, a
// signed-in player on an in-memory database (its writes recorded), and a
// store whose catalogue and answers each test sets, for the monetisation
// components.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "game/cloud/AuthManager.h"
#include "platform/store/Store.h"
#include "tests/game/cloud/CloudDoubles.h"
#include "tests/support/GameState.h"
#include "tests/support/RecordingAnalytics.h"

// Answers each purchase on the main-thread queue, as a store does.
class ScriptedStore final : public StoreService {
public:
    std::vector<StoreProduct> catalogue;
    std::optional<std::string> failWith;      // the next answers fail with this reason
    bool answerAtOnce = true;                 // else purchases wait for Answer()
    std::vector<std::string> requests;
    std::vector<std::string> owned;

    void Start() override {}
    bool IsInitialized() const override { return true; }
    const std::vector<StoreProduct>& Products() const override { return catalogue; }
    void Purchase(const std::string& name) override;
    bool IsPurchasePending() const override { return waiting.has_value(); }
    bool IsOwned(const std::string& name) const override;
    void Answer();   // ends the waiting purchase by failWith

private:
    std::optional<StoreProduct> waiting;
};

struct MonetisationFixture {
    std::shared_ptr<clouddoubles::MemoryDatabase> db = std::make_shared<clouddoubles::MemoryDatabase>();
    std::shared_ptr<clouddoubles::ScriptedAuth> auth = std::make_shared<clouddoubles::ScriptedAuth>();
    ScopedGameState game;
    RecordingAnalytics analytics;
    ScriptedStore store;
    Scene scene{std::make_unique<ManualTimeSource>()};
    AuthManager* account = nullptr;

    MonetisationFixture();
    ~MonetisationFixture();
    DAO& Dao() { return game.State(); }
    std::vector<clouddoubles::Write> Counters() const { return db->log.Under("user-private/u-shop/analytics/"); }
    static std::vector<StoreProduct> Catalogue(bool plainPrices);   // the fourteen products, priced "$0.99" or "0.99"
};
