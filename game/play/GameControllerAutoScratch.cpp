// GameController: the stroke scripts of automatic scratching and the steps
// that chain one automatic card to the next.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/widgets/Button.h"
#include "game/play/GameController.h"
#include "game/play/ScratchAnimation.h"

namespace {
struct Script {
    int strokes;
    int maxPoints;
    float maxX, maxY;
    float brushScale;
    float speed;
};
constexpr Script MAIN_SCRIPT{22, 22, 690, 360, 1.5f, 8};
constexpr Script PRIZE_SCRIPT{6, 6, 400, 360, 3, 5};

// Sweeps the whole cover, row by row, with a brush as wide as the cover is
// short (rows a radius apart leave nothing above the erase threshold).
void ClearCover(ScratchSurface& surface) {
    const float w = static_cast<float>(surface.Width());
    const float h = static_cast<float>(surface.Height());
    const float baseRadius = surface.Brush().radius;
    if (w <= 0 || h <= 0 || baseRadius <= 0) return;
    const Vec2 keep = surface.BrushScale();
    const float radius = std::max(h / 4.f, 8.f);
    surface.SetBrushScale(Vec2{1, 1} * (radius / baseRadius));
    for (float y = 0; y <= h + radius; y += radius) surface.EraseLine({0, y}, {w, y});
    surface.SetBrushScale(keep);
}

void Build(ScratchAnimation* player, const Script& script) {
    if (!player) return;
    player->Scratches.clear();
    for (int i = 0; i < script.strokes; ++i) {
        Scratch s;
        s.PositionStart = GameController::CalcPoints(i, script.maxPoints, script.maxX, script.maxY);
        s.PositionEnd = GameController::CalcPoints(i + 1, script.maxPoints, script.maxX, script.maxY);
        s.BrushScaleStart = s.BrushScaleEnd = script.brushScale;
        s.Speed = script.speed;
        player->Scratches.push_back(s);
    }
}
}  // namespace

Vec2 GameController::CalcPoints(int count, int maxPoints, float maxX, float maxY) {
    if (count > maxPoints) return {0, 0};
    const float q = static_cast<float>(maxPoints) / 4.f;
    const int half = count / 2;
    if (count % 2 != 0) return {static_cast<float>(half + 1) * maxX / q, maxY};
    return {0, (q - 1.f - static_cast<float>(half)) * maxY / q};
}

void GameController::SetupAutoScratch() {
    Build(cardAnimationComp, MAIN_SCRIPT);
    Build(cardAnimationPrizeComp, PRIZE_SCRIPT);
}

void GameController::StartAutoScratch() {
    // A stop that arrived during the one-second pause (no coins, no network)
    // must not start scratching, and so paying, the new card.
    if (!isAutoScratching) return;
    if (cardAnimationComp) cardAnimationComp->IsActive = true;
}

void GameController::CompleteAutoScratch() {
    if (isPlayingJackpot) return;
    if (currentState != STATE_COMPLETED) FinishAutoScratchedCard();
    if (isPlayingJackpot) return;  // finishing it started a celebration, which deals the next card
    SetInteractable(btnAutoScratch, false);
    if (pendingNextCard) CancelInvoke(pendingNextCard);
    pendingNextCard = Invoke(AUTO_NEXT_DELAY, [this] {
        pendingNextCard = 0;
        NextCard();
    });
}

void GameController::FinishAutoScratchedCard() {
    // Both scripts ended short of the completion thresholds. Replaying them
    // would erase the same pixels again, so the rest of both covers goes, and
    // the card completes and settles now, as it would have a moment earlier.
    LOG_WARN("play: auto-scratch ended at {:.3f} / {:.3f} erased; clearing the rest of the card",
             MainErasedFraction(), PrizeErasedFraction());
    for (ScratchSurface* surface : {card, cardPrize})
        if (surface) ClearCover(*surface);
    CheckStart();
    CheckCompletion();
}

void GameController::OnAutoScratchStopped() {
    // A stop that lands on a card already settled (the stop pressed while the
    // prize script still ran, or the network lost then) deals no next card by
    // itself: give the player the next button. With a celebration playing,
    // its close enables the button instead; with the next card already due,
    // it comes by itself.
    if (currentState == STATE_COMPLETED && !isPlayingJackpot && !pendingNextCard) SetInteractable(btnNext, true);
}
