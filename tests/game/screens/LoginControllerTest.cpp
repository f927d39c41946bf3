// The start-up chain on its real layout, with a scripted authentication
// service and an in-memory database: the loading texts, the polls, the
// consent gate, what the player is told while the chain waits, the retry,
// a record completed from the template, and the connection watch.
#include "game/screens/LoginController.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/AccountScreens.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/core/GameSetup.h"
#include "game/screens/ConsentScreen.h"
#include "game/screens/InternetCheck.h"
#include "game/screens/PlayerStart.h"
#include "game/screens/Screens.h"
#include "game/ui/LocalizationManager.h"
#include "platform/cloud/JsonSnapshot.h"
#include "tests/game/cloud/CloudDoubles.h"
#include "tests/support/GameState.h"

using namespace clouddoubles;
using nlohmann::json;

namespace {
const std::string ASSETS = std::string(SCRATCH_SOURCE_DIR) + "/assets";

// A file that cannot be read gives a null value, not a failure here, so a missing asset shows up
// later as empty records.
json Asset(const std::string& name) {
    auto snap = JsonSnapshot::FromFile(ASSETS + "/cloud/" + name);
    return snap ? json::parse(*snap->GetRawJsonValue()) : json();
}

// The start-up chain wired to doubles. Members are destroyed in reverse order, so the scene and
// its components go before the services and the database they use, and the game state goes last.
// The raw pointers are into the scene, which owns what they point to.
struct Chain : testing::Test {
    ScopedGameState game;
    std::shared_ptr<MemoryDatabase> db = std::make_shared<MemoryDatabase>();
    std::shared_ptr<ScriptedAuth> auth = std::make_shared<ScriptedAuth>();
    std::shared_ptr<ScriptedGameServices> services = std::make_shared<ScriptedGameServices>();
    // Time moves only when a test calls Run, so waits of a minute cost nothing and each poll falls
    // at a known moment.
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = nullptr;
    AuthManager* manager = nullptr;
    LoginController* login = nullptr;
    const json newUser = Asset("new-user-setup.json");
    int homes = 0;

    Chain() {
        // Work queued by an earlier test is run off now, before this fixture has objects it could
        // touch.
        MainThread::Drain();
        Anonymous::Reset();
        GoogleSignIn::Reset();
        db->Put("game-variables", Asset("game-variables.json"));
        db->Put("new-user-setup", newUser);
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        Object* account = scene.CreateObject("Account");
        account->AddComponent<GameSetup>();
        manager = account->AddComponent<AuthManager>();
        // The layout's components are made through the registry, so they must be registered before
        // the layout is loaded.
        Screens::RegisterComponents(ComponentRegistry::Global());
        Object* root = Screens::LoadLayout(*canvas, ASSETS + "/layout/" + PlayerStart::LAYOUT, nullptr);
        login = root ? root->GetComponent<LoginController>() : nullptr;
        manager->Connect(db, auth, services, login);
        // Stands in for the home screen: it counts the calls and reports success, which lets tests
        // tell one arrival from two.
        login->hooks.showHome = [this] {
            ++homes;
            return true;
        };
    }
    ~Chain() override {
        // Workers are joined first because they may still queue work for the main thread; the
        // drain after it then leaves nothing behind for the next test.
        auth->JoinWorkers();
        MainThread::Drain();
        Anonymous::Reset();
        GoogleSignIn::Reset();
        // A test's check may capture its local variables by reference, so it must not stay
        // installed.
        Device::SetReachabilityCheck(nullptr);
    }
    void SetUp() override { ASSERT_TRUE(login); }

