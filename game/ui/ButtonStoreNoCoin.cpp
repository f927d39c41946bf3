#include "game/ui/ButtonStoreNoCoin.h"

#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "game/ui/ScreenLinkTransition.h"
#include "game/ui/ScreenTransitionManager.h"

void ButtonStoreNoCoin::OnStart() {
    auto* button = GetComponent<Button>();
    if (!button) button = Owner()->AddComponent<Button>();
    subs.Add(button->onClick, this, &ButtonStoreNoCoin::Click);
}

void ButtonStoreNoCoin::Click() {
    if (!ScreenTransitionManager::instance) return;
    // A link without a screen starts nothing; a flag left set would reset
    // the history at some later, unrelated screen change.
    if (auto* link = GetComponent<ScreenLinkTransition>(); link && !link->next) return;
    ScreenTransitionManager::instance->resethome = true;
}
