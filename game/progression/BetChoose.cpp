/*
 * Shows one bet tier of the selected card and lets it be pressed only when the player's level and
 * the rules of PlayAccess permit. Each time the tier is shown, Refresh rebuilds its look and state
 * from DAO, ending with the checks that add or remove the press handler and the screen link. A
 * press stores the tier in betId and starts the GameController. BetChooseScreen holds the back
 * button and finds tiers by id.
 */
#include "game/progression/BetChoose.h"

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/core/GameState.h"
#include "game/core/PlayAccess.h"
#include "game/play/GameController.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/ScreenLinkTransition.h"

namespace {
// Null when the selected id is outside the card list, so callers must check before use.
const DAO::Card* Selected() {
    const DAO& dao = State();
    const int g = dao.gameidselected;
    return g >= 0 && g < static_cast<int>(dao.cards.size()) ? &dao.cards[static_cast<size_t>(g)] : nullptr;
}
template <class T>
T* At(const Component& c, const char* path) {
    Object* o = c.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}
}  // namespace

void BetChoose::Configure(const LayoutProps& p) {
    id = p.Int("id", id);
    mycolor = p.String("mycolor", mycolor);
    gamePath = p.String("game", gamePath);
}

void BetChoose::OnCreate() {
    title = At<Text>(*this, "Title");
    description = At<Text>(*this, "Description");
    blockedlvtext = At<Text>(*this, "BlockedLvText");
    cover = At<Image>(*this, "Cover");
    tinted.clear();
    for (const char* path : {"Shadow", "JackpotBg", "BgTitle", "Glow"})
        if (auto* image = At<Image>(*this, path)) tinted.push_back(image);
    lockParts.clear();
    for (const char* path : {"ContentBlock", "Padlock", "TitleBlock", "BlockedLvText"})
        if (Object* o = Find(path)) lockParts.push_back(o);
    button = GetComponent<Button>();
    if (!button) button = Owner()->AddComponent<Button>();
}

void BetChoose::OnShow() {
    // Kept once found; while it is null, the search is repeated at each show.
    if (!game) game = Canvas::RootOf(*Owner())->Find(gamePath);
    Refresh();
}

void BetChoose::Refresh() {
    // Starts as true because IsPayable only ever lowers it. The order below matters: DefineInfos
    // supplies the bets and level the later steps read, AddClique needs the result of IsBlocked,
    // and IsPayable comes last because it undoes the handler, the link and the white description
    // colour.
    ispayable = true;
    ChangeColor(mycolor);
    ChangeThumb();
    DefineInfos();
    ChangeDescription();
    IsBlocked();
    AddClique();
    IsPayable();
    if (title && id >= 0 && id < 3) title->SetText(Localized(TITLES[static_cast<size_t>(id)]));
}

void BetChoose::ChangeColor(const std::string& newcolor) {
    bool ok = false;
    // The layout gives the colour without its leading hash sign; text that doesn't parse leaves
    // the images as they are.
    const Color c = LayoutProps::ParseColor(nlohmann::json("#" + newcolor), ok);
    if (!ok) return;
    for (Image* image : tinted) image->color = c;
}

void BetChoose::ChangeThumb() {
    if (const DAO::Card* card = Selected(); card && cover) cover->sprite = "Cards/" + card->cardThumb;
}

void BetChoose::DefineInfos() {
    const DAO::Card* card = Selected();
    if (!card) return;
    // Any id other than 0 or 1 takes the high tier.
    bet = id == 0 ? card->lowBet : id == 1 ? card->mediumBet : card->highBet;
    blockedlv = id == 0 ? card->lowbetunlocked : id == 1 ? card->mediumbetunlocked : card->highbetunlocked;
}

void BetChoose::ChangeDescription() {
    if (!description) return;
    const NumberCulture& plain = NumberCulture::Invariant();
    description->SetText(Localized("Bets: ") + NumberText::Shortest(bet.front(), plain) + " ~ " +
                         NumberText::Shortest(bet.back(), plain));
    description->color = Color::White();
}

void BetChoose::IsBlocked() {
    // The required level itself is enough: with blockedlv 5, level 4 is locked and level 5 is
    // open.
    isblocked = State().level < blockedlv;
    if (isblocked && blockedlvtext) blockedlvtext->SetText("LV " + std::to_string(blockedlv));
    for (Object* part : lockParts) part->SetActive(isblocked);
    if (button) button->SetInteractable(!isblocked);
    SetLink(!isblocked);
}

void BetChoose::AddClique() {
    // Dropping the old subscription first keeps a single handler however often Refresh runs.
    pressSubs.Clear();
    if (isblocked || !ispayable || !button) return;
    pressSubs.Add(button->onClick, this, &BetChoose::SendBet);
}

void BetChoose::IsPayable() {
    if (isblocked) return;
    // The one rule of what opens; a level lock was handled above.
    if (PlayAccess::Check(State(), State().gameidselected, id) == PlayAccess::Refusal::None) return;
    // ParseColor writes its success into ispayable, which merely serves as the output here; the
    // next line must therefore come after it.
    if (description) description->color = LayoutProps::ParseColor(nlohmann::json(RED), ispayable);
    ispayable = false;
    pressSubs.Clear();  // an unaffordable tier neither opens nor changes the chosen tier
    SetLink(false);
}

void BetChoose::SendBet() {
    // One press counts: a second does nothing here until Refresh subscribes again.
    pressSubs.Clear();
    State().betId = id;
    LOG_INFO("bet: {} at tier {}", Selected() ? Selected()->name : "?", id);
    if (GameController::instance) GameController::instance->Init();
}

void BetChoose::SetLink(bool on) {
    // The pointer doubles as the on/off state, so repeated calls neither add a second link nor
    // destroy one twice.
    if (on == (link != nullptr)) return;
    if (!on) {
        link->Destroy();
        link = nullptr;
        return;
    }
    link = Owner()->AddComponent<ScreenLinkTransition>();
    link->next = game;
    link->typetransition = "IN";
}

void BetChooseScreen::OnCreate() { btnBack = Find("Top/BtnBack"); }

void BetChooseScreen::OnStart() {
    if (btnBack) btnBack->SetActive(true);
}

void BetChooseScreen::OnShow() {
    if (btnBack) btnBack->SetActive(true);
}

// Returns the first tier below this object with the given id, or null when there is none.
BetChoose* BetChooseScreen::Tier(int id) const {
    for (BetChoose* tier : Owner()->GetComponentsInChildren<BetChoose>())
        if (tier->id == id) return tier;
    return nullptr;
}