    void Run(double seconds) { scene.Advance(seconds); }
    // Prepares the signed-in player u-1 with a full private record taken from the template.
    // Without `pub` the public record is the template's too; a test passes its own to start from a
    // partial one.
    void Returning(bool acceptedTerms, json pub = nullptr) {
        auth->SetCurrent(ScriptedAuth::Anonymous("u-1"), false);
        db->Put("user-ids/u-1", "123412341234");
        db->Put("user-public/u-1", pub.is_null() ? newUser["user-public"] : pub);
        json priv = newUser["user-private"];
        priv["termsaccepted"] = acceptedTerms;
        db->Put("user-private/u-1", priv);
    }
    Object* Consent() const { return canvas->Find("Startup/TermScreen"); }
    std::string WaitingText() const {
        Object* o = canvas->Find(std::string("Startup/") + LoginController::Paths::WAITING_TEXT);
        return o ? o->GetComponent<Text>()->GetText() : "";
    }
    // False when the button is missing or does not take the press, so callers can assert on it.
    bool PressRetry() {
        Object* o = canvas->Find(std::string("Startup/") + LoginController::Paths::BTN_RETRY);
        return o && o->GetComponent<Button>()->Press();
    }
};
}  // namespace

TEST_F(Chain, AReturningPlayerWhoAcceptedGoesStraightHomeWithOneMoreSession) {
    Returning(true);
    LogCapture log;
    Run(1);
    const auto& t = LoginController::TEXTS;
    // The whole list is compared, so an extra, repeated or reordered text fails as well as a
    // missing one.
    EXPECT_EQ(login->ShownTexts(), (std::vector<std::string>{t[0], t[2], t[3], t[7]}));
    EXPECT_EQ(homes, 1);
    EXPECT_FALSE(Consent()->IsActiveInHierarchy());
    EXPECT_FALSE(log.Contains("consent: waiting"));
    EXPECT_EQ(game.State().sessions, 1);
    EXPECT_EQ(db->At("user-private/u-1/analytics/sessions"), 1) << "the session count is written back";
    EXPECT_FALSE(manager->starsession);
    // GameSetup.Init's lines, in order, before the sound and the consent.
    std::vector<std::string> order;
    // The log's own order is kept and a line logged twice is listed twice, so the comparison below
    // also catches a step that ran again.
    for (const std::string& line : log.Lines())
        for (const char* step : {"config game started", "config user started", "config save server started",
                                 "*************** UpdateServerSetup", "SetupSound: Start", "StarGame: Start"})
            if (line == step) order.push_back(line);
    EXPECT_EQ(order, (std::vector<std::string>{"config game started", "config user started", "config save server started",
                                               "*************** UpdateServerSetup", "SetupSound: Start",
                                               "StarGame: Start"}));
    // A late second answer (a retry crossing a slow one) changes nothing.
    login->InitializedPurchasing();
    login->SetGameSetup();
    Run(30);
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(game.State().sessions, 1);
}

TEST_F(Chain, TheStoreAndTheTrustedTimeArePolledEveryTenthOfASecond) {
    Returning(true);
    int polls = 0, loginDays = 0;
    std::function<void()> timeArrived;
    // Answers no five times and yes on the sixth poll. The count staying at 6 after 0.75 s shows
    // that polling stops once the store is ready.
    login->hooks.storeInitialized = [&] { return ++polls > 5; };
    // The callback is kept, not called, so the test decides when the time arrives.
    login->hooks.fetchTime = [&](std::function<void()> arrived) { timeArrived = std::move(arrived); };
    login->hooks.setupLoginTime = [&] { ++loginDays; };
    Run(0.25);
    EXPECT_GE(polls, 2);
    EXPECT_LE(polls, 4);
    EXPECT_EQ(login->ShownTexts().size(), 2u) << "the store is not ready: no step 3 yet";
    Run(0.5);
    EXPECT_EQ(polls, 6);
    ASSERT_TRUE(timeArrived) << "the time fetch starts with step 3";
    Run(0.5);
    EXPECT_EQ(homes, 1) << "the home screen does not wait for the time";
    EXPECT_EQ(loginDays, 0);
    timeArrived();
    // Shorter than one poll interval, so the arrival has not been noticed yet; the next 0.1 s is
    // sure to cross a poll.
    Run(0.05);
    EXPECT_EQ(loginDays, 0);
    Run(0.1);
    EXPECT_EQ(loginDays, 1);
    Run(1);
    EXPECT_EQ(loginDays, 1);
}

