/*
 * Runs the play screen's card cycle: it binds the scene, deals a card, takes the bet once
 * scratching starts and settles when enough of both surfaces is erased. The fixed step moves
 * currentState from STATE_PAUSED to STATE_STARTED to STATE_COMPLETED, and Init or NextCard puts it
 * back to paused. The steps are announced through the event hub, and paying, checking the win and
 * switching buttons hang on this controller's own subscriptions to it. The two covers are cloned
 * anew for each card, so pointers into them last only until the next ResetCard.
 */
#include "game/play/GameController.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/play/AutoScratch.h"
#include "game/play/PaidCard.h"
#include "game/ui/ScreenTransitionManager.h"
#include "game/ui/Translatable.h"
#include "game/play/ScratchAnimation.h"
#include "platform/analytics/Analytics.h"

namespace {
// A missing object or component costs a warning and gives null, so the screen still comes up. Code
// using the members bound this way has to allow for null, as SetInteractable and SetBetText do.
template <class T>
T* FindComponent(const Object& from, const char* path) {
    Object* o = from.Find(path);
    if (!o) {
        LOG_WARN("play: the game screen has no \"{}\"", path);
        return nullptr;
    }
    T* c = o->GetComponent<T>();
    if (!c) LOG_WARN("play: \"{}\" lacks the component the game screen needs", path);
    return c;
}

Object* FindObject(const Object& from, const char* path) {
    Object* o = from.Find(path);
    if (!o) LOG_WARN("play: the game screen has no \"{}\"", path);
    return o;
}

// Null for an index below 0 or past the catalogue. The pointer leads into the player state's own
// list, so use it at once and do not store it.
const DAO::Card* SelectedGame() {
    const DAO& dao = State();
    if (dao.gameidselected < 0 || dao.gameidselected >= static_cast<int>(dao.cards.size())) return nullptr;
    return &dao.cards[static_cast<size_t>(dao.gameidselected)];
}
}  // namespace

std::vector<std::string> GameController::DefaultCardIcons() {
    std::vector<std::string> icons;
    for (int i = 0; i < 15; ++i) icons.push_back("Cards/icons/" + std::to_string(i));
    return icons;
}

// ---------------------------------------------------------------- life steps

void GameController::OnCreate() {
    generatedIcons.clear();
    generatedIconsId.clear();
    if (cardIcons.empty()) cardIcons = DefaultCardIcons();

    // The controller listens to events it raises itself: CheckStart raises OnStartScratching,
    // which comes back here as PayBet, DisableButtons, AnalyticsCardType and ShowCardIcons. Adding
    // a step to a phase means adding a subscription, and going through subs lets OnDestroy drop
    // them together.
    EventManager& hub = Hub();
    subs.Add(hub.OnStartNewGame, this, &GameController::EnableAutoScratchBtn);
    subs.Add(hub.OnStartNewGame, this, &GameController::EnableNewBet);
    subs.Add(hub.OnChangeBet, this, &GameController::UpdatePrizeValues);
    subs.Add(hub.OnStartScratching, this, &GameController::DisableButtons);
    subs.Add(hub.OnStartScratching, this, &GameController::PayBet);
    subs.Add(hub.OnStartScratching, this, &GameController::AnalyticsCardType);
    subs.Add(hub.OnStartScratching, this, &GameController::ShowCardIcons);
    subs.Add(hub.OnVerifyWin, this, &GameController::VerifyWin);
    subs.Add(hub.OnVerifyWin, this, &GameController::ShowWinningNumber);
    subs.Add(hub.OnCompleteScratching, this, &GameController::EnableNewGame);
    subs.Add(hub.OnCompleteScratching, this, &GameController::VerifyTrophy);
    subs.Add(hub.OnCompleteScratching, this, &GameController::DisableAutoScratchBtn);
    subs.Add(hub.OnCompleteAutoScratch, this, &GameController::CompleteAutoScratch);
    subs.Add(hub.OnAddCoins, this, &GameController::OfferRefusedCard);

    BindScreen();
    BindSurfaces();
}

