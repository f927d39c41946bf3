#pragma once
// The trusted clock of the daily features, and the login-day processing.
//
// The studio's web site (StudioSite: a scratch-cloud, or the in-process
// answer) is asked for its time once per start. Until it answers, every
// daily feature waits and says why (WaitingText); everything else plays.
// A failed fetch (no answer, an answer other than 200, a body that is not
// a time) is logged and tried again after 1 s, then 2, 4 ... up to 60 s
// between tries, for as long as it fails.
//
// Now() is the server's time plus the monotonic seconds since the answer
// arrived (the scene's time source), so the device's clock, whatever it is
// set to, changes nothing. `currentTime` is the server's time as fetched;
// the login-day processing reads it, once per start.
//
// For the start-up chain:
//
//     auto* clock = object->AddComponent<TimeController>(site);   // the fetch starts when it joins the scene
//     clock->OnGetTime.Subscribe(chain, [clock] { clock->SetupLoginTime(); });  // or poll Isgettime() every 0.1 s
//
// A singleton component; main thread only. The completion of a fetch that
// arrives after the component is gone is dropped.
#include <memory>
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "game/core/Date.h"

class DAO;
class Object;
class StudioSite;

class TimeController : public Singleton<TimeController> {
public:
    static constexpr const char* TIME_PATH = "/docs/gettime.php";
    static constexpr double FIRST_RETRY_SECONDS = 1;    // the pause after the first failure; doubles after each
    static constexpr double LONGEST_RETRY_SECONDS = 60; // the pause stops growing here
    // What "last-spin-date" reads as when the record has none: long ago, so a free spin waits.
    static constexpr const char* NO_SPIN_DATE = "01/01/1001 00:00:00";

    explicit TimeController(std::shared_ptr<StudioSite> site = nullptr) : site(std::move(site)) {}

    std::string url = TIME_PATH;       // the path asked of the studio's site
    Object* dailyStreakScreen = nullptr;  // shown by SetupLoginTime when today's prize waits; may stay null
    Date initialTime;                  // the server's time as fetched
    Date currentTime;                  // what the login-day rules read: initialTime, not advanced
    double myclock = 0;                // the scene's monotonic seconds when the answer arrived
    bool getime = false;               // the trusted time is known

    // Raised once, on the main thread, when the trusted time arrives.
    Signal<void(), TimeController> OnGetTime;

    void Connect(std::shared_ptr<StudioSite> studio);  // before the first fetch: where the time comes from
    void SetupTime();          // fetches now, unless the time is known or a fetch is under way; cancels a waiting retry
    void StartDailyScreen();   // the same, for a control that wants to retry at once
    bool Isgettime() const { return getime; }  // the trusted time is known
    Date Now() const;          // server time + monotonic seconds since it arrived; the minimum date before that
    int Attempts() const { return attempts; }        // fetches sent so far
    double NextRetrySeconds() const;                 // seconds until the waiting retry; 0 when none waits
    // "" once the time is known; else one line for the player on why the
    // daily features wait ("Waiting for the server's time...", or the
    // failure and when it is tried again).
    std::string WaitingText() const;

    // The login-day processing, once per start, after the time arrived:
    // first login or streak check, the day's counters cleared on the first
    // login of a new day, the streak screen shown when today's prize
    // waits, the free spin decided, then OnUpdateLastLogin.
    void SetupLoginTime();
    void VerifyFreeSpin();       // hasFreeRouletteSpin: lastSpin (from the record) is not today's date
    void UpdateLastTimeLogin();  // OnUpdateLastLogin: lastLogin = initialTime

    void OnCreate() override;   // subscribes OnUpdateLastLogin; starts the fetch
    void OnDestroy() override;

private:
    void Answered(int status, const std::string& body, const std::string& error);
    void Failed(const std::string& why);

    std::shared_ptr<StudioSite> site;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool fetching = false;
    int attempts = 0;
    double nextPause = FIRST_RETRY_SECONDS;
    Timers::Handle retryTimer = 0;
    std::string lastFailure;
    Subscriptions subs;
};