TEST_F(Chain, AFirstRunWaitsAtTheConsentAndAcceptingTwiceStartsOnce) {
    Returning(false);
    int granted = 0;
    login->hooks.grantAdsConsent = [&] { ++granted; };
    Run(1);
    ASSERT_TRUE(Consent()->IsActiveInHierarchy());
    EXPECT_EQ(homes, 0);
    EXPECT_FALSE(canvas->Find("Startup/ConnectingScreen")) << "the loading screen went at the consent step";
    auto* accept = Consent()->Find(ConsentScreen::Paths::BTN_ACCEPT)->GetComponent<Button>();
    LogCapture log;
    EXPECT_TRUE(accept->Press());
    // The result is not looked at; the counts of one home and one grant below prove that the
    // second press did nothing.
    accept->Press();  // the gate is gone, and the button unbound
    Run(0.1);
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(Consent()->IsActiveInHierarchy());
    EXPECT_EQ(db->At("user-private/u-1/termsaccepted"), true);
    EXPECT_TRUE(log.Contains("Concent Accepted"));
}

TEST_F(Chain, AFailedReadIsToldAfterAFewSecondsAndTriedAgainUntilTheCloudAnswers) {
    Returning(true);
    db->faultedReads = {"user-public/u-1"};
    // Stops one second short of the notice. With pauses of 0.5, 1 and 2 s the reads fall at about
    // 0, 0.5, 1.5 and 3.5 s, so at least three have been made.
    Run(LoginController::WAIT_NOTICE - 1);
    EXPECT_FALSE(login->WaitingShown()) << "a short wait is not worth a word";
    const auto tries = std::count(db->reads.begin(), db->reads.end(), "user-public/u-1");
    EXPECT_GE(tries, 3) << "0.5, 1 and 2 s pauses fit in 5 s";
    // Carries the clock from one second before the notice to one second after it.
    Run(2);
    ASSERT_TRUE(login->WaitingShown());
    EXPECT_NE(WaitingText().find("your progress"), std::string::npos) << WaitingText();
    EXPECT_NE(WaitingText().find("does not answer"), std::string::npos) << WaitingText();
    // The pauses grow: over a minute far fewer tries than one a second.
    Run(60);
    const auto later = std::count(db->reads.begin(), db->reads.end(), "user-public/u-1");
    // Fewer than ten reads in about 62 s means an average pause of more than six seconds.
    EXPECT_LT(later - tries, 10);
    EXPECT_EQ(homes, 0);
    // The cloud answers again: the chain goes on by itself.
    db->faultedReads.clear();
    // In the worst case a longest pause has only just begun, so this waits out a whole one and
    // leaves a second for the rest of the chain.
    Run(AuthManager::LONGEST_RETRY + 1);
    EXPECT_EQ(homes, 1);
}

TEST_F(Chain, RetryTriesAgainAtOnce) {
    Returning(true);
    db->faultedReads = {"game-variables"};
    Run(40);  // the pause has grown to its longest
    ASSERT_TRUE(login->WaitingShown());
    db->faultedReads.clear();
    ASSERT_TRUE(PressRetry());
    EXPECT_FALSE(login->WaitingShown());
    // Far shorter than the pause that was running, so reaching home shows that the press cut the
    // wait off.
    Run(0.2);
    EXPECT_EQ(homes, 1);
}

