#include "game/core/GameFunctions.h"

#include <cassert>

#include "game/core/DAO.h"
#include "game/core/EventManager.h"

namespace {
DAO& State() {
    assert(DAO::instance && "the player state must exist before currencies change");
    return *DAO::instance;
}

EventManager& Hub() {
    assert(EventManager::instance && "the event hub must exist before currencies change");
    return *EventManager::instance;
}
}  // namespace

void GameFunctions::AddCoins(double coins) {
    State().coins += coins;
    Hub().CallAddCoins();
}

void GameFunctions::AddGems(double gems) {
    State().gems += gems;
    Hub().CallAddGems();
}

void GameFunctions::AddExp(double exp) {
    State().xp += exp;
    Hub().CallAddExp();
}

float GameFunctions::GetExpPerc() {
    const DAO& dao = State();
    // Before the level rules have set a threshold the bar is empty, not NaN.
    if (!(dao.maxxp > 0)) return 0;
    return float(dao.xp / dao.maxxp);
}

bool GameFunctions::VerifyCoins(double amountCoins) { return amountCoins <= State().coins; }  // NaN is never affordable
