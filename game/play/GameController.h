#pragma once
// The game screen's controller: one scratch card at a time, from the choice
// of the bet to the moment the next card can be dealt. It owns the bet,
// charges it at the first erased pixel, watches both scratch surfaces every
// fixed step, turns the generator's outcome into icons on screen, settles
// the card (marks, payout, statistics, experience, analytics) and chains
// automatic scratching from card to card.
//
// Sections (the .cpp files follow the same split):
//   GameController.cpp            life steps, bets, states, buttons
//   GameControllerCards.cpp       icons on screen: generation, values, fading
//   GameControllerPayout.cpp      reveal and payout, celebration start, trophy check
//   GameControllerAutoScratch.cpp stroke scripts and the automatic cycle
//
// Listeners (subscribed when created, in this order; the order matters):
//   OnStartNewGame        EnableAutoScratchBtn, EnableNewBet
//   OnChangeBet           UpdatePrizeValues
//   OnStartScratching     DisableButtons, PayBet, AnalyticsCardType, ShowCardIcons
//   OnVerifyWin           VerifyWin, ShowWinningNumber
//   OnCompleteScratching  EnableNewGame, VerifyTrophy, DisableAutoScratchBtn
//   OnCompleteAutoScratch CompleteAutoScratch
//   OnAddCoins            OfferRefusedCard
//
// The screen's objects are found by child path from the controller's
// object (the game screen); the paths are the layout's names below.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "engine/time/Routine.h"
#include "engine/time/Timers.h"

class AutoScratch;
class Button;
class CardIcon;
class EraseProgress;
class Image;
class Object;
class ScratchAnimation;
class ScratchManager;
class ScratchSurface;
class Text;
struct CardOutcome;
struct PaidCard;

class GameController : public Singleton<GameController> {
public:
    GameController() = default;

    // Where the controller finds the screen's pieces, from its own object.
    struct Paths {
        static constexpr const char* CARD_BG = "Card/CardBg";                 // Image; child "CardTitle"
        static constexpr const char* CARD_TITLE = "CardTitle";                // under CARD_BG
        static constexpr const char* SCRATCH_AREA = "Card/ScratchArea";       // parent of the card icons
        static constexpr const char* PRIZE_AREA = "Card/PrizeArea";           // parent of the prize icon
        static constexpr const char* CARD_CONTAINER = "Card/CardContainer";   // parent of the live surfaces
        static constexpr const char* SMALL_WIN_FX = "Card/SmallWinFx";
        static constexpr const char* BIG_WIN_FX = "Card/BigWinFx";
        static constexpr const char* WIN_FX_TEXT = "Text";                    // under a win effect: "WIN!"
        static constexpr const char* WIN_FX_AMOUNT = "Amount";                // under the small one: "+2500", for a card that paid no more than its bet
        static constexpr const char* BET_TEXT = "Bottom/Bet/BetText";
        static constexpr const char* BTN_SUBTRACT = "Bottom/Bet/BtnSubtract";
        static constexpr const char* BTN_ADD = "Bottom/Bet/BtnAdd";
        static constexpr const char* BTN_NEXT = "Bottom/BtnNext";
        static constexpr const char* BTN_AUTO_SCRATCH = "Bottom/BtnAutoScratch";
        static constexpr const char* BTN_HOME = "Top/BtnHome";
        static constexpr const char* NO_COINS_POPUP = "PopUps/NoCoinsPopUp";
        static constexpr const char* POPUP_LEAVE = "PopUps/PopupLeave";
        static constexpr const char* POPUP_LEAVE_MESSAGE = "Panel/Message";  // under the leave pop-up
        static constexpr const char* POPUP_LEAVE_BUTTON = "Panel/BtnLeave";  // under the leave pop-up: forfeits the card
        static constexpr const char* SCRATCH_CARD_PREFAB = "Templates/ScratchCard";
        static constexpr const char* SCRATCH_CARD_PRIZE_PREFAB = "Templates/ScratchCardPrize";
        static constexpr const char* CARD_ICON_PREFAB = "Templates/CardIcon";
        static constexpr const char* WINNING_NUMBER = "Templates/WinningNumber";
        static constexpr const char* SCRATCH_COIN = "ScratchCoin";
        static constexpr const char* LOBBY = "Lobby";                         // a sibling screen under the canvas
    };

    // The home button's screen link: where it leads and how.
    struct ScreenLink {
        Object* next = nullptr;
        std::string typetransition = "INOUT";
    };

