/*
 * Counts a won amount up on screen, slowing at checkpoints for a title, and closes after a
 * countdown or a press. AnimateJackpot or Init sets up a run; animation clips then drive it
 * through OnAnimationEvent, while OnFrame adds a step per frame as long as counting is set. The
 * natural end of the count and SkipAnimation meet in FinalStateanimation, which starts two timers.
 * Timer expiry and Click meet in EndAnimation, whose exit clip calls CloseAnimation to report the
 * card complete. currentlevel ties these together: it picks the state, the title and the exit.
 */
#include "game/play/JackpotAnimation.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/play/GameController.h"
#include "game/play/Payout.h"
#include "game/ui/LocalizationManager.h"

namespace {
constexpr const char* START_IDLE = "startidle";
constexpr float END_POSE = 41;  // normalised time far past the end of a "Jack" state: its end pose
}  // namespace

void JackpotAnimation::OnCreate() {
    jackpotanime = Owner();
    jackpotanimator = GetComponent<Animator>();
    ownButton = GetComponent<Button>();
    if (Object* o = Find(Paths::VALUE)) valuetxt = o->GetComponent<Text>();
    if (Object* o = Find(Paths::TITLE)) titlevalue = o->GetComponent<Text>();
    if (Object* o = Find(Paths::CLOSE_BUTTON)) closebtn = o->GetComponent<Button>();
    if (Object* o = Find(Paths::WARNING)) warning = o->GetComponent<Text>();
    if (!jackpotanimator || !ownButton || !valuetxt || !titlevalue || !closebtn || !warning)
        LOG_WARN("celebration: {} lacks its animator, button, amount, title, close button or warning", Owner()->Path());
    gameController = GameController::instance;
}

void JackpotAnimation::OnDestroy() {
    // The player state outlives the screens; it must not keep a link to a dead one.
    if (DAO::instance && DAO::instance->jackpotScreen == Owner()) DAO::instance->jackpotScreen = nullptr;
}

std::string JackpotAnimation::AmountText(double amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", RoundHalfEven(amount));
    return text;
}

std::string JackpotAnimation::WarningText() const { return "fecha em " + std::to_string(currentsec) + " segundos"; }

void JackpotAnimation::ShowAmount() {
    if (valuetxt) valuetxt->SetText(AmountText(currentvalue));
}

void JackpotAnimation::WireSkip(bool on) {
    // Clearing first keeps one subscription however often this is wired. Init wires again on each
    // replay, and a doubled subscription would run the skip twice per press.
    skipSubs.Clear();
    if (on && ownButton) skipSubs.Add(ownButton->onClick, this, &JackpotAnimation::SkipAnimation);
}

void JackpotAnimation::WireClose(bool on) {
    closeSubs.Clear();
    if (on && closebtn) closeSubs.Add(closebtn->onClick, this, &JackpotAnimation::Click);
}

bool JackpotAnimation::PlayState(const std::string& state, float normalizedTime) {
    if (!jackpotanimator || !jackpotanimator->Controller() || !jackpotanimator->Controller()->FindState(state)) {
        LOG_WARN("celebration: no animation state \"{}\"", state);
        return false;
    }
    jackpotanimator->Play(state, -1, normalizedTime);
    return true;
}

void JackpotAnimation::Init(double _value, int _level) {
    gameController = GameController::instance;
    value = _value;
    level = _level;
    sec = currentsec = COUNTDOWN;
    currentlevel = 0;
    counting = false;
    currentvalue = 0;
    if (valuetxt) valuetxt->SetText("0");
    // The titles climb from nothing: a title left from the last celebration
    // must not show before this one's first checkpoint.
    if (titlevalue) titlevalue->SetText("");
    // The step is sized for 180 frames per level, not per celebration: a value of 10800 at level 3
    // gives 10800 / 3 / 180 = 20 a frame. level must be at least 1, as it divides here.
    valuetoadd = value / level / FRAMES;
    if (closebtn) closebtn->Owner()->SetActive(false);
    if (warning) warning->Owner()->SetActive(false);
    WireClose(true);
    WireSkip(true);
}

void JackpotAnimation::EndIntro() {
    if (jackpotanimator) jackpotanimator->SetBool(START_IDLE, true);
    counting = true;
}

