/*
 * Runs a prize wheel drawn as a vertical reel, and the menu button that leads to it. The result is
 * settled before anything moves: Spin takes the free spin or the gems, rebuilds the reel, which
 * draws the prize, stores that prize and only then starts the tween. WinAnimation pays when the
 * reel stops, drops the stored prize and unlocks the buttons half a second later. The flag
 * spinning guards that whole stretch. A stored prize found by OnCreate is checked and paid there.
 * BtnRoulette repaints itself from the level and the free spin flag whenever the hub reports a
 * change.
 */
#include "game/daily/RouletteScreen.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/time/Random.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/daily/TimeController.h"
#include "game/ui/DeviceSettings.h"
#include "game/ui/LocalizationManager.h"
#include "platform/analytics/Analytics.h"

namespace {
Text* TextAt(Object* o) { return o ? o->GetComponent<Text>() : nullptr; }
Button* ButtonAt(Object* o) { return o ? o->GetComponent<Button>() : nullptr; }
// Whole number without separators, so UpdateCoins can parse the label back. The buffer is large
// enough for the largest double, which has 309 digits.
std::string Plain(double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::nearbyint(v));
    return text;
}
}  // namespace

float RouletteScreen::SumArray(const float* values, std::size_t count) {
    float sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += values[i];
    return sum;
}

// Walks the weights, subtracting each one that r exceeds. With weights 50, 30 and 20, r = 60
// passes the first, becomes 10 and stops at index 1. The last index takes whatever is left,
// including the extra 1 in the range, so its weight is never compared. At least one weight is
// required.
int RouletteScreen::WeightedDraw(const float* w, std::size_t count, Random& random) {
    float r = random.RandReal(0, SumArray(w, count) + 1);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (r <= w[i]) return static_cast<int>(i);
        r -= w[i];
    }
    return static_cast<int>(count - 1);
}

// Experience prizes scale with the player's current maxxp: 10 percent of 2000 is 200.
double RouletteScreen::CalcExpPerc(double perc) { return State().maxxp * perc / 100; }

// Any kind other than experience or gems comes back as coins, so a kind from outside must be
// checked before the call. The rarity indexes the tables unchecked.
RouletteScreen::Prize RouletteScreen::PrizeOf(int rarity, int kind) {
    const std::size_t r = static_cast<std::size_t>(rarity);
    if (kind == PRIZE_EXP) return {rarity, kind, CalcExpPerc(EXP_PERCENT[r])};
    if (kind == PRIZE_GEMS) return {rarity, kind, GEM_PRIZES[r]};
    return {rarity, PRIZE_COINS, COIN_PRIZES[r]};
}

int RouletteScreen::DrawRarity() { return WeightedDraw(prizeChance.data(), prizeChance.size(), Random::Shared()); }
int RouletteScreen::DrawKind() { return WeightedDraw(prizeItemChance.data(), prizeItemChance.size(), Random::Shared()); }

float RouletteScreen::ItemHeight() const {
    return itemTemplate ? itemTemplate->rect.sizeDelta.y : 100.f;
}

// The container position that brings an item's centre to where the container's middle sits at 0.
// Items stand half a height plus i heights up from the container's start. With 40 items of height
// 100, item 1 gives 1850 and item 30 gives -1050, so the reel travels down towards higher items.
float RouletteScreen::ReelY(int item) const {
    const float h = ItemHeight();
    return h * (static_cast<float>(rouletteItemsQtd) * 0.5f - 0.5f - static_cast<float>(item));
}