    // GameController::instance: the controller of the game screen.
    double currentBet = 0;                       // the bet shown, normally betValues[betStage]
    std::vector<double> betValues{5000, 10000, 15000, 25000, 50000};  // the bet table in use
    int betStage = 0;                            // index into betValues
    static constexpr int STATE_PAUSED = 0;       // card dealt, nothing erased yet
    static constexpr int STATE_STARTED = 1;      // scratching began; the bet is paid
    static constexpr int STATE_COMPLETED = 2;    // enough is erased; the card is settled
    int currentState = STATE_PAUSED;
    Image* cardBg = nullptr;                     // card background; its child "CardTitle" shows the title
    Object* winningNumberPrefab = nullptr;       // marker template (DAO.winningNumberAnimation)
    Object* trophySystem = nullptr;              // the trophy drops' object, when that screen is built
    int prizeQtd = 0;                            // copies of the prize icon on the card
    Text* betTxt = nullptr;
    Object* smallWinFx = nullptr;
    Object* bigWinFx = nullptr;
    Object* cardIconPrefab = nullptr;            // card icon template
    Object* scratchArea = nullptr;               // parent of the card icons
    Object* prizeArea = nullptr;                 // parent of the prize icon
    Object* noCoinsPopUp = nullptr;
    Object* scratchCardScene = nullptr;          // live main-area scratch object
    Object* scratchCardPrizeScene = nullptr;     // live prize-area scratch object
    Object* scratchCardPrefab = nullptr;         // their templates
    Object* scratchCardPrizePrefab = nullptr;
    Object* cardContainer = nullptr;             // parent of the live scratch objects
    AutoScratch* autoScratch = nullptr;
    ScratchAnimation* cardAnimationComp = nullptr;       // main area's scripted-scratch player
    ScratchAnimation* cardAnimationPrizeComp = nullptr;  // prize area's
    std::vector<CardIcon*> generatedIcons;       // the card icons in screen order
    CardIcon* generatedPrizeIcon = nullptr;      // the prize-area icon, or none
    std::vector<int> generatedIconsId;           // their icon numbers, parallel to generatedIcons
    int generatedPrizeIconId = 0;
    bool draggingItem = false;
    bool firstPlay = true;
    bool isPlayingJackpot = false;               // a celebration runs: the automatic cycle waits
    bool isPlayingLevelUp = false;               // written by the level-up screen
    bool isAutoScratching = false;
    bool autoScratchNextCard = true;             // go on with another card after this one
    bool winnerCard = false;
    bool isPopUpOpen = false;                    // a pop-up over the card keeps its input off
    Object* scratchCoinRect = nullptr;           // the coin under the finger (DAO.scratchCoin)
    Object* topCanvas = nullptr;
    Object* jackpotPrefab = nullptr;             // the celebration screen (DAO.jackpotScreen)
    std::vector<std::string> cardIcons;          // icon pictures by icon number 0..14
    ScratchManager* scratchCardManager = nullptr;
    EraseProgress* scratchProgress = nullptr;
    ScratchSurface* card = nullptr;
    ScratchManager* scratchCardManagerPrize = nullptr;
    EraseProgress* scratchProgressPrize = nullptr;
    ScratchSurface* cardPrize = nullptr;
    Button* btnSubtract = nullptr;
    Button* btnAdd = nullptr;
    Button* btnNext = nullptr;
    Button* btnAutoScratch = nullptr;
    Button* btnHome = nullptr;
    Object* popupLeave = nullptr;
    Object* lobby = nullptr;
    ScreenLink slt;                              // the home button's link

    static std::vector<std::string> DefaultCardIcons();  // "Cards/icons/0" .. "Cards/icons/14"

    // Life steps.
    void OnCreate() override;        // binds the screen, subscribes the listeners
    void OnStart() override;         // SetupAutoScratch, then Init
    void OnShow() override;          // "screen_view", SetupHomeBtn
    void OnHide() override;          // ends automatic scratching
    void OnDestroy() override;
    void OnFixedStep() override;     // start, completion and pop-up checks
    void OnFrame(float dt) override; // the scratch coin follows a finger on a surface

