// GameController: the card's icons on screen. The outcome comes from the
// pure CardGenerator; this file only clones, prices, hides and shows icons.
#include <cassert>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/time/Random.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/FadeGroup.h"
#include "game/core/DAO.h"
#include "game/play/CardGenerator.h"
#include "game/play/CardIcon.h"
#include "game/play/GameController.h"
#include "game/play/Payout.h"

namespace {
constexpr float ICON_FADE_SECONDS = 0.1f;

// Hidden at once so the grid lays out only the new card's icons this very
// frame; freed at the end of the frame.
void Discard(Object& parent) {
    for (auto& child : parent.Children()) {
        child->SetActive(false);
        child->Destroy();
    }
}
}  // namespace

float GameController::Multiplier(int iconNumber) const {
    assert(DAO::instance && "the player state must exist before the game screen");
    const auto& table = DAO::instance->prizeWinMultiplier;
    // A number outside the table prices at 0 instead of failing, so an icon without a multiplier
    // is worth nothing.
    if (iconNumber < 0 || iconNumber >= static_cast<int>(table.size())) return 0;
    return table[static_cast<size_t>(iconNumber)];
}

// Returns null when the template or parent is missing, or when the clone carries no CardIcon, so
// callers must check. In the last case the clone stays under its parent until Discard clears it.
CardIcon* GameController::CloneIcon(Object* parent, int iconNumber) {
    if (!cardIconPrefab || !parent) return nullptr;
    Object* o = cardIconPrefab->Clone(parent);
    o->SetActive(true);
    auto* icon = o->GetComponent<CardIcon>();
    if (!icon) {
        LOG_WARN("play: the card icon template has no CardIcon");
        return nullptr;
    }
    // An icon number with no picture keeps the template's own and still gets a value text.
    if (iconNumber >= 0 && iconNumber < static_cast<int>(cardIcons.size()))
        icon->SetIcon(cardIcons[static_cast<size_t>(iconNumber)]);
    icon->SetValue(ValueText(Bet(), Multiplier(iconNumber)));
    return icon;
}

void GameController::GenerateCard() {
    assert(DAO::instance && "the player state must exist before the game screen");
    // IntantiateWinningNumber remembers this serial before it waits, so a marker due after a new
    // card was dealt finds a different number and gives up.
    ++cardSerial;
    const CardGenerator generator(CardTuning::FromDAO(*DAO::instance));
    const CardOutcome outcome = generator.Generate(Random::Shared());
    winnerCard = outcome.winnerCard;
    if (outcome.SetsPrizeQtd()) prizeQtd = outcome.prizeQtd;  // a no-match loser leaves it as it was
    // Nothing here removes the previous card: DeleteCardIcons and DeletePrizeIcon must have run,
    // or the new icons are appended to the old lists.
    SetPrizeIcon(outcome.generatedPrizeIconId);
    PlaceCardIcons(outcome);
}

void GameController::SetPrizeIcon(int iconNumber) {
    CardIcon* icon = CloneIcon(prizeArea, iconNumber);
    if (icon) icon->Owner()->rect.pivot = {0.5f, 0.5f};
    generatedPrizeIcon = icon;
    // Set even when no icon could be cloned, because VerifyWin and the payout go by this number
    // and not by the icon.
    generatedPrizeIconId = iconNumber;
}

void GameController::PlaceCardIcons(const CardOutcome& outcome) {
    for (const uint8_t id : outcome.Icons()) {
        CardIcon* icon = CloneIcon(scratchArea, id);
        // Skipping both pushes keeps the two lists parallel. ThisCard counts paid copies in
        // generatedIconsId, so an icon that could not be built is not paid either.
        if (!icon) continue;
        generatedIcons.push_back(icon);
        generatedIconsId.push_back(id);
    }
}

void GameController::UpdatePrizeValues() {
    const double bet = Bet();
    for (size_t i = 0; i < generatedIcons.size() && i < generatedIconsId.size(); ++i)
        generatedIcons[i]->SetValue(ValueText(bet, Multiplier(generatedIconsId[i])));
    if (generatedPrizeIcon) generatedPrizeIcon->SetValue(ValueText(bet, Multiplier(generatedPrizeIconId)));
}

void GameController::HideCardIcons() {
    auto hide = [](CardIcon* icon) {
        if (!icon) return;
        // A fade still running from ShowCardIcons would otherwise raise the opacity again after it
        // is set to 0.
        Tween::Cancel(*icon->Owner());
        if (FadeGroup* fade = icon->Fade()) fade->alpha = 0;
    };
    hide(generatedPrizeIcon);
    for (CardIcon* icon : generatedIcons) hide(icon);
}

void GameController::ShowCardIcons() {
    auto show = [](CardIcon* icon) {
        if (icon) Tween::Fade(*icon->Owner(), 1, ICON_FADE_SECONDS);
    };
    show(generatedPrizeIcon);
    for (CardIcon* icon : generatedIcons) show(icon);
}

void GameController::DeleteCardIcons() {
    // The lists hold plain pointers to the icons, so they are emptied before Discard destroys the
    // objects.
    generatedIcons.clear();
    generatedIconsId.clear();
    if (scratchArea) Discard(*scratchArea);
}

void GameController::DeletePrizeIcon() {
    generatedPrizeIcon = nullptr;
    // 0 is also a real icon number, so only the null pointer above tells that there is no prize
    // icon.
    generatedPrizeIconId = 0;
    if (prizeArea) Discard(*prizeArea);
}
