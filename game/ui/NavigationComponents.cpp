/*
 * Gives the layout builder the navigation component types and makes sure one
 * ScreenTransitionManager exists. Ensure has to run before screens are built, because registering
 * a screen without a navigation only logs a warning.
 */
#include "game/ui/NavigationComponents.h"

#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "game/ui/AnimationRandomDelay.h"
#include "game/ui/ButtonStoreNoCoin.h"
#include "game/ui/ScreenLinkTransition.h"
#include "game/ui/ScreenTransitionManager.h"
#include "game/ui/Terms.h"
#include "game/ui/TouchListener.h"

namespace NavigationComponents {

void Register(ComponentRegistry& r) {
    r.Register<ScreenLinkTransition>("ScreenLinkTransition");
    r.Register<ButtonStoreNoCoin>("ButtonStoreNoCoin");
    r.Register<TouchListener>("TouchListener");
    r.Register<AnimationRandomDelay>("AnimationRandomDelay");
    r.Register<Terms>("Terms");
}

ScreenTransitionManager& Ensure(Object& canvas) {
    // The manager gets its own scene object, not a child of the canvas. The instance is used right
    // after, so it must be set while the component is being added.
    if (!ScreenTransitionManager::instance)
        canvas.GetScene().CreateObject("ScreenTransitionManager")->AddComponent<ScreenTransitionManager>();
    return *ScreenTransitionManager::instance;
}

}  // namespace NavigationComponents
