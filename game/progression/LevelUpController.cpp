#include "game/progression/LevelUpController.h"

#include <array>
#include <cmath>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/progression/LevelUpScreen.h"

namespace {
// a x (b + c x d) in 64 bits: the same number as the 32-bit product wherever
// that one fits, and still the true amount at levels where it would not.
double Formula(int a, int b, int c, int d) {
    const int64_t product = int64_t{a} * (int64_t{b} + int64_t{c} * int64_t{d});
    return static_cast<double>(product);
}

constexpr std::array<std::pair<int, const char*>, 8> BORDERS = {{
    {25, "Border_bronze2"},
    {50, "Border_bronze3"},
    {75, "Border_silver1"},
    {100, "Border_silver2"},
    {125, "Border_silver3"},
    {150, "Border_gold1"},
    {175, "Border_gold2"},
    {200, "Border_gold3"},
}};
}  // namespace

void LevelUpController::OnCreate() {
    expBase = 1000;
    levelUpExpBase = 200;
    levelUpExpMultiplier = 40;
    rewardBase = 20000;
    rewardMultiplier = 150;

    EventManager& hub = Hub();
    subs.Add(hub.OnAddExp, this, &LevelUpController::VerifyLevelUp);
    subs.Add(hub.OnLevelUp, this, &LevelUpController::ShowLevelUpScreen);
    subs.Add(hub.OnLevelUp, this, &LevelUpController::VerifyBorder);
    VerifyBorder();
}

void LevelUpController::OnDestroy() { subs.Clear(); }

double LevelUpController::CardExp(double betAmount) const { return std::floor(betAmount / expBase); }

double LevelUpController::NextLevelExpAt(int level) const {
    return Formula(level, levelUpExpBase, levelUpExpMultiplier, level + 1);
}

double LevelUpController::RewardCalcAt(int level) const { return Formula(level, rewardBase, rewardMultiplier, level + 1); }

double LevelUpController::NextLevelExp() const { return NextLevelExpAt(State().level); }
double LevelUpController::RewardCalc() const { return RewardCalcAt(State().level); }
double LevelUpController::RewardCalcCurrentLevel() const { return RewardCalcAt(State().level - 1); }

void LevelUpController::VerifyLevelUp() {
    DAO& dao = State();
    // Written as "not reached" so that a NaN experience never levels up.
    if (!(dao.xp >= dao.maxxp)) return;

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

std::string LevelUpController::BorderFor(int level) {
    for (const auto& [at, name] : BORDERS)
        if (at == level) return name;
    return {};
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
