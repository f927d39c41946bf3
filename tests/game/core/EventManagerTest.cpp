/*
 * Checks the hub that announces game changes through events without arguments: listeners learn
 * only that something happened and read the details from the shared player state. What matters is
 * therefore the order in which a raiser changes the state, runs its listeners, and logs or reports
 * to analytics. A table of member pointers drives the test that goes through every listed raiser,
 * and the tests after it pin down the raisers that do more than raise. The last one builds its own
 * scene, because it needs the first hub and player state to be created under its control.
 */
#include "game/core/EventManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "tests/support/GameState.h"
#include "tests/support/RecordingAnalytics.h"

namespace {
// Here game must stay the first member: hub and dao are references bound to the objects it
// supplies, and members are initialised in declaration order.
struct Hub : testing::Test {
    ScopedGameState game;
    RecordingAnalytics analytics;
    EventManager& hub = game.Hub();
    DAO& dao = game.State();
};

// Each raiser paired with the event it must raise, in declaration order.
struct Pair {
    // Doubles as the label a listener records, so what was heard can be compared directly with
    // what was called.
    const char* raiser;
    void (EventManager::*call)();
    // Taking the type from OnAddCoins means a row compiles only if its event has that same type,
    // which the single access check further down relies on.
    decltype(EventManager::OnAddCoins) EventManager::*event;
};
// An event added to the hub is covered only once it has a row here; nothing detects a missing one.
// The names do not always match, as with CallUpdatetWIn and OnUpdateWins, so the pairing is
// written out by hand.
const Pair PAIRS[] = {
    {"CallAddCoins", &EventManager::CallAddCoins, &EventManager::OnAddCoins},
    {"CallAddGems", &EventManager::CallAddGems, &EventManager::OnAddGems},
    {"CallAddExp", &EventManager::CallAddExp, &EventManager::OnAddExp},
    {"CallLevelUp", &EventManager::CallLevelUp, &EventManager::OnLevelUp},
    {"CallNoInternet", &EventManager::CallNoInternet, &EventManager::OnNoInternet},
    {"CallStartScratching", &EventManager::CallStartScratching, &EventManager::OnStartScratching},
    {"CallScratching", &EventManager::CallScratching, &EventManager::OnScratching},
    {"CallCompleteScratching", &EventManager::CallCompleteScratching, &EventManager::OnCompleteScratching},
    {"CallStartNewGame", &EventManager::CallStartNewGame, &EventManager::OnStartNewGame},
    {"CallChangeBet", &EventManager::CallChangeBet, &EventManager::OnChangeBet},
    {"CallVerifyWin", &EventManager::CallVerifyWin, &EventManager::OnVerifyWin},
    {"CallCompleteAutoScratch", &EventManager::CallCompleteAutoScratch, &EventManager::OnCompleteAutoScratch},
    {"CallNotEnoughCoins", &EventManager::CallNotEnoughCoins, &EventManager::OnNotEnoughCoins},
    {"CallUpdateAvatar", &EventManager::CallUpdateAvatar, &EventManager::OnUpdateAvatar},
    {"CallGetTrophy", &EventManager::CallGetTrophy, &EventManager::OnGetTrophy},
    {"CallUpdateQuests", &EventManager::CallUpdateQuests, &EventManager::OnUpdateQuests},
    {"CallUpdateLastLogin", &EventManager::CallUpdateLastLogin, &EventManager::OnUpdateLastLogin},
    {"CallLanguageSelected", &EventManager::CallLanguageSelected, &EventManager::OnLanguageSelected},
    {"CallBoughtDailyDeal", &EventManager::CallBoughtDailyDeal, &EventManager::OnBoughtDailyDeal},
    {"CallUpdateProfile", &EventManager::CallUpdateProfile, &EventManager::OnUpdateProfile},
    {"CallUpdateCatalog", &EventManager::CallUpdateCatalog, &EventManager::OnUpdateCatalog},
    {"CallUpdateFirstLogin", &EventManager::CallUpdateFirstLogin, &EventManager::OnUpdateFirstLogin},
    {"CallUpdateDailyStreak", &EventManager::CallUpdateDailyStreak, &EventManager::OnUpdateDailyStreak},
    {"CallUpdateTerms", &EventManager::CallUpdateTerms, &EventManager::OnUpdateTerms},
    {"CallUpdateCardsPlayed", &EventManager::CallUpdateCardsPlayed, &EventManager::OnUpdateCardsPlayed},
    {"CallUpdateJackpotNumber", &EventManager::CallUpdateJackpotNumber, &EventManager::OnUpdateJackpotNumber},
    {"CallUpdateBiggestWIn", &EventManager::CallUpdateBiggestWIn, &EventManager::OnUpdateBiggestWin},
    {"CallUpdatetWIn", &EventManager::CallUpdatetWIn, &EventManager::OnUpdateWins},
    {"CallUpdateSessions", &EventManager::CallUpdateSessions, &EventManager::OnUpdateSessions},
    {"CallSpin", &EventManager::CallSpin, &EventManager::OnSpin},
    {"CallFreeSpin", &EventManager::CallFreeSpin, &EventManager::OnFreeSpin},
};

// PAIRS holds all 31 events as members of this one type, so one check
// covers them: only the hub's raisers can raise a hub event.
template <class S>
concept RaisableFromOutside = requires(S& event) { event.Invoke(); };
// Access rules count inside a requires-expression of a template: an Invoke that outside code may
// not call makes the concept false instead of stopping the build.
static_assert(!RaisableFromOutside<decltype(EventManager::OnAddCoins)>, "hub events are raised by CallX alone");
}  // namespace

