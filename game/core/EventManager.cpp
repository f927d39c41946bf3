/*
 * Holds the raisers that do more than forward to their signal. Two of them count into the player
 * state before raising the events that report the count, so listeners read the new number; the
 * third logs once its listeners have run.
 */
#include "game/core/EventManager.h"

#include <cassert>

#include "engine/core/Log.h"
#include "game/core/DAO.h"
#include "game/core/GameFunctions.h"
#include "platform/analytics/Analytics.h"

void EventManager::CallStartScratching() {
    assert(DAO::instance && "install the player state before the first card");
    OnStartScratching.Invoke();
    // OnStartScratching has already gone out, so its listeners ran before this card was counted.
    GameFunctions::CountOne(DAO::instance->cardsPlayed);
    GameFunctions::CountOne(DAO::instance->dailyCardsPlayed);
    OnUpdateCardsPlayed.Invoke();
    OnUpdateQuests.Invoke();
    Analytics::Events().LogEvent("cards_played");
    Analytics::Custom().CustomEvent("cards_played");
}

void EventManager::CallUpdateSessions() {
    assert(DAO::instance && "install the player state before counting sessions");
    GameFunctions::CountOne(DAO::instance->sessions);
    OnUpdateSessions.Invoke();
}

void EventManager::CallLevelUp() {
    OnLevelUp.Invoke();
    LOG_INFO("events: level up, now level {}", DAO::instance ? DAO::instance->level : 0);
}
