/*
 * Checks how the game learns the server's time and what it does with it: reading the answer's
 * text, retrying a failed fetch, keeping time since the answer, and settling the login day. Most
 * cases run a real TimeController in a ClockWorld, whose site is backed either by a scripted
 * TimeServer or by an in-process device clock. Answers do not follow the scene's manual clock, so
 * the tests wait for them to arrive and advance scene time by hand for the pauses between tries.
 */
#include "game/daily/TimeController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "game/core/GameSetup.h"
#include "game/daily/ServerTime.h"
#include "platform/cloud/JsonSnapshot.h"
#include "platform/cloud/StudioSite.h"
#include "tests/game/daily/TimeServer.h"
#include "tests/support/GameState.h"
#include "tests/support/Wait.h"

namespace {

constexpr double TIMEOUT = 20;

Date At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return *Date::FromParts(y, mo, d, h, mi, s); }

// The date is month first, so 01-02-2027 is 2 January. Blanks inside the time are skipped, and
// text after a third dash or a second slash is ignored, while a blank before the month or a
// one-digit month is refused.
TEST(ServerTime, ReadsTheAnswerAsWrittenAndRefusesAnythingElse) {
    struct Case {
        const char* body;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"01-02-2027/ 08:05:09", At(2027, 1, 2, 8, 5, 9)},
        {"12-17-2026/15:48:39", At(2026, 12, 17, 15, 48, 39)},
        {"12-17-2026/15:48:39\r\n", At(2026, 12, 17, 15, 48, 39)},
        {"12-17-2026/1 5:4 8:3\t9", At(2026, 12, 17, 15, 48, 39)},
        {"12-17-2026-junk/15:48:39/more", At(2026, 12, 17, 15, 48, 39)},
        {"", std::nullopt},
        {"12-17-2026 15:48:39", std::nullopt},
        {"12-17/15:48:39", std::nullopt},
        {"13-01-2026/10:00:00", std::nullopt},
        {"02-30-2027/08:00:00", std::nullopt},
        {"1-2-2027/08:05:09", std::nullopt},
        {"01-02-2027/08:05", std::nullopt},
        {"01-02-2027/24:00:00", std::nullopt},
        {" 01-02-2027/08:05:09", std::nullopt},
        {"<html>Service Unavailable</html>", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ServerTime::Parse(c.body, &why), c.expected) << c.body;
        if (!c.expected) {
            EXPECT_FALSE(why.empty()) << c.body;
        }
    }
    // The 19 characters of a valid answer replace as many blanks, so the body stays one byte over
    // the limit and its length alone can be the reason for refusal.
    std::string big(ServerTime::MAX_BODY + 1, ' ');
    big.replace(0, 19, "01-02-2027/08:05:09");
    std::string why;
    EXPECT_FALSE(ServerTime::Parse(big, &why));
    EXPECT_NE(why.find("bytes"), std::string::npos);
}

// A headless scene on a manual clock with the player state and the clock
// component on it, reading the given studio site.
struct ClockWorld {
    explicit ClockWorld(std::shared_ptr<StudioSite> site) : scene(std::make_unique<ManualTimeSource>()) {
        object = scene.CreateObject("Clock");
        clock = object->AddComponent<TimeController>(std::move(site));
    }
    bool Arrived() {
        return WaitUntil([&] { return clock->Isgettime(); }, TIMEOUT);
    }
    bool Attempted(int n) {
        // A positive pause shows that the nth try has already failed and the next one is
        // scheduled; the count alone could be reached while the answer is still on its way.
        return WaitUntil([&] { return clock->Attempts() >= n && clock->NextRetrySeconds() > 0; }, TIMEOUT);
    }
    // Declared before the scene, so the player state exists before the scene's objects and
    // outlives them.
    ScopedGameState state;
    Scene scene;
    Object* object = nullptr;
    TimeController* clock = nullptr;
};

std::shared_ptr<StudioSite> Remote(const TimeServer& server) {
    std::string error;
    std::shared_ptr<StudioSite> site = StudioSite::Open(server.Url(), "", &error);
    EXPECT_TRUE(site) << error;
    return site;
}

