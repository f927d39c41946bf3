#pragma once
// Screen navigation: the one component that moves the player from one
// screen panel to another. Every screen is a panel under the canvas (or a
// pop-up inside one) that exists side by side with the others and is shown
// or hidden; the manager animates the screen that is left and the one that
// is entered with tweens, keeps a back history, returns home on request and,
// at fixed screen changes, asks for an interstitial.
//
//     ScreenTransitionManager::Register(*shop, "INOUT");                  // every screen, when it is built
//     ScreenTransitionManager::instance->SetHome(*lobby);                 // once, when the home screen exists
//     ScreenTransitionManager::instance->StartTransition(noCoins, "POPUPIN");
//
// The kinds ("IN", "INOUT", "OUTIN", "POPUPIN", "POPUPOUT", "PREVIEW_INOUT"):
//   IN       the new screen slides in from the right (0.5 s), the old shrinks (0.2 s)
//   INOUT    the new screen grows from nothing (0.3 s), the old shrinks (0.2 s)
//   OUTIN    the new screen shrinks from twice its size (0.3 s), the old shrinks (0.2 s)
//   POPUPIN  the pop-up grows (0.3 s) over the current screen, which stays
//   PREVIEW_INOUT  back: the last screen of the history grows, the current shrinks
//   POPUPOUT close the pop-up: towards home (the history hidden and cleared),
//            towards another screen (the one beneath stays), or back to the
//            screen beneath (one callback)
// A transition completes when every tween it started has called back; only
// then does the history change (the screen left is appended, or the last
// entry dropped, or all cleared going home). While one runs every request
// is dropped, not queued: two taps on a link start one transition.
//
// The history is the player state's own list (DAO.previewscreen, the same
// object), and DAO.currentscreen / nextscreen follow each completion.
// Main thread only.
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"

class InterstitialRequests;
class Object;

class ScreenTransitionManager : public Singleton<ScreenTransitionManager> {
public:
    // Seconds of the animations.
    static constexpr float GROW_SECONDS = 0.3f;
    static constexpr float SHRINK_SECONDS = 0.2f;
    static constexpr float SLIDE_SECONDS = 0.5f;

    Object* currentscreen = nullptr;       // the screen shown now; null until SetHome
    Object* nextscreen = nullptr;          // the target of the running transition; null when idle
    Object* homescreen = nullptr;          // where going home leads
    int back = 0;                          // at completion: 0 append the screen left, 1 drop the last entry, 2 clear (home)
    bool istransition = false;             // a transition runs; requests are dropped
    int count = 0;                         // completion callbacks received for the running transition
    int totalcount = 0;                    // completion callbacks it expects (1 or 2)
    bool resethome = false;                // the next completion resets the history to [home] and asks for an interstitial
    bool intersticial = false;             // ask for an interstitial at the end of this completion step

    // Every request, before it is checked (a journal for diagnostics and tests).
    Signal<void(Object* next, const std::string& kind)> onTransitionRequested;

    std::vector<Object*>& previewscreen();               // the back history, oldest first: DAO.previewscreen when there is a player state
    void OnCreate() override;                            // takes current, next and history from the player state

    // Navigation.
    void StartTransition(Object* next, const std::string& kind);  // see the kinds above; dropped while one runs or to the current screen
    void SetHome(Object& home);                          // home and current screen, history emptied; the home is shown
    void ResetBackHome();                                // history to [home], every screen in it hidden
    void ShowIntersticial();                             // asks the interstitials, if any are set (else a log line)
    void SetInterstitials(InterstitialRequests* requests);  // not owned; must outlive the manager or be unset first (null)

    // The screens of the game, by panel name, for opening one directly (scratch --screen).
    struct Registered {
        Object* screen = nullptr;
        std::string kind;                  // how OpenScreen(name) reaches it; "" for a screen shown on its own
    };
    void RegisterScreen(Object& screen, std::string kind = "INOUT");  // by its name; a second of that name replaces the first
    // What a subsystem calls for each of its screens as it builds them
    // (RegisterScreen on the instance; a log line when there is none).
    static void Register(Object& screen, std::string kind = "INOUT");
    const std::vector<Registered>& Screens() const { return screens; }  // in registration order
    std::vector<std::string> ScreenNames() const;
    // Reaches the screen of that name from the current one with its kind (a
    // kindless screen is just shown); a pop-up inside a hidden registered
    // screen opens once that screen has been reached. False when no screen
    // has that name.
    bool OpenByName(const std::string& name);

    // The completion callbacks of the animations (public as the tweens call them).
    void OpenScreen();                                   // the entering animation ended
    void CloseScreen();                                  // the leaving animation ended: the screen left is hidden

private:
    void Animation(const std::string& kind);
    void Grow(Object& screen);
    void Shrink(Object& screen);
    void CheckCloses();
    void Mirror();

    std::vector<Object*> ownHistory;                     // used only without a player state
    Object* leaving = nullptr;                           // the screen the running transition hides
    std::vector<Registered> screens;
    std::string pendingOpen;                             // OpenByName's pop-up, opened when its screen is reached
    InterstitialRequests* interstitials = nullptr;
};
