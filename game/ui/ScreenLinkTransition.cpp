/*
 * Turns a button press into a navigation request. Configure keeps the target as a path, OnStart
 * resolves it from the canvas root and subscribes to the button, and MakeTransition passes the
 * request on.
 */
#include "game/ui/ScreenLinkTransition.h"

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "game/ui/ScreenTransitionManager.h"

void ScreenLinkTransition::Configure(const LayoutProps& p) {
    nextPath = p.String("next", nextPath);
    typetransition = p.String("typetransition", typetransition);
}

void ScreenLinkTransition::OnStart() {
    // A target already set by code wins over the path.
    if (!nextPath.empty() && !next) {
        next = Canvas::RootOf(*Owner())->Find(nextPath);
        if (!next) LOG_WARN("navigation: link on \"{}\" leads to \"{}\", which is not there", Owner()->Path(), nextPath);
    }
    auto* button = GetComponent<Button>();
    // An object without a Button gets one, so the link always has a press to listen to.
    if (!button) button = Owner()->AddComponent<Button>();
    subs.Add(button->onClick, this, &ScreenLinkTransition::MakeTransition);
}

void ScreenLinkTransition::MakeTransition() {
    if (!ScreenTransitionManager::instance) {
        LOG_WARN("navigation: {} was pressed, but there is no navigation", Owner()->Path());
        return;
    }
    // Both values are read at the press, so later changes by code take effect.
    ScreenTransitionManager::instance->StartTransition(next, typetransition);
}
