/*
 * Passes each rise of the surface's erased fraction on to AudioManager::Sustain.
 */
#include "game/ui/AudioScratch.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scratch/ScratchSurface.h"
#include "game/ui/AudioManager.h"

void AudioScratch::OnCreate() {
    surface = GetComponent<ScratchSurface>();
    if (!surface) {
        LOG_WARN("audio: {} has no scratch surface to listen to", Owner()->Path());
        return;
    }
    // Starts from the present fraction, so foil already gone does not count as fresh scratching.
    last = surface->ErasedFraction();
    subs.Add(surface->onProgress, this, &AudioScratch::Erased);
}

void AudioScratch::OnDestroy() { subs.Clear(); }

void AudioScratch::Erased(float fraction) {
    const bool more = fraction > last;
    // Stored on a fall too: after a reset from 0.6 to 0, reaching 0.1 counts as progress.
    last = fraction;
    if (more && AudioManager::instance) AudioManager::instance->Sustain(AudioManager::SCRATCH, HOLD);
}