TEST_F(Hub, EveryRaiserRaisesItsOwnEventFirst) {
    // Listen on all 31 events, then fire each raiser: its own event must be
    // the first heard (the card count adds OnUpdateCardsPlayed and OnUpdateQuests after it).
    std::vector<std::string> heard;
    // Capturing p by reference is sound because it refers to an element of the static table, not
    // to a loop-local copy. Applied to a pointer to a data member, std::invoke yields the hub's
    // own event, so the subscription lands on the real one.
    for (const auto& p : PAIRS) std::invoke(p.event, hub).Subscribe(nullptr, [&heard, &p] { heard.push_back(p.raiser); });
    for (const auto& p : PAIRS) {
        // All listeners stay subscribed for the whole loop, so the list is emptied to hold only
        // what the next raiser causes.
        heard.clear();
        std::invoke(p.call, hub);
        ASSERT_FALSE(heard.empty()) << p.raiser;
        EXPECT_EQ(heard.front(), p.raiser);
        // Converted to a string because comparing two const char pointers would compare addresses,
        // not text.
        if (std::string(p.raiser) == "CallStartScratching") {
            EXPECT_EQ(heard, (std::vector<std::string>{p.raiser, "CallUpdateCardsPlayed", "CallUpdateQuests"}));
        } else {
            // For the other raisers exactly one event may be heard, so a raiser that also set off
            // a second event would fail here.
            EXPECT_EQ(heard.size(), 1u) << p.raiser;
        }
    }
}

TEST_F(Hub, ListenersRunInSubscriptionOrderAndSeeTheStateAlreadyWritten) {
    std::vector<std::string> order;
    // The cast to int makes the text "42" without decimals, whatever numeric type coins has.
    hub.OnAddCoins.Subscribe(nullptr, [&] { order.push_back("sync:" + std::to_string(int(dao.coins))); });
    hub.OnAddCoins.Subscribe(nullptr, [&] { order.push_back("topbar"); });
    hub.OnAddCoins.Subscribe(nullptr, [&] { order.push_back("shop"); });
    // The caller writes the state and then raises; the other way round, the first listener would
    // record the old amount.
    dao.coins = 42;
    hub.CallAddCoins();
    EXPECT_EQ(order, (std::vector<std::string>{"sync:42", "topbar", "shop"}));
}

TEST_F(Hub, RaiseWithoutListenersDoesNothingAndReportsNothing) {
    LogCapture log;
    DAO before = dao;
    // These two raisers only announce. Unlike CallStartScratching and CallUpdateSessions they must
    // leave the counters alone, even with nobody listening.
    hub.CallSpin();
    hub.CallScratching();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(analytics.events.empty());
    EXPECT_EQ(dao.cardsPlayed, before.cardsPlayed);
    EXPECT_EQ(dao.sessions, before.sessions);
}