void RouletteScreen::OnCreate() {
    itemContainer = Find("Panel/Window/Reel");
    itemTemplate = itemContainer ? itemContainer->Find("Item") : nullptr;
    // The template only serves for cloning; SetupRouletteItems activates each copy.
    if (itemTemplate) itemTemplate->SetActive(false);
    btnSpin = ButtonAt(Find("Panel/Spin"));
    btnBack = ButtonAt(Find("Panel/Back"));
    btnIcon = Find("Panel/Spin/Icon");
    btnText = TextAt(Find("Panel/Spin/Text"));
    // The layout's own rectangle is kept because SetupSpinButton changes the live one.
    if (btnText) paidTextRect = btnText->Owner()->rect;
    coinsTxt = TextAt(Find("Panel/Coins/Value"));
    gemsTxt = TextAt(Find("Panel/Gems/Value"));
    winLights = Find("Panel/WinLights");
    bannerOutOfGems = Find("Panel/OutOfGems");
    waitingTxt = TextAt(Find("Panel/Waiting"));
    if (!itemContainer || !itemTemplate || !btnSpin)
        LOG_WARN("wheel: {} lacks its reel, item template or spin button", Owner()->Path());
    if (btnSpin) subs.Add(btnSpin->onClick, this, &RouletteScreen::Spin);
    if (btnBack) subs.Add(btnBack->onClick, this, [this] { Owner()->SetActive(false); });
    if (Button* close = ButtonAt(Find("Panel/OutOfGems/Close")))
        subs.Add(close->onClick, this, [this] { bannerOutOfGems->SetActive(false); });
    const DAO& dao = State();
    if (coinsTxt) coinsTxt->SetText(Plain(dao.coins));
    if (gemsTxt) gemsTxt->SetText(Plain(dao.gems));
    if (EventManager* hub = EventManager::instance) {
        subs.Add(hub->OnAddCoins, this, &RouletteScreen::UpdateCoins);
        subs.Add(hub->OnAddGems, this, &RouletteScreen::UpdateGems);
        subs.Add(hub->OnLanguageSelected, this, &RouletteScreen::SetupSpinButton);
    }
    // Comes last, when the labels are filled and the subscriptions are in place to follow a change
    // of balance.
    PayPrizeLeftBehind();
}

void RouletteScreen::PayPrizeLeftBehind() {
    const std::string kept = DeviceSettings::Shared().Take(PENDING_PRIZE);
    if (kept.empty()) return;
    // The file comes from outside: only a prize the wheel can give is paid.
    std::istringstream in(kept);
    // Same locale as the writing in Spin, so the decimal point reads back whatever the device's
    // language.
    in.imbue(std::locale::classic());
    int kind = -1;
    double value = 0;
    in >> kind >> value;
    // The text must be exactly a kind and a value with nothing after them. The kind's range is
    // tested before PrizeOf, which would treat an unknown kind as coins. The value can be compared
    // for equality because Spin writes 17 digits, enough to restore a double exactly.
    bool known = false;
    if (in && (in >> std::ws).eof())
        for (int rarity = 0; rarity < int(EXP_PERCENT.size()); ++rarity)
            known = known || (kind >= PRIZE_EXP && kind <= PRIZE_GEMS && PrizeOf(rarity, kind).value == value);
    if (!known) return LOG_WARN("wheel: the kept prize \"{}\" is none the wheel gives; ignored", kept);
    LOG_INFO("wheel: a spin cut short by the app's end pays its prize now: {} of kind {}", value, kind);
    Pay(kind, value);
}

void RouletteScreen::OnDestroy() { subs.Clear(); }

void RouletteScreen::OnShow() {
    // Hiding and showing the screen during a spin must not rebuild the reel: Init would destroy
    // the moving items and draw another prize over the one already stored.
    if (spinning) return;
    if (winLights) winLights->SetActive(false);
    if (bannerOutOfGems) bannerOutOfGems->SetActive(false);
    Init();
    EnableButtons();
}

// Also draws a new prize, through SetupRouletteItems. The one drawn when the screen opens is just
// for show, since Spin calls this again.
void RouletteScreen::Init() {
    DeleteRouletteItems();
    SetupRouletteItems();
}

void RouletteScreen::SetupSpinButton() {
    const bool free = State().hasFreeRouletteSpin;
    if (btnIcon) btnIcon->SetActive(!free);
    if (!btnText) return;
    btnText->SetText(free ? Localized("Spin") : std::to_string(spinCost));
    // Without the icon the word centres on the button: the right margin on both sides.
    RectTransform& r = btnText->Owner()->rect;
    // Starts from the saved rectangle each time, so repeated calls do not add up and a paid spin
    // gets its original place back.
    r = paidTextRect;
    if (free) {
        // For a stretched text with sizeDelta.x -100 and x 20, the right margin is 50 - 20 = 30;
        // the width becomes -60 at x 0, which leaves 30 on each side.
        const float right = -paidTextRect.sizeDelta.x * 0.5f - paidTextRect.anchoredPosition.x;
        r.anchoredPosition.x = 0;
        r.sizeDelta.x = -2 * right;
    }
}

