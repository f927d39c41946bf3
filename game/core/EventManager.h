#pragma once
// The event hub: 31 named, argument-free events. A raiser first writes the
// changed value into the player state (DAO), then raises; each listener
// reads what it needs from there. Listeners run synchronously on the
// raiser's thread, in the order in which they subscribed. Subscribing and
// unsubscribing are safe from any thread (see engine/core/Event.h). A
// singleton component: a second hub destroys its own object and leaves the
// first one's lists alone.
//
//     subs.Add(EventManager::instance->OnAddCoins, this, &TopMenu::UpdateCoin);
//     EventManager::instance->CallAddCoins();
#include "engine/core/Event.h"
#include "engine/scene/Singleton.h"

class EventManager : public Singleton<EventManager> {
public:
    // EventManager::instance: the hub of this run; created with the first
    // screen, before any component that subscribes when it is created.

    // In declaration order.
    Event OnAddCoins;             // coins changed
    Event OnAddGems;              // gems changed
    Event OnAddExp;               // xp changed (the level rules check for a level-up)
    Event OnLevelUp;              // level went up by one
    Event OnNoInternet;           // the network check found no connection
    Event OnStartScratching;      // the first pixel of a card was erased
    Event OnScratching;           // scratching goes on (nothing raises or hears it yet)
    Event OnCompleteScratching;   // a card is settled (after its celebration, if any)
    Event OnStartNewGame;         // a new card was dealt
    Event OnChangeBet;            // the bet amount changed
    Event OnVerifyWin;            // a card counts as scratched
    Event OnCompleteAutoScratch;  // the scripted prize scratch of auto-scratch finished
    Event OnNotEnoughCoins;       // no bet of the tier is affordable
    Event OnUpdateAvatar;         // avatar or border picture changed
    Event OnGetTrophy;            // a trophy dropped
    Event OnUpdateQuests;         // quest progress changed (nothing raises it yet)
    Event OnUpdateLastLogin;      // the login day was processed
    Event OnLanguageSelected;     // language chosen or loaded
    Event OnBoughtDailyDeal;      // the daily deal was bought
    Event OnUpdateProfile;        // profile form saved
    Event OnUpdateCatalog;        // a game was unlocked
    Event OnUpdateFirstLogin;     // first login stamped
    Event OnUpdateDailyStreak;    // a streak day was claimed
    Event OnUpdateTerms;          // terms accepted
    Event OnUpdateCardsPlayed;    // cardsPlayed grew (raised by CallStartScratching)
    Event OnUpdateJackpotNumber;  // jackpotsNumber grew
    Event OnUpdateBiggestWin;     // biggestWin changed
    Event OnUpdateWins;           // winsNumber grew
    Event OnUpdateSessions;       // sessions grew (raised by CallUpdateSessions)
    Event OnSpin;                 // the wheel was spun
    Event OnFreeSpin;             // the free spin was used

    // One raiser per event: Call + the name without "On"; two keep their historic spelling.
    void CallAddCoins() { OnAddCoins.Invoke(); }
    void CallAddGems() { OnAddGems.Invoke(); }
    void CallAddExp() { OnAddExp.Invoke(); }
    void CallLevelUp();  // raises it, then writes a diagnostic line
    void CallNoInternet() { OnNoInternet.Invoke(); }
    void CallStartScratching();  // raises it, counts the card, raises OnUpdateCardsPlayed, logs "cards_played" to both analytics services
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
