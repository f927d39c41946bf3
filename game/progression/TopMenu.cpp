/*
 * Shows level, experience and the coin and gem balances, and animates their changes. Paint writes
 * everything at once from the DAO; after OnStart, hub events take over. UpdateExp tweens the bar,
 * while UpdateCoin and UpdateGem compute a step per frame and raise a flag, updatecoin or
 * updategem, that makes OnFrame count until Step clears it. The members coin and gem hold the
 * figure on display, which lags behind the DAO's balance during a count. The balance row is scaled
 * down whenever its texts outgrow the space around it.
 */
#include "game/progression/TopMenu.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/GameFunctions.h"
#include "game/core/PlayerPictures.h"
#include "game/progression/LevelUpController.h"
#include "platform/analytics/Analytics.h"

namespace {
Text* TextAt(const TopMenu& menu, const char* path) {
    Object* o = menu.Find(path);
    return o ? o->GetComponent<Text>() : nullptr;
}
}  // namespace

std::string TopMenu::BalanceText(double value) {
    if (!std::isfinite(value)) value = 0;
    // A tie goes to the even neighbour, so 2.5 becomes "2 " and 3.5 becomes "4 ". The trailing
    // space is part of the text.
    double whole = std::nearbyint(value);   // the default rounding mode: ties to even
    if (whole == 0) whole = 0;              // no "-0"
    // The largest double has 309 digits before the point, so sign, digits, space and terminator
    // fit.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f ", whole);
    return buffer;
}

// Gives the number the player currently sees, so a new count starts from there; the fallback
// serves when the text is absent or does not parse.
double TopMenu::Shown(const Text* text, double fallback) {
    if (!text) return fallback;
    // The text is ours, in plain digits; the culture's separators never appear.
    if (auto v = NumberText::ParseDouble(text->GetText(), NumberCulture::Invariant())) return *v;
    return fallback;
}

void TopMenu::OnCreate() {
    levelUpController = LevelUpController::instance;
    lv = TextAt(*this, Paths::LEVEL);
    coins = TextAt(*this, Paths::COINS);
    gems = TextAt(*this, Paths::GEMS);
    if (Object* o = Find(Paths::XP_BAR)) lvslider = o->GetComponent<Slider>();
    balanceRow = Find(Paths::BALANCE_ROW);
    if (!lv || !coins || !gems || !lvslider)
        LOG_WARN("top bar: {} lacks its level text, coin or gem text, or experience bar", Owner()->Path());
    if (Object* o = Find(Paths::COINS_BUTTON))
        if (auto* button = o->GetComponent<Button>()) subs.Add(button->onClick, this, &TopMenu::ClickBtnCoins);
    updatexp.clear();
    updatecoin.clear();
    updategem.clear();
    Paint();
}

void TopMenu::OnStart() {
    // A screen first shown long after it was built would otherwise count up
    // from a stale balance, or show a stale level.
    if (updatecoin.empty() && updategem.empty()) Paint();
    // The controller may not have existed yet when OnCreate looked for it.
    if (!levelUpController) levelUpController = LevelUpController::instance;
    UpdateAvatar();
    if (EventManager* hub = EventManager::instance) {
        subs.Add(hub->OnUpdateAvatar, this, &TopMenu::UpdateAvatar);
        subs.Add(hub->OnLevelUp, this, &TopMenu::UpdateLv);
        subs.Add(hub->OnAddExp, this, &TopMenu::UpdateExp);
        subs.Add(hub->OnAddCoins, this, &TopMenu::UpdateCoin);
        subs.Add(hub->OnAddGems, this, &TopMenu::UpdateGem);
    }
}

void TopMenu::OnDestroy() {
    subs.Clear();
    // The tween's callback holds a raw pointer to the slider, so it must not outlive this object.
    xpTween.Cancel();
}

void TopMenu::Paint() {
    const DAO* dao = DAO::instance;
    if (!dao) return;
    coin = dao->coins;
    gem = dao->gems;
    if (coins) coins->SetText(BalanceText(coin));
    if (gems) gems->SetText(BalanceText(gem));
    RebuildBalances(coins);
    RebuildBalances(gems);
    FitBalances();
    // A tween still running would overwrite the value set on the next line.
    xpTween.Cancel();
    if (lvslider) lvslider->SetValueWithoutNotify(GameFunctions::GetExpPerc());
    if (lv) lv->SetText(std::to_string(dao->level));
}

