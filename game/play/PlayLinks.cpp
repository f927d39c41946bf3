#include "game/play/PlayLinks.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/RectMath.h"

namespace {
// The nearest ancestor (or `from` itself) whose parent is named "PopUps".
Object* PopUpOf(Object* from) {
    for (Object* o = from; o && o->Parent(); o = o->Parent())
        if (o->Parent()->Name() == "PopUps") return o;
    return nullptr;
}

// The screen panel holding `from`: the ancestor right under the canvas.
Object* ScreenOf(Object* from) {
    if (!from) return nullptr;
    Object* canvas = Canvas::RootOf(*from);
    for (Object* o = from; o; o = o->Parent())
        if (o->Parent() == canvas) return o;
    return nullptr;
}
}  // namespace

PlayLinks& PlayLinks::Get() {
    static PlayLinks links;
    return links;
}

void PlayLinks::Reset() { Get() = PlayLinks{}; }

void PlayLinks::StartTransition(Object* next, const std::string& kind, Object* from) const {
    if (startTransition) {
        startTransition(next, kind);
        return;
    }
    if (kind == "POPUPIN") {
        if (next) next->SetActive(true);
        return;
    }
    if (kind == "POPUPOUT") {
        if (Object* popUp = PopUpOf(from)) popUp->SetActive(false);
        if (!next) return;
        Object* left = ScreenOf(from);
        next->SetActive(true);
        if (left && left != next) left->SetActive(false);  // closing towards another screen leaves this one
        return;
    }
    if (!next) {
        LOG_INFO("play: no screen to go to with \"{}\"", kind);
        return;
    }
    Object* left = ScreenOf(from);
    next->SetActive(true);
    if (left && left != next) left->SetActive(false);
}