void RouletteScreen::SetupRouletteItems() {
    rouletteItemsQtd = ITEMS;
    if (!itemContainer || !itemTemplate) return;
    for (int i = 0; i < rouletteItemsQtd; ++i) {
        Object* item = itemTemplate->Clone(itemContainer);
        item->rect.anchoredPosition = {0, (static_cast<float>(i) + 0.5f) * ItemHeight()};
        item->SetName("Item" + std::to_string(i));
        item->SetActive(true);
        // Added to the list before SetupItem, which looks the item up by its index.
        rouletteItems.push_back(item);
        SetupItem(i);
    }
    itemContainer->rect.sizeDelta.y = ItemHeight() * static_cast<float>(rouletteItemsQtd);
    // The reel starts with item 1 centred. DrawPrize follows because it repaints one of the items
    // just made.
    itemContainer->rect.anchoredPosition = {0, ReelY(1)};
    DrawPrize();
}

// These draws only decorate the reel; what is paid comes from DrawPrize.
void RouletteScreen::SetupItem(int id) {
    const int rarity = DrawRarity();
    const int kind = DrawKind();
    PaintItem(rouletteItems[std::size_t(id)], PrizeOf(rarity, kind));
}

void RouletteScreen::PaintItem(Object* item, const Prize& prize) {
    if (!item) return;
    if (auto* image = item->GetComponent<Image>()) image->color = ITEM_COLORS[std::size_t(prize.rarity)];
    if (Object* icon = item->Find("Value/Icon"))
        if (auto* image = icon->GetComponent<Image>())
            image->sprite = std::string("uiAtlas/") +
                            (prize.kind == PRIZE_EXP ? "exp_icon256" : prize.kind == PRIZE_GEMS ? "reward_icon_gem" : "reward_icon_gold");
    if (Text* value = TextAt(item->Find("Value/ValueTxt")))
        value->SetText(prize.kind == PRIZE_EXP ? FormatNumber::ToKMB(prize.value) : FormatNumber::Grouped(prize.value));
    // The highlight stays off until WinAnimation turns it on for the winning item.
    if (Object* selected = item->Find("Selectable")) selected->SetActive(false);
}

// The prize is drawn by weight and then painted over the item where the reel will stop. That
// position is drawn separately, so it has no effect on the odds.
void RouletteScreen::DrawPrize() {
    const int rarity = DrawRarity();
    prizeNum = Random::Shared().RandInt(FIRST_PRIZE_ITEM, LAST_PRIZE_ITEM + 1);
    const Prize prize = PrizeOf(rarity, DrawKind());
    prizeType = prize.kind;
    prizeValue = prize.value;
    if (std::size_t(prizeNum) < rouletteItems.size()) PaintItem(rouletteItems[std::size_t(prizeNum)], prize);
    LOG_INFO("wheel: prize at item {}", prizeNum);
}

// Uses up what the spin costs, so call it once per spin. It returns false only when there is no
// free spin and too few gems, and then nothing is taken. Gems equal to the cost are enough.
bool RouletteScreen::VerifySpin() {
    DAO& dao = State();
    if (dao.hasFreeRouletteSpin) {
        Analytics::Events().LogEvent("spin_roulette", {{"roulette_type", std::string("free")}});
        // Cleared before the hub call, because BtnRoulette answers the free spin event by reading
        // this flag for its label.
        dao.hasFreeRouletteSpin = false;
        // The trusted clock, not the device's: a device set to tomorrow would otherwise give a spin a day early.
        if (TimeController::instance && TimeController::instance->Isgettime()) dao.lastSpin = TimeController::instance->Now();
        Hub().CallFreeSpin();
        return true;
    }
    if (dao.gems < spinCost) {
        Analytics::Events().LogEvent("roulette_out_of_gems", {{"roulette_out_of_gems", std::int64_t{1}}});
        if (bannerOutOfGems) bannerOutOfGems->SetActive(true);
        return false;
    }
    Analytics::Events().LogEvent("spin_roulette", {{"roulette_type", std::string("gems")}});
    GameFunctions::AddGems(-spinCost);
    return true;
}

