/*
 * Fetches the server's time, keeps trying until an answer parses, and runs the day's bookkeeping
 * on it. SetupTime sends a request, Answered either stores the time and raises OnGetTime or passes
 * the reason to Failed, and Failed sets a timer that leads back to SetupTime. SetupLoginTime needs
 * the time to be known; it compares the fetched time with the saved dates before its closing event
 * overwrites lastLogin.
 */
#include "game/daily/TimeController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "game/core/GameSetup.h"
#include "game/core/GameState.h"
#include "game/daily/DailyQuestScreen.h"
#include "game/daily/DailyStreak.h"
#include "game/daily/ServerTime.h"
#include "game/ui/LocalizationManager.h"
#include "platform/cloud/StudioSite.h"

void TimeController::Connect(std::shared_ptr<StudioSite> studio) { site = std::move(studio); }

void TimeController::OnCreate() {
    if (EventManager* hub = EventManager::instance) subs.Add(hub->OnUpdateLastLogin, this, &TimeController::UpdateLastTimeLogin);
    SetupTime();
}

void TimeController::OnDestroy() {
    *alive = false;
    subs.Clear();
}

void TimeController::StartDailyScreen() { SetupTime(); }

void TimeController::SetupTime() {
    if (getime || fetching) return;
    if (retryTimer) {
        CancelInvoke(retryTimer);
        retryTimer = 0;
    }
    if (!site) {
        Failed("no studio site is connected");
        return;
    }
    // Set before Get, because an answer that comes back inside the call clears it; set afterwards
    // it would stay true and block later fetches.
    fetching = true;
    ++attempts;
    // The callback does not keep the component alive: once it is gone the lock fails, or the flag
    // lowered in OnDestroy turns the answer away.
    std::weak_ptr<bool> still = alive;
    site->Get(url, [this, still](const HttpResponse& answer) {
        if (auto a = still.lock(); !a || !*a) return;
        Answered(answer.status, answer.body, answer.error);
    });
}

void TimeController::Answered(int status, const std::string& body, const std::string& error) {
    fetching = false;
    if (status == 0) return Failed("no answer: " + error);
    if (status != 200) return Failed("the server answered " + std::to_string(status));
    std::string why;
    LOG_INFO("time: body \"{}\"", body.substr(0, ServerTime::MAX_BODY));
    const std::optional<Date> time = ServerTime::Parse(body, &why);
    if (!time) return Failed(why);
    initialTime = *time;
    currentTime = *time;
    myclock = GetScene().SourceNow();
    getime = true;
    lastFailure.clear();
    LOG_INFO("time: the server's time is {} (after {} fetch{})", time->Format(), attempts, attempts == 1 ? "" : "es");
    OnGetTime.Invoke();
}

void TimeController::Failed(const std::string& why) {
    lastFailure = why;
    const double pause = nextPause;
    // After a pause of 32 s the doubling gives 64, which is held at 60.
    nextPause = std::min(nextPause * 2, LONGEST_RETRY_SECONDS);
    LOG_WARN("time: the fetch of {} failed ({}); trying again in {} s", url, why, pause);
    retryTimer = Invoke(pause, [this] {
        // The handle is spent once the timer fires; cleared here, SetupTime does not try to cancel
        // it.
        retryTimer = 0;
        SetupTime();
    });
}

double TimeController::NextRetrySeconds() const {
    if (!retryTimer || !Owner()) return 0;
    return GetScene().GetTimers().TimeLeft(retryTimer);
}

Date TimeController::Now() const {
    if (!getime) return Date::Min();
    const double since = std::max(0.0, GetScene().SourceNow() - myclock);
    // A hair over, so that frames adding up to a whole second count it.
    return initialTime.AddSeconds(static_cast<std::int64_t>(std::floor(since + 1e-6)));
}

std::string TimeController::WaitingText() const {
    if (getime) return "";
    if (lastFailure.empty()) return Localized("Waiting for the server's time...");
    // Rounded up, so 0.2 s left reads as 1; zero comes up when no retry waits, as while a new
    // fetch is under way.
    const int seconds = static_cast<int>(std::ceil(NextRetrySeconds()));
    if (seconds <= 0) return Localized("No answer from the server yet. Trying again...");
    std::string line = Localized("No answer from the server yet. Trying again in {0} s");
    if (auto at = line.find("{0}"); at != std::string::npos) line.replace(at, 3, std::to_string(seconds));
    return line;
}

void TimeController::SetupLoginTime() {
    if (!getime) {
        LOG_WARN("time: the login day waits for the server's time");
        return;
    }
    DAO& dao = State();
    // The day's counters start again on the first login of a new trusted day.
    const bool newDay = dao.firstLogin.IsMin() || !dao.lastLogin.SameDay(currentTime);
    // newDay is settled before this branch, which sets lastLogin to today and would make a first
    // login look like a return on the same day.
    if (dao.firstLogin.IsMin()) {
        dao.firstLogin = currentTime;
        dao.lastLogin = currentTime;
        Hub().CallUpdateFirstLogin();
        DailyStreak::ResetStreak(dao);
    } else {
        if (std::all_of(dao.daysComplete.begin(), dao.daysComplete.end(), [](bool d) { return d; }))
            DailyStreak::ResetStreak(dao);
        if (!DailyStreak::VerifyStreak(dao.lastLogin, currentTime)) DailyStreak::ResetStreak(dao);
    }
    if (newDay) {
        DailyQuestScreen::ResetDay(dao);
        Hub().CallUpdateQuests();
    }
    const bool prizeWaits = !currentTime.SameDay(dao.lastPrizeClaimed);
    if (dailyStreakScreen) dailyStreakScreen->SetActive(prizeWaits);
    LOG_INFO("time: login day {}: today's streak prize {}", currentTime.Format(), prizeWaits ? "waits" : "is claimed");
    VerifyFreeSpin();
    // Comes last, because UpdateLastTimeLogin answers it by overwriting lastLogin, which the
    // checks above need as the previous login left it.
    Hub().CallUpdateLastLogin();
}

void TimeController::VerifyFreeSpin() {
    DAO& dao = State();
    std::string text;
    if (GameSetup::instance && GameSetup::instance->userPrivate)
        if (auto value = GameSetup::instance->userPrivate->Child("last-spin-date")->Value()) text = *value;
    // No setup, no user record and a missing or empty value all end up here and read as never
    // spun.
    if (text.empty()) text = NO_SPIN_DATE;
    std::optional<Date> spin = Date::Parse(text);
    if (!spin) {
        LOG_WARN("time: \"last-spin-date\" \"{}\" is not a date; read as never", text.substr(0, 64));
        spin = Date::Parse(NO_SPIN_DATE);
    }
    dao.lastSpin = *spin;
    // The date counts and not 24 hours: after a spin at 23:50, a login at 00:10 finds a free one
    // waiting.
    dao.hasFreeRouletteSpin = !currentTime.SameDay(dao.lastSpin);
    LOG_INFO("time: last spin {}, today {}: free spin {}", dao.lastSpin.Format(), currentTime.Format(),
             dao.hasFreeRouletteSpin ? "waits" : "used");
}

// Takes the fetched time and not Now(), so a session that runs past midnight still counts for the
// day it began.
void TimeController::UpdateLastTimeLogin() { State().lastLogin = initialTime; }
