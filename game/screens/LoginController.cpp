/*
 * Runs start-up as a chain of callbacks, with stage recording which answer is awaited. Enter moves
 * the stage, restarts the notice timer and forgets the last failure; the steps that receive the
 * player code and the record check the stage, so a late or repeated answer cannot run the chain
 * twice. The waiting panel is fed by failures, by the timer and by read retries, and Retry picks
 * its action from the same stage. After Terms the loading widgets are gone and only the
 * trusted-time poll may still be running.
 */
#include "game/screens/LoginController.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/DestroyUser.h"
#include "game/core/EventManager.h"
#include "game/core/GameSetup.h"
#include "game/screens/ConsentScreen.h"
#include "game/ui/LocalizationManager.h"

// The leading :: picks the free function; without it this method would call itself for ever.
std::string LoginController::Localized(const std::string& key) { return ::Localized(key); }

void LoginController::OnCreate() {
    connectingscreen = Find(Paths::CONNECTING);
    termScreen = Find(Paths::TERMS);
    waiting = Find(Paths::WAITING);
    if (Object* o = Find(Paths::DEBUG_TEXT)) debugText = o->GetComponent<Text>();
    if (Object* o = Find(Paths::WAITING_TEXT)) waitingText = o->GetComponent<Text>();
    if (Object* o = Find(Paths::BTN_RETRY))
        if (auto* button = o->GetComponent<Button>()) subs.Add(button->onClick, this, &LoginController::Retry);
    // A missing piece is only logged: later uses test their pointers, so the chain still runs
    // without it.
    if (!connectingscreen || !debugText || !termScreen)
        LOG_ERROR("start: the start-up layout lacks \"{}\", \"{}\" or \"{}\"", Paths::CONNECTING, Paths::DEBUG_TEXT,
                  Paths::TERMS);
    // A phone leaves full screen here so that the system bars stay; a
    // desktop window has none to leave.
    if (connectingscreen) connectingscreen->SetActive(true);
    if (waiting) waiting->SetActive(false);
    DebugText(0);
}

void LoginController::OnStart() {
    Enter(Stage::SignIn);
    StartSignIn();
}

void LoginController::StartSignIn() {
    // Without the hook the cloud counts as open. cloudClosed keeps the outcome, so that Retry
    // comes back here instead of asking an account that may not be wired yet.
    const CloudOpen opened = hooks.openCloud ? hooks.openCloud() : CloudOpen::Open;
    cloudClosed = opened != CloudOpen::Open;
    if (opened == CloudOpen::InUse)
        return ShowWaiting(Localized("The game is already open in another window.") + "\n" +
                           Localized("Close it, then press RETRY."));
    if (opened == CloudOpen::Unreadable)
        return ShowWaiting(Localized("Your saved progress cannot be opened.") + "\n" +
                           Localized("Nothing was changed. Restore the data folder from a backup, then press RETRY."));
    if (!AuthManager::instance) {
        LOG_ERROR("start: no account to sign in with; start-up cannot go on");
        return ShowWaiting(Localized("The game cannot start: it has no cloud account."));
    }
    AuthManager::instance->InitializeCloudAccount();
}

void LoginController::OnDestroy() { subs.Clear(); }

void LoginController::DebugText(int step) {
    // A step outside TEXTS, such as -1 or 9, is ignored.
    if (step < 0 || step >= int(TEXTS.size())) return;
    DebugText(std::string(TEXTS[std::size_t(step)]));
}

void LoginController::DebugText(const std::string& msg) {
    const std::string text = Localized(msg);
    LOG_INFO("start: {}", text);
    if (shown.empty() || shown.back() != text) shown.push_back(text);  // a step run again is one line
    if (debugText) debugText->SetText(text);
    // Compares the untranslated msg, since text may differ from FAILED_TEXT in another language.
    if (msg == AuthManager::FAILED_TEXT) {
        // Sign-in has stopped trying: say so now, with the way on.
        signInGaveUp = true;
        ShowWaiting(Localized("The server cannot be reached to sign you in.") + "\n" +
                    Localized("Check your connection, then press RETRY."));
    }
}

// ---------------------------------------------------------------- the chain