void GameController::BindScreen() {
    const Object& screen = *Owner();
    const DAO& dao = State();
    // An object shared through the player state wins over the screen's own; the lookup by path is
    // the fallback and, unlike FindObject, logs nothing when it fails.
    winningNumberPrefab = dao.winningNumberAnimation ? dao.winningNumberAnimation : screen.Find(Paths::WINNING_NUMBER);
    scratchCoinRect = dao.scratchCoin ? dao.scratchCoin : screen.Find(Paths::SCRATCH_COIN);
    jackpotPrefab = dao.jackpotScreen;
    topCanvas = dao.topCanvas;

    cardBg = FindComponent<Image>(screen, Paths::CARD_BG);
    betTxt = FindComponent<Text>(screen, Paths::BET_TEXT);
    smallWinFx = FindObject(screen, Paths::SMALL_WIN_FX);
    bigWinFx = FindObject(screen, Paths::BIG_WIN_FX);
    cardIconPrefab = FindObject(screen, Paths::CARD_ICON_PREFAB);
    scratchArea = FindObject(screen, Paths::SCRATCH_AREA);
    prizeArea = FindObject(screen, Paths::PRIZE_AREA);
    noCoinsPopUp = FindObject(screen, Paths::NO_COINS_POPUP);
    popupLeave = FindObject(screen, Paths::POPUP_LEAVE);
    scratchCardPrefab = FindObject(screen, Paths::SCRATCH_CARD_PREFAB);
    scratchCardPrizePrefab = FindObject(screen, Paths::SCRATCH_CARD_PRIZE_PREFAB);
    cardContainer = FindObject(screen, Paths::CARD_CONTAINER);
    btnSubtract = FindComponent<Button>(screen, Paths::BTN_SUBTRACT);
    btnAdd = FindComponent<Button>(screen, Paths::BTN_ADD);
    btnNext = FindComponent<Button>(screen, Paths::BTN_NEXT);
    btnAutoScratch = FindComponent<Button>(screen, Paths::BTN_AUTO_SCRATCH);
    btnHome = FindComponent<Button>(screen, Paths::BTN_HOME);
    if (Object* o = screen.Find(Paths::BTN_AUTO_SCRATCH)) autoScratch = o->GetComponent<AutoScratch>();
    if (screen.Parent()) lobby = screen.Parent()->Find(Paths::LOBBY);

    // The screen's buttons call the controller's operations.
    if (btnAdd) subs.Add(btnAdd->onClick, this, [this] { ChangeBet("Add"); });
    if (btnSubtract) subs.Add(btnSubtract->onClick, this, [this] { ChangeBet("Subtract"); });
    if (btnNext) subs.Add(btnNext->onClick, this, &GameController::NextCard);
    if (btnHome) subs.Add(btnHome->onClick, this, &GameController::GoHome);
    if (Object* leave = popupLeave ? popupLeave->Find(Paths::POPUP_LEAVE_BUTTON) : nullptr)
        if (auto* button = leave->GetComponent<Button>()) subs.Add(button->onClick, this, &GameController::ForfeitCard);

    // The live surfaces are never part of the layout: every card clones its own.
    if (cardContainer)
        for (auto& child : cardContainer->Children()) child->Destroy();
}

