/*
 * Paints the player's record from the DAO into texts, a bar, two pictures and a set of reward
 * rows. OnCreate looks the widgets up once, subscribes to the hub and calls Refresh, which runs
 * each Update method in turn; OnShow logs the view and refreshes again. Each Update method also
 * stands alone, because hub events call some of them directly, so each checks for the DAO itself.
 * A widget that was not found stays null and its part of the screen is skipped.
 */
#include "game/progression/ProfileScreen.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/GameFunctions.h"
#include "game/core/PlayerPictures.h"
#include "game/progression/LevelUpController.h"
#include "platform/analytics/Analytics.h"

namespace {
// Null when either the child or its Text is absent; Show accepts that null, so callers need no
// check of their own.
Text* TextAt(const Component& c, const char* path) {
    Object* o = c.Find(path);
    return o ? o->GetComponent<Text>() : nullptr;
}

void Show(Text* text, const std::string& value) {
    if (text) text->SetText(value);
}

// Balances and the biggest win as plain digits whatever the device's culture.
std::string Plain(double value) { return NumberText::Shortest(value, NumberCulture::Invariant()); }
}  // namespace

std::string ProfileScreen::PercentText(double xp, double maxxp) {
    // An xp of 150 out of 400 gives 0.375, then 37.5, which is cut to "37%". A maxxp of zero or
    // less skips the division and yields 0.
    const double fraction = maxxp > 0 ? static_cast<double>(static_cast<float>(xp / maxxp)) : 0;
    double percent = std::trunc(fraction * 100);
    // Infinity and NaN must be replaced before the cast below, since converting them to an integer
    // is undefined in C++.
    if (!std::isfinite(percent) || percent == 0) percent = 0;  // no "-0%"
    return std::to_string(static_cast<long long>(percent)) + "%";
}

void ProfileScreen::OnCreate() {
    levelTxt = TextAt(*this, Paths::LEVEL);
    levelTxt2 = TextAt(*this, Paths::LEVEL2);
    levelTxtProgress = TextAt(*this, Paths::PERCENT);
    if (Object* o = Find(Paths::XP_BAR)) progressSlider = o->GetComponent<Slider>();
    nameTxt = TextAt(*this, Paths::NAME);
    coinsTxt = TextAt(*this, Paths::COINS);
    gemsTxt = TextAt(*this, Paths::GEMS);
    cardsPlayedTxt = TextAt(*this, Paths::CARDS);
    jackpotsTxT = TextAt(*this, Paths::JACKPOTS);
    winsTxt = TextAt(*this, Paths::WINS);
    biggestWinTxt = TextAt(*this, Paths::BIGGEST_WIN);
    playerAvatar = Find(Paths::AVATAR);
    playerBorder = Find(Paths::BORDER);
    rewardContainer = Find(Paths::REWARD_CONTAINER);
    rowTemplate = Find(Paths::ROW_TEMPLATE);
    // levelTxt2 is left out of this test, so a layout without the second level text raises no
    // warning.
    if (!levelTxt || !levelTxtProgress || !progressSlider || !nameTxt || !coinsTxt || !gemsTxt || !cardsPlayedTxt ||
        !jackpotsTxT || !winsTxt || !biggestWinTxt || !playerAvatar || !playerBorder || !rewardContainer || !rowTemplate)
        LOG_WARN("profile: {} lacks one of its texts, its bar, avatar, border, reward container or row template",
                 Owner()->Path());
    // Without a hub the screen is still right each time it opens, but does not follow changes in
    // between.
    if (EventManager* hub = EventManager::instance) {
        subs.Add(hub->OnAddCoins, this, &ProfileScreen::UpdateCoins);
        subs.Add(hub->OnAddGems, this, &ProfileScreen::UpdateGems);
        // One event drives two handlers, as avatar and border are copied separately.
        subs.Add(hub->OnUpdateAvatar, this, &ProfileScreen::UpdateAvatar);
        subs.Add(hub->OnUpdateAvatar, this, &ProfileScreen::UpdateBorder);
        // A level-up repaints the level texts alone; the bar, the percentage and the reward rows
        // wait for the next Refresh.
        subs.Add(hub->OnLevelUp, this, &ProfileScreen::UpdateLevel);
    }
    Refresh();
}