void LoginController::InitializedPurchasing() {
    // The player code is accepted only during sign-in, so the store and analytics hooks are not
    // started again by a repeat.
    if (stage != Stage::SignIn) return LOG_WARN("start: the player code came again; the chain is past sign-in");
    DebugText(2);
    Device::KeepScreenAwake(true);
    if (hooks.initStore) hooks.initStore();
    // The cloud on this device, or the one that just answered sign-in, is ready.
    if (hooks.enableAnalytics) hooks.enableAnalytics();
    if (hooks.adsConsent) (void)hooks.adsConsent();
    IsInitPurchase();
}

void LoginController::IsInitPurchase() {
    // Only the first call enters the stage. Polls come every 0.1 s and Enter restarts the 6 s
    // notice, so entering on each poll would keep the notice from ever showing.
    if (stage != Stage::Store) Enter(Stage::Store);
    if (!hooks.storeInitialized || hooks.storeInitialized()) return GetGameSetup();
    Invoke(POLL, [this] { IsInitPurchase(); });
}

void LoginController::GetGameSetup() {
    DebugText(3);
    if (hooks.initProducts) hooks.initProducts();
    // Reset before the fetch starts: a hook that answers at once would otherwise have its true
    // overwritten.
    getime = false;
    if (hooks.fetchTime)
        hooks.fetchTime([this] { getime = true; });
    else
        getime = true;
    // The stage changes before the read is asked for, so an answer that arrives during the call
    // passes the check in SetGameSetup.
    Enter(Stage::Record);
    if (AuthManager::instance) AuthManager::instance->GameSetupRealTime();
}

void LoginController::SetGameSetup() {
    // A second answer (a retry that crossed a slow read) must not load and count the session twice.
    if (stage != Stage::Record) return LOG_WARN("start: the record came again; the chain is past loading it");
    DebugText(7);
    // Leaving Record before loading makes a second answer fail the check above.
    Enter(Stage::Loaded);
    if (!GameSetup::instance) return LoadFailed("no loader for the player's progress");
    // No error means nothing more to do here: the chain goes on through the SetupSound callback.
    const auto error = GameSetup::instance->Init([] { if (AuthManager::instance) AuthManager::instance->UpdateServerSetup(); },
                                                 [this] { SetupSound(); });
    if (!error) return;
    // Only a missing key in one of the two user documents can be filled in by the account; any
    // other error goes to the player through LoadFailed.
    const bool recordKeyMissing = (error->document == "user-public" || error->document == "user-private") &&
                                  error->problem == "is missing";
    if (recordKeyMissing && AuthManager::instance && AuthManager::instance->CompleteRecord()) {
        Enter(Stage::Record);  // SetGameSetup comes again with the completed record
        return;
    }
    LoadFailed(error->ToString());
}

void LoginController::LoadFailed(const std::string& why) {
    LOG_ERROR("start: the player's progress does not load: {}", why);
    // The stage stays Loaded, which is how Retry knows that the record must be read again.
    lastFailure = why;
    ShowWaiting(Localized("Your progress could not be loaded.") + "\n" + why);
}

void LoginController::SetupSound() {
    LOG_INFO("SetupSound: Start");
    if (hooks.applyVolumes) hooks.applyVolumes();
    LOG_INFO("setup sound pronto");
    Terms();
}

void LoginController::Terms() {
    if (EventManager::instance) EventManager::instance->CallUpdateSessions();
    if (connectingscreen) connectingscreen->Destroy();
    // The text and the panel are children of the destroyed screen, so their pointers go with it.
    // The null connectingscreen also makes Loading() false, which lets InternetCheck begin its
    // checks.
    connectingscreen = nullptr;
    debugText = nullptr;
    waiting = nullptr;
    waitingText = nullptr;
    Enter(Stage::Consent);
    ConsentScreen* consent = termScreen ? termScreen->GetComponent<ConsentScreen>() : nullptr;
    if (!consent) {
        LOG_ERROR("start: no consent screen under \"{}\"; the game starts without it", Paths::TERMS);
        return StartGame();
    }
    consent->Init();
}

void LoginController::StartGame() {
    // Keeps a second call from opening the home screen and starting another time poll.
    if (started) return;
    started = true;
    LOG_INFO("StarGame: Start");
    Enter(Stage::Started);
    if (hooks.showHome && !hooks.showHome()) LOG_ERROR("start: the home screen did not open");
    // Above the home screen: the no-internet pop-up must cover it.
    if (Object* parent = Owner()->Parent()) Owner()->SetSiblingIndex(parent->ChildCount() - 1);
    if (AuthManager::instance) AuthManager::instance->starsession = false;
    Isgettime();
    if (hooks.showBanner) hooks.showBanner();
}

