/*
 * Shows the week of login prizes and pays the one that is due. OnCreate gathers the tiles; each
 * OnShow refreshes them from the player state and sets today, the index that CanClaim and Claim
 * rely on. OnFrame asks CanClaim again each frame, so the button follows the clock without an
 * event. A claim sets closing, pays, marks the day and leaves tweens to hide the object; closing
 * stays set until the next OnShow.
 */
#include "game/daily/DailyStreak.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/daily/TimeController.h"
#include "game/ui/LocalizationManager.h"

// Compares calendar days, not hours: on 10 March a login at 23:59 on the 9th still counts, one on
// the 8th does not. A date later than now passes too.
bool DailyStreak::VerifyStreak(const Date& lastLogin, const Date& currentTime) {
    return lastLogin.DateOnly() >= currentTime.AddDays(-1).DateOnly();
}

void DailyStreak::ResetStreak(DAO& dao) { dao.daysComplete.fill(false); }

void DailyStreak::OnCreate() {
    auto text = [this](const std::string& path) -> Text* {
        Object* o = Find(path);
        return o ? o->GetComponent<Text>() : nullptr;
    };
    auto button = [this](const std::string& path) -> Button* {
        Object* o = Find(path);
        return o ? o->GetComponent<Button>() : nullptr;
    };
    // Emptied first because the loop appends. Tiles that are not found go in as null, so index d
    // is day d + 1 in all three lists and the later loops check each pointer.
    nextDay.clear();
    clearDay.clear();
    valuesTxt.clear();
    for (int d = 1; d <= 7; ++d) {
        const std::string tile = "Panel/Days/Day" + std::to_string(d);
        nextDay.push_back(Find(tile + "/Focus"));
        clearDay.push_back(Find(tile + "/Clear"));
        valuesTxt.push_back(text(tile + "/Value"));
    }
    gemsTxt = text("Panel/Gems/Value");
    waitingTxt = text("Panel/Waiting");
    claimBtn = button("Panel/Claim");
    closeBtn = button("Panel/Close");
    if (claimBtn) subs.Add(claimBtn->onClick, this, &DailyStreak::Claim);
    if (closeBtn) subs.Add(closeBtn->onClick, this, &DailyStreak::CloseScreen);
    if (!claimBtn || !Find("Panel/Days/Day7"))
        LOG_WARN("daily streak: {} lacks its claim button or its seven tiles", Owner()->Path());
}

void DailyStreak::OnDestroy() { subs.Clear(); }

void DailyStreak::OnShow() {
    // Undoes the last closing, which left this flag set and the panel scaled to 0.
    closing = false;
    if (Object* panel = Find("Panel")) panel->rect.localScale = {1, 1};
    SetupDailyStreak();
    if (closeBtn) closeBtn->SetInteractable(true);
}

void DailyStreak::SetupDailyStreak() {
    coinPrize = COIN_PRIZES;
    gemPrize = GEM_PRIZE;
    if (gemsTxt) gemsTxt->SetText(std::to_string(gemPrize));
    for (std::size_t d = 0; d < valuesTxt.size(); ++d)
        if (Text* t = valuesTxt[d]) t->SetText(FormatNumber::ToKMB(coinPrize[d]));
    DaysCleared();
    FocusNextDay();
    // Sets the button and the waiting line at once instead of on the next frame.
    OnFrame(0);
}

void DailyStreak::DaysCleared() {
    const DAO& dao = State();
    for (std::size_t d = 0; d < clearDay.size(); ++d)
        if (Object* clear = clearDay[d]) {
            clear->SetActive(dao.daysComplete[d]);
            // Claim starts a mark at five times its size and fully transparent, so both are put
            // back in case that animation did not finish.
            clear->rect.localScale = {1, 1};
            if (auto* fade = clear->GetComponent<FadeGroup>()) fade->alpha = 1;
        }
}

void DailyStreak::FocusNextDay() {
    const DAO& dao = State();
    int first = 7;
    for (int d = 0; d < 7; ++d)
        if (!dao.daysComplete[std::size_t(d)]) {
            first = d;
            break;
        }
    // With days 1 and 2 claimed, today is 2 (tile Day3) and the highlight goes to index 3, Day4.
    // When today is 6 or 7 no tile is lit.
    today = first;
    for (std::size_t d = 0; d < nextDay.size(); ++d)
        if (Object* focus = nextDay[d]) focus->SetActive(static_cast<int>(d) == today + 1);
}

bool DailyStreak::CanClaim() const {
    const TimeController* clock = TimeController::instance;
    // The bound on today must hold here, since Claim indexes the prizes and the day flags with it
    // unchecked.
    if (!clock || !clock->Isgettime() || today >= 7 || closing) return false;
    return !clock->Now().SameDay(State().lastPrizeClaimed);
}

void DailyStreak::OnFrame(float) {
    const bool can = CanClaim();
    if (claimBtn) claimBtn->SetInteractable(can);
    if (!waitingTxt) return;
    const TimeController* clock = TimeController::instance;
    std::string line;
    if (!clock) line = Localized("The daily streak needs the server's time");
    else if (!clock->Isgettime()) line = clock->WaitingText();
    else if (!can && !closing) line = Localized("Today's prize is claimed. Come back tomorrow!");
    // The text is set only when it differs, as this runs every frame. The line stays empty while a
    // claim is possible or the screen is closing.
    if (waitingTxt->GetText() != line) waitingTxt->SetText(line);
}

void DailyStreak::Claim() {
    if (!CanClaim()) {
        LOG_INFO("daily streak: nothing to claim now");
        return;
    }
    // From here CanClaim is false, so neither a second press nor OnFrame can open the claim again
    // during the animation.
    closing = true;
    if (closeBtn) closeBtn->SetInteractable(false);
    if (claimBtn) claimBtn->SetInteractable(false);
    DAO& dao = State();
    const std::size_t day = static_cast<std::size_t>(today);
    GameFunctions::AddCoins(coinPrize[day]);
    dao.daysComplete[day] = true;
    // Days are claimed in order, so the last flag becomes true with the seventh claim.
    if (dao.daysComplete[6]) GameFunctions::AddGems(gemPrize);
    dao.lastPrizeClaimed = TimeController::instance->Now();
    LOG_INFO("daily streak: day {} claimed on {}", day + 1, dao.lastPrizeClaimed.Format());
    // The mark shrinks from five times its size while fading in, and its landing starts the
    // closing. Without a mark the closing starts directly, or the screen would stay open with its
    // close button off.
    if (Object* clear = day < clearDay.size() ? clearDay[day] : nullptr) {
        clear->rect.localScale = {5, 5};
        auto* fade = clear->GetComponent<FadeGroup>();
        if (fade) fade->alpha = 0;
        clear->SetActive(true);
        Tween::Scale(*clear, 1.0f, 0.2f).OnComplete([this] { CloseScreenAnimation(); });
        if (fade) Tween::Fade(*clear, 1.0f, 0.2f);
    } else {
        CloseScreenAnimation();
    }
    Hub().CallUpdateDailyStreak();
}

void DailyStreak::CloseScreenAnimation() {
    Invoke(CLOSE_DELAY, [this] {
        Object* panel = Find("Panel");
        if (!panel) return CloseScreen();
        Tween::Scale(*panel, 0.0f, CLOSE_SECONDS).OnComplete([this] { CloseScreen(); });
    });
}

void DailyStreak::CloseScreen() { Owner()->SetActive(false); }