void RouletteScreen::Spin() {
    if (spinning) return;
    if (!VerifySpin()) return;
    // Set once the spin is paid for, and held until the delayed step in WinAnimation. Until then
    // further presses and OnShow return early.
    spinning = true;
    DisableButtons();
    if (winLights) winLights->SetActive(false);
    // Must run before the prize is stored and the target computed, as it draws prizeType,
    // prizeValue and prizeNum.
    Init();
    // Paid for: the prize is the player's from now on, even if the app ends
    // before the reel stops. Settings with no file (a test's) keep nothing.
    std::ostringstream kept;
    // The classic locale adds no digit grouping or decimal comma that would stop
    // PayPrizeLeftBehind from reading the value.
    kept.imbue(std::locale::classic());
    kept << int(prizeType) << ' ' << std::setprecision(17) << double(prizeValue);
    DeviceSettings::Shared().Keep(PENDING_PRIZE, kept.str());
    const float target = ReelY(prizeNum);
    // The prize is paid when the tween completes. With no container there is nothing to move, so
    // the win follows at once and the spin still ends.
    if (itemContainer)
        Tween::MoveLocalY(*static_cast<Object*>(itemContainer), target, spinTime)
            .SetEase(Ease::Flashing)
            .SetSnapping(true)
            .OnComplete([this] { WinAnimation(); });
    else
        WinAnimation();
    DAO& dao = State();
    // Counted before the hub calls, so quest listeners already see this spin.
    GameFunctions::CountOne(dao.dailySpins);
    Hub().CallSpin();
    Hub().CallUpdateQuests();
    LOG_INFO("wheel: spin to item {} at y {}", prizeNum, target);
}

void RouletteScreen::WinAnimation() {
    const char* kind = prizeType == PRIZE_COINS ? "coins" : prizeType == PRIZE_GEMS ? "gems" : "exp";
    Analytics::Events().LogEvent("spin_roulette_prize", {{"roulette_prize_type", std::string(kind)}});
    if (winLights) winLights->SetActive(true);
    if (std::size_t(prizeNum) < rouletteItems.size())
        if (Object* selected = rouletteItems[std::size_t(prizeNum)]->Find("Selectable")) selected->SetActive(true);
    // Paid first and removed from the settings after, so the stored copy exists until the payment
    // has been made.
    Pay(prizeType, prizeValue);
    DeviceSettings::Shared().Take(PENDING_PRIZE);
    LOG_INFO("wheel: won {} {}", prizeValue, kind);
    // Leaves the lights and the highlight on view for half a second before another spin can
    // rebuild the reel.
    Invoke(0.5, [this] {
        spinning = false;
        EnableButtons();
    });
}

void RouletteScreen::Pay(int kind, double value) {
    if (kind == PRIZE_COINS) GameFunctions::AddCoins(value);
    else if (kind == PRIZE_GEMS) GameFunctions::AddGems(value);
    else GameFunctions::AddExp(value);
}

void RouletteScreen::EnableButtons() {
    // The free spin may just have been used, so the label is redone and can change from the free
    // text to the price.
    SetupSpinButton();
    if (btnSpin) btnSpin->SetInteractable(true);
    if (btnBack) btnBack->SetInteractable(true);
}

void RouletteScreen::DisableButtons() {
    if (btnSpin) btnSpin->SetInteractable(false);
    if (btnBack) btnBack->SetInteractable(false);
}

// The list is emptied along with the objects, so no destroyed item stays reachable by index when
// the next reel is built.
void RouletteScreen::DeleteRouletteItems() {
    for (Object* item : rouletteItems) item->Destroy();
    rouletteItems.clear();
}

// Starts a count from the number on the label to the new balance in 60 steps: from 1000 to 1600 it
// adds 10 a frame. A change during a count goes on from the number then shown. If the label cannot
// be parsed, the step is 0 and the next frame shows the balance.
void RouletteScreen::UpdateCoins() {
    const double coins = State().coins;
    double shown = coins;
    if (coinsTxt)
        if (auto v = NumberText::ParseDouble(coinsTxt->GetText(), NumberCulture::Invariant())) shown = *v;
    coin = shown;
    cointoadd = (coins - shown) / 60;
    updatecoin = "COINS";
}

