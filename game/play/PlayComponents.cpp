/*
 * Ties the play subsystem to the layout engine in two steps. Register maps layout type names to
 * component classes, and Wire takes a built screen, registers it and its pop-ups for transitions,
 * then stores some of its objects in DAO. A lookup that finds nothing is skipped, so a screen with
 * pieces missing is wired as far as it goes.
 */
#include "game/play/PlayComponents.h"

#include "engine/layout/ComponentRegistry.h"
#include "game/core/DAO.h"
#include "game/play/AutoScratch.h"
#include "game/play/CardIcon.h"
#include "game/play/CardInfoPopUp.h"
#include "game/play/GameController.h"
#include "game/play/OddsPage.h"
#include "game/play/ScratchAnimation.h"
#include "game/play/ScratchAnimationFeedback.h"
#include "game/play/ScratchController.h"
#include "game/play/ScratchMask.h"
#include "game/play/WinEffect.h"
#include "game/ui/ScreenTransitionManager.h"

namespace PlayComponents {

namespace {
constexpr const char* CARD_INFO_POPUP = "PopUps/CardInfoPopUp";
}  // namespace

void Register(ComponentRegistry& r) {
    r.Register<GameController>("GameController");
    r.Register<AutoScratch>("AutoScratch");
    r.Register<CardIcon>("CardIcon");
    r.Register<CardInfoPopUp>("CardInfoPopUp");
    r.Register<OddsPage>("OddsPage");
    r.Register<ScratchAnimation>("ScratchAnimation");
    r.Register<ScratchAnimationFeedback>("ScratchAnimationFeedback");
    // The same component on the prize area: the layouts name it by its own type.
    r.Register("ScratchPrizeAnimationFeedback", [](Object& o, const LayoutProps&) -> Component* {
        // The area is a const member, so it can only be chosen here, at construction.
        return o.AddComponent<ScratchAnimationFeedback>(ScratchAnimationFeedback::Area::Prize);
    });
    r.Register<ScratchController>("ScratchController");
    r.Register<ScratchMask>("ScratchMask");
    r.Register<WinEffect>("WinEffect");
}

void Wire(Object& screen) {
    ScreenTransitionManager::Register(screen, "INOUT");
    for (const char* popUp : {GameController::Paths::NO_COINS_POPUP, GameController::Paths::POPUP_LEAVE, CARD_INFO_POPUP})
        if (Object* o = screen.Find(popUp)) ScreenTransitionManager::Register(*o, "POPUPIN");
    // Transitions are registered even without a DAO; only the references below need one.
    if (!DAO::instance) return;
    DAO& dao = *DAO::instance;
    // A reference is overwritten only when its object is found, so a miss keeps the former value.
    if (Object* o = screen.Find(GameController::Paths::WINNING_NUMBER)) dao.winningNumberAnimation = o;
    if (Object* o = screen.Find(GameController::Paths::SCRATCH_COIN)) dao.scratchCoin = o;
    if (Object* bg = screen.Find(GameController::Paths::CARD_BG)) {
        dao.cardBG = bg;
        // Resolved from the card background, not from the screen: without a background the title
        // is not looked up.
        if (Object* title = bg->Find(GameController::Paths::CARD_TITLE)) dao.cardTitle = title;
    }
}

}  // namespace PlayComponents
