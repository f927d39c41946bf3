/*
 * Pays coins each time a countdown runs out and the player presses the button. onCooldown is the
 * state that the methods share: OnCreate and AddCoins set it and start a wait, and OnFrame counts
 * down and clears it. The button is interactable only while it is false. OnStart fixes the amount
 * that every later press pays.
 */
#include "game/daily/MoneyBonus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/ui/LocalizationManager.h"
#include "platform/analytics/Analytics.h"

namespace {
constexpr Color AVAILABLE = {53 / 255.f, 229 / 255.f, 59 / 255.f, 1};
}

// The integer division raises the bonus once every five levels: level 12 gives 2 * 2500 + 15000 =
// 20000. The cap is reached at level 270.
double MoneyBonus::BonusFor(int level) {
    return std::min(150000.0, static_cast<double>(level / 5) * 2500 + 15000);
}

// One second is added before rounding down, so 299.5 reads 05:00 and the last moment reads 00:01,
// not 00:00. An exact 300 would read 05:01, which is why callers starting a wait pass the next
// float below it.
std::string MoneyBonus::TimeText(float t) {
    const double shown = static_cast<double>(t) + 1;
    const int minutes = static_cast<int>(std::floor(shown / 60));
    const int seconds = static_cast<int>(std::floor(std::fmod(shown, 60.0)));
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    return text;
}

void MoneyBonus::Configure(const LayoutProps& p) {
    parts = p.String("parts", parts);
    // The slash is needed twice: part names are appended directly to the prefix, and OnCreate cuts
    // off its last character to find the button's object.
    if (!parts.empty() && parts.back() != '/') p.Fail("parts", "must end in \"/\"");
    firstWait = p.Number("firstWait", firstWait);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(firstWait >= 0 && firstWait <= 86400)) p.Fail("firstWait", "must be seconds from 0 to 86400");
    coolDownTime = p.Int("coolDownTime", coolDownTime);
    if (coolDownTime < 0 || coolDownTime > 86400) p.Fail("coolDownTime", "must be seconds from 0 to 86400");
}

void MoneyBonus::OnCreate() {
    auto text = [this](const std::string& path) -> Text* {
        Object* o = Find(path);
        return o ? o->GetComponent<Text>() : nullptr;
    };
    valueTxt = text(parts + "Value");
    timerTxt = text(parts + "Timer");
    Object* holder = parts.empty() ? Owner() : Find(parts.substr(0, parts.size() - 1));
    btn = holder ? holder->GetComponent<Button>() : nullptr;
    if (!valueTxt || !timerTxt || !btn) LOG_WARN("bonus: {} lacks {}Value, {}Timer or its button", Owner()->Path(), parts, parts);
    if (btn) {
        btn->SetInteractable(false);
        subs.Add(btn->onClick, this, &MoneyBonus::AddCoins);
    }
    // Only the word shown when the bonus is ready needs translating again; a running countdown is
    // digits.
    if (EventManager* hub = EventManager::instance)
        subs.Add(hub->OnLanguageSelected, this, [this] {
            if (!onCooldown && timerTxt) timerTxt->SetText(Localized("Avaliable!"));
        });
    onCooldown = true;
    timeRemaining = firstWait;
    DisplayTime(std::nextafter(static_cast<float>(timeRemaining), 0.0f));   // as the first frame will show it: 05:00
}

void MoneyBonus::OnStart() { CalcBonus(); }

void MoneyBonus::OnDestroy() { subs.Clear(); }

void MoneyBonus::CalcBonus() {
    coinsToAdd = BonusFor(State().level);
    if (valueTxt) valueTxt->SetText(FormatNumber::Grouped(coinsToAdd));
}

void MoneyBonus::DisplayTime(float t) {
    if (timerTxt) timerTxt->SetText(TimeText(t));
}

void MoneyBonus::OnFrame(float dt) {
    if (!onCooldown) return;
    // The frame that brings the time to zero or below still shows 00:01 and returns; the button
    // opens on the frame after it.
    if (timeRemaining > 0) {
        timeRemaining = timeRemaining - dt;
        // The last frame may overshoot; the countdown never shows a negative second.
        DisplayTime(std::max(0.0f, static_cast<float>(timeRemaining)));
        return;
    }
    onCooldown = false;
    timeRemaining = 0;
    if (btn) btn->SetInteractable(true);
    if (timerTxt) {
        timerTxt->color = AVAILABLE;
        timerTxt->SetText(Localized("Avaliable!"));
    }
}

void MoneyBonus::AddCoins() {
    if (onCooldown) return;   // a stale press while locked pays nothing
    Analytics::Events().LogEvent("bonus_coins", {{"bonus_coins", std::int64_t{1}}});
    GameFunctions::CountOne(State().bonusCoins);
    // Takes back the green that OnFrame gave the label when the bonus became ready.
    if (timerTxt) timerTxt->color = Color::White();
    GameFunctions::AddCoins(coinsToAdd);
    if (btn) btn->SetInteractable(false);
    onCooldown = true;
    timeRemaining = static_cast<float>(coolDownTime);
    DisplayTime(std::nextafter(static_cast<float>(timeRemaining), 0.0f));   // 15:00
}
