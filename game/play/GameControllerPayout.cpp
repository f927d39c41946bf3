// GameController: settling a scratched card. VerifyWin runs before
// ShowWinningNumber (both on OnVerifyWin), so the OnCompleteScratching
// listeners of an ordinary card run before its payout; payments and
// statistics are complete when OnVerifyWin returns, only the markers and
// the celebration follow later.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Text.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "game/play/CardIcon.h"
#include "game/play/GameController.h"
#include "game/play/PaidCard.h"
#include "game/play/Payout.h"
#include "game/play/PlayLinks.h"
#include "platform/analytics/Analytics.h"

namespace {
constexpr float JACKPOT_DELAY = 0.7f;      // completion -> celebration screen
constexpr double MARKER_SPACING = 0.2;     // seconds between two markers
constexpr float MARKER_TILT = 45;          // degrees, clockwise on screen
constexpr int SMALL_FX_MAX_ICON = 6;       // prize icons up to here flash the small effect
constexpr int BIG_FX_MAX_ICON = 10;        // up to here the big one; above, the celebration
}  // namespace

void GameController::VerifyWin() {
    if (generatedPrizeIconId > 10 && winnerCard)
        ShowWinScreen();
    else
        Hub().CallCompleteScratching();
}

void GameController::ShowWinScreen() {
    isPlayingJackpot = true;
    if (!winnerCard) return;
    int level = 0;
    switch (generatedPrizeIconId) {
        case 11: level = 1; break;
        case 12: level = 2; break;
        case 13: level = 3; break;
        case 14: level = 4; break;
        default: return;
    }
    StartRoutine(ShowJackpot(level, JACKPOT_DELAY));  // the jackpot is counted with the payout (PaidCards::Book)
}

Routine GameController::ShowJackpot(int jackpotLevel, float delay) {
    co_await Wait(delay);
    const double value = RoundHalfEven(PrizeValue(Bet(), Multiplier(generatedPrizeIconId)));
    PlayLinks& links = PlayLinks::Get();
    if (links.showJackpot && links.showJackpot(value, jackpotLevel)) co_return;
    // Without a celebration screen the card still has to finish, or the player
    // would wait for a close that never comes.
    LOG_WARN("play: no celebration screen for a level {} win of {}; the card finishes at once", jackpotLevel, value);
    Hub().CallCompleteScratching();
}

PaidCard GameController::ThisCard() const {
    const DAO& dao = State();
    const auto copies = std::count(generatedIconsId.begin(), generatedIconsId.end(), generatedPrizeIconId);
    return {dao.gameidselected, dao.betId, Bet(), generatedPrizeIconId, static_cast<int>(copies), winnerCard};
}

void GameController::ShowWinningNumber() {
    const double bet = Bet();
    const double each = PrizeValue(bet, Multiplier(generatedPrizeIconId));
    const PaidCard paid = ThisCard();
    // A card that pays back its bet or less is no win: its small effect shows
    // the coins that came back instead of "WIN!".
    ShowSmallWinText(IsWinningPayout(each * paid.copies, bet), each * paid.copies);
    int count = 0;
    for (size_t i = 0; i < generatedIconsId.size(); ++i) {
        if (generatedIconsId[i] != generatedPrizeIconId) continue;
        StartRoutine(IntantiateWinningNumber(static_cast<int>(i), count));
        count += 1;
        if (generatedPrizeIconId <= SMALL_FX_MAX_ICON)
            RestartFx(smallWinFx);
        else if (generatedPrizeIconId <= BIG_FX_MAX_ICON)
            RestartFx(bigWinFx);
    }
    const CardBooking booked = PaidCards::Book(paid);
    PaidCards::Forget();
    if (booked.win && PlayLinks::Get().playSound) PlayLinks::Get().playSound("Win");
}

void GameController::ShowSmallWinText(bool win, double paid) {
    if (!smallWinFx) return;
    Object* winText = smallWinFx->Find(Paths::WIN_FX_TEXT);
    Object* amount = smallWinFx->Find(Paths::WIN_FX_AMOUNT);
    if (!amount) return;  // a screen without the amount keeps its one text
    if (winText) winText->SetActive(win);
    amount->SetActive(!win);
    if (auto* text = amount->GetComponent<Text>()) text->SetText("+" + ValueText(paid, 1));
}

void GameController::RestartFx(Object* fx) {
    if (!fx) return;
    fx->SetActive(false);
    fx->SetActive(true);
}

Routine GameController::IntantiateWinningNumber(int i, int count) {
    const unsigned serial = cardSerial;
    co_await Wait(count * MARKER_SPACING);
    // The card may have been replaced meanwhile; its icons are gone then.
    if (serial != cardSerial || !winningNumberPrefab) co_return;
    if (i < 0 || i >= static_cast<int>(generatedIcons.size())) co_return;
    Object* marker = winningNumberPrefab->Clone(generatedIcons[static_cast<size_t>(i)]->Owner());
    marker->SetActive(true);
    marker->rect.rotation = MARKER_TILT;
}

void GameController::AnalyticsCardType() {
    const DAO& dao = State();
    if (dao.gameidselected < 0 || dao.gameidselected >= static_cast<int>(dao.cards.size())) return;
    const std::string event = "card_" + dao.cards[static_cast<size_t>(dao.gameidselected)].name;
    Analytics::Events().LogEvent(event, {{"qtd", std::int64_t{1}}});
    Analytics::Custom().CustomEvent(event);
}

void GameController::VerifyTrophy() {
    if (PlayLinks::Get().verifyTrophy) PlayLinks::Get().verifyTrophy();
}
