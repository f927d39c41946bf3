/*
 * Builds the lobby's list of games, two to a row, and handles selecting, unlocking and buying
 * them, along with the offer banners. The player state holds the truth: an unlock changes the card
 * there, then UpdateCatalog throws the rows away and builds them again from it. The build must go
 * through the ids in ascending order, because lastGame and justonetounlock carry facts from one
 * slot to the next. Calls to the store and other services go through the optional hooks of Links,
 * each tested before use.
 */
#include "game/progression/LobbyController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/ui/ScreenLinkTransition.h"
#include "game/ui/ScreenTransitionManager.h"
#include "platform/analytics/Analytics.h"

namespace {
void SetText(Object* o, const std::string& text) {
    if (Text* t = o ? o->GetComponent<Text>() : nullptr) t->SetText(text);
}
void Show(Object* o, bool on) {
    if (o) o->SetActive(on);
}
Button* ButtonOf(Object* o) { return o ? o->GetComponent<Button>() : nullptr; }
std::string Progress(int have, int need) { return std::to_string(have) + " / " + std::to_string(need); }
}  // namespace

// One set of hooks shared by the whole program, made on first use. An empty hook is valid: the
// code that uses it has a fallback.
LobbyController::Services& LobbyController::Links() {
    static Services services;
    return services;
}

void LobbyController::OnCreate() {
    layoutcontent = Find(Paths::CONTENT);
    pairTemplate = Find(Paths::PAIR_TEMPLATE);
    for (int i = 0; i < 3; ++i) bannersoffer[static_cast<size_t>(i)] = Find(Paths::BANNERS + std::to_string(i + 1));
    if (!layoutcontent || !pairTemplate) LOG_ERROR("lobby: no {} or {} under {}", Paths::CONTENT, Paths::PAIR_TEMPLATE, Owner()->Path());
}

void LobbyController::OnStart() {
    subs.Add(Hub().OnGetTrophy, this, &LobbyController::CheckTrophyToUnlock);
    // A deal bought from its banner (or the shop) credits its coins first and, for the daily
    // deal, raises OnBoughtDailyDeal after: the banner then offers what is left to buy.
    subs.Add(Hub().OnAddCoins, this, &LobbyController::RefreshBanners);
    subs.Add(Hub().OnBoughtDailyDeal, this, &LobbyController::RefreshBanners);
}

void LobbyController::Init() {
    // Must be found before the catalogue is built, because each open slot's link copies this
    // pointer during the build.
    if (!betchoosescreen) betchoosescreen = Canvas::RootOf(*Owner())->Find(Paths::BET_CHOOSE);
    if (!betchoosescreen) LOG_WARN("lobby: no bet tier screen \"{}\"; games open nothing", Paths::BET_CHOOSE);
    CreateGamesCatalog();
}

// With no hook set, presses count as allowed.
bool LobbyController::IsClickable() const { return !Links().clickable || Links().clickable(); }

Object* LobbyController::Pair(int pair) const {
    return pair >= 0 && pair < static_cast<int>(pairs.size()) ? pairs[static_cast<size_t>(pair)] : nullptr;
}

// Two games share a row: id 5 is row 2, "Down"; id 4 is row 2, "Up". The id must not be negative,
// since -1 / 2 is 0 and would pass the range check in Pair.
Object* LobbyController::Slot(int id) const {
    Object* pair = Pair(id / 2);
    return pair ? pair->Find(id % 2 == 0 ? "Up" : "Down") : nullptr;
}

void LobbyController::CreateGamesCatalog() {
    // The banner texts are filled on the first build only; clearing firstset also lets
    // RefreshBanners act from now on.
    if (firstset) {
        InitBanners();
        firstset = false;
    }
    VerifyBanners();
    // Reset for each build, so that again one locked game at most gets the trophy bar.
    justonetounlock = false;
    if (!layoutcontent || !pairTemplate) return;
    const int n = static_cast<int>(State().cards.size());
    Object* pair = nullptr;
    for (int id = 0; id < n; ++id) {
        if (id % 2 == 0) {
            pair = pairTemplate->Clone(layoutcontent);
            pair->SetName("Double" + std::to_string(id / 2));
            pair->SetActive(true);
            pairs.push_back(pair);
            LoadGameThumb(id, "Up", *pair);
            IsUnlockedGame(id, "Up", *pair);
            // An odd number of games leaves the last row half empty: with 5 games, row 2 holds id
            // 4 and its "Down" slot is hidden.
            if (id == n - 1) Show(pair->Find("Down"), false);
        } else {
            LoadGameThumb(id, "Down", *pair);
            IsUnlockedGame(id, "Down", *pair);
        }
    }
}

// Safe to reach from a press on one of these rows, as BuyGame does: Destroy waits for the end of
// the frame, so the pressed button outlives its own handler.
void LobbyController::UpdateCatalog() {
    for (Object* pair : pairs) {
        pair->SetActive(false);  // out of the list's layout now; gone at the end of the frame
        pair->Destroy();
    }
    pairs.clear();
    // VerifyBanners only switches a banner on, so the one shown before has to be hidden here.
    for (Object* banner : bannersoffer) Show(banner, false);
    // It points into a row just destroyed; the first slot of the new build must not find it.
    lastGame = nullptr;
    CreateGamesCatalog();
}

