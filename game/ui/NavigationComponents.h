#pragma once
// Screen navigation as the screen builder sees it: the component types its
// layouts may name, and the one navigation of the interface, made before any
// screen is built so every screen can register with it.
class ComponentRegistry;
class Object;
class ScreenTransitionManager;

namespace NavigationComponents {
void Register(ComponentRegistry& registry);        // ScreenLinkTransition, ButtonStoreNoCoin and the small widgets
ScreenTransitionManager& Ensure(Object& canvas);   // the navigation, made beside the canvas unless one exists
}  // namespace NavigationComponents
