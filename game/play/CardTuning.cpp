#include "game/play/CardTuning.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <span>

#include "game/core/DAO.h"

namespace {
// A weight table is usable when every weight is a finite non-negative number
// and their float sum (the top of the draw) stays finite.
std::string WeightProblem(const char* name, std::span<const float> weights) {
    float sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (!std::isfinite(weights[i]) || weights[i] < 0)
            return std::string(name) + "[" + std::to_string(i) + "] must be a finite number >= 0";
        sum += weights[i];
    }
    if (!std::isfinite(sum)) return std::string(name) + " adds up past the float range";
    return {};
}
}  // namespace

std::string CardTuning::Problem() const {
    if (winRatio < 0 || loseRatio < 0) return "winRatio and loseRatio must be >= 0";
    const int64_t ratioSum = static_cast<int64_t>(winRatio) + loseRatio;
    if (ratioSum < 1) return "winRatio + loseRatio must be at least 1";
    if (ratioSum > INT_MAX) return "winRatio + loseRatio must fit a 32-bit integer";

    const std::array<float, 3> winnerTop{winnerCardPrizePerc[0], winnerCardPrizePerc[1], jackpotChance};
    for (const std::string& p : {WeightProblem("loserCardPrizePerc", loserCardPrizePerc),
                                 WeightProblem("loserCardLowPrizePerc", loserCardLowPrizePerc),
                                 WeightProblem("winnerCardPrizePerc+jackpotChance", winnerTop),
                                 WeightProblem("winnerCardLowPrizePerc", winnerCardLowPrizePerc),
                                 WeightProblem("winnerCardHighPrizePerc", winnerCardHighPrizePerc)}) {
        if (!p.empty()) return p;
    }
    for (std::size_t i = 0; i < prizeWinMultiplier.size(); ++i) {
        if (!std::isfinite(prizeWinMultiplier[i]) || prizeWinMultiplier[i] < 0)
            return "prizeWinMultiplier[" + std::to_string(i) + "] must be a finite number >= 0";
    }
    // Room for three copies of a consolation icon, and for the filler redraw to
    // find an icon other than the prize icon (at least two icon numbers).
    if (totalIcons < MAX_PRIZE_QTD || totalIcons > MAX_CARD_ICONS)
        return "totalIcons must be between " + std::to_string(MAX_PRIZE_QTD) + " and " +
               std::to_string(MAX_CARD_ICONS);
    return {};
}

CardTuning CardTuning::FromDAO(const DAO& dao) {
    CardTuning t;
    t.winRatio = dao.winRatio;
    t.loseRatio = dao.loseRatio;
    t.loserCardPrizePerc = dao.loserCardPrizePerc;
    t.loserCardLowPrizePerc = dao.loserCardLowPrizePerc;
    t.winnerCardPrizePerc = dao.winnerCardPrizePerc;
    t.jackpotChance = dao.jackpotChance;
    t.winnerCardLowPrizePerc = dao.winnerCardLowPrizePerc;
    t.winnerCardHighPrizePerc = dao.winnerCardHighPrizePerc;
    t.prizeWinMultiplier = dao.prizeWinMultiplier;
    t.totalIcons = dao.totalIcons;
    return t;
}