void LobbyController::LoadGameThumb(int id, const std::string& upordown, Object& catalogdouble) {
    DAO::Card& card = State().cards[static_cast<size_t>(id)];
    Object* slot = catalogdouble.Find(upordown);
    if (!slot) return;
    // A picture the art does not have is swapped for the default, in the entry too.
    auto load = [](Object* o, std::string& path, const char* fallback) {
        // The path is taken by reference, so the fallback is written into the card and later
        // builds ask for the default at once.
        Image* image = o ? o->GetComponent<Image>() : nullptr;
        if (!image) return;
        image->sprite = "Cards/" + path;
        if (image->CurrentSprite()) return;
        path = fallback;
        image->sprite = "Cards/" + path;
    };
    load(slot, card.cardThumb, Paths::DEFAULT_THUMB);
    load(slot->Find("Title"), card.cardTitle, Paths::DEFAULT_TITLE);
}

void LobbyController::IsUnlockedGame(int id, const std::string& upordown, Object& catalogdouble) {
    Object* slot = catalogdouble.Find(upordown);
    if (!slot) return;
    Show(slot->Find("TooltipHint"), false);
    const DAO::Card& card = State().cards[static_cast<size_t>(id)];
    // Game 0 is open whatever its flag says; the trophy rules below treat it the same way.
    if (card.unlocked || id == 0) {
        Show(slot->Find("Locked"), false);
        Button* button = ButtonOf(slot);
        if (!button) button = slot->AddComponent<Button>();
        // The selection first, then the link's screen change, on the same press.
        button->onClick.Subscribe(this, [this, id] { SelectGame(id); });
        auto* link = slot->AddComponent<ScreenLinkTransition>();
        link->next = betchoosescreen;
        link->typetransition = "INOUT";
    } else {
        Show(slot->Find("Locked"), true);
        TrophiestoUnlocked(id, *slot);
        GemsToUnlocked(id, *slot);
    }
    // Set last, so that while a slot is being handled lastGame is still the one before it, which
    // TrophiestoUnlocked needs for the hint.
    lastGame = slot;
}

// The trophy bar goes to the first locked game whose predecessor is open. With 0 and 1 open, 2
// locked, 3 bought and 4 locked, game 2 gets it; game 4 also follows an open game, but
// justonetounlock is already set. The other locked games keep only their gem price.
void LobbyController::TrophiestoUnlocked(int id, Object& mygame) {
    const DAO& dao = State();
    const bool previousLocked = id > 0 && !dao.cards[static_cast<size_t>(id - 1)].unlocked && id - 1 != 0;
    const bool show = !previousLocked && !justonetounlock;
    for (const char* part : {"Locked/Slider_trophy", "Locked/Trophy", "Locked/Tooltip"}) Show(mygame.Find(part), show);
    if (!show) return;
    const int need = dao.cards[static_cast<size_t>(id)].trophiesToUnlock;
    SetText(mygame.Find("Locked/Slider_trophy/Text_Slider"), Progress(dao.currentTrophies, need));
    if (Object* bar = mygame.Find("Locked/Slider_trophy"))
        if (auto* slider = bar->GetComponent<Slider>()) {
            // A need of 0 would give the slider an empty range, so the upper end is at least 1.
            slider->SetRange(0, static_cast<float>(std::max(need, 1)));
            slider->SetValue(static_cast<float>(dao.currentTrophies));
        }
    // The hint appears on the game before the locked one, the one whose play earns the trophies.
    if (lastGame) Show(lastGame->Find("TooltipHint"), true);
    justonetounlock = true;
}

void LobbyController::GemsToUnlocked(int id, Object& mygame) {
    SetText(mygame.Find("Locked/BtnUnlock/Layout/GemText"),
            std::to_string(State().cards[static_cast<size_t>(id)].gemsToUnlock));
    if (Button* unlock = ButtonOf(mygame.Find("Locked/BtnUnlock")))
        unlock->onClick.Subscribe(this, [this, id] { BuyGame(id); });
}

// A press during a screen change or while clicks are off keeps the old selection; canGetTrophy is
// worked out again either way, from whichever game is selected.
void LobbyController::SelectGame(int id) {
    const bool moving = ScreenTransitionManager::instance && ScreenTransitionManager::instance->istransition;
    if (!moving && IsClickable()) State().gameidselected = id;
    CanGetTrophyOnGame();
}

// Trophies count only when the next game exists and is locked, and the games before the selected
// one are open. With game 2 selected, game 1 must be open and game 3 locked. The last game has no
// next one, so it earns none.
void LobbyController::CanGetTrophyOnGame() {
    DAO& dao = State();
    dao.canGetTrophy = false;
    const int s = dao.gameidselected;
    const int n = static_cast<int>(dao.cards.size());
    if (s < 0 || s + 1 >= n || dao.cards[static_cast<size_t>(s + 1)].unlocked) return;
    // Starts at 1 because game 0 counts as open even when its flag is off.
    for (int i = 1; i < s; ++i)
        if (!dao.cards[static_cast<size_t>(i)].unlocked) return;
    dao.canGetTrophy = true;
}

