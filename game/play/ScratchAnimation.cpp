/*
 * Moves a brush along scripted strokes, one erased segment per frame. OnFrame advances the
 * progress, joins the last position to the new one on the surface and calls Finished once a stroke
 * is past its end. The flags are the interface to other components: they set IsActive to play and
 * read IsComplete to learn of the end.
 */
#include "game/play/ScratchAnimation.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scratch/ScratchManager.h"
#include "game/core/EventManager.h"

void ScratchAnimation::OnCreate() {
    ScratchCard = Owner()->GetComponentInChildren<ScratchSurface>();
    EraseProgress = Owner()->GetComponentInChildren<::EraseProgress>();
    if (EventManager::instance) subs.Add(EventManager::instance->OnStartNewGame, this, &ScratchAnimation::ResetFlags);
}

void ScratchAnimation::OnDestroy() { subs.Clear(); }

void ScratchAnimation::OnFrame(float dt) {
    if (!IsActive) return;
    if (Scratches.empty() || !ScratchCard) {
        LOG_WARN("play: a scratch script on \"{}\" has nothing to play; stopped", Owner()->Path());
        IsActive = false;
        return;
    }
    // An index outside the current script restarts at stroke 0, which keeps the lookup below in
    // range.
    if (currentScratchIndex < 0 || currentScratchIndex >= static_cast<int>(Scratches.size())) currentScratchIndex = 0;
    const Scratch& s = Scratches[static_cast<size_t>(currentScratchIndex)];
    // The position uses the progress from before this frame's step, the brush scale the one after
    // it: at 0.4 with dt 0.1 and Speed 2, the segment ends at 0.4 and the scale is taken at 0.6.
    const float t = std::clamp<float>(currentScratchProgress, 0.f, 1.f);
    currentScratchProgress += dt * s.Speed;
    if (!previousPosition) previousPosition = s.PositionStart;
    const float scale = Lerp(s.BrushScaleStart, s.BrushScaleEnd, std::clamp<float>(currentScratchProgress, 0.f, 1.f));
    ScratchCard->SetBrushScale(Vec2{1, 1} * scale);
    const Vec2 position = s.PositionStart + (s.PositionEnd - s.PositionStart) * t;
    ScratchCard->EraseLine(*previousPosition, position);
    previousPosition = position;
    if (!isFirstFrame && EraseProgress) EraseProgress->RecomputeNow();
    if (currentScratchProgress > 1) Finished();
    isFirstFrame = false;
}

void ScratchAnimation::Finished() {
    // With no previous position, the next stroke begins at its own start instead of being joined
    // to this one by a line.
    previousPosition.reset();
    currentScratchIndex += 1;
    currentScratchProgress = 0;
    if (currentScratchIndex >= static_cast<int>(Scratches.size())) {
        currentScratchIndex = 0;
        IsActive = false;
        IsComplete = true;
        isFirstFrame = false;
    }
}

void ScratchAnimation::ResetScratchIndex() {
    currentScratchIndex = 0;
    IsActive = false;
    IsComplete = true;
    isFirstFrame = false;
}

void ScratchAnimation::ResetFlags() {
    IsActive = false;
    IsComplete = false;
    isFirstFrame = true;
}
