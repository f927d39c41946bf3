#pragma once
// The two singletons every feature reads through, as references: the player
// state and the event hub of this run. Both are in place before any feature
// runs (the start-up makes them with the first screen); reaching for one
// that is missing is a programmer's mistake, caught by the assertion.
#include <cassert>

#include "game/core/DAO.h"
#include "game/core/EventManager.h"

inline DAO& State() {   // *DAO::instance
    assert(DAO::instance && "make the player state (DAO) before any feature runs");
    return *DAO::instance;
}

inline EventManager& Hub() {   // *EventManager::instance
    assert(EventManager::instance && "make the event hub (EventManager) before any feature runs");
    return *EventManager::instance;
}