    // Play and bets.
    void Init();                                 // a new play at bet stage 0 of the chosen tier
    void ChangeBet(std::string_view Operation);  // "Add" steps up; anything else steps down
    void NextCard();                             // only in STATE_COMPLETED: a fresh card
    bool VerifyCoins(double amountCoins) const;  // amountCoins is affordable
    void AddCoins(double coins);                 // coins += amount, then OnAddCoins
    void AddGems(double gems);                   // gems += amount, then OnAddGems
    void EnableCard();                           // both surfaces take touches
    void DisableCard();
    void ResetCard();                            // fresh, fully covered surfaces for a card
    void VerifyCurrentBet();                     // steps an unaffordable bet down; no bet at all: no-coins pop-up
    void SetupHomeBtn();                         // leave pop-up while a card is in play, else the lobby
    // The open leave pop-up's message follows the card: a paid card in play, or
    // (auto-scratch having finished it behind the pop-up) nothing at stake.
    void UpdateLeaveMessage();
    static constexpr const char* LEAVE_PAID = "The bet you already paid for this card is not returned.";
    static constexpr const char* LEAVE_FREE = "Nothing is at stake now: leaving costs nothing.";
    void PayBet();                               // charges the bet and keeps the card on the device until it completes
    PaidCard ThisCard() const;                   // the card on screen as its payout needs it
    void ForfeitCard();                          // the leave pop-up's leave: a paid card in play is given up, not settled later
    void DisableButtons();
    void EnableNewBet();
    void EnableAutoScratchBtn();
    void DisableAutoScratchBtn();
    void EnableNewGame();
    void GoHome();                               // the home button: follows slt; stops auto-scratch at the leave pop-up

    // Icons on screen.
    void GenerateCard();                         // draws a card and builds its icons
    void UpdatePrizeValues();                    // value texts for the current bet
    void ShowCardIcons();                        // fade in over 0.1 s
    void HideCardIcons();                        // opacity 0 at once
    void DeleteCardIcons();
    void DeletePrizeIcon();
    void SetPrizeIcon(int iconNumber);

    // Reveal and payout.
    void VerifyWin();
    void ShowWinningNumber();
    void ShowWinScreen();
    void AnalyticsCardType();
    void VerifyTrophy();
    Routine ShowJackpot(int jackpotLevel, float delay);
    Routine IntantiateWinningNumber(int i, int count);

    // Automatic scratching.
    void StartAutoScratch();                     // the main-area script starts (1 s after a card during auto-scratch)
    void CompleteAutoScratch();                  // on OnCompleteAutoScratch
    void SetupAutoScratch();                     // the stroke scripts of the live surfaces
    static Vec2 CalcPoints(int count, int maxPoints, float maxX, float maxY);
    void OnAutoScratchStopped();                 // AutoScratch stopped: a finished card with no next card due gets its next button

    float MainErasedFraction() const;            // 0 without a surface
    float PrizeErasedFraction() const;

    static constexpr float START_THRESHOLD = 0;           // above this on either surface the play starts
    static constexpr float MAIN_THRESHOLD = 0.75f;        // main area, strictly above
    static constexpr float PRIZE_THRESHOLD = 0.4f;        // prize area, strictly above
    static constexpr float PRIZE_AUTO_THRESHOLD = 0.854f; // prize area during auto-scratch
    static constexpr double AUTO_START_DELAY = 1.0;       // new card -> main-area script
    static constexpr double AUTO_NEXT_DELAY = 0.8;        // prize script ended -> next card
    static constexpr float COVER_FADE_SECONDS = 0.3f;     // completed card: what is left of both covers fades out

private:
    void BindScreen();
    void BindSurfaces();
    void SetBetText();
    void SetInteractable(Button* button, bool on);
    double Bet() const;                           // betValues[betStage], 0 when the table is empty
    float Multiplier(int iconNumber) const;
    void PlaceCardIcons(const CardOutcome& outcome);
    CardIcon* CloneIcon(Object* parent, int iconNumber);
    void Transition(Object* next, const std::string& kind);
    void CheckStart();                            // the first erased pixel starts the play, when the bet is affordable
    void RefuseCard();                            // no affordable bet: OnNotEnoughCoins, buttons and card off, no-coins pop-up
    void StepBetDown();                           // while the bet is unaffordable and not the lowest: one stage down
    void OfferRefusedCard();                      // coins arrived for a refused card's bet: it is offered as dealt
    void CheckCompletion();                       // enough erased: the card completes
    void FinishAutoScratchedCard();               // the scripts ended short of the thresholds
    void RestartFx(Object* fx);
    void ShowSmallWinText(bool win, double paid); // "WIN!" for a net win, else the coins paid back
    void HideWinEffects();                        // the win texts belong to the card that raised them
    void ClearCovers();                           // fades out what is left of both covers, so the result reads whole

    Subscriptions subs;
    Timers::Handle pendingNextCard = 0;           // NextCard scheduled by the automatic cycle
    Timers::Handle pendingAutoStart = 0;          // StartAutoScratch scheduled by EnableNewBet
    unsigned cardSerial = 0;                      // grows with every card; late markers check it
    bool cardRefused = false;                     // the card on screen waits for coins (RefuseCard)
};