// Looks up each component again from the two current clones. Where a clone is missing the pointers
// become null, and MainErasedFraction and PrizeErasedFraction then report 0.
void GameController::BindSurfaces() {
    scratchCardManager = scratchCardScene ? scratchCardScene->GetComponentInChildren<ScratchManager>() : nullptr;
    scratchCardManagerPrize =
        scratchCardPrizeScene ? scratchCardPrizeScene->GetComponentInChildren<ScratchManager>() : nullptr;
    card = scratchCardManager ? scratchCardManager->Card() : nullptr;
    cardPrize = scratchCardManagerPrize ? scratchCardManagerPrize->Card() : nullptr;
    scratchProgress = scratchCardScene ? scratchCardScene->GetComponentInChildren<EraseProgress>() : nullptr;
    scratchProgressPrize = scratchCardPrizeScene ? scratchCardPrizeScene->GetComponentInChildren<EraseProgress>() : nullptr;
    cardAnimationComp = scratchCardScene ? scratchCardScene->GetComponentInChildren<ScratchAnimation>() : nullptr;
    cardAnimationPrizeComp =
        scratchCardPrizeScene ? scratchCardPrizeScene->GetComponentInChildren<ScratchAnimation>() : nullptr;
}

void GameController::OnStart() {
    // Shared references wired after this controller was created still count.
    const DAO& dao = State();
    // Only references that are set replace the earlier ones, so what BindScreen found on the
    // screen itself survives an empty shared slot.
    if (dao.winningNumberAnimation) winningNumberPrefab = dao.winningNumberAnimation;
    if (dao.scratchCoin) scratchCoinRect = dao.scratchCoin;
    if (dao.jackpotScreen) jackpotPrefab = dao.jackpotScreen;
    if (dao.topCanvas) topCanvas = dao.topCanvas;
    SetupAutoScratch();
    Init();
}

void GameController::OnShow() {
    Analytics::Events().LogEvent("screen_view", {{"screen_name", std::string("Game Screen")}});
    SetupHomeBtn();
    // OnStart calls Init as well, so a show while firstPlay is set does not deal a second time.
    // Later shows begin a whole new play, which also puts the bet back to stage 0.
    if (!firstPlay) Init();
}

void GameController::OnHide() {
    if (autoScratch) autoScratch->NewGameScratcher();
}

void GameController::OnDestroy() { subs.Clear(); }

// ---------------------------------------------------------------- fixed step

float GameController::MainErasedFraction() const { return scratchProgress ? scratchProgress->GetProgress() : 0.f; }

float GameController::PrizeErasedFraction() const {
    return scratchProgressPrize ? scratchProgressPrize->GetProgress() : 0.f;
}

// The start is checked before the completion, so a card erased in one sweep is still paid for
// before it can be settled in the same step. While a pop-up is open the input is shut again at
// every step, which overrides an EnableCard made meanwhile. The home button and the leave message
// come last and so reflect the state just reached.
void GameController::OnFixedStep() {
    CheckStart();
    CheckCompletion();
    if (isPopUpOpen) DisableCard();
    SetupHomeBtn();
    UpdateLeaveMessage();
}

void GameController::CheckStart() {
    if (currentState != STATE_PAUSED) return;
    if (MainErasedFraction() > START_THRESHOLD || PrizeErasedFraction() > START_THRESHOLD) {
        if (!VerifyCoins(Bet())) {
            // Coins fell below the bet after the card was dealt (a record
            // replaced by sign-in): the card is not paid, so it is not played.
            LOG_WARN("play: {} coins do not pay the bet of {}; the card is covered again", State().coins, Bet());
            ResetCard();
            RefuseCard();
            return;
        }
        // The state changes before the event goes out, so the handlers already see a started card
        // and the next fixed step cannot charge the bet again.
        currentState = STATE_STARTED;
        Hub().CallStartScratching();
    }
}

void GameController::CheckCompletion() {
    const float main = MainErasedFraction();
    const float prize = PrizeErasedFraction();
    if (main > MAIN_THRESHOLD && prize > PRIZE_THRESHOLD && currentState == STATE_STARTED) {
        // Automatic play asks for more of the prize area than manual play. Until
        // PRIZE_AUTO_THRESHOLD is passed the state stays STATE_STARTED, and the next fixed step
        // tests again.
        if (isAutoScratching) {
            if (!(prize > PRIZE_AUTO_THRESHOLD)) return;
            SetInteractable(btnAutoScratch, false);
        }
        // Set before OnVerifyWin is raised, so later steps fail the STATE_STARTED test above and
        // the card is settled once.
        currentState = STATE_COMPLETED;
        ClearCovers();
        Hub().CallVerifyWin();
        return;
    }
    draggingItem = false;
    if (State().scratchCoin) State().scratchCoin->SetActive(false);
}

