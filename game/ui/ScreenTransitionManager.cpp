/*
 * Moves the interface from one screen to another, one transition at a time. StartTransition
 * filters the requests, Animation starts the tweens and notes how many must finish, and each
 * finished tween reaches CheckCloses. The last one updates the history and the current screen and
 * accepts requests again. The history lives in the player state when there is one, else in the
 * manager. SetHome must have named a first screen before anything can move.
 */
#include "game/ui/ScreenTransitionManager.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/RectMath.h"
#include "game/core/DAO.h"
#include "game/ui/Interstitials.h"

namespace {
bool Named(const Object* o, std::string_view name) { return o && o->Name() == name; }

// The screen changes after which an interstitial is asked for.
bool WantsInterstitial(const Object* next, const Object* current) {
    static constexpr std::array<std::string_view, 5> TO_LOBBY = {"Game", "ProfileScreen", "EditProfileScreen",
                                                                 "ShopScreen", "BetChooseScreen"};
    // Screens are matched by object name: Game to Lobby asks for an interstitial and so does
    // BetChooseScreen to Game, but Lobby to Game does not.
    if (Named(next, "Lobby"))
        return current && std::find(TO_LOBBY.begin(), TO_LOBBY.end(), current->Name()) != TO_LOBBY.end();
    return Named(next, "Game") && Named(current, "BetChooseScreen");
}

bool Inside(const Object& o, const Object& ancestor) {
    for (const Object* p = o.Parent(); p; p = p->Parent())
        if (p == &ancestor) return true;
    return false;
}

// Must list the same kinds as Animation, whose last branch treats whatever is left as POPUPOUT.
bool Known(const std::string& kind) {
    return kind == "IN" || kind == "INOUT" || kind == "OUTIN" || kind == "POPUPIN" || kind == "POPUPOUT" ||
           kind == "PREVIEW_INOUT";
}
}  // namespace

std::vector<Object*>& ScreenTransitionManager::previewscreen() {
    return DAO::instance ? DAO::instance->previewscreen : ownHistory;
}

void ScreenTransitionManager::OnCreate() {
    if (!DAO::instance) return;
    if (DAO::instance->currentscreen) currentscreen = DAO::instance->currentscreen;
    if (DAO::instance->nextscreen) nextscreen = DAO::instance->nextscreen;
}

void ScreenTransitionManager::StartTransition(Object* next, const std::string& kind) {
    // Raised before any check, so listeners also hear requests that are then refused.
    onTransitionRequested.Invoke(next, kind);
    // A request during a running transition is dropped, not queued. A null next passes on, since
    // the back kinds may name no screen.
    if (istransition || (next && next == currentscreen)) return;
    if (!currentscreen) {
        LOG_ERROR("precisa setar com SetHome() alguma pagina");
        return;
    }
    // Requests no configured screen makes; each would leave the navigation
    // waiting for a callback that never comes, or with no screen at all.
    if (!Known(kind)) {
        LOG_WARN("navigation: no transition kind \"{}\"; nothing moves", kind);
        return;
    }
    const bool backKind = kind == "PREVIEW_INOUT" || kind == "POPUPOUT";
    if (!backKind && !next) {
        LOG_WARN("navigation: \"{}\" from {} names no screen; nothing moves", kind, currentscreen->Name());
        return;
    }
    std::vector<Object*>& history = previewscreen();
    const bool needsHistory = kind == "PREVIEW_INOUT" || (kind == "POPUPOUT" && !next);
    // If the last entry were the current screen, the same object would be shrunk and grown at
    // once.
    if (needsHistory && (history.empty() || history.back() == currentscreen)) {
        LOG_INFO("navigation: \"{}\" from {} with nothing to go back to; nothing moves", kind, currentscreen->Name());
        return;
    }
    nextscreen = next;
    Animation(kind);
}

void ScreenTransitionManager::Grow(Object& screen) {
    Tween::Cancel(screen);
    screen.rect.localScale = {0, 0};
    Tween::Scale(screen, 1, GROW_SECONDS).OnComplete([this] { OpenScreen(); });
}

void ScreenTransitionManager::Shrink(Object& screen) {
    Tween::Cancel(screen);
    // CloseScreen learns from this which object to hide. There is one slot, so a transition may
    // shrink only one screen.
    leaving = &screen;
    Tween::Scale(screen, 0, SHRINK_SECONDS).OnComplete([this] { CloseScreen(); });
}

