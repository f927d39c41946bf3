/*
 * Polls the held pointers from a routine that OnStart launches after settling the target
 * rectangle, so Report can rely on one being set. Each round copies the pointers, picks fingers or
 * the mouse, and passes their points through Report, which converts them and raises OnTouch.
 */
#include "game/ui/TouchListener.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/RectMath.h"

void TouchListener::Configure(const LayoutProps& p) { rectPath = p.String("rect", rectPath); }

void TouchListener::OnStart() {
    rectTransform = rectPath.empty() ? Owner() : Find(rectPath);
    if (!rectTransform) {
        LOG_WARN("ui: touch listener on {} has no rectangle \"{}\"; points are reported in its own", Owner()->Path(), rectPath);
        rectTransform = Owner();
    }
    StartRoutine(Poll());
}

void TouchListener::Report(Vec2 canvasPoint) {
    const Vec2 local = RectMath::WorldToLocal(*rectTransform, canvasPoint);
    // 3.9 gives 3 and -3.9 gives -3, so anything between -1 and 1 lands on 0.
    const int x = static_cast<int>(local.x);   // truncation towards zero
    const int y = static_cast<int>(local.y);
    LOG_DEBUG("{}, {}", x, y);
    OnTouch.Invoke(x, y);
}

Routine TouchListener::Poll() {
    while (true) {
        if (const InputSystem* input = InputSystem::Current()) {
            // A copy: a listener may change what is held.
            const std::vector<Touch> held = input->Pointers();
            // One finger is enough to leave the mouse out of this round.
            const bool touched = std::any_of(held.begin(), held.end(), [](const auto& t) { return t.kind == PointerKind::Touch; });
            if (touched) {
                LOG_DEBUG("Processing touch");
                for (const auto& t : held)
                    if (t.kind == PointerKind::Touch) Report(t.position);
            } else {
                for (const auto& t : held)
                    if (t.kind == PointerKind::Mouse) {
                        LOG_DEBUG("Processing mouse");
                        Report(t.position);
                    }
            }
        }
        // Reached even with no input system; otherwise the loop would spin without ever yielding.
        co_await Wait(UPDATE_TIME);
    }
}
