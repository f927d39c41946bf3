/*
 * Loads the reward overlays into the game screen's placeholders and ties them to the play code.
 * Wire builds the overlays, registers three of them with the navigation, stores pointers to them
 * in the DAO, the game controller and the level rules, and ends with LinkPlay. The play links look
 * their screens up at each call, so they depend on the pointers Wire stored, not on captured ones.
 * A missing overlay leaves its own links unset and the others still work.
 */
#include "game/screens/RewardScreens.h"

#include "engine/core/Log.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/core/DAO.h"
#include "game/play/GameController.h"
#include "game/play/JackpotAnimation.h"
#include "game/play/PlayLinks.h"
#include "game/play/TrophySystem.h"
#include "game/progression/LevelUpController.h"
#include "game/progression/LevelUpScreen.h"
#include "game/progression/NextLevelReward.h"
#include "game/progression/PopIn.h"
#include "game/screens/Screens.h"
#include "game/ui/ScreenTransitionManager.h"

namespace RewardScreens {

void Register(ComponentRegistry& r) {
    r.Register<LevelUpController>("LevelUpController");
    r.Register<LevelUpScreen>("LevelUpScreen");
    r.Register<NextLevelReward>("NextLevelReward");
    r.Register<PopIn>("PopIn");
    r.Register<JackpotAnimation>("JackpotAnimation");
    r.Register<TrophySystem>("TrophySystem");
}

namespace {
// The game screen's placeholder at `path`, else (no game screen, or a
// layout without the placeholder) the rewards root itself.
Object& SlotFor(Object& root, const char* path) {
    // GameController::instance has to exist by now for the placeholders to be found, which is why
    // the play screens are loaded first.
    Object* game = GameController::instance ? GameController::instance->Owner() : nullptr;
    if (Object* slot = game ? game->Find(path) : nullptr) return *slot;
    LOG_INFO("rewards: no game screen placeholder {}; the overlay goes under {}", path, root.Name());
    return root;
}

// Null when the layout fails to load, so callers test the result. No wire function is passed,
// because Wire does the linking itself once all four are loaded.
Object* LoadOverlay(Object& root, const char* slot, const char* file) {
    return Screens::LoadLayout(SlotFor(root, slot), Screens::LayoutDir() + "/" + file, nullptr);
}
}  // namespace

void Wire(Object& root) {
    // The result is dropped because nothing here links to the forecast.
    LoadOverlay(root, FORECAST_SLOT, "nextlevel.json");
    Object* celebration = LoadOverlay(root, CELEBRATION_SLOT, "celebration.json");
    Object* levels = LoadOverlay(root, LEVEL_UP_SLOT, "levelup.json");
    Object* trophies = LoadOverlay(root, TROPHY_SLOT, "trophy.json");

    // They open on their own when a card earns them (a request to the
    // navigation would be dropped while another screen change runs); by
    // name they are just shown.
    if (celebration) ScreenTransitionManager::Register(*celebration, "");
    // The level-up and trophy screens are children of their layout roots, so the child is
    // registered, whereas the celebration is registered as the root itself.
    if (Object* o = levels ? levels->Find("LevelUpScreen") : nullptr) ScreenTransitionManager::Register(*o, "");
    if (Object* o = trophies ? trophies->Find("TrophyPopUp") : nullptr) ScreenTransitionManager::Register(*o, "");

    if (celebration && DAO::instance) DAO::instance->jackpotScreen = celebration;
    if (GameController* game = GameController::instance) {
        if (celebration) game->jackpotPrefab = celebration;
        if (trophies) game->trophySystem = trophies;
    }
    // The rules component sits on the rewards root, and the screen it opens is inside the overlay
    // loaded above.
    if (auto* rules = root.GetComponent<LevelUpController>())
        if (levels) rules->levelUpScreen = levels->GetComponentInChildren<LevelUpScreen>();
    LinkPlay();
}

void LinkPlay() {
    PlayLinks& links = PlayLinks::Get();
    // Returns false when there is no celebration to show, so the caller can tell. Init comes
    // before SetActive, so the screen has its value and level by the time it appears.
    links.showJackpot = [](double value, int level) {
        Object* screen = DAO::instance ? DAO::instance->jackpotScreen : nullptr;
        JackpotAnimation* celebration = screen ? screen->GetComponentInChildren<JackpotAnimation>() : nullptr;
        if (!celebration) return false;
        celebration->Init(value, level);
        screen->SetActive(true);
        return true;
    };
    // Without a trophy system for the game the call does nothing.
    links.verifyTrophy = [] {
        if (TrophySystem* trophies = TrophySystem::OfGame()) trophies->VerifyTrophy();
    };
}

}  // namespace RewardScreens
