/*
 * Turns a press of the owner's button into a request for a screen transition: Configure takes the
 * path and kind, and OnStart resolves the target and subscribes MakeTransition to the button.
 */
#include "game/play/PlayScreenLink.h"

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "game/play/PlayLinks.h"

void PlayScreenLink::Configure(const LayoutProps& p) {
    nextPath = p.String("next", nextPath);
    typetransition = p.String("typetransition", typetransition);
}

void PlayScreenLink::OnStart() {
    if (!nextPath.empty() && !next) {
        // Searched from the canvas root, so the target may sit in another branch; after a miss,
        // next stays null.
        next = Canvas::RootOf(*Owner())->Find(nextPath);
        if (!next) LOG_WARN("play: link on \"{}\" leads to \"{}\", which is not there", Owner()->Path(), nextPath);
    }
    auto* button = GetComponent<Button>();
    if (!button) button = Owner()->AddComponent<Button>();
    subs.Add(button->onClick, this, &PlayScreenLink::MakeTransition);
}

void PlayScreenLink::MakeTransition() { PlayLinks::Get().StartTransition(next, typetransition, Owner()); }
