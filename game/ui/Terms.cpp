/*
 * Wires up to two buttons to web pages. OnStart resolves the paths that Configure read, so
 * Configure has to run first. A press then goes through Open, which keeps one memory of the last
 * page and time for both links.
 */
#include "game/ui/Terms.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"

void Terms::Configure(const LayoutProps& p) {
    termsPath = p.String("terms", termsPath);
    privacyPath = p.String("privacy", privacyPath);
}

void Terms::OnStart() {
    auto listen = [this](const std::string& path, bool (Terms::*open)()) {
        if (path.empty()) return;
        Object* o = Find(path);
        Button* button = o ? o->GetComponent<Button>() : nullptr;
        if (!button) {
            LOG_WARN("ui: {} has no button {} for its page", Owner()->Path(), path);
            return;
        }
        subs.Add(button->onClick, this, [this, open] { (this->*open)(); });
    };
    listen(termsPath, &Terms::OpenTermsOfService);
    listen(privacyPath, &Terms::OpenPrivacyPolicy);
}

std::string Terms::PageUrl(const char* page) {
    // Pages begin with a slash, so those ending the base go first: "host/" still gives
    // "host/docs/...".
    std::string base = studio;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + page;
}

bool Terms::Open(const char* page) {
    const double now = GetScene().GetClock().time;
    // lastPage starts empty, so a press in the scene's first second still opens. Presses at 5.0,
    // 5.6 and 6.1 open twice, as an ignored one does not move lastOpened.
    if (lastPage == page && now - lastOpened < REPEAT_TAP) return true;  // a double tap: it is opening
    if (!Device::OpenUrl(PageUrl(page))) return false;
    lastPage = page;
    lastOpened = now;
    return true;
}

bool Terms::OpenTermsOfService() { return Open(TERMS_PAGE); }
bool Terms::OpenPrivacyPolicy() { return Open(PRIVACY_PAGE); }
