#pragma once
// The start-up chain, from launch to the home screen. One step at a time,
// each started by the completion of the one before, never by blocking:
//
//   created     the loading screen shows "Hi there"
//   first frame sign-in starts (AuthManager.InitializeCloudAccount)
//   InitializedPurchasing   the player code is known: the store starts,
//               polled every 0.1 s until ready (IsInitPurchase)
//   GetGameSetup the product table, the trusted-time fetch (beside the
//               chain), then the configuration and the record are read
//   SetGameSetup GameSetup.Init: the loaders, the cloud sync, SetupSound
//   Terms       sessions + 1, the loading screen goes, the consent gate
//   StartGame   the home screen, start-up over, the trusted-time poll
//               (Isgettime, every 0.1 s), the banner
//
// What the player sees while it waits: the loading screen's line per step
// (TEXTS, shown through the translation table), and once one wait has
// lasted WAIT_NOTICE seconds, or a sign-in has given up, a panel that says
// what the chain waits for, why when a read failed, and a retry button. A
// cloud on the device that will not open (its files damaged, or held by
// another copy of the game) stops the chain before sign-in with a panel
// that says so and a retry that opens it again; nothing is replaced. A
// failed read is tried again by the account (AuthManager), so the chain
// goes on by itself once the cloud answers; the button only hurries it.
//
// The pieces other subsystems own (the store, the product table, the
// trusted clock, the mixer, the ads service, the home screen) are reached
// through Hooks, set before the first frame; an empty hook is a step with
// nothing to do.
//
// A singleton on the start-up layout's root (assets/layout/startup.json),
// beside InternetCheck. Children: "ConnectingScreen" (connectingscreen)
// with "debugtext" (debugText) and "Waiting" (the waiting panel, with
// "Text" and "BtnRetry"), "TermScreen" (termScreen, with the ConsentScreen).
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "game/cloud/LoginSteps.h"

class Text;

class LoginController : public Singleton<LoginController>, public LoginSteps {
public:
    struct Paths {
        static constexpr const char* CONNECTING = "ConnectingScreen";
        static constexpr const char* DEBUG_TEXT = "ConnectingScreen/debugtext";
        static constexpr const char* WAITING = "ConnectingScreen/Waiting";
        static constexpr const char* WAITING_TEXT = "ConnectingScreen/Waiting/Text";
        static constexpr const char* BTN_RETRY = "ConnectingScreen/Waiting/BtnRetry";
        static constexpr const char* TERMS = "TermScreen";
    };

    // The loading screen's text per step; 1, 4, 5, 6 and 8 are never shown.
    static constexpr std::array<const char*, 9> TEXTS = {
        "Hi there", "We are building the game ...", "Soon you can have fun :D...", "Play a game is good for humor ...",
        "I am very happy, do you see?", "Just a little moment ... I think", "aaaaand ...", "Increasing volume",
        "Let's goooo"};
    static constexpr double POLL = 0.1;         // the store and trusted-time polls
    static constexpr double WAIT_NOTICE = 6;    // seconds at one wait before the player is told what it waits for

    // How opening the player's cloud on this device went.
    enum class CloudOpen { Open, InUse, Unreadable };

    // What the chain calls in the parts other subsystems own.
    struct Hooks {
        std::function<CloudOpen()> openCloud;                  // opens the cloud and wires the account; empty: opened before the chain
        std::function<void()> initStore;                       // starts the in-app store's initialisation
        std::function<bool()> storeInitialized;                // polled every 0.1 s; empty: ready
        std::function<void()> initProducts;                    // the shop's product table
        std::function<void(std::function<void()>)> fetchTime;  // starts the trusted-time fetch; calls its argument (main thread) when the time arrived; empty: arrives at once
        std::function<void()> setupLoginTime;                  // the login day, once the trusted time arrived
        std::function<void()> applyVolumes;                    // the stored volumes into the mixer
        std::function<bool()> adsConsent;                      // the ads service's data-privacy flag (read, not used)
        std::function<void()> grantAdsConsent;                 // the player accepted the terms
        std::function<void()> enableAnalytics;                 // the cloud is ready: analytics collection on
        std::function<void()> showBanner;                      // the banner advertisement
        std::function<bool()> showHome;                        // opens the home screen; false (logged by it) when it cannot
    };
    Hooks hooks;                                 // set before the first frame

    Object* connectingscreen = nullptr;    // the loading screen; destroyed at Terms
    Text* debugText = nullptr;             // its line
    Object* termScreen = nullptr;          // carries the ConsentScreen
    bool getime = false;                   // the trusted time has arrived

    void DebugText(int step);                            // shows TEXTS[step]
    void DebugText(const std::string& msg) override;     // shows the localised msg; a sign-in that gave up also offers the retry
    void InitializedPurchasing() override;               // the player code is known
    void SetGameSetup() override;                        // the configuration and the record are read
    void Retrying(const std::string& what, const std::string& error, double seconds) override;  // a start-up read failed
    void SetupSound();                                   // the stored volumes, then Terms
    void Terms();                                        // sessions + 1, the loading screen goes, the consent gate
    void StartGame();                                    // from the consent gate: the home screen, once per run
    void Retry();                                        // the waiting panel's button (opens the cloud again when it would not open)
    void ResetScene(std::function<void()> failed) override;  // deletes the player's records and account; Sair once it is gone, else failed
    static void Sair();                                  // quits the app

    std::string WaitingFor() const;                      // the notice of what the chain waits for now, localised ("" when it does not wait)
    const std::vector<std::string>& ShownTexts() const { return shown; }  // the loading lines, in the order shown
    bool WaitingShown() const;                           // the waiting panel is up
    bool Loading() const { return connectingscreen != nullptr; }  // the loading screen is up (until Terms)

    void OnCreate() override;                    // finds its pieces, shows the loading screen and "Hi there"
    void OnStart() override;                     // starts sign-in (the account is wired by then)
    void OnDestroy() override;

    static std::string Localized(const std::string& key);  // the translation table's text for key, in the current language

private:
    enum class Stage { Created, SignIn, Store, Record, Loaded, Consent, Started };
    void StartSignIn();                          // once the cloud is open; else says why it is not, with the retry
    void IsInitPurchase();
    void GetGameSetup();
    void Isgettime();
    void Enter(Stage next);                      // a new wait begins: the notice waits WAIT_NOTICE again
    void ArmNotice();                            // (re)starts the notice's timer: a timer, so that an idle window wakes for it
    void ShowNotice();                           // what the chain waits for, and why when a read failed
    void ShowWaiting(const std::string& text);   // the panel with this text and the retry
    void LoadFailed(const std::string& why);     // the record does not load: said on the loading screen, with the retry

    Stage stage = Stage::Created;
    Timers::Handle noticeTimer = 0;        // the waiting notice, WAIT_NOTICE after the current wait began
    std::string lastFailure;                     // the last read failure, for the notice
    bool signInGaveUp = false;
    bool cloudClosed = false;                    // the cloud would not open: the retry opens it again
    bool started = false;
    Object* waiting = nullptr;
    Text* waitingText = nullptr;
    Subscriptions subs;
    std::vector<std::string> shown;
};
