#pragma once
// The scratching sound of one scratch surface (layout type "AudioScratch",
// on the surface's object): while the cover is being erased, the manager's
// looping "Scratch" sound plays; it stops HOLD seconds after the last pixel
// came off, so a stroke's sound starts with its first erased pixel and ends
// with it, without stuttering between the pointer's moves. Strokes over
// foil already gone erase nothing and stay silent. Both surfaces of a card
// share the one sound.
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class ScratchSurface;

class AudioScratch : public Component {
public:
    static constexpr double HOLD = 0.15;        // longer than the gap between two moves of a finger (a frame or two)

    void OnCreate() override;                   // listens to the surface on its object
    void OnDestroy() override;

private:
    void Erased(float fraction);
    Fresh<ScratchSurface*> surface{nullptr};
    Fresh<float> last{0};                       // the fraction last heard; a reset brings it down silently
    Subscriptions subs;
};
