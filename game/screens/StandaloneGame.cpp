/*
 * Brings up a playable game screen without sign-in or lobby, filling the shared player state from
 * files on disk. Start runs the steps in a fixed order: the singletons first, then the
 * configuration and the new-player record, then the choice of game, then sound, services and
 * screens. SelectPlay needs the catalogue, level and coins those loads leave in the DAO, and
 * ShowScreens needs the built screens. Failures up to and including the screen loading end Start
 * with false, while an unknown screen name is handled by asking the app to quit.
 */
#include "game/screens/StandaloneGame.h"

#include <cstdio>
#include <cstdlib>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/time/Random.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/GameSetup.h"
#include "game/core/PlayerPictures.h"
#include "game/core/PlayAccess.h"
#include "game/monetisation/Monetisation.h"
#include "game/progression/LobbyController.h"
#include "game/screens/Screens.h"
#include "game/ui/AudioOptions.h"
#include "game/ui/DeviceSettings.h"
#include "game/ui/Localization.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/ScreenTransitionManager.h"
#include "platform/cloud/JsonSnapshot.h"

namespace StandaloneGame {

// A variable that is set but empty counts as unset, so the path falls back to the source tree
// instead of becoming "/layout" or "/cloud".
std::string AssetsDir() {
    if (const char* env = std::getenv("SCRATCH_ASSETS"); env && *env) return env;
    return std::string(SCRATCH_SOURCE_DIR) + "/assets";
}

bool SelectPlay(DAO& dao, const Options& options) {
    using PlayAccess::Refusal;
    const Refusal refusal = PlayAccess::Check(dao, options.game, options.betId);
    // Only a game or tier that does not exist is fatal. Other refusals fall through to Nearest,
    // which picks what is opened instead.
    if (refusal == Refusal::NoSuchGame || refusal == Refusal::NoSuchTier) {
        LOG_ERROR("game: there is no game {} with tier {} ({} games, tiers 0 to 2)", options.game, options.betId,
                  dao.cards.size());
        return false;
    }
    const PlayAccess::Choice choice = PlayAccess::Nearest(dao, options.game, options.betId);
    if (refusal != Refusal::None)
        LOG_WARN("game: game {} at tier {} is not open to this player ({}; level {}, {} coins): opening game {} at tier {}",
                 options.game, options.betId, PlayAccess::ToString(refusal), dao.level, dao.coins, choice.game,
                 choice.betId);
    // The DAO takes the choice, not the options, so after a refusal these two fields can differ
    // from what was asked for.
    dao.gameidselected = choice.game;
    dao.betId = choice.betId;
    // Zero stands for "pick one", so it cannot be used as a repeatable seed; another value gives
    // the same cards on each run.
    Random::Shared().Seed(options.seed ? options.seed : Random::FreshSeed());
    return true;
}

// The home has to be set before OpenByName, since the named screen is opened over it.
bool ShowScreens(Object& home, const Options& options) {
    ScreenTransitionManager& navigation = *ScreenTransitionManager::instance;
    navigation.SetHome(home);  // the lobby; the game screen in a start without one
    // The chosen game is opened as the lobby's press of it would be; that
    // press also decides whether its cards may drop trophies.
    if (LobbyController::instance) LobbyController::instance->CanGetTrophyOnGame();
    // An empty name returns here without a lookup, and a name that opens ends here too. The code
    // below is reached only when OpenByName fails.
    if (options.screen.empty() || navigation.OpenByName(options.screen)) return true;
    std::string names;
    for (const std::string& name : navigation.ScreenNames()) names += "\n  " + name;
    std::fprintf(stderr, "scratch: there is no screen named \"%s\"; the screens are:%s\n", options.screen.c_str(),
                 names.c_str());
    Device::Quit(2);
    return false;
}

bool Start(Object& canvas, const Options& options, const std::string& assetsDir) {
    Scene& scene = canvas.GetScene();
    // One missing singleton is enough to create the GameState object, but the checks inside add an
    // EventManager or DAO only where none exists, so player state made earlier is kept.
    if (!EventManager::instance || !DAO::instance || !LocalizationManager::instance) {
        Object* core = scene.CreateObject("GameState");
        if (!EventManager::instance) core->AddComponent<EventManager>();
        if (!DAO::instance) core->AddComponent<DAO>();
        Localization::Start(*core, assetsDir);  // before the record's language event and every text
    }
    DAO& dao = *DAO::instance;
    PlayerPictures::Hold(*dao.Owner(), dao);  // the template's avatar and border are painted before any screen exists

    std::string error;
    SnapshotPtr config = JsonSnapshot::FromFile(assetsDir + "/cloud/game-variables.json", &error);
    // The second file is read only if the first succeeded, so `error` still holds the message of
    // the file that failed.
    SnapshotPtr setup = config ? JsonSnapshot::FromFile(assetsDir + "/cloud/new-user-setup.json", &error) : nullptr;
    if (!config || !setup) {
        LOG_ERROR("game: cannot read the shipped configuration: {}", error);
        return false;
    }
    // SetupGame comes before SetupUser and SelectPlay: it loads the catalogue that the choice of a
    // game is checked against.
    if (auto failure = GameSetup::SetupGame(config.get(), setup->Child("user-private").get(), dao)) {
        LOG_ERROR("game: the shipped configuration does not load");
        return false;
    }
    // A new player's record, as sign-in would create it from the template.
    if (auto failure = GameSetup::SetupUser(setup->Child("user-public").get(), setup->Child("user-private").get(),
                                            config.get(), dao, EventManager::instance, Device::SystemLanguage())) {
        LOG_ERROR("game: the new-player template does not load");
        return false;
    }
    // Has to follow both loads, because the access check looks at the player's level and coins as
    // well as the catalogue.
    if (!SelectPlay(dao, options)) return false;
    AudioOptions::SetupSound(DeviceSettings::Shared(), AudioMixer::Shared());

    Monetisation::InstallServices(scene, {assetsDir, "", true, {}});  // nothing kept: a throwaway run

    // The game screen first; the other subsystems' screens attach to it.
    const Screens::Loaded loaded = Screens::LoadAll(canvas, assetsDir + "/layout");
    for (const std::string& e : loaded.errors) LOG_ERROR("game: {}", e);
    if (!loaded.Ok() || loaded.screens.empty()) return false;
    // Start still reports success here, since the game itself loaded; the exit code 2 comes from
    // the quit request in ShowScreens.
    if (!ShowScreens(*loaded.screens.front(), options)) return true;  // the app quits with the list printed
    LOG_INFO("game: {} at tier {}", dao.cards[static_cast<size_t>(dao.gameidselected)].name, dao.betId);
    return true;
}

}  // namespace StandaloneGame
