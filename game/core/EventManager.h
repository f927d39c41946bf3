#pragma once
// The event hub: 31 named, argument-free events. A raiser first writes the
// changed value into the player state (DAO), then raises; each listener
// reads what it needs from there. Listeners run synchronously on the
// raiser's thread, in the order in which they subscribed. Subscribing and
// unsubscribing are safe from any thread (see engine/core/Signal.h). Only
// the hub raises its events, through the CallX methods below. A
// singleton component: a second hub destroys its own object and leaves the
// first one's lists alone.
//
//     subs.Add(EventManager::instance->OnAddCoins, this, &TopMenu::UpdateCoin);
//     EventManager::instance->CallAddCoins();
#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"

class EventManager : public Singleton<EventManager> {
public:
    // EventManager::instance: the hub of this run; created with the first
    // screen, before any component that subscribes when it is created.

    // In declaration order.
    Signal<void(), EventManager> OnAddCoins;             // coins changed
    Signal<void(), EventManager> OnAddGems;              // gems changed
    Signal<void(), EventManager> OnAddExp;               // xp changed (the level rules check for a level-up)
    Signal<void(), EventManager> OnLevelUp;              // level went up by one
    Signal<void(), EventManager> OnNoInternet;           // the network check found no connection
    Signal<void(), EventManager> OnStartScratching;      // the first pixel of a card was erased
    Signal<void(), EventManager> OnScratching;           // scratching goes on (nothing raises or hears it yet)
    Signal<void(), EventManager> OnCompleteScratching;   // a card is settled (after its celebration, if any)
    Signal<void(), EventManager> OnStartNewGame;         // a new card was dealt
    Signal<void(), EventManager> OnChangeBet;            // the bet amount changed
    Signal<void(), EventManager> OnVerifyWin;            // a card counts as scratched
    Signal<void(), EventManager> OnCompleteAutoScratch;  // the scripted prize scratch of auto-scratch finished
    Signal<void(), EventManager> OnNotEnoughCoins;       // no bet of the tier is affordable
    Signal<void(), EventManager> OnUpdateAvatar;         // avatar or border picture changed
    Signal<void(), EventManager> OnGetTrophy;            // a trophy dropped
    Signal<void(), EventManager> OnUpdateQuests;         // a daily counter changed (cards, wins, coins won, big wins, spins)
    Signal<void(), EventManager> OnUpdateLastLogin;      // the login day was processed
    Signal<void(), EventManager> OnLanguageSelected;     // language chosen or loaded
    Signal<void(), EventManager> OnBoughtDailyDeal;      // the daily deal was bought
    Signal<void(), EventManager> OnUpdateProfile;        // profile form saved
    Signal<void(), EventManager> OnUpdateCatalog;        // a game was unlocked
    Signal<void(), EventManager> OnUpdateFirstLogin;     // first login stamped
    Signal<void(), EventManager> OnUpdateDailyStreak;    // a streak day was claimed
    Signal<void(), EventManager> OnUpdateTerms;          // terms accepted
    Signal<void(), EventManager> OnUpdateCardsPlayed;    // cardsPlayed grew (raised by CallStartScratching)
    Signal<void(), EventManager> OnUpdateJackpotNumber;  // jackpotsNumber grew
    Signal<void(), EventManager> OnUpdateBiggestWin;     // biggestWin changed
    Signal<void(), EventManager> OnUpdateWins;           // winsNumber grew
    Signal<void(), EventManager> OnUpdateSessions;       // sessions grew (raised by CallUpdateSessions)
    Signal<void(), EventManager> OnSpin;                 // the wheel was spun
    Signal<void(), EventManager> OnFreeSpin;             // the free spin was used

    // One raiser per event: Call + the name without "On"; two keep their historic spelling.
    void CallAddCoins() { OnAddCoins.Invoke(); }
    void CallAddGems() { OnAddGems.Invoke(); }
    void CallAddExp() { OnAddExp.Invoke(); }
    void CallLevelUp();  // raises it, then writes a diagnostic line
    void CallNoInternet() { OnNoInternet.Invoke(); }
    void CallStartScratching();  // raises it, counts the card (lifetime and today), raises OnUpdateCardsPlayed and OnUpdateQuests, logs "cards_played" to both analytics services
    void CallScratching() { OnScratching.Invoke(); }
    void CallCompleteScratching() { OnCompleteScratching.Invoke(); }
    void CallStartNewGame() { OnStartNewGame.Invoke(); }
    void CallChangeBet() { OnChangeBet.Invoke(); }
    void CallVerifyWin() { OnVerifyWin.Invoke(); }
    void CallCompleteAutoScratch() { OnCompleteAutoScratch.Invoke(); }
    void CallNotEnoughCoins() { OnNotEnoughCoins.Invoke(); }
    void CallUpdateAvatar() { OnUpdateAvatar.Invoke(); }
    void CallGetTrophy() { OnGetTrophy.Invoke(); }
    void CallUpdateQuests() { OnUpdateQuests.Invoke(); }
    void CallUpdateLastLogin() { OnUpdateLastLogin.Invoke(); }
    void CallLanguageSelected() { OnLanguageSelected.Invoke(); }
    void CallBoughtDailyDeal() { OnBoughtDailyDeal.Invoke(); }
    void CallUpdateProfile() { OnUpdateProfile.Invoke(); }
    void CallUpdateCatalog() { OnUpdateCatalog.Invoke(); }
    void CallUpdateFirstLogin() { OnUpdateFirstLogin.Invoke(); }
    void CallUpdateDailyStreak() { OnUpdateDailyStreak.Invoke(); }
    void CallUpdateTerms() { OnUpdateTerms.Invoke(); }
    void CallUpdateCardsPlayed() { OnUpdateCardsPlayed.Invoke(); }
    void CallUpdateJackpotNumber() { OnUpdateJackpotNumber.Invoke(); }
    void CallUpdateBiggestWIn() { OnUpdateBiggestWin.Invoke(); }
    void CallUpdatetWIn() { OnUpdateWins.Invoke(); }
    void CallUpdateSessions();  // adds 1 to sessions, then raises it
    void CallSpin() { OnSpin.Invoke(); }
    void CallFreeSpin() { OnFreeSpin.Invoke(); }
};
