#include "game/progression/LevelUpController.h"

#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameSetup.h"
#include "game/core/GameState.h"
#include "game/progression/LevelUpScreen.h"

void LevelUpController::OnCreate() {
    static_cast<LevelRules&>(*this) = LevelRules{};   // the fixed numbers, whatever they held before

    EventManager& hub = Hub();
    subs.Add(hub.OnAddExp, this, &LevelUpController::VerifyLevelUp);
    subs.Add(hub.OnLevelUp, this, &LevelUpController::ShowLevelUpScreen);
    subs.Add(hub.OnLevelUp, this, &LevelUpController::VerifyBorder);
    VerifyBorder();
}

void LevelUpController::OnDestroy() { subs.Clear(); }

double LevelUpController::NextLevelExp() const { return NextLevelExpAt(State().level); }
double LevelUpController::RewardCalc() const { return RewardCalcAt(State().level); }
double LevelUpController::RewardCalcCurrentLevel() const { return RewardCalcAt(State().level - 1); }

void LevelUpController::VerifyLevelUp() {
    DAO& dao = State();
    // Written as "not reached" so that a NaN experience never levels up.
    if (!(dao.xp >= dao.maxxp)) return;
    // The last level a record may hold: one more would not load again.
    if (dao.level >= MAX_LEVEL) return;

    const int L = dao.level;
    const double reward = RewardCalc();
    GameFunctions::AddCoins(reward);
    if ((L + 1) % GEM_EVERY == 0) GameFunctions::AddGems(GEM_REWARD);
    if ((L + 1) % BONUS_EVERY == 0) GameFunctions::AddCoins(BONUS_FACTOR * reward);
    dao.level = L + 1;
    Hub().CallLevelUp();

    const double surplus = dao.xp - dao.maxxp;
    dao.xp = 0;
    // The chain measures every surplus against the threshold it started from.
    // A threshold that is not above 0 (level 0, before any record is loaded)
    // would be met by every surplus, zero included, and the chain would never
    // end: the surplus is measured against the new level's threshold instead.
    if (!(dao.maxxp > 0)) {
        LOG_WARN("levels: level {} had a threshold of {}; the rest of the gain is measured against level {}'s", L,
                 dao.maxxp, dao.level);
        dao.maxxp = NextLevelExp();
    }
    GameFunctions::AddExp(surplus);
    dao.maxxp = NextLevelExp();
}

void LevelUpController::ShowLevelUpScreen() {
    if (!levelUpScreen) {
        LOG_INFO("levels: level {} reached; no level-up screen to show it", State().level);
        return;
    }
    levelUpScreen->PlayLevelUpAnimation();
}

const LevelUpController& LevelUpController::Rules() {
    static const LevelUpController fixed;
    return instance ? *instance : fixed;
}

void LevelUpController::VerifyBorder() {
    DAO& dao = State();
    if (dao.level > BORDER_MAX_LEVEL || dao.level % BORDER_EVERY != 0) return;
    const std::string border = BorderFor(dao.level);
    if (!border.empty()) {
        Image* image = dao.playerBorder ? dao.playerBorder->GetComponent<Image>() : nullptr;
        if (image) {
            if (!Assets::Get().FindInAtlas(dao.borderAtlas, border))
                LOG_WARN("levels: {} has no picture \"{}\"", dao.borderAtlas, border);
            image->sprite = dao.borderAtlas + "/" + border;
        } else {
            LOG_WARN("levels: level {} earns {}, but there is no border image to show it", dao.level, border);
        }
    }
    Hub().CallUpdateAvatar();
}

void LevelUpController::TestExp() { GameFunctions::AddExp(200); }