void GameController::OnFrame(float) {
    // The fixed step hides the coin; while a finger scratches a surface it is
    // shown again under the finger, every frame, before anything is drawn.
    Object* coin = scratchCoinRect;
    const InputSystem* input = InputSystem::Current();
    if (!coin || !input || currentState == STATE_COMPLETED) return;
    for (const Touch& touch : input->Pointers())
        for (const ScratchSurface* surface : {card, cardPrize})
            if (surface && surface->PlayerCanScratch() && RectMath::ContainsWorldPoint(*surface->Owner(), touch.position)) {
                draggingItem = true;
                coin->SetActive(true);
                RectMath::SetWorldPosition(*coin, touch.position);
                // There is a single coin, so the first touch found on a scratchable surface gets
                // it and the remaining pointers are not examined this frame.
                return;
            }
}

// ---------------------------------------------------------------- play and bets

double GameController::Bet() const {
    // Without a bet table the bet is 0. Otherwise the stage is clamped to the table: -1 reads the
    // first entry, and stage 7 of a table of five reads the last.
    if (betValues.empty()) return 0;
    const size_t stage = betStage < 0 ? 0 : static_cast<size_t>(betStage);
    return betValues[stage < betValues.size() ? stage : betValues.size() - 1];
}

void GameController::SetBetText() {
    if (betTxt) betTxt->SetText(FormatNumber::ToKMB(currentBet));
}

void GameController::SetInteractable(Button* button, bool on) {
    if (button) button->SetInteractable(on);
}

void GameController::Init() {
    const DAO& dao = State();
    if (const DAO::Card* game = SelectedGame()) {
        if (cardBg) {
            cardBg->sprite = "Cards/" + game->cardBG;
            if (Object* title = cardBg->Owner()->Find(Paths::CARD_TITLE))
                if (auto* image = title->GetComponent<Image>()) image->sprite = "Cards/" + game->cardTitle;
        }
        // betId 0 picks the low table and 1 the medium one; any other value falls to the high
        // table.
        const auto& table = dao.betId == 0 ? game->lowBet : dao.betId == 1 ? game->mediumBet : game->highBet;
        betValues.assign(table.begin(), table.end());
    } else {
        LOG_WARN("play: no game {} in the catalogue ({} games); the card keeps its pictures and bets",
                 dao.gameidselected, dao.cards.size());
    }

    HideWinEffects();
    autoScratchNextCard = true;
    winnerCard = false;
    isPopUpOpen = false;
    draggingItem = false;
    // A celebration cut short by leaving the screen must not hold the next play's cycle.
    isPlayingJackpot = false;
    SetInteractable(btnNext, false);
    currentState = STATE_PAUSED;

    // At stage 0 the StepBetDown inside VerifyCurrentBet has nothing left to lower, so a first bet
    // beyond the player's coins leads straight to RefuseCard.
    betStage = 0;
    currentBet = Bet();
    SetBetText();

    UpdatePrizeValues();
    // ResetCard has to precede EnableCard, which acts on the surfaces bound at that moment; the
    // other way round it would switch on the old covers and leave the new ones untouched.
    ResetCard();
    EnableCard();
    DeleteCardIcons();
    DeletePrizeIcon();
    GenerateCard();

    // The tier's first bet may be beyond the player's coins (a restart at 0
    // coins): such a card is not offered, the same way NextCard refuses one.
    VerifyCurrentBet();
    LOG_INFO("play: new play, state {}, auto-scratching {}", currentState, isAutoScratching);
}