// Calls itself again every POLL seconds until getime is set, then runs the login-day hook once and
// stops.
void LoginController::Isgettime() {
    if (getime) {
        if (hooks.setupLoginTime) hooks.setupLoginTime();
        return;
    }
    Invoke(POLL, [this] { Isgettime(); });
}

// ---------------------------------------------------------------- waiting

void LoginController::Enter(Stage next) {
    // Must come before ArmNotice, which reads the stage through WaitingFor to decide whether a
    // timer is needed.
    stage = next;
    ArmNotice();
    lastFailure.clear();
    // After a sign-in that gave up, the panel stays up until Retry clears the flag.
    if (waiting && !signInGaveUp) waiting->SetActive(false);
}

std::string LoginController::WaitingFor() const {
    switch (stage) {
        case Stage::SignIn: return Localized("Still waiting for the server to sign you in...");
        case Stage::Store: return Localized("Still waiting for the store...");
        case Stage::Record:
        case Stage::Loaded: return Localized("Still waiting for your progress...");
        // Created, Consent and Started give an empty text, which ArmNotice and ShowNotice take as
        // nothing to wait for.
        default: return "";
    }
}

bool LoginController::WaitingShown() const { return waiting && waiting->IsActive(); }

void LoginController::Retrying(const std::string& what, const std::string& error, double seconds) {
    // Kept even when the panel is hidden, so that a later notice can give the reason.
    lastFailure = Localized("The server does not answer. Trying again in {0} s.");
    if (const auto at = lastFailure.find("{0}"); at != std::string::npos)
        lastFailure.replace(at, 3, std::to_string(int(std::ceil(seconds))));
    LOG_INFO("start: reading {} failed ({}); told: {}", what, error, lastFailure);
    if (WaitingShown()) ShowWaiting(WaitingFor() + "\n" + lastFailure);
}

void LoginController::ArmNotice() {
    // At most one notice timer is pending; handle 0 means none, and the callback resets it so that
    // a fired timer is not cancelled later.
    if (noticeTimer) CancelInvoke(noticeTimer);
    noticeTimer = WaitingFor().empty() ? 0 : Invoke(WAIT_NOTICE, [this] {
        noticeTimer = 0;
        ShowNotice();
    });
}

void LoginController::ShowNotice() {
    // A panel already up keeps its text, so a specific failure is not replaced by the general
    // notice.
    if (WaitingShown() || WaitingFor().empty()) return;
    std::string text = WaitingFor();
    if (!lastFailure.empty()) text += "\n" + lastFailure;
    ShowWaiting(text);
}

void LoginController::ShowWaiting(const std::string& text) {
    LOG_INFO("start: the player is told: {}", text);
    if (waitingText) waitingText->SetText(text);
    if (waiting) waiting->SetActive(true);
}

void LoginController::Retry() {
    LOG_INFO("start: retry pressed while waiting for {}", WaitingFor());
    if (waiting) waiting->SetActive(false);
    ArmNotice();  // the notice comes back if this wait goes on
    // Cleared so that the next Enter can hide the panel again.
    signInGaveUp = false;
    // The order of the cases matters: a closed cloud comes first because the later ones need the
    // account. Next comes a record that did not load, then a retry the account has pending, and
    // last a slow answer.
    if (cloudClosed) return StartSignIn();
    if (stage == Stage::Loaded) {
        // The record read did not load: read it again.
        Enter(Stage::Record);
        if (AuthManager::instance) AuthManager::instance->GameSetupRealTime();
        return;
    }
    if (AuthManager::instance && AuthManager::instance->RetryNow()) return;
    // Nothing failed yet, the answer is slow: ask again where asking twice is harmless.
    if (stage == Stage::Record && AuthManager::instance) AuthManager::instance->GameSetupRealTime();
    if (stage == Stage::Store && hooks.initStore) hooks.initStore();
}

void LoginController::ResetScene(std::function<void()> failed) {
    AuthManager* auth = AuthManager::instance;
    // Without a signed-in user nothing is deleted, and failed runs before this returns.
    if (!auth || !auth->user) {
        LOG_ERROR("account: no account to delete");
        if (failed) failed();
        return;
    }
    // The records go first, while the account they belong to still exists.
    auth->DeleteDataFromDataBase();
    DestroyUser::DeleteFromDataBase(auth->user, [] { Sair(); }, std::move(failed));
}

void LoginController::Sair() {
    LOG_INFO("account: deleted; the game closes");
    Device::Quit(0);
}