TEST_F(Chain, ASignInThatGaveUpSaysSoAndRetryStartsItOver) {
    // One failure for each attempt the sign-in makes before it gives up; the call count below
    // confirms that all eleven were used.
    for (int i = 0; i < 11; ++i) auth->anonymousAnswers.push_back(ScriptedAuth::Faulted("offline"));
    Run(12);
    ASSERT_TRUE(login->WaitingShown());
    EXPECT_EQ(login->ShownTexts().back(), AuthManager::FAILED_TEXT);
    EXPECT_EQ(auth->anonymousCalls, 11);
    // The retry's first attempt succeeds, which makes it call number twelve and no more.
    auth->anonymousAnswers = {ScriptedAuth::Completed(ScriptedAuth::Anonymous("u-2"))};
    ASSERT_TRUE(PressRetry());
    Run(1);
    EXPECT_EQ(auth->anonymousCalls, 12);
    ASSERT_TRUE(Consent()->IsActiveInHierarchy()) << "a new player, so the consent";
    EXPECT_EQ(game.State().coins, newUser["user-public"]["coins"].get<double>());
}

TEST_F(Chain, ARecordMissingKeysIsCompletedFromTheTemplateAndLoads) {
    // What a write that outlived a deletion leaves: a few keys, the rest gone.
    Returning(true, json{{"coins", 4321}});
    LogCapture log;
    Run(1);
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(game.State().coins, 4321) << "what the record held is kept";
    EXPECT_EQ(game.State().gems, newUser["user-public"]["gems"].get<double>());
    EXPECT_EQ(db->At("user-public/u-1/gems"), newUser["user-public"]["gems"]) << "written back";
    EXPECT_EQ(db->At("user-public/u-1/coins"), 4321);
    EXPECT_TRUE(log.Contains("\"gems\" was missing from user-public/u-1; completed from the new-player template"));
    // The next start finds a whole record.
    EXPECT_EQ(db->At("user-public/u-1/stats/wins"), newUser["user-public"]["stats"]["wins"]);
}

TEST_F(Chain, ARecordFromBeforeTheDaysCountersWereKeptLoadsWithTheTemplatesZeros) {
    Returning(true);
    // Replaces the private record that Returning stored with one lacking the counters and holding
    // a single paid quest.
    json priv = newUser["user-private"];
    priv["termsaccepted"] = true;
    priv.erase("daily-counters");
    priv["daily-quests"] = {{"0", true}};
    db->Put("user-private/u-1", priv);
    Run(1);
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(game.State().dailyCardsPlayed, 0);
    EXPECT_TRUE(game.State().dailyQuestsPaid[0]) << "what the record held is kept";
    EXPECT_EQ(db->At("user-private/u-1/daily-counters"), newUser["user-private"]["daily-counters"]) << "written back";
}

TEST_F(Chain, ARecordThatCannotLoadIsToldWithItsReasonNeverHangsSilently) {
    Returning(true);
    // The key is present with the wrong type, so completing the record from the template does not
    // replace it and the load itself fails.
    db->Put("user-public/u-1/level", "not a level");
    Run(1);
    EXPECT_EQ(homes, 0);
    ASSERT_TRUE(login->WaitingShown());
    // The message has to name the field that failed, not just say that something did.
    EXPECT_NE(WaitingText().find("level"), std::string::npos) << WaitingText();
    // Mended outside (by support, say): the retry reads it again.
    db->Put("user-public/u-1/level", 4);
    ASSERT_TRUE(PressRetry());
    Run(0.5);
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(game.State().level, 4);
}