void GameController::ChangeBet(std::string_view Operation) {
    const int last = static_cast<int>(betValues.size()) - 1;
    if (last < 0) return;
    // Any text other than "Add" steps down. With five bets, Add at stage 4 wraps to 0, and
    // Subtract at stage 0 wraps to 4 if the coins cover that bet. If they do not, the stage stays
    // and OnNotEnoughCoins handlers are told through the hub.
    if (Operation == "Add") {
        if (betStage + 1 > last) {
            betStage = 0;  // wraps to the lowest bet: always affordable when the highest was
        } else if (VerifyCoins(betValues[static_cast<size_t>(betStage + 1)])) {
            betStage += 1;
        } else {
            Hub().CallNotEnoughCoins();
        }
    } else {
        if (betStage - 1 < 0) {
            if (VerifyCoins(betValues[static_cast<size_t>(last)]))
                betStage = last;
            else
                Hub().CallNotEnoughCoins();
        } else {
            betStage -= 1;
        }
    }
    currentBet = Bet();
    SetBetText();
    // Raised after a refused step too, when stage and bet are unchanged, so handlers must not take
    // it as proof of a new amount.
    Hub().CallChangeBet();
}

bool GameController::VerifyCoins(double amountCoins) const { return GameFunctions::VerifyCoins(amountCoins); }

void GameController::AddCoins(double coins) { GameFunctions::AddCoins(coins); }
void GameController::AddGems(double gems) { GameFunctions::AddGems(gems); }

void GameController::EnableCard() {
    for (ScratchManager* m : {scratchCardManager, scratchCardManagerPrize})
        if (m) m->SetInputEnabled(true);
    for (ScratchSurface* s : {card, cardPrize})
        if (s) s->SetInputEnabled(true);
}

void GameController::DisableCard() {
    for (ScratchManager* m : {scratchCardManager, scratchCardManagerPrize})
        if (m) m->SetInputEnabled(false);
    for (ScratchSurface* s : {card, cardPrize})
        if (s) s->SetInputEnabled(false);
}

void GameController::ResetCard() {
    for (Object* old : {scratchCardScene, scratchCardPrizeScene})
        if (old) {
            old->SetActive(false);  // out of sight and touch now; freed at the end of the frame
            old->Destroy();
        }
    // Cleared first so that, without templates, BindSurfaces finds no clones and drops its
    // pointers into the covers just destroyed.
    scratchCardScene = nullptr;
    scratchCardPrizeScene = nullptr;
    if (cardContainer && scratchCardPrefab && scratchCardPrizePrefab) {
        scratchCardScene = scratchCardPrefab->Clone(cardContainer);
        scratchCardScene->SetActive(true);
        scratchCardPrizeScene = scratchCardPrizePrefab->Clone(cardContainer);
        scratchCardPrizeScene->SetActive(true);
    } else {
        LOG_WARN("play: the game screen has no scratch surface templates; the card cannot be scratched");
    }
    BindSurfaces();
    SetupAutoScratch();
}

void GameController::NextCard() {
    // A card still in play cannot be skipped, and a second press does nothing because the first
    // one has already put the state back to STATE_PAUSED.
    if (currentState != STATE_COMPLETED) return;
    // The automatic cycle may have this call pending; one new card per completed one.
    if (pendingNextCard) {
        CancelInvoke(pendingNextCard);
        pendingNextCard = 0;
    }
    currentState = STATE_PAUSED;
    isPlayingJackpot = false;
    SetInteractable(btnNext, false);
    winnerCard = false;
    HideWinEffects();

    ResetCard();
    DeleteCardIcons();
    DeletePrizeIcon();

    // This may lower the bet, and it raises OnStartNewGame before GenerateCard has run, so
    // handlers of that event must not read the new card here. Automatic play is only scheduled
    // from it, after AUTO_START_DELAY. When the bet is refused a card is dealt all the same and
    // waits for OfferRefusedCard.
    VerifyCurrentBet();

    GenerateCard();
    HideCardIcons();
}