void ProfileScreen::OnShow() {
    Analytics::Events().LogEvent("screen_view", {{"screen_name", std::string("Profile Screen")}});
    Refresh();
}

void ProfileScreen::OnDestroy() { subs.Clear(); }

void ProfileScreen::Refresh() {
    if (!DAO::instance) return;
    UpdateCoins();
    UpdateCardsPlayed();
    UpdateBiggestWin();
    UpdateGems();
    UpdateJackpots();
    UpdateWins();
    UpdateLevel();
    UpdateName();
    UpdateAvatar();
    UpdateBorder();
    UpdateExp();
    UpdateRewards();
}

void ProfileScreen::UpdateCoins() {
    if (DAO::instance) Show(coinsTxt, Plain(DAO::instance->coins));
}
void ProfileScreen::UpdateGems() {
    if (DAO::instance) Show(gemsTxt, Plain(DAO::instance->gems));
}
void ProfileScreen::UpdateCardsPlayed() {
    if (DAO::instance) Show(cardsPlayedTxt, std::to_string(DAO::instance->cardsPlayed));
}
void ProfileScreen::UpdateJackpots() {
    if (DAO::instance) Show(jackpotsTxT, std::to_string(DAO::instance->jackpotsNumber));
}
void ProfileScreen::UpdateWins() {
    if (DAO::instance) Show(winsTxt, std::to_string(DAO::instance->winsNumber));
}
void ProfileScreen::UpdateBiggestWin() {
    if (DAO::instance) Show(biggestWinTxt, Plain(DAO::instance->biggestWin));
}
void ProfileScreen::UpdateLevel() {
    if (!DAO::instance) return;
    const std::string level = std::to_string(DAO::instance->level);
    Show(levelTxt, level);
    Show(levelTxt2, level);
}
void ProfileScreen::UpdateName() {
    if (DAO::instance) Show(nameTxt, DAO::instance->playerName);
}
void ProfileScreen::UpdateExp() {
    if (!DAO::instance) return;
    // The bar's value comes from GetExpPerc while the text is worked out here from xp and maxxp,
    // so a change to one calculation does not reach the other.
    if (progressSlider) progressSlider->SetValue(GameFunctions::GetExpPerc());
    Show(levelTxtProgress, PercentText(DAO::instance->xp, DAO::instance->maxxp));
}
void ProfileScreen::UpdateAvatar() {
    if (DAO::instance) PlayerPictures::Copy(playerAvatar, DAO::instance->playerAvatar);
}
void ProfileScreen::UpdateBorder() {
    if (DAO::instance) PlayerPictures::Copy(playerBorder, DAO::instance->playerBorder);
}

// Rows are made for the level after the current one: at level 4 they are those of level 5, the
// base coins and the bonus. Rebuild replaces the rows on each call, so pointers to earlier rows
// must not be kept.
void ProfileScreen::UpdateRewards() {
    if (!DAO::instance) return;
    // Icons at their pictures' own size; the whole row is scaled below.
    RewardRows::Rebuild(rowTemplate, rewardContainer,
                        RewardRows::For(DAO::instance->level + 1, LevelUpController::Rules().RewardCalc()), 1, rewards);
    // The cast reaches the array inside Fresh so the loop can walk it. Slots beyond the last row
    // are null, and the scale has to be set again after each rebuild because the rows are new
    // clones.
    for (Object* row : static_cast<std::array<Object*, RewardRows::MAX_ROWS>&>(rewards))
        if (row) row->rect.localScale = {ROW_SCALE, ROW_SCALE};
}