TEST_F(Chain, TheConnectionWatchOpensThePopUpOnceAndClosesItOnlyWhenBack) {
    Returning(true);
    bool reachable = true;
    // Reads the local flag at each check, so the test goes offline and back by setting it.
    Device::SetReachabilityCheck([&] { return reachable; });
    int lost = 0;
    Subscriptions subs;
    subs.Add(game.Hub().OnNoInternet, nullptr, [&] { ++lost; });
    Object* popUp = canvas->Find("Startup/NoInternetPopUp");
    // Passes the first check, at 5 s, while the network is reachable.
    Run(5.5);
    EXPECT_FALSE(popUp->IsActiveInHierarchy());
    reachable = false;
    // The clock is now at 9.9 s, just before the check at 10 s; the next 0.2 s crosses it.
    Run(4.4);
    EXPECT_FALSE(popUp->IsActiveInHierarchy()) << "seen at the next 5-second check";
    Run(0.2);
    EXPECT_TRUE(popUp->IsActiveInHierarchy());
    EXPECT_EQ(lost, 1);
    // Several more checks find the network still gone, and none of them may announce the loss
    // again.
    Run(20);
    EXPECT_EQ(lost, 1) << "once";
    auto* reconnect = canvas->Find(std::string("Startup/") + InternetCheck::Paths::BTN_RECONNECT)->GetComponent<Button>();
    // No time passes around either press, so the button must check the connection itself and not
    // wait for the next periodic one.
    reconnect->Press();
    EXPECT_TRUE(popUp->IsActiveInHierarchy()) << "still offline";
    reachable = true;
    reconnect->Press();
    EXPECT_FALSE(popUp->IsActiveInHierarchy());
    // The last child is drawn over its siblings, so the pop-up is not hidden by a screen added
    // earlier.
    EXPECT_EQ(canvas->Find("Startup")->SiblingIndex(), canvas->ChildCount() - 1) << "above the home screen";
}

TEST_F(Chain, DeletingTheAccountQuitsOnceItIsGoneAndSaysSoWhenItIsNot) {
    Returning(true);
    Run(1);
    ASSERT_EQ(homes, 1);
    Object* account = Screens::LoadLayout(*canvas, ASSETS + "/layout/account.json", nullptr);
    ASSERT_TRUE(account);
    Object* popUp = account->Find("DeleteAccount");
    popUp->SetActive(true);
    Run(0.1);
    auto* screen = popUp->GetComponent<DeleteUserScreen>();
    Text* message = popUp->Find("Panel/Message")->GetComponent<Text>();
    // Taken before any deletion fails, to compare with the text after the pop-up is reopened.
    const std::string warning = message->GetText();
    // The quit request is global and could have been left set by another test.
    Device::ResetQuit();

    // A fault and a cancellation must end alike: the game runs on, the failure is shown and the
    // button works again.
    for (const AuthResult& answer : {ScriptedAuth::Faulted("unavailable: offline"), ScriptedAuth::Cancelled()}) {
        auth->deleteAnswer = [answer](const CloudUser&) { return answer; };
        ASSERT_TRUE(screen->deleteuser->Press());
        // The deletion's answer comes from a worker; it is joined first, and the Run after it lets
        // the main thread act on the answer.
        auth->JoinWorkers();
        Run(0.1);
        EXPECT_FALSE(Device::QuitRequested()) << "the game keeps running";
        EXPECT_TRUE(screen->Failed());
        EXPECT_EQ(message->GetText(), ::Localized(DeleteUserScreen::FAILED_TEXT));
        EXPECT_TRUE(screen->deleteuser->IsInteractable()) << "the player may try again";
        // The public record is already gone although the account remains, so the second round
        // deletes an account that has no record left.
        EXPECT_TRUE(db->At("user-public/u-1").is_null()) << "the records went first";
    }
    // Shown again, the pop-up warns as before.
    popUp->SetActive(false);
    // Hiding and showing again is what puts the warning back in place of the failure text.
    popUp->SetActive(true);
    Run(0.1);
    EXPECT_EQ(message->GetText(), warning);

    // With no scripted answer the double lets the deletion succeed.
    auth->deleteAnswer = nullptr;
    ASSERT_TRUE(screen->deleteuser->Press());
    // Checked before the answer is delivered, while the deletion is still under way.
    EXPECT_FALSE(screen->deleteuser->IsInteractable()) << "one deletion at a time";
    auth->JoinWorkers();
    Run(0.1);
    EXPECT_TRUE(Device::QuitRequested());
    EXPECT_EQ(Device::ExitCode(), 0);
    EXPECT_FALSE(screen->Failed());
    // Two failed deletions and the one that succeeded; the disabled button added none.
    EXPECT_EQ(auth->deleteCalls, 3);
    // Clears the request this test caused, so that later tests do not start with the game
    // quitting.
    Device::ResetQuit();
}