TEST_F(Hub, StartScratchingCountsTheCardThenReportsIt) {
    // Without a listener on OnStartScratching the card still counts.
    std::vector<std::string> order;
    hub.OnUpdateCardsPlayed.Subscribe(nullptr, [&] {
        // Reported only after this listener: the count of reports still lags by one.
        order.push_back("cards " + std::to_string(dao.cardsPlayed) + " reported " +
                        std::to_string(analytics.CountEvents("cards_played")));
    });
    // Different starting values keep the two counters apart: 6 becomes 7 and 2 becomes 3, so a
    // mix-up between total and daily would show.
    dao.cardsPlayed = 6;
    dao.dailyCardsPlayed = 2;
    hub.CallStartScratching();
    EXPECT_EQ(dao.cardsPlayed, 7);
    EXPECT_EQ(dao.dailyCardsPlayed, 3);
    EXPECT_EQ(order, (std::vector<std::string>{"cards 7 reported 0"}));
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "cards_played");
    EXPECT_TRUE(analytics.events[0].parameters.empty());
    // The report goes out by two routes, a named event and a custom one, both without any data
    // attached.
    ASSERT_EQ(analytics.custom.size(), 1u);
    EXPECT_EQ(analytics.custom[0].name, "cards_played");
    EXPECT_FALSE(analytics.custom[0].withData);

    // The start listeners run before the count and see the old value.
    hub.OnStartScratching.Subscribe(nullptr, [&] { order.push_back("start " + std::to_string(dao.cardsPlayed)); });
    hub.CallStartScratching();
    // The second call traced: the start listener still sees 7, the count rises to 8, the card
    // listener runs while only the first call has been reported, and the second report follows.
    EXPECT_EQ(order, (std::vector<std::string>{"cards 7 reported 0", "start 7", "cards 8 reported 1"}));
    EXPECT_EQ(analytics.CountEvents("cards_played"), 2);
    EXPECT_EQ(analytics.CountCustom("cards_played"), 2);
}

TEST_F(Hub, UpdateSessionsCountsBeforeRaising) {
    hub.CallUpdateSessions();  // nobody listens: still counted
    EXPECT_EQ(dao.sessions, 1);
    int seen = -1;
    // Sessions are counted ahead of the event, so the second call shows its listener 2. Cards
    // differ: listeners of OnStartScratching run before the card is counted.
    hub.OnUpdateSessions.Subscribe(nullptr, [&] { seen = dao.sessions; });
    hub.CallUpdateSessions();
    EXPECT_EQ(seen, 2);
}

TEST_F(Hub, LevelUpRaisesThenLogs) {
    LogCapture log;
    // Starts as true so that the test also fails if the listener never runs.
    bool logged = true;
    hub.OnLevelUp.Subscribe(nullptr, [&] { logged = !log.Lines().empty(); });
    dao.level = 5;
    hub.CallLevelUp();
    EXPECT_FALSE(logged) << "the diagnostic line comes after the listeners";
    EXPECT_TRUE(log.Contains("level up"));
}

TEST_F(Hub, ACopiedHubStartsEmpty) {
    int heard = 0;
    hub.OnAddCoins.Subscribe(nullptr, [&] { ++heard; });
    // Copying the subscriptions as well would make a listener of the original answer to the copy's
    // events too.
    EventManager copy = hub;  // a duplicate (e.g. a cloned screen) starts empty
    copy.CallAddCoins();
    EXPECT_EQ(heard, 0);
    hub.CallAddCoins();
    // The original keeps its listener: making a copy neither moves nor clears the subscriptions.
    EXPECT_EQ(heard, 1);
}

TEST(SingletonRule, SecondHubAndSecondPlayerStateDestroyThemselves) {
    Scene scene(std::make_unique<ManualTimeSource>());
    ScopedGameState none(ScopedGameState::NONE);  // the first hub and player state made here claim the slots

    Object* first = scene.CreateObject("Managers");
    auto* hub = first->AddComponent<EventManager>();
    auto* dao = first->AddComponent<DAO>();
    ASSERT_EQ(EventManager::instance, hub);
    ASSERT_EQ(DAO::instance, dao);
    int heard = 0;
    hub->OnAddCoins.Subscribe(nullptr, [&] { ++heard; });
    // A value the duplicate would not have by default, so reading 7 later shows that the first
    // state is still the one in use.
    dao->coins = 7;

    Object* second = scene.CreateObject("MoreManagers");
    second->AddComponent<EventManager>();
    second->AddComponent<DAO>();
    // The duplicates get one step to remove themselves before their object is looked up.
    scene.Step(0.02);
    EXPECT_EQ(scene.Find("MoreManagers"), nullptr) << "the duplicate's object is destroyed";
    EXPECT_EQ(EventManager::instance, hub);
    EXPECT_EQ(DAO::instance, dao);
    EXPECT_EQ(DAO::instance->coins, 7);
    // Raised through the static pointer as game code would do it; the listener hears it only if
    // the surviving hub kept its subscriptions.
    EventManager::instance->CallAddCoins();
    EXPECT_EQ(heard, 1);
}
