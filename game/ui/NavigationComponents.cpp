#include "game/ui/NavigationComponents.h"

#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "game/ui/ButtonStoreNoCoin.h"
#include "game/ui/ScreenLinkTransition.h"
#include "game/ui/ScreenTransitionManager.h"

namespace NavigationComponents {

void Register(ComponentRegistry& r) {
    r.Register<ScreenLinkTransition>("ScreenLinkTransition");
    r.Register<ButtonStoreNoCoin>("ButtonStoreNoCoin");
}

ScreenTransitionManager& Ensure(Object& canvas) {
    if (!ScreenTransitionManager::instance)
        canvas.GetScene().CreateObject("ScreenTransitionManager")->AddComponent<ScreenTransitionManager>();
    return *ScreenTransitionManager::instance;
}

}  // namespace NavigationComponents
