/*
 * Decides when a finished card drops a trophy and shows the result. OnFrame runs two timers, a
 * cool-down that blocks drops and a growth timer that raises the chance, while VerifyTrophy rolls
 * against that chance and GetTrophy resets both chance and cool-down. Other code reaches the
 * component through GameController's trophySystem, which LinkController fills and OnDestroy
 * empties. The pop-up sets isPopUpOpen on the controller, and CloseScreen releases it.
 */
#include "game/play/TrophySystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/time/Random.h"
#include "engine/widgets/Button.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/GameFunctions.h"
#include "game/play/GameController.h"

int TrophySystem::DrawCoolDown() const { return Random::Shared().RandInt(1, 3) * 60; }

void TrophySystem::OnCreate() {
    trophyChanceBase = 10;
    trophyChance = 10;
    trophyCoolDown = false;
    isPlaying = false;
    increaseChanceTime = 30;
    timeRemainingChance = 30;
    coolDownTime = DrawCoolDown();
    timeRemaining = static_cast<float>(coolDownTime);

    trophyAnimation = Find(Paths::POPUP);
    trophyAnimationAutoScratch = Find(Paths::AUTO_SCRATCH);
    if (!trophyAnimation || !trophyAnimationAutoScratch)
        LOG_WARN("trophies: {} lacks its pop-up or its auto-scratch animation", Owner()->Path());
    if (Object* o = Find(Paths::POPUP_CLOSE))
        if (auto* button = o->GetComponent<Button>()) subs.Add(button->onClick, this, &TrophySystem::CloseScreen);
    LinkController();
}

void TrophySystem::OnStart() { LinkController(); }

void TrophySystem::LinkController() {
    gameController = GameController::instance;
    // Takes the slot only when it is empty, so an earlier trophy system is not displaced.
    if (gameController && !gameController->trophySystem) gameController->trophySystem = Owner();
}

void TrophySystem::OnDestroy() {
    subs.Clear();
    // Clears the slot only if it still points to this object; another one's registration stays.
    if (GameController::instance && GameController::instance->trophySystem == Owner())
        GameController::instance->trophySystem = nullptr;
}

TrophySystem* TrophySystem::OfGame() {
    const GameController* game = GameController::instance;
    return game && game->trophySystem ? game->trophySystem->GetComponent<TrophySystem>() : nullptr;
}

void TrophySystem::OnFrame(float dt) {
    // The flag falls one frame after the time has run out, and growth resumes on the frame after
    // that.
    if (trophyCoolDown) {
        if (timeRemaining > 0) {
            timeRemaining -= dt;
        } else {
            timeRemaining = 0;
            trophyCoolDown = false;
        }
        return;
    }
    // The growth timer stands still during a cool-down and keeps its remainder across drops.
    if (timeRemainingChance > 0) {
        timeRemainingChance -= dt;
    } else if (trophyChance <= CHANCE_MAX) {
        timeRemainingChance = static_cast<float>(increaseChanceTime);
        // From 10, nine steps reach 100; further steps leave it there because of the min.
        trophyChance = std::min(trophyChance + CHANCE_STEP, CHANCE_MAX);
    }
}

void TrophySystem::VerifyTrophy() {
    const int a = Random::Shared().RandInt(0, 100);
    const bool allowed = DAO::instance && DAO::instance->canGetTrophy;
    // The roll must be below the chance, so a higher chance lets more values pass. A cool-down or
    // a missing DAO rules out a drop whatever the roll.
    if (a < trophyChance && !trophyCoolDown && allowed) GetTrophy();
}

void TrophySystem::GetTrophy() {
    LOG_INFO("trophies: a trophy dropped at a chance of {}%", trophyChance);
    // The chance and cool-down are reset before the event is raised, so its listeners already see
    // the state after the drop.
    trophyChance = trophyChanceBase;
    coolDownTime = DrawCoolDown();
    timeRemaining = static_cast<float>(coolDownTime);
    trophyCoolDown = true;
    isPlaying = true;
    if (DAO::instance) GameFunctions::CountOne(DAO::instance->currentTrophies);
    if (EventManager::instance) EventManager::instance->CallGetTrophy();
    PlayTrophyAnimation();
}

void TrophySystem::PlayTrophyAnimation() {
    gameController = GameController::instance;
    if (gameController && gameController->isAutoScratching) {
        if (!trophyAnimationAutoScratch) return;
        // Switching off first makes an animation that is still showing start over when a second
        // trophy drops.
        if (trophyAnimationAutoScratch->IsActiveSelf()) trophyAnimationAutoScratch->SetActive(false);
        trophyAnimationAutoScratch->SetActive(true);
        return;
    }
    // Without a pop-up to close, the card's input must not be locked.
    if (!trophyAnimation) return;
    trophyAnimation->SetActive(true);
    // Set only on the pop-up path, since CloseScreen is what clears it; the auto-scratch animation
    // returns earlier and leaves the card playable.
    if (gameController) gameController->isPopUpOpen = true;
}

void TrophySystem::CloseScreen() {
    isPlaying = false;
    if (trophyAnimation) trophyAnimation->SetActive(false);
    gameController = GameController::instance;
    if (gameController) {
        gameController->isPopUpOpen = false;
        gameController->EnableCard();
    }
}