void LobbyController::CheckTrophyToUnlock() {
    DAO& dao = State();
    const int t = dao.gameidselected + 1;
    if (t < 1 || t >= static_cast<int>(dao.cards.size())) return;
    DAO::Card& next = dao.cards[static_cast<size_t>(t)];
    // Reaching the number exactly unlocks: with 10 needed, 9 only moves the bar and 10 opens the
    // game. Below it, the text and slider are updated in place, which spares a rebuild for each
    // trophy and relies on the range set when the slot was built.
    if (dao.currentTrophies < next.trophiesToUnlock) {
        Object* slot = Slot(t);
        if (!slot) return;
        SetText(slot->Find("Locked/Slider_trophy/Text_Slider"), Progress(dao.currentTrophies, next.trophiesToUnlock));
        if (Object* bar = slot->Find("Locked/Slider_trophy"))
            if (auto* slider = bar->GetComponent<Slider>()) slider->SetValue(static_cast<float>(dao.currentTrophies));
        return;
    }
    LOG_INFO("lobby: {} unlocked by {} trophies", next.name, dao.currentTrophies);
    // State is changed before the event and the rebuild, since the rebuild draws from it. Trophies
    // beyond the need are dropped, not carried to the next game.
    dao.currentTrophies = 0;
    next.unlocked = true;
    dao.canGetTrophy = false;
    Hub().CallUpdateCatalog();
    UpdateCatalog();
}

void LobbyController::BuyGame(int id) {
    DAO& dao = State();
    if (id < 0 || id >= static_cast<int>(dao.cards.size())) return;
    DAO::Card& card = dao.cards[static_cast<size_t>(id)];
    // The unlocked test also keeps a second press on the old button, which lasts until the end of
    // the frame, from paying twice.
    if (card.unlocked || dao.gems < card.gemsToUnlock || !IsClickable()) return;
    card.unlocked = true;
    GameFunctions::AddGems(-card.gemsToUnlock);
    Hub().CallUpdateCatalog();
    // The bought game becomes the selected one first, because CanGetTrophyOnGame judges the
    // selection. Buying 2 with 1 open and 3 locked restarts the count; buying 3 while 2 is locked
    // keeps it, as those trophies still go towards game 2. This comes before UpdateCatalog, which
    // draws the count on the bar.
    dao.gameidselected = id;
    CanGetTrophyOnGame();
    if (dao.canGetTrophy) dao.currentTrophies = 0;  // the bought game now earns the trophies: the count restarts
    UpdateCatalog();
    Analytics::Events().LogEvent("card_bought_gems", {{"card_bought_gems_name", card.name}});
    dao.gemsSpend += card.gemsToUnlock;
    if (Links().gemsSpent) Links().gemsSpent();
    LOG_INFO("lobby: {} bought for {} gems", card.name, card.gemsToUnlock);
}

void LobbyController::InitBanners() {
    const Services& s = Links();
    // The subtitle and the coin amount are alternatives: without a coins hook the subtitle stands
    // in. Only the first two banners are filled; the third gets no price or amount.
    auto fill = [&s](Object* banner, const char* priceChild, const char* product, const std::function<double()>& coins) {
        if (!banner) return;
        // Without a store the banner says what it offers, with no price to press.
        Show(banner->Find("BtnValue"), static_cast<bool>(s.price));
        if (s.price) SetText(banner->Find(std::string("BtnValue/") + priceChild), s.price(product));
        Show(banner->Find("Subtitle"), !coins);
        if (coins) SetText(banner->Find("CoinsValue"), FormatNumber::Grouped(coins()));
    };
    fill(bannersoffer[0], "FirstTimeMoney", FIRST_TIME_DEAL, s.coinsFirstTimeDeal);
    fill(bannersoffer[1], "DailyMoney", DAILY_DEAL, s.coinsDailyDeal);
}

// The first-time deal comes before the rest until it is owned, then the daily deal (1), then
// banner 2 once that was bought today. With no owned hook the first deal counts as not bought, so
// the result is 0.
int LobbyController::BannerToShow() const {
    const Services& s = Links();
    const bool firstOwned = s.owned && s.owned(FIRST_TIME_DEAL);
    return !firstOwned ? 0 : (s.dailyDealBoughtToday && s.dailyDealBoughtToday()) ? 2 : 1;
}

void LobbyController::VerifyBanners() { Show(bannersoffer[static_cast<size_t>(BannerToShow())], true); }

void LobbyController::RefreshBanners() {
    if (firstset) return;  // the catalogue is not built yet: its build shows the banner
    const int shown = BannerToShow();
    // Sets all three, unlike VerifyBanners, so the banner of a deal just bought goes off as the
    // next comes on.
    for (int i = 0; i < 3; ++i) Show(bannersoffer[static_cast<size_t>(i)], i == shown);
}
