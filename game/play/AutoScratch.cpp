/*
 * Runs automatic scratching from one button by switching two flags and two scratch players of
 * GameController. A press starts a run or asks for its end; in the second case the run stays alive
 * until the hub reports the card's end, and CompleteAutoScratch then closes it. Lack of coins or
 * internet ends it at once. Each change of currentState is followed by ShowLook, which redraws the
 * button from that field.
 */
#include "game/play/AutoScratch.h"

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/core/EventManager.h"
#include "game/play/GameController.h"
#include "game/play/PlayLinks.h"
#include "game/play/ScratchAnimation.h"
#include "game/ui/LocalizationManager.h"

namespace {
constexpr Color STOPPED_TINT{1, 136.f / 255.f, 145.f / 255.f, 1};

void StopPlayer(ScratchAnimation* player) {
    if (!player) return;
    player->IsActive = false;
    player->ResetScratchIndex();
    player->IsComplete = false;
}

// The prize script also gets Finished(), after it is switched off and before it is rewound;
// ResetAutoScratchers keeps the same order.
void StopPrizePlayer(ScratchAnimation* player) {
    if (!player) return;
    player->IsActive = false;
    player->Finished();
    player->ResetScratchIndex();
    player->IsComplete = false;
}
}  // namespace

void AutoScratch::Configure(const LayoutProps& p) {
    btnDefault = p.String("btnDefault", btnDefault);
    btnAutoScratch = p.String("btnAutoScratch", btnAutoScratch);
}

void AutoScratch::OnCreate() {
    autoScratchBtn = GetComponent<Button>();
    buttonImage = GetComponent<Image>();
    if (Object* label = Find("Text")) autoScratchText = label->GetComponent<Text>();
    if (EventManager* hub = EventManager::instance) {
        subs.Add(hub->OnCompleteAutoScratch, this, &AutoScratch::CompleteAutoScratch);
        subs.Add(hub->OnStartNewGame, this, &AutoScratch::ResetAutoScratchers);
        // With no run in progress these two events change nothing, because Stop returns early.
        subs.Add(hub->OnNotEnoughCoins, this, &AutoScratch::StopAutoScratch);
        subs.Add(hub->OnNoInternet, this, &AutoScratch::StopAutoScratch);
        subs.Add(hub->OnLanguageSelected, this, &AutoScratch::UpdateText);
    }
    if (autoScratchBtn) subs.Add(autoScratchBtn->onClick, this, &AutoScratch::StartAutoScratch);
    ShowLook();
}

void AutoScratch::OnDestroy() { subs.Clear(); }

void AutoScratch::StartAutoScratch() {
    GameController* gc = GameController::instance;
    if (!gc) return;
    switch (currentState) {
        case STATE_STOPPED:
            currentState = STATE_AUTOSCRATCHING;
            // CompleteAutoScratch reads this flag at the card's end: true keeps the run going,
            // false closes it.
            gc->autoScratchNextCard = true;
            if (gc->cardAnimationComp) gc->cardAnimationComp->IsActive = true;
            gc->isAutoScratching = true;
            ShowLook();
            break;
        case STATE_AUTOSCRATCHING:
            currentState = STATE_WAIT;
            if (autoScratchBtn) autoScratchBtn->SetInteractable(false);
            // isAutoScratching stays true during the wait; Stop does nothing without it, so
            // clearing it here would leave the button in STATE_WAIT.
            gc->autoScratchNextCard = false;
            ShowLook();
            // The card is already over, so the stop takes effect now instead of waiting for
            // CompleteAutoScratch.
            if (gc->currentState == GameController::STATE_COMPLETED) {
                StopAutoScratch();
                LOG_INFO("play: State Wait - Game complete");
            }
            break;
        default:
            LOG_INFO("play: Auto scratch - WAIT");
            break;
    }
}

void AutoScratch::StopAutoScratch() { Stop(false); }

void AutoScratch::Stop(bool nextCardFollows) {
    GameController* gc = GameController::instance;
    // A second stop for the same run ends here, so the controller is told only once.
    if (!gc || !gc->isAutoScratching) return;
    currentState = STATE_STOPPED;
    gc->isAutoScratching = false;
    StopPlayer(gc->cardAnimationComp);
    StopPrizePlayer(gc->cardAnimationPrizeComp);
    ShowLook();
    if (!nextCardFollows) gc->OnAutoScratchStopped();
}

void AutoScratch::CompleteAutoScratch() {
    // The end of the prize script: the controller deals the next card 0.8 s
    // from now, so the player is not offered the next button meanwhile.
    GameController* gc = GameController::instance;
    if (gc && !gc->autoScratchNextCard) Stop(true);
}

// Rewinds both scripts but leaves IsComplete, currentState and the controller's flags alone, so a
// run in progress carries over into the new game and the button keeps its look.
void AutoScratch::ResetAutoScratchers() {
    GameController* gc = GameController::instance;
    if (!gc) return;
    if (ScratchAnimation* main = gc->cardAnimationComp) {
        main->IsActive = false;
        main->ResetScratchIndex();
    }
    if (ScratchAnimation* prize = gc->cardAnimationPrizeComp) {
        prize->IsActive = false;
        prize->Finished();
        prize->ResetScratchIndex();
    }
}

// Unlike Stop, this does not ask whether a run is in progress and does not call
// OnAutoScratchStopped. Even without a controller the button returns to its stopped look.
void AutoScratch::NewGameScratcher() {
    GameController* gc = GameController::instance;
    currentState = STATE_STOPPED;
    if (gc) {
        gc->autoScratchNextCard = false;
        gc->isAutoScratching = false;
        StopPlayer(gc->cardAnimationComp);
        StopPrizePlayer(gc->cardAnimationPrizeComp);
    }
    ShowLook();
}

void AutoScratch::UpdateText() { ShowLook(); }

// The stopped look is the default and the other two states override it: state 2 gives "Stop auto
// scratch" on btnAutoScratch in white, state 3 "Wait" on the same picture in black. The text is
// looked up at every call, so a language change needs no more than another call.
void AutoScratch::ShowLook() {
    const char* key = "Auto scratch";
    const std::string* picture = &btnDefault;
    Color tint = STOPPED_TINT;
    if (currentState == STATE_AUTOSCRATCHING) {
        key = "Stop auto scratch";
        picture = &btnAutoScratch;
        tint = Color::White();
    } else if (currentState == STATE_WAIT) {
        key = "Wait";
        picture = &btnAutoScratch;
        tint = Color::Black();
    }
    if (autoScratchText) autoScratchText->SetText(Localized(key));
    if (buttonImage) {
        buttonImage->sprite = *picture;
        buttonImage->color = tint;
    }
}
