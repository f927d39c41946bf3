/*
 * Fills a table of prize odds and a list of outcome chances for the bet in play. OnCreate clones
 * the rows once; Refresh then picks the figures and UpdateTexts writes them, so a language change
 * rewrites the words without working out odds again. The odds of a whole tier are kept in tier and
 * reused while tuning and bets compare equal, and shown holds a copy of the figures on the page.
 * UpdateTexts has nothing to write until a Refresh has put a bet above 0 into shown.
 */
#include "game/play/OddsPage.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/FormatNumber.h"
#include "game/play/GameController.h"
#include "game/play/Payout.h"
#include "game/ui/LocalizationManager.h"

namespace {
Text* TextAt(Object* row, const char* path) {
    Object* o = row ? row->Find(path) : nullptr;
    return o ? o->GetComponent<Text>() : nullptr;
}

void Set(Text* text, std::string value) {
    if (text) text->SetText(std::move(value));
}

std::string TierName(int betId) {
    if (betId == 1) return Localized("HIGH LIMIT");
    if (betId == 2) return Localized("HIGH ROLLER");
    return Localized("BEGINNER");
}

std::string OutcomeLabel(int outcome) {
    switch (outcome) {
        case OddsPage::NO_PRIZE: return Localized("No prize");
        case OddsPage::CONSOLATION: return Localized("Consolation prize");
        case OddsPage::CELEBRATION: return Localized("Big win celebration");
        case OddsPage::JACKPOT: return Localized("Jackpot");
        case OddsPage::WIN: return Localized("Win more than the bet");
        default: return Localized("Return to player");
    }
}
}  // namespace

void OddsPage::OnCreate() {
    header = TextAt(Owner(), "Header");
    rows.clear();
    outcomes.clear();
    Object* table = Find("Table");
    Object* rowTemplate = Find("Table/RowTemplate");
    for (int i = 0; rowTemplate && i < ROWS; ++i) {
        Object* o = rowTemplate->Clone(table);
        o->SetActive(true);
        Row row{o, nullptr, TextAt(o, "Pays"), TextAt(o, "Prize"), TextAt(o, "OneIn"), TextAt(o, "Percent")};
        if (Object* icon = o->Find("Icon")) row.icon = icon->GetComponent<Image>();
        if (Object* stripe = o->Find("Stripe")) stripe->SetActive(i % 2 == 0);  // every other row, for the eye
        rows.push_back(row);
    }
    Object* list = Find("Outcomes");
    Object* outcomeTemplate = Find("Outcomes/OutcomeTemplate");
    for (int i = 0; outcomeTemplate && i < OUTCOMES; ++i) {
        Object* o = outcomeTemplate->Clone(list);
        o->SetActive(true);
        outcomes.push_back({o, TextAt(o, "Label"), TextAt(o, "OneIn"), TextAt(o, "Percent")});
    }
    if (!rowTemplate || !outcomeTemplate) LOG_WARN("play: the odds page has no row templates");
    if (EventManager* hub = EventManager::instance) {
        // A bet change while the page is hidden is let go, because OnShow refreshes anyway.
        subs.Add(hub->OnChangeBet, this, [this] {
            if (Owner()->IsActiveInHierarchy()) Refresh();
        });
        subs.Add(hub->OnLanguageSelected, this, &OddsPage::UpdateTexts);
    }
}

void OddsPage::OnShow() { Refresh(); }

void OddsPage::OnDestroy() { subs.Clear(); }

void OddsPage::Refresh() {
    const GameController* game = GameController::instance;
    if (!DAO::instance || !game || game->betValues.empty()) return;
    const CardTuning tuning = CardTuning::FromDAO(*DAO::instance);
    const std::vector<double>& bets = game->betValues;
    // Both are compared by value, so a new configuration or another tier's bets rebuild every
    // entry, while stepping between the bets of one tier costs only a lookup.
    if (!hasTier || tier.tuning != tuning || tier.bets != bets) {
        tier.tuning = tuning;
        tier.bets = bets;
        tier.odds.clear();
        for (const double b : bets) tier.odds.push_back(ExactCardOdds(tuning, b));
        hasTier = true;
        ++computations;
    }
    // bets is known to be non-empty here, so the upper limit is at least 0. A stage of 7 with five
    // bets becomes index 4.
    const int stage = std::clamp(game->betStage, 0, static_cast<int>(bets.size()) - 1);
    const double bet = game->currentBet > 0 ? game->currentBet : bets[static_cast<size_t>(stage)];
    const auto at = std::find(bets.begin(), bets.end(), bet);
    // The exact comparison finds a bet taken from the list itself. One that is not in it gets odds
    // worked out on the spot, neither kept in tier nor counted in computations.
    shown = at != bets.end() ? tier.odds[static_cast<size_t>(at - bets.begin())] : ExactCardOdds(tuning, bet);
    UpdateTexts();
}

std::string OddsPage::OneInLine(double probability) {
    const std::string n = OneInText(probability);
    if (n.empty()) return "-";
    // The placeholder lets each translation put the number where its grammar needs it.
    std::string line = Localized("1 in {0}");
    LocalizationManager::ReplaceAll(line, "{0}", n);
    return line;
}

void OddsPage::UpdateTexts() {
    if (!DAO::instance || shown.bet <= 0) return;
    const DAO& dao = *DAO::instance;
    Set(header, TierName(dao.betId) + "  \u00B7  " + Localized("BET") + " " + FormatNumber::InDevice(shown.bet));
    const GameController* game = GameController::instance;
    const std::vector<std::string> fallback = GameController::DefaultCardIcons();
    const std::vector<std::string>& pictures = game && !game->cardIcons.empty() ? game->cardIcons : fallback;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // Row 0 is icon 1, and the same icon number indexes the multiplier, the picture and the
        // rate.
        const size_t icon = static_cast<size_t>(FIRST_ICON + i);
        const Row& row = rows[static_cast<size_t>(i)];
        const float multiplier = dao.prizeWinMultiplier[icon];
        if (row.icon && icon < pictures.size()) row.icon->sprite = pictures[icon];
        Set(row.pays, "\u00D7" + FormatNumber::Shortest(multiplier));
        // Rounded the way the card's own value text is: a bet of 50 at 0.25 pays 12.5, which is
        // formatted as 12.
        Set(row.prize, FormatNumber::InDevice(RoundHalfEven(PrizeValue(shown.bet, multiplier))));
        Set(row.oneIn, OneInLine(shown.prizeRate[icon]));
        Set(row.percent, PercentText(shown.prizeRate[icon]));
    }
    // The order must match the Outcome enum, as row i takes both chances[i] and OutcomeLabel(i).
    const double chances[OUTCOMES] = {shown.noPrizeRate, shown.consolationRate, shown.celebrationRate,
                                      shown.jackpotRate,  shown.winRate,         shown.rtp};
    for (int i = 0; i < static_cast<int>(outcomes.size()); ++i) {
        const OutcomeRow& row = outcomes[static_cast<size_t>(i)];
        Set(row.label, OutcomeLabel(i));
        // Return to player is a share of the stakes paid back, not a chance, so a 1-in-N text
        // would mean nothing.
        Set(row.oneIn, i == RETURN_TO_PLAYER ? "" : OneInLine(chances[i]));
        Set(row.percent, PercentText(chances[i]));
    }
}
