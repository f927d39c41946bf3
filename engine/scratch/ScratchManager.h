#pragma once
// The per-surface pieces around a ScratchSurface:
//
//   ScratchManager  an input-enabled flag over the player's drags, the brush
//                   the surface uses, and references to the surface and its
//                   progress reporter (found under its object, rebound on
//                   every clone so a cloned card never points at the old one)
//   EraseProgress   the erased fraction of a surface (O(1) to read), a full
//                   recount on request, and progress-changed listeners
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scratch/ScratchSurface.h"

class EraseProgress;

class ScratchManager : public Component {
public:
    bool InputEnabled() const { return inputEnabled; }
    void SetInputEnabled(bool on) { inputEnabled = on; }
    void SetBrush(const ScratchBrush& b);           // and hands it to the surface
    const ScratchBrush& Brush() const { return brush; }

    ScratchSurface* Card() const { return card; }            // the surface under this object (this one first)
    EraseProgress* Progress() const { return progress; }     // its reporter; null when absent

    void Rebind();                                  // find the surface and reporter again (after a change of the tree)
    void Configure(const LayoutProps& p);           // layouts: "inputEnabled", "brushRadius", "brushHardness"

    void OnCreate() override;

private:
    bool inputEnabled = true;
    bool hasBrush = false;
    ScratchBrush brush;
    Fresh<ScratchSurface*> card{nullptr};           // a copy finds its own surface
    Fresh<EraseProgress*> progress{nullptr};
};

class EraseProgress : public Component {
public:
    float GetProgress() const;                      // 0 untouched .. 1 fully erased; O(1)
    float RecomputeNow();                           // a full scan; the same value GetProgress gives
    ScratchSurface* Surface() const { return surface; }
    void SetSurface(ScratchSurface* s);             // default: the surface on this object, else under it

    Signal<void(float), EraseProgress> onProgress;  // the fraction changed (after an erase or a reset)

    void OnCreate() override;
    void OnDestroy() override;

private:
    Fresh<ScratchSurface*> surface{nullptr};        // a copy reports its own object's surface
    Subscriptions surfaceSubs;                      // the surface's progress, passed on; leaves with this reporter
};