TEST(TimeController, AFetchThatFailsIsTriedAgainWithAGrowingPauseUntilItAnswers) {
    // An error status and a good status with an unreadable body count alike as failures; the third
    // answer is the one that is taken.
    TimeServer server({{503, "busy"}, {200, "garbage"}, {200, "01-02-2027/ 08:05:09"}});
    ClockWorld w(Remote(server));
    int arrivals = 0;
    w.clock->OnGetTime.Subscribe(nullptr, [&] { ++arrivals; });

    ASSERT_TRUE(w.Attempted(1));
    EXPECT_FALSE(w.clock->Isgettime());
    EXPECT_DOUBLE_EQ(w.clock->NextRetrySeconds(), 1.0);
    EXPECT_NE(w.clock->WaitingText().find("Trying again in 1 s"), std::string::npos) << w.clock->WaitingText();
    EXPECT_EQ(w.clock->Now(), Date::Min());

    // One frame each, so that an answer is never taken in the middle of a wait.
    w.scene.Advance(0.9, 0.9);
    EXPECT_EQ(server.Requests(), 1) << "no retry before its pause";
    w.scene.Advance(0.2, 0.2);
    ASSERT_TRUE(w.Attempted(2));
    EXPECT_DOUBLE_EQ(w.clock->NextRetrySeconds(), 2.0) << "the pause doubles";

    w.scene.Advance(2.0, 2.0);
    ASSERT_TRUE(w.Arrived());
    EXPECT_EQ(server.Requests(), 3);
    EXPECT_EQ(w.clock->currentTime, At(2027, 1, 2, 8, 5, 9));
    EXPECT_EQ(w.clock->initialTime, w.clock->currentTime);
    EXPECT_EQ(w.clock->WaitingText(), "");
    EXPECT_EQ(arrivals, 1);
    w.scene.Advance(120);
    EXPECT_EQ(server.Requests(), 3) << "a known time is not fetched again";
}

TEST(TimeController, ThePauseStopsGrowingAtAMinute) {
    TimeServer server({{500, ""}});
    ClockWorld w(Remote(server));
    double pause = 0;
    // Each round waits for the failure, reads its pause and steps just past it, which sets off the
    // next try. By doubling alone the eighth pause would be 128 seconds.
    for (int attempt = 1; attempt <= 8; ++attempt) {
        ASSERT_TRUE(w.Attempted(attempt));
        pause = w.clock->NextRetrySeconds();
        w.scene.Advance(pause + 0.05, pause + 0.05);   // one frame: the answer comes after it
    }
    EXPECT_DOUBLE_EQ(pause, 60.0);   // 1 2 4 8 16 32 60 60
}

TEST(TimeController, NoServerAtAllIsAFailureLikeAnyOther) {
    std::string error;
    // Opening the site succeeds with no server behind it; the failure comes at the fetch, and must
    // be reported and retried like a bad answer.
    std::shared_ptr<StudioSite> site = StudioSite::Open("http://127.0.0.1:1", "", &error);
    ASSERT_TRUE(site) << error;
    ClockWorld w(site);
    ASSERT_TRUE(w.Attempted(1));
    EXPECT_FALSE(w.clock->Isgettime());
    EXPECT_NE(w.clock->WaitingText(), "");
}

// The trusted clock runs on the monotonic time since the answer: the
// device's clock moved by days changes nothing, and a free spin used then is
// stamped with the server's day.
TEST(TimeController, ChangingTheDeviceClockChangesNothing) {
    auto device = std::make_shared<std::chrono::system_clock::time_point>(std::chrono::system_clock::now());
    std::shared_ptr<StudioSite> site = StudioSite::Open("", "", nullptr, [device] { return *device; });
    ClockWorld w(site);
    ASSERT_TRUE(w.Arrived());
    const Date fetched = w.clock->Now();
    ASSERT_FALSE(fetched.IsMin());

    *device += std::chrono::hours(24 * 3);
    w.scene.Advance(90);
    // Now follows the scene's 90 seconds and not the three days; currentTime keeps the moment of
    // the answer.
    EXPECT_EQ(w.clock->Now(), fetched.AddSeconds(90));
    EXPECT_EQ(w.clock->currentTime, fetched);

    *device -= std::chrono::hours(24 * 30);
    w.clock->StartDailyScreen();   // a retry asked for by hand does not refetch a known time
    w.scene.Advance(10);
    // 90 + 10 seconds since the first answer; a new fetch would have brought in the device time,
    // by now 27 days back.
    EXPECT_EQ(w.clock->Now(), fetched.AddSeconds(100));
}

TEST(TimeController, TheAnswerOfAClockAlreadyGoneIsDropped) {
    TimeServer server({{200, "01-02-2027/08:05:09"}});
    ScopedGameState state;
    Scene scene(std::make_unique<ManualTimeSource>());
    std::shared_ptr<StudioSite> site = Remote(server);   // outlives the clock, so its answer still comes
    Object* o = scene.CreateObject("Clock");
    o->AddComponent<TimeController>(site);
    // The clock goes while its fetch may still be under way. The wait below lets the request reach
    // the server and the main-thread queue empty, so a late answer has had its chance to touch the
    // destroyed clock.
    o->Destroy();
    scene.Advance(0.1);
    EXPECT_TRUE(WaitUntil([&] { return server.Requests() == 1 && MainThread::Pending() == 0; }, TIMEOUT));
    MainThread::Drain();
    EXPECT_EQ(TimeController::instance, nullptr);
}

