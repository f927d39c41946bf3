#include "game/play/CardInfoPopUp.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/play/GameController.h"

void CardInfoPopUp::OnCreate() {
    icons.assign(ROWS, nullptr);
    valuesTxT.assign(ROWS, nullptr);
    for (int j = 0; j < ROWS; ++j) {
        const std::string row = "Row" + std::to_string(j);
        if (Object* o = Find("Rows/" + row + "/Icon")) icons[static_cast<size_t>(j)] = o->GetComponent<Image>();
        if (Object* o = Find("Rows/" + row + "/Value")) valuesTxT[static_cast<size_t>(j)] = o->GetComponent<Text>();
    }
}

void CardInfoPopUp::OnStart() { Init(); }

void CardInfoPopUp::Init() {
    gameController = GameController::instance;
    const std::vector<std::string> fallback = GameController::DefaultCardIcons();
    const std::vector<std::string>& pictures =
        gameController && !gameController->cardIcons.empty() ? gameController->cardIcons : fallback;
    LOG_INFO("play: prize table of {} card icons", pictures.size());
    if (!DAO::instance) return;
    const auto& multipliers = DAO::instance->prizeWinMultiplier;
    for (int j = 0; j < ROWS; ++j) {
        const size_t k = static_cast<size_t>(j);
        const float percent = std::floor(multipliers[k] * 100.0f);  // single precision, as the table is tuned
        values[k] = percent;
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", values[k]);
        if (valuesTxT[k]) valuesTxT[k]->SetText(text);
        if (icons[k] && k < pictures.size()) icons[k]->sprite = pictures[k];
    }
}
