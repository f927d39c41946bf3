/*
 * Ties the component names that layout files use to their classes in the registry passed in, so it
 * has to run before loading a layout that names one.
 */
#include "engine/anim/MotionComponents.h"

#include "engine/anim/Animator.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/tween/TweenPlayer.h"

void RegisterMotionComponents(ComponentRegistry& registry) {
    registry.Register<Animator>("Animator");
    registry.Register<TweenPlayer>("TweenPlayer");
    registry.Register<SoundPlayer>("SoundPlayer");
    registry.Register<ScratchManager>("ScratchManager");
    registry.Register<ScratchSurface>("ScratchSurface");
    registry.Register<EraseProgress>("EraseProgress");
}