// The login day against a scripted server answering chosen dates.
struct LoginCase {
    const char* name;
    const char* serverBody;                 // the server's "today"
    Date firstLogin, lastLogin, lastPrizeClaimed;
    std::array<bool, 7> days;
    // Day first, unlike the server's month-first body: 09/03/2027 is 9 March.
    const char* lastSpinDate;               // nullptr: the record has none
    std::array<bool, 7> expectedDays;
    bool streakScreen;
    bool freeSpin;
};

TEST(TimeController, TheLoginDayFollowsTheServersDate) {
    // A default Date is the minimum, which stands for no date yet.
    const Date never;
    const std::array<bool, 7> none{}, three{true, true, true}, week{true, true, true, true, true, true, true};
    // Free spins go by calendar day: one used at 10:00 on 9 March is back at 09:00 on the 10th, 23
    // hours later, and one used at 23:59:59 on 31 December is back two seconds later. In the row
    // for earlier today the prize was claimed at 00:00:02 the same day, so the streak screen stays
    // shut.
    const LoginCase cases[] = {
        {"new player", "03-10-2027/09:00:00", never, never, never, none, nullptr, none, true, true},
        {"yesterday keeps the streak", "03-10-2027/09:00:00", At(2027, 1, 1), At(2027, 3, 9, 23, 59, 59),
         At(2027, 3, 9, 23, 0, 0), three, "09/03/2027 10:00:00", three, true, true},
        {"earlier today keeps it and the claim", "03-10-2027/09:00:00", At(2027, 1, 1), At(2027, 3, 10, 0, 0, 1),
         At(2027, 3, 10, 0, 0, 2), three, "10/03/2027 00:00:00", three, false, false},
        {"two days ago breaks it", "03-10-2027/09:00:00", At(2027, 1, 1), At(2027, 3, 8, 23, 59, 59),
         At(2027, 3, 8), three, "", none, true, true},
        {"a completed week starts again", "03-10-2027/09:00:00", At(2027, 1, 1), At(2027, 3, 9), At(2027, 3, 9), week,
         "10/03/2027 08:59:59", none, true, false},
        {"across a year's end", "01-01-2027/00:00:01", At(2026, 1, 1), At(2026, 12, 31, 23, 0, 0),
         At(2026, 12, 31), three, "31/12/2026 23:59:59", three, true, true},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimeServer server({{200, c.serverBody}});
        ClockWorld w(Remote(server));
        DAO& dao = w.state.State();
        dao.firstLogin = c.firstLogin;
        dao.lastLogin = c.lastLogin;
        dao.lastPrizeClaimed = c.lastPrizeClaimed;
        dao.daysComplete = c.days;
        // Not zero, so that a reset can be told from a counter left as it was.
        dao.dailyCardsPlayed = 7;
        nlohmann::json priv = nlohmann::json::object();
        if (c.lastSpinDate) priv["last-spin-date"] = c.lastSpinDate;
        // Sits on the clock's own object; its private record holds the date of the last spin.
        GameSetup* setup = w.object->AddComponent<GameSetup>();
        setup->userPrivate = JsonSnapshot::FromJson(priv);
        Object* streakScreen = w.scene.CreateObject("Streak");
        // Starts in the opposite state, so the check below passes only if SetupLoginTime has set
        // it.
        streakScreen->SetActive(!c.streakScreen);
        w.clock->dailyStreakScreen = streakScreen;
        int lastLoginWrites = 0;
        w.state.Hub().OnUpdateLastLogin.Subscribe(nullptr, [&] { ++lastLoginWrites; });
        ASSERT_TRUE(w.Arrived());

        w.clock->SetupLoginTime();
        const Date today = *ServerTime::Parse(c.serverBody);
        EXPECT_EQ(dao.daysComplete, c.expectedDays);
        EXPECT_EQ(streakScreen->IsActive(), c.streakScreen);
        EXPECT_EQ(dao.hasFreeRouletteSpin, c.freeSpin);
        EXPECT_EQ(dao.lastLogin, today);
        EXPECT_EQ(lastLoginWrites, 1);
        EXPECT_EQ(dao.firstLogin, c.firstLogin.IsMin() ? today : c.firstLogin);
        const bool sameDay = !c.lastLogin.IsMin() && c.lastLogin.SameDay(today);
        EXPECT_EQ(dao.dailyCardsPlayed, sameDay ? 7 : 0) << "the day's counters start again on a new day only";
    }
}

}  // namespace