void JackpotAnimation::OnFrame(float) {
    if (!counting) return;
    currentvalue += valuetoadd;
    // The end is tested before the checkpoints, and FinalStateanimation sets currentvalue to
    // value, so the text shows the full amount without overshoot.
    if (currentvalue >= value) {
        FinalStateanimation();
        ShowAmount();
        return;
    }
    // The checkpoints split the amount into level + 1 equal parts. With value 10800 and level 3
    // they lie at 2700, 5400 and 8100, and the last part ends at the full amount.
    const double checkpoint = value / (level + 1) * (currentlevel + 1);
    if (currentvalue >= checkpoint) {
        // Any overshoot is dropped, and the step shrinks (20 becomes about 0.67) until the clip
        // calls setTimeAnime; without that call the count would crawl on.
        currentvalue = checkpoint;
        valuetoadd = valuetoadd / SLOW_DOWN;
        currentlevel += 1;
        PlayState("Jack" + std::to_string(currentlevel));
    }
    ShowAmount();
}

void JackpotAnimation::ChangeTitle() {
    // levels is indexed from 0 and currentlevel from 1. The range test also drops a title event
    // that comes before the first checkpoint.
    if (!titlevalue || currentlevel < 1 || currentlevel > static_cast<int>(levels.size())) return;
    titlevalue->SetText(Localized(levels[static_cast<size_t>(currentlevel - 1)]));
}

void JackpotAnimation::setTimeAnime() { valuetoadd = value / level / FRAMES; }

void JackpotAnimation::FinalStateanimation() {
    // A press on the celebration must not skip once the final state is reached, or it would start
    // the countdown timer afresh.
    WireSkip(false);
    counting = false;
    currentvalue = value;
    if (jackpotanimator) jackpotanimator->SetBool(START_IDLE, false);

    if (closebtn) closebtn->Owner()->SetActive(true);
    if (Object* label = Find(Paths::CLOSE_LABEL))
        if (Text* t = label->GetComponent<Text>()) t->SetText("FECHAR");
    if (warning) {
        warning->Owner()->SetActive(true);
        warning->SetText("fecha em " + std::to_string(sec) + " segundos");
    }
    WireClose(true);

    CancelInvoke(endHandle);
    CancelInvoke(warningHandle);
    // sec keeps its starting value while Updatewarning lowers currentsec, so the delay and the
    // first warning text agree.
    endHandle = Invoke(sec, [this] { EndAnimation(); });
    warningHandle = InvokeRepeating(1, 1, [this] { Updatewarning(); });
}

void JackpotAnimation::Updatewarning() {
    currentsec -= 1;
    if (warning) warning->SetText(WarningText());
}

void JackpotAnimation::Click() {
    // The pending close is cancelled, or it would run EndAnimation a second time after the press.
    CancelInvoke(endHandle);
    endHandle = 0;
    EndAnimation();
}

void JackpotAnimation::EndAnimation() {
    endHandle = 0;
    CancelInvoke(warningHandle);
    warningHandle = 0;
    WireClose(false);
    if (closebtn) closebtn->Owner()->SetActive(false);
    if (warning) warning->Owner()->SetActive(false);
    // A celebration that cannot play its exit still has to finish the card,
    // or the player would wait for a close that never comes.
    const int out = currentlevel >= 1 ? currentlevel : level;
    if (!PlayState("Jackout" + std::to_string(out))) CloseAnimation();
}

void JackpotAnimation::CloseAnimation() {
    if (EventManager::instance) EventManager::instance->CallCompleteScratching();
    if (jackpotanime) jackpotanime->SetActive(false);
}

void JackpotAnimation::SkipAnimation() {
    CancelInvokes();
    endHandle = warningHandle = 0;
    // Set to level so that ChangeTitle picks the title of the level won and EndAnimation its exit,
    // even when no checkpoint was reached.
    currentlevel = level;
    currentvalue = value;
    PlayState("Jack" + std::to_string(level), END_POSE);
    // The clip's title event is skipped with the rest of the clip; the
    // player still sees the title of the level won.
    ChangeTitle();
    ShowAmount();
    FinalStateanimation();
}

void JackpotAnimation::AnimateJackpot() {
    CancelInvokes();
    endHandle = warningHandle = 0;
    Init(value, level);
    if (!jackpotanime) return;
    // Shown afresh, so the animator starts again from its intro.
    jackpotanime->SetActive(false);
    jackpotanime->SetActive(true);
}

bool JackpotAnimation::OnAnimationEvent(const AnimationEvent& e) {
    // The clips name their callbacks as text, and a name not listed here gives false, so an event
    // renamed in a clip must be renamed here too.
    if (e.function == "EndIntro") EndIntro();
    else if (e.function == "ChangeTitle") ChangeTitle();
    else if (e.function == "setTimeAnime") setTimeAnime();
    else if (e.function == "CloseAnimation") CloseAnimation();
    else return false;
    return true;
}