void ScreenTransitionManager::Animation(const std::string& kind) {
    istransition = true;
    if (nextscreen) nextscreen->SetActive(true);
    std::vector<Object*>& history = previewscreen();
    Object* current = currentscreen;
    back = 0;
    if (kind == "IN") {
        // From one canvas width to the right of where the screen rests.
        Object& next = *nextscreen;
        Tween::Cancel(next);
        // The resting place is read before the screen is moved aside. Resting at x = 0, it starts
        // at Canvas::WIDTH and slides back to 0.
        const Vec2 rest = next.rect.anchoredPosition;
        next.rect.localScale = {1, 1};
        next.rect.anchoredPosition = {rest.x + Canvas::WIDTH, rest.y};
        Tween::MoveLocal(next, rest, SLIDE_SECONDS).OnComplete([this] { OpenScreen(); });
        Shrink(*current);
        // The number of tweens started above. CheckCloses waits for exactly this many completions;
        // a wrong number would keep istransition set and block later requests.
        totalcount = 2;
    } else if (kind == "INOUT") {
        Grow(*nextscreen);
        Shrink(*current);
        totalcount = 2;
    } else if (kind == "OUTIN") {
        Object& next = *nextscreen;
        Tween::Cancel(next);
        // Starts at double size and settles to 1, where Grow would start from nothing.
        next.rect.localScale = {2, 2};
        Tween::Scale(next, 1, GROW_SECONDS).OnComplete([this] { OpenScreen(); });
        Shrink(*current);
        totalcount = 2;
    } else if (kind == "POPUPIN") {
        if (DAO::instance) ++DAO::instance->isdpopupopened;
        Grow(*nextscreen);
        // The screen beneath is not shrunk and stays visible, so only the pop-up's own tween
        // counts. It still enters the history at completion.
        totalcount = 1;
    } else if (kind == "PREVIEW_INOUT") {
        // The target is the last history entry; back = 1 removes that entry once the screen is
        // shown.
        nextscreen = history.back();
        nextscreen->SetActive(true);
        Grow(*nextscreen);
        Shrink(*current);
        totalcount = 2;
        back = 1;
    } else {  // POPUPOUT
        // The counter of open pop-ups stops at zero, even if more are closed than were opened.
        if (DAO::instance) DAO::instance->isdpopupopened = std::max(0, DAO::instance->isdpopupopened - 1);
        back = 1;
        // Closing straight to home over several screens: with history Lobby, Game and home Lobby,
        // Game is hidden, Lobby grows, and back = 2 empties the history at the end.
        if (nextscreen && nextscreen == homescreen && history.size() > 1) {
            for (size_t i = 1; i < history.size(); ++i) history[i]->SetActive(false);
            Grow(*nextscreen);
            Shrink(*current);
            totalcount = 2;
            back = 2;
        } else if (nextscreen && nextscreen != (history.empty() ? nullptr : history.back())) {
            Shrink(*current);
            history.push_back(current);  // dropped again at completion: the screen beneath stays the last entry
            Grow(*nextscreen);
            totalcount = 2;
        } else {
            // Reached with no next screen or with the last entry itself. The history cannot be
            // empty here: StartTransition refuses a null next without history, and the branch
            // above takes a named one.
            LOG_INFO("navigation: closing {} back to the screen beneath", current->Name());
            nextscreen = history.back();  // still shown beneath the pop-up
            Shrink(*current);
            totalcount = 1;
        }
    }
}

void ScreenTransitionManager::OpenScreen() { CheckCloses(); }

void ScreenTransitionManager::CloseScreen() {
    if (leaving) {
        // The shrink ended at scale 0. Without this reset, a screen later shown by SetActive alone
        // would be invisible.
        leaving->rect.localScale = {1, 1};
        leaving->SetActive(false);
    }
    leaving = nullptr;
    CheckCloses();
}