void GameController::HideWinEffects() {
    if (smallWinFx) smallWinFx->SetActive(false);
    if (bigWinFx) bigWinFx->SetActive(false);
}

void GameController::ClearCovers() {
    // Only the look goes: the surfaces keep their pixels and fractions (the
    // prize-area script may still be running) until the next card replaces them.
    for (Object* cover : {scratchCardScene, scratchCardPrizeScene}) {
        if (!cover) continue;
        FadeGroup* fade = cover->GetComponent<FadeGroup>();
        if (!fade) fade = cover->AddComponent<FadeGroup>();
        // The covers stay in the scene until the next ResetCard, so while invisible they must not
        // catch touches.
        fade->blocksRaycasts = false;
        Tween::Fade(*cover, 0, COVER_FADE_SECONDS);
    }
}

void GameController::StepBetDown() {
    // With bets of 10, 20 and 50, stage 2 and 25 coins, this takes one step to 20 and raises
    // OnChangeBet once. It stops at stage 0 even if that bet is still too high, so callers have to
    // know or test that the result can be paid.
    while (!VerifyCoins(currentBet) && betStage >= 1) {
        betStage -= 1;
        currentBet = Bet();
        SetBetText();
        Hub().CallChangeBet();
    }
}

void GameController::VerifyCurrentBet() {
    // Each new card starts unrefused, and the method ends in one of two ways: RefuseCard, or
    // OnStartNewGame with a bet the coins cover.
    cardRefused = false;
    StepBetDown();
    if (!VerifyCoins(currentBet)) {
        RefuseCard();
        return;
    }
    Hub().CallStartNewGame();
}

void GameController::OfferRefusedCard() {
    // Without this the card stays dead under a balance that pays it, until the
    // player leaves the screen and comes back.
    if (!cardRefused || currentState != STATE_PAUSED || betValues.empty() || !VerifyCoins(betValues[0])) return;
    // The coins are known to pay betValues[0], the last bet StepBetDown can reach, so the bet it
    // ends on is affordable. The card dealt before the refusal is still in place; it only needs
    // its input back, and its buttons return through OnStartNewGame.
    cardRefused = false;
    StepBetDown();
    EnableCard();
    Hub().CallStartNewGame();
}

void GameController::RefuseCard() {
    // Lets OfferRefusedCard revive this same card when OnAddCoins arrives.
    cardRefused = true;
    Hub().CallNotEnoughCoins();
    DisableButtons();
    // The scripts erase without the card's input, so their button goes too.
    SetInteractable(btnAutoScratch, false);
    DisableCard();
    Transition(noCoinsPopUp, "POPUPIN");
}

void GameController::SetupHomeBtn() {
    if (!lobby && Owner()->Parent()) lobby = Owner()->Parent()->Find(Paths::LOBBY);  // the lobby may be built after this screen
    // A card in play is already paid for, so the home button first asks through the leave pop-up;
    // before the start and after completion it goes straight to the lobby.
    if (currentState == STATE_STARTED) {
        slt.next = popupLeave;
        slt.typetransition = "POPUPIN";
    } else {
        slt.next = lobby;
        slt.typetransition = "POPUPOUT";
    }
}

void GameController::UpdateLeaveMessage() {
    if (!popupLeave || !popupLeave->IsActiveInHierarchy()) return;
    Object* message = popupLeave->Find(Paths::POPUP_LEAVE_MESSAGE);
    auto* tr = message ? message->GetComponent<Translatable>() : nullptr;
    if (!tr) return;
    // Automatic play can complete the card behind the open pop-up, so the text has to follow the
    // state and not just the moment of opening.
    const char* key = currentState == STATE_STARTED ? LEAVE_PAID : LEAVE_FREE;
    // This runs at every fixed step; the texts are updated only when the key really changes.
    if (tr->message == key) return;
    tr->message = key;
    tr->UpdateTexts();
}