// The text's parent is laid out before the row that holds it, so that the row measures sizes
// already up to date.
void TopMenu::RebuildBalances(Text* text) {
    if (!text) return;
    if (Object* parent = text->Owner()->Parent()) LayoutRebuilder::ForceRebuildLayoutImmediate(*parent);
    if (balanceRow) LayoutRebuilder::ForceRebuildLayoutImmediate(*balanceRow);
}

void TopMenu::FitBalances() {
    Object* room = balanceRow ? balanceRow->Parent() : nullptr;
    if (!room) return;
    const float width = LayoutRebuilder::GetSizes(*balanceRow, 0).preferred;
    const float available = RectMath::Size(*room).x;
    // A row 500 wide in a space of 400 is scaled to 0.8; one of 300 stays at 1, as the row is
    // never enlarged.
    const float scale = width > available && width > 0 ? available / width : 1.0f;
    balanceRow->rect.localScale = {scale, scale};
}

void TopMenu::UpdateLv() {
    if (lv && DAO::instance) lv->SetText(std::to_string(DAO::instance->level));
}

void TopMenu::UpdateAvatar() {
    const DAO* dao = DAO::instance;
    if (!dao) return;
    // Copying the player state's own image onto itself changes nothing.
    PlayerPictures::Copy(Find(Paths::AVATAR), dao->playerAvatar);
    PlayerPictures::Copy(Find(Paths::BORDER), dao->playerBorder);
}

void TopMenu::UpdateExp() {
    if (!lvslider) return;
    xpTween.Cancel();
    Slider* bar = lvslider;
    // Starts from the bar's present value, so experience gained in mid-animation carries on from
    // there without a jump back.
    xpTween = Tween::Value(*Owner(), bar->Value(), GameFunctions::GetExpPerc(), XP_SECONDS,
                           [bar](float v) { bar->SetValueWithoutNotify(v); });
}

void TopMenu::UpdateCoin() {
    if (!DAO::instance) return;
    coin = Shown(coins, coin);
    // The step is negative when coins were spent, and the count then runs downwards. A second
    // change during a count recomputes the step from the figure on display.
    cointoadd = (DAO::instance->coins - coin) / COUNT_FRAMES;
    updatecoin = COUNTING_COINS;
}

void TopMenu::UpdateGem() {
    if (!DAO::instance) return;
    gem = Shown(gems, gem);
    gemtoadd = (DAO::instance->gems - gem) / COUNT_FRAMES;
    updategem = COUNTING_GEMS;
}

// Advances one count by a frame and returns whether it goes on. From 95 with a step of 10 and a
// balance of 100 it reaches 105, is set back to exactly 100 and ends. A step of zero takes the
// downward test, so an unchanged balance ends at once.
bool TopMenu::Step(double& shown, double step, double balance, std::string& flag) {
    shown += step;
    const bool reached = step > 0 ? shown >= balance : shown <= balance;
    // A step that is not a number (a balance that is not one) must not count for ever.
    if (reached || std::isnan(shown)) {
        shown = balance;
        flag.clear();
        return false;
    }
    return true;
}

void TopMenu::OnFrame(float) {
    const DAO* dao = DAO::instance;
    if (!dao) return;
    // Taken before the steps, because Step clears the flags; the final frame would otherwise miss
    // its FitBalances.
    const bool counted = updatecoin == COUNTING_COINS || updategem == COUNTING_GEMS;
    if (updatecoin == COUNTING_COINS) {
        // The balance is read afresh each frame, so the count ends on the DAO's current value even
        // if that moved after the step was computed.
        const bool counting = Step(coin, cointoadd, dao->coins, updatecoin);
        if (coins) coins->SetText(BalanceText(coin));
        // The layout is rebuilt when the count ends, not on each frame of it.
        if (!counting) RebuildBalances(coins);
    }
    if (updategem == COUNTING_GEMS) {
        const bool counting = Step(gem, gemtoadd, dao->gems, updategem);
        if (gems) gems->SetText(BalanceText(gem));
        if (!counting) RebuildBalances(gems);
    }
    if (counted) FitBalances();
}

void TopMenu::ClickBtnCoins() {
    Analytics::Events().LogEvent("click_btn_coins", {{"click_btn_coins", std::int64_t{1}}});
}

void TopMenu::teste_coin() {
    if (!DAO::instance) return;
    DAO::instance->coins += 1000;
    // Called directly and not through OnAddCoins, so other listeners of that event hear nothing of
    // this change.
    UpdateCoin();
}

void TopMenu::teste_gem() {
    if (!DAO::instance) return;
    DAO::instance->gems += 10;
    UpdateGem();
}