void ScreenTransitionManager::CheckCloses() {
    ++count;
    if (count == totalcount) {
        // Has to be decided before currentscreen is overwritten below, as it needs both ends of
        // the change.
        if (WantsInterstitial(nextscreen, currentscreen)) intersticial = true;
        std::vector<Object*>& history = previewscreen();
        // 0 goes forward and remembers the screen being left, 1 goes back one entry, 2 goes home
        // and forgets everything. Lobby to Game by "IN" gives the history Lobby; "PREVIEW_INOUT"
        // then empties it.
        if (back == 0) {
            history.push_back(currentscreen);
        } else if (back == 1) {
            if (!history.empty()) history.pop_back();
        } else {
            for (size_t i = 1; i < history.size(); ++i) history[i]->SetActive(false);
            history.clear();
        }
        currentscreen = nextscreen;
        nextscreen = nullptr;
        count = totalcount = back = 0;
        // Cleared before the pending screen is opened below, since StartTransition would refuse
        // that request while the flag is set.
        istransition = false;
        Mirror();
        if (resethome) {
            intersticial = true;
            ResetBackHome();
        }
        // The name is taken out before the call, so it is opened once and OpenByName is free to
        // store a new one.
        if (!pendingOpen.empty()) OpenByName(std::exchange(pendingOpen, std::string()));
    }
    if (intersticial) {
        ShowIntersticial();
        intersticial = false;
    }
}

// Leaves home as the only way back. With history Lobby, Game, current ProfileScreen and home
// Lobby, both entries are hidden and the history becomes just Lobby.
void ScreenTransitionManager::ResetBackHome() {
    resethome = false;
    std::vector<Object*>& history = previewscreen();
    // The screen now shown stays shown; at home there is nothing to go back to.
    for (Object* o : history)
        if (o != currentscreen) o->SetActive(false);
    history.clear();
    if (homescreen && homescreen != currentscreen) history.push_back(homescreen);
}

void ScreenTransitionManager::Mirror() {
    if (!DAO::instance) return;
    DAO::instance->currentscreen = currentscreen;
    DAO::instance->nextscreen = nextscreen;
}

void ScreenTransitionManager::SetHome(Object& home) {
    // Home becomes the current screen and is not put in the history, so there is nothing to go
    // back to from it.
    previewscreen().clear();
    homescreen = &home;
    currentscreen = &home;
    home.SetActive(true);
    if (DAO::instance) DAO::instance->currentscreen = &home;
}

void ScreenTransitionManager::SetInterstitials(InterstitialRequests* requests) { interstitials = requests; }

void ScreenTransitionManager::ShowIntersticial() {
    if (interstitials)
        interstitials->ShowInterstitial();
    else
        LOG_INFO("navigation: an interstitial is due, but no ads are linked");
}

void ScreenTransitionManager::RegisterScreen(Object& screen, std::string kind) {
    // A name is kept once: registering it again replaces object and kind, and OpenByName then
    // finds the newer screen.
    for (Registered& r : screens)
        if (r.screen->Name() == screen.Name()) {
            r = {&screen, std::move(kind)};
            return;
        }
    screens.push_back({&screen, std::move(kind)});
}

void ScreenTransitionManager::Register(Object& screen, std::string kind) {
    if (instance)
        instance->RegisterScreen(screen, std::move(kind));
    else
        LOG_WARN("navigation: {} is built before the navigation; it cannot be opened by name", screen.Name());
}

std::vector<std::string> ScreenTransitionManager::ScreenNames() const {
    std::vector<std::string> names;
    for (const Registered& r : screens) names.push_back(r.screen->Name());
    return names;
}

// True means the name is registered, not that something moved: StartTransition may still refuse
// the request.
bool ScreenTransitionManager::OpenByName(const std::string& name) {
    for (const Registered& r : screens) {
        if (r.screen->Name() != name) continue;
        // A pop-up of a hidden screen opens over that screen, once it is shown.
        if (Object* parent = r.screen->Parent(); parent && !parent->IsActiveInHierarchy())
            for (const Registered& holder : screens)
                if (holder.screen != r.screen && Inside(*r.screen, *holder.screen)) {
                    // Example: PopupLeave lies inside a hidden Game. Game is opened first, the
                    // pop-up's name waits in pendingOpen, and CheckCloses opens it when Game has
                    // arrived.
                    OpenByName(holder.screen->Name());
                    // Stored only if the transition to the holder is really running; otherwise the
                    // end of an unrelated one would open the pop-up.
                    if (istransition && nextscreen == holder.screen) pendingOpen = name;
                    return true;
                }
        // A screen registered without a kind is just switched on, with no animation, history entry
        // or change of the current screen.
        if (r.kind.empty())
            r.screen->SetActive(true);
        else
            StartTransition(r.screen, r.kind);
        return true;
    }
    return false;
}
