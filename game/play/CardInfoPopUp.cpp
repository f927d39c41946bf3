/*
 * Fills a table with each card icon's picture and its win as a percentage, and switches between
 * that table and an odds page. OnCreate finds the rows, wires the tabs and shows the current page;
 * OnStart then fills the rows through Init, which needs the pointers found before.
 */
#include "game/play/CardInfoPopUp.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/play/GameController.h"

void CardInfoPopUp::OnCreate() {
    // One slot per row, null at first: a row missing from the layout stays null and Init passes
    // over it.
    icons.assign(ROWS, nullptr);
    valuesTxT.assign(ROWS, nullptr);
    for (int j = 0; j < ROWS; ++j) {
        const std::string row = "Row" + std::to_string(j);
        if (Object* o = Find("Rows/" + row + "/Icon")) icons[static_cast<size_t>(j)] = o->GetComponent<Image>();
        if (Object* o = Find("Rows/" + row + "/Value")) valuesTxT[static_cast<size_t>(j)] = o->GetComponent<Text>();
    }
    for (const auto& [path, shows] : {std::pair{"Panel/Tabs/BtnPrizes", Page::PRIZES}, std::pair{"Panel/Tabs/BtnOdds", Page::ODDS}}) {
        Object* o = Find(path);
        // The page is copied into the handler, which outlives this loop and its list.
        if (Button* tab = o ? o->GetComponent<Button>() : nullptr) subs.Add(tab->onClick, this, [this, p = shows] { ShowPage(p); });
    }
    ShowPage(page);
}

void CardInfoPopUp::OnStart() { Init(); }

void CardInfoPopUp::OnDestroy() { subs.Clear(); }

void CardInfoPopUp::ShowPage(Page shown) {
    page = shown;
    const bool odds = shown == Page::ODDS;
    for (const char* path : {"Panel/Subtitle", "Rows"})
        if (Object* o = Find(path)) o->SetActive(!odds);
    if (Object* o = Find("Panel/Odds")) o->SetActive(odds);
    // The lit tab is gold, the other violet.
    for (const auto& [path, lit] : {std::pair{"Panel/Tabs/BtnPrizes", !odds}, std::pair{"Panel/Tabs/BtnOdds", odds}}) {
        Object* o = Find(path);
        if (Image* image = o ? o->GetComponent<Image>() : nullptr)
            image->sprite = lit ? "uiAtlas/Button_Gold" : "uiAtlas/Button_Violet";
    }
}

void CardInfoPopUp::Init() {
    gameController = GameController::instance;
    const std::vector<std::string> fallback = GameController::DefaultCardIcons();
    // The controller's pictures win when it has some; otherwise the default set is used, held in a
    // local so the reference stays valid throughout Init.
    const std::vector<std::string>& pictures =
        gameController && !gameController->cardIcons.empty() ? gameController->cardIcons : fallback;
    LOG_INFO("play: prize table of {} card icons", pictures.size());
    // Without the DAO the rows keep both the texts and the pictures the layout gave them.
    if (!DAO::instance) return;
    const auto& multipliers = DAO::instance->prizeWinMultiplier;
    for (int j = 0; j < ROWS; ++j) {
        const size_t k = static_cast<size_t>(j);
        // Rounded down before printing, as "%.0f" would round to nearest: 0.375 gives 37.5 and
        // shows "37", not "38".
        const float percent = std::floor(multipliers[k] * 100.0f);  // single precision, as the table is tuned
        values[k] = percent;
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", values[k]);
        if (valuesTxT[k]) valuesTxT[k]->SetText(text);
        // A row beyond the end of the picture list keeps its layout picture but still gets its
        // value.
        if (icons[k] && k < pictures.size()) icons[k]->sprite = pictures[k];
    }
}
