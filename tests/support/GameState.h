#pragma once
// The player state and event hub for one test: installs a fresh pair as
// DAO::instance and EventManager::instance while it lives (or, given NONE,
// leaves both empty, for code that makes its own as the client's start-up
// does), then puts back whatever was there before.
#include <cassert>
#include <memory>

#include "game/core/DAO.h"
#include "game/core/EventManager.h"

class ScopedGameState {
public:
    enum Install { FRESH, NONE };

    explicit ScopedGameState(Install install = FRESH)
        : dao(install == FRESH ? std::make_unique<DAO>() : nullptr),
          hub(install == FRESH ? std::make_unique<EventManager>() : nullptr),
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

    DAO& State() {   // the fresh player state (FRESH only)
        assert(dao && "a ScopedGameState made with NONE installs no player state");
        return *dao;
    }
    EventManager& Hub() {   // the fresh hub (FRESH only)
        assert(hub && "a ScopedGameState made with NONE installs no event hub");
        return *hub;
    }

private:
    std::unique_ptr<DAO> dao;
    std::unique_ptr<EventManager> hub;
    DAO* previousDao;
    EventManager* previousHub;
};