void GameController::GoHome() {
    // The player decides whether to leave over a card that stays in play: automatic play
    // finishes it and stops, as its own stop does, instead of paying for more cards behind the pop-up.
    if (slt.next && slt.next == popupLeave && isAutoScratching && autoScratchNextCard && autoScratch)
        autoScratch->StartAutoScratch();
    Transition(slt.next, slt.typetransition);
}

void GameController::Transition(Object* next, const std::string& kind) {
    if (ScreenTransitionManager::instance)
        ScreenTransitionManager::instance->StartTransition(next, kind);
    else
        LOG_WARN("play: no navigation to take \"{}\" to {}", kind, next ? next->Name() : "no screen");
}

void GameController::PayBet() {
    // CheckStart tested this same Bet() just before raising the event, so the coins cover it.
    // ChangeBet and StepBetDown refresh currentBet along with the stage, which keeps the amount
    // shown equal to the amount taken.
    const double bet = Bet();
    AddCoins(-bet);
    // Paid for: the card is the player's from now on, even if the app ends before it completes.
    PaidCards::Keep(ThisCard());
    Analytics::Events().LogEvent("coins_bet", {{"coins_bet", bet}});
    Analytics::Custom().CustomEvent("coins_bet", {{"coins_bet", bet}});
    const AnalyticsResult result = Analytics::Custom().CustomEvent("coins_bet");
    LOG_INFO("play: Result = {}", ToString(result));
}

void GameController::ForfeitCard() {
    // Leaving forfeits the card by rule; only a card still in play is given up.
    if (currentState == STATE_STARTED) PaidCards::Forget();
}

// The auto-scratch button is left alone, because automatic play needs it while a card is being
// scratched; RefuseCard switches it off itself.
void GameController::DisableButtons() {
    SetInteractable(btnAdd, false);
    SetInteractable(btnSubtract, false);
    SetInteractable(btnNext, false);
}

void GameController::EnableNewBet() {
    if (isAutoScratching) {
        // autoScratchNextCard tells whether automatic play goes on. If it does, the next start is
        // scheduled and the method returns with the bet buttons still off; if not, automatic play
        // ends here and the manual buttons come back.
        if (autoScratchNextCard) {
            SetInteractable(btnAutoScratch, true);
            // A start still pending is replaced, so two quick new games do not lead to two scripts
            // being started.
            if (pendingAutoStart) CancelInvoke(pendingAutoStart);
            pendingAutoStart = Invoke(AUTO_START_DELAY, [this] {
                // Zeroed first, since the call has now fired and a later EnableNewBet must not try
                // to cancel it.
                pendingAutoStart = 0;
                StartAutoScratch();
            });
            return;
        }
        isAutoScratching = false;
    }
    SetInteractable(btnAdd, true);
    SetInteractable(btnSubtract, true);
    SetInteractable(btnNext, false);
}

void GameController::EnableAutoScratchBtn() {
    if (!isAutoScratching) SetInteractable(btnAutoScratch, true);
}

void GameController::DisableAutoScratchBtn() {
    // In automatic play CheckCompletion has already switched the button off, and EnableNewBet
    // turns it on again with the next card.
    if (!isAutoScratching) SetInteractable(btnAutoScratch, false);
}

void GameController::EnableNewGame() {
    if (!isAutoScratching) {
        SetInteractable(btnNext, true);
        return;
    }
    // Here automatic play moves on directly only after a jackpot celebration; without that flag
    // this handler leaves the cycle alone. NextCard accepts the call because the state is
    // STATE_COMPLETED by the time a card is settled.
    if (isPlayingJackpot) {
        isPlayingJackpot = false;
        NextCard();
    }
}
