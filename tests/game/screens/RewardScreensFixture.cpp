/*
 * Puts a GameScreen at level 1, loads the "rewards" screens onto its canvas and counts two hub
 * events, so that tests can drive the overlays. The typed accessors look their component up by
 * path at each call, so no component pointer is cached here. They return references, so a missing
 * component records a failure and aborts the run. SeedNextPercentDraw is separate: it reseeds the
 * shared Random to force a percent roll.
 */
#include "tests/game/screens/RewardScreensFixture.h"

#include <gtest/gtest.h>

#include "engine/time/Random.h"
#include "game/play/JackpotAnimation.h"
#include "game/play/TrophySystem.h"
#include "game/progression/LevelUpController.h"
#include "game/progression/LevelUpScreen.h"
#include "game/progression/NextLevelReward.h"
#include "game/screens/Screens.h"

namespace {
template <class T>
T& ComponentAt(const GameScreen& g, const char* path) {
    T* c = g.At(path).GetComponent<T>();
    if (!c) {
        ADD_FAILURE() << path << " lacks the component";
        std::abort();
    }
    return *c;
}
}  // namespace

RewardScreens::RewardScreens() : RewardScreens(GameScreen::Options{}) {}

RewardScreens::RewardScreens(GameScreen::Options options) : g(options) {
    // A player as the record loader leaves one: level 1, its threshold set.
    g.Dao().level = 1;
    g.Dao().xp = 0;
    g.Dao().maxxp = 280;
    const Screens::Loaded loaded = Screens::LoadSubsystem(*g.canvas, "rewards");
    // A failed load leaves `rewards` null and both counters unsubscribed; a constructor can't stop
    // the test, only record the failure.
    if (!loaded.Ok() || loaded.screens.empty()) {
        ADD_FAILURE() << "the rewards screens do not load: " << (loaded.errors.empty() ? "" : loaded.errors.front());
        return;
    }
    rewards = loaded.screens.front();
    subs.Add(g.Hub().OnCompleteScratching, this, [this] { ++completions; });
    subs.Add(g.Hub().OnGetTrophy, this, [this] { ++trophiesRaised; });
    g.Frames(1);
}

JackpotAnimation& RewardScreens::Celebration() const { return ComponentAt<JackpotAnimation>(g, CELEBRATION); }
LevelUpScreen& RewardScreens::LevelUp() const { return ComponentAt<LevelUpScreen>(g, LEVEL_UP); }
NextLevelReward& RewardScreens::Forecast() const { return ComponentAt<NextLevelReward>(g, FORECAST); }
TrophySystem& RewardScreens::Trophies() const { return ComponentAt<TrophySystem>(g, TROPHIES); }

LevelUpController& RewardScreens::Rules() const {
    if (!LevelUpController::instance) {
        ADD_FAILURE() << "no level rules";
        std::abort();
    }
    return *LevelUpController::instance;
}

bool RewardScreens::Shown(const char* path) const { return g.At(path).IsActiveInHierarchy(); }

// Tries each seed on a throwaway Random and gives the first match to the shared one. Call it right
// before the roll under test, as another draw in between would use the value up.
uint64_t SeedNextPercentDraw(int value) {
    for (uint64_t seed = 1; seed < 100000; ++seed) {
        Random r(seed);
        if (r.RandInt(0, 100) == value) {
            Random::Shared().Seed(seed);
            return seed;
        }
    }
    ADD_FAILURE() << "no seed draws " << value;
    return 0;
}
