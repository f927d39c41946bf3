#pragma once
// Plays a script of straight brush strokes on one scratch surface, one
// segment a frame: what automatic scratching draws. Idle until someone sets
// IsActive; stops itself at the end of the script with IsComplete set.
// Lives on each scratch surface's object, so it is cloned and discarded
// with every card.
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class ScratchSurface;
class EraseProgress;

// One stroke of a script.
struct Scratch {
    Vec2 PositionStart;          // surface coordinates
    Vec2 PositionEnd;
    float BrushScaleStart = 1;   // brush scale along the stroke
    float BrushScaleEnd = 1;
    float Speed = 1;             // fractions of the stroke per second
};

class ScratchAnimation : public Component {
public:
    ScratchAnimation() = default;

    Fresh<ScratchSurface*> ScratchCard{nullptr};  // the surface it draws on (this object's)
    Fresh<::EraseProgress*> EraseProgress{nullptr};  // that surface's progress reporter; may be absent
    std::vector<Scratch> Scratches;               // the script, played in order
    Fresh<bool> IsActive{false};                  // the script is playing
    Fresh<bool> IsComplete{false};                // the script has reached its end
    Fresh<int> currentScratchIndex{0};            // the stroke being drawn
    Fresh<float> currentScratchProgress{0};       // how far along it: 0..1 and a little beyond
    Fresh<bool> isFirstFrame{true};
    Fresh<std::optional<Vec2>> previousPosition;  // end of the last segment drawn

    void OnCreate() override;        // binds the surface and reporter; subscribes ResetFlags to OnStartNewGame
    void OnDestroy() override;       // leaves the hub
    void OnFrame(float dt) override; // one segment while IsActive

    void Finished();                 // ends the current stroke; after the last one, stops with IsComplete set
    void ResetScratchIndex();        // back to stroke 0, stopped, marked complete (callers clear IsComplete)
    void ResetFlags();               // on OnStartNewGame: stopped, not complete, first frame pending

private:
    Subscriptions subs;
};