void RouletteScreen::UpdateGems() {
    if (gemsTxt) gemsTxt->SetText(Plain(State().gems));
}

void RouletteScreen::OnFrame(float) {
    // A non-empty updatecoin means a count is running. The end is tested in both directions, as
    // spending counts down, and coin is set to the exact balance so that rounding in the steps
    // leaves no trace.
    if (!updatecoin.empty()) {
        const double coins = State().coins;
        coin = coin + cointoadd;
        if ((cointoadd >= 0 && coin >= coins) || (cointoadd < 0 && coin <= coins)) {
            coin = coins;
            updatecoin.clear();
        }
        if (coinsTxt) coinsTxt->SetText(Plain(coin) + " ");
    }
    if (waitingTxt) {
        const TimeController* clock = TimeController::instance;
        std::string line;
        // Shown only while a clock exists but has no time yet; otherwise the line is emptied.
        if (clock && !clock->Isgettime()) line = Localized("Free spin: ") + clock->WaitingText();
        if (waitingTxt->GetText() != line) waitingTxt->SetText(line);
    }
}

bool BtnRoulette::VerifyLevel() const { return State().level >= unlockLevel; }

void BtnRoulette::OnCreate() {
    btnRoulette = GetComponent<Button>();
    btnBackground = Find("Background");
    btnIcon = Find("Icon");
    rouletteTxt = TextAt(Find("Text"));
    // Each of these events can change the level, the language or the free spin, which are what
    // Init paints from.
    if (EventManager* hub = EventManager::instance) {
        subs.Add(hub->OnLevelUp, this, &BtnRoulette::Init);
        subs.Add(hub->OnLanguageSelected, this, &BtnRoulette::Init);
        subs.Add(hub->OnFreeSpin, this, &BtnRoulette::Init);
        subs.Add(hub->OnUpdateLastLogin, this, &BtnRoulette::Init);
    }
    Init();
}

void BtnRoulette::OnShow() { Init(); }

void BtnRoulette::OnDestroy() { subs.Clear(); }

void BtnRoulette::Configure(const LayoutProps& props) { compact = props.Bool("compact", false); }

// The level the wheel waits for, in the same words in every language.
std::string BtnRoulette::LockedText() const { return "Level " + std::to_string(unlockLevel); }

// Safe to call repeatedly: each branch sets the text and the icon colour for both outcomes, so
// nothing remains from the previous state. The compact form leaves the sprites as the layout has
// them and shows a locked wheel by its grey icon.
void BtnRoulette::Init() {
    const bool open = VerifyLevel();
    auto sprite = [](Object* o, const char* name) {
        if (o)
            if (auto* image = o->GetComponent<Image>()) image->sprite = std::string("uiAtlas/") + name;
    };
    if (compact) {
        // A small label under the icon: the level it waits for, or what it opens.
        if (rouletteTxt) rouletteTxt->SetText(open ? Localized("Wheel") : LockedText());
        if (btnIcon)
            if (auto* image = btnIcon->GetComponent<Image>())
                image->color = open ? Color::White() : Color{0.6f, 0.6f, 0.6f, 1};
    } else if (open) {
        if (rouletteTxt) rouletteTxt->SetText(Localized(State().hasFreeRouletteSpin ? "Free Spin!" : "Lucky Wheel!"));
        sprite(btnBackground, "Button_Green");
        sprite(btnIcon, "Star");
        if (btnIcon)
            if (auto* image = btnIcon->GetComponent<Image>()) image->color = Color::White();
    } else {
        if (rouletteTxt) rouletteTxt->SetText(LockedText());
        sprite(btnBackground, "Button_Grey");
        sprite(btnIcon, "Star");
        if (btnIcon)
            if (auto* image = btnIcon->GetComponent<Image>()) image->color = {0.6f, 0.6f, 0.6f, 1};
    }
    // In both forms the button works only from unlockLevel on.
    if (btnRoulette) btnRoulette->SetInteractable(open);
}
