#pragma once
// A fresh player state and event hub for one test: installs them as
// DAO::instance and EventManager::instance while it lives, then puts back
// whatever was there before.
#include <memory>

#include "game/core/DAO.h"
#include "game/core/EventManager.h"

class ScopedGameState {
public:
    ScopedGameState()
        : dao(std::make_unique<DAO>()), hub(std::make_unique<EventManager>()),
          previousDao(DAO::instance), previousHub(EventManager::instance) {
        DAO::instance = dao.get();
        EventManager::instance = hub.get();
    }
    ~ScopedGameState() {
        DAO::instance = previousDao;
        EventManager::instance = previousHub;
    }
    ScopedGameState(const ScopedGameState&) = delete;
    ScopedGameState& operator=(const ScopedGameState&) = delete;

    DAO& State() { return *dao; }
    EventManager& Hub() { return *hub; }

private:
    std::unique_ptr<DAO> dao;
    std::unique_ptr<EventManager> hub;
    DAO* previousDao;
    EventManager* previousHub;
};
