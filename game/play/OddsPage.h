#pragma once
// The odds page of the prize table pop-up: for the game, tier and bet in
// play, each prize icon with its multiplier, what it pays at this bet and
// how likely a card is to pay with it ("1 in N" and a percentage), then the
// chances of a card that pays nothing, of a consolation prize, of a big-win
// celebration, of the jackpot and of winning more than the bet, and the
// return to player of the tier.
//
// The figures are the exact odds (CardOdds.h) of the tuning the game loaded
// into the player state, for the five bets of the tier at once: worked out
// when a configuration or tier is first shown and kept until either changes,
// on the main thread (a tier takes about 0.13 ms unoptimised). The texts follow the
// language and the device's number format.
//
// Under its object: "Header" (Text), "Table/RowTemplate" (one row per prize
// icon: "Stripe", "Icon", "Pays", "Prize", "OneIn", "Percent") and
// "Outcomes/OutcomeTemplate" ("Label", "OneIn", "Percent"); the rows are
// cloned from the templates when the page is created.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "game/play/CardOdds.h"

class Image;
class Text;

class OddsPage : public Component {
public:
    static constexpr int FIRST_ICON = 1;                          // icon 0 never pays: the table starts at 1
    static constexpr int ROWS = CARD_ICON_IMAGES - FIRST_ICON;    // one per prize icon
    enum Outcome { NO_PRIZE, CONSOLATION, CELEBRATION, JACKPOT, WIN, RETURN_TO_PLAYER, OUTCOMES };

    struct Row {
        Object* object = nullptr;
        Image* icon = nullptr;
        Text* pays = nullptr;
        Text* prize = nullptr;
        Text* oneIn = nullptr;
        Text* percent = nullptr;
    };
    struct OutcomeRow {
        Object* object = nullptr;
        Text* label = nullptr;
        Text* oneIn = nullptr;
        Text* percent = nullptr;
    };

    Fresh<Text*> header{nullptr};
    Fresh<std::vector<Row>> rows;               // icon FIRST_ICON + i in row i
    Fresh<std::vector<OutcomeRow>> outcomes;    // in Outcome order

    void OnCreate() override;   // clones the rows; subscribes to OnChangeBet and OnLanguageSelected
    void OnShow() override;     // Refresh
    void OnDestroy() override;
    void Refresh();             // the figures for the game, tier and bet in play, then every text
    void UpdateTexts();         // the texts of the figures shown, in the current language

    const CardOdds& Shown() const { return shown; }   // the figures on the page now
    int Computations() const { return computations; } // tiers worked out so far: one per configuration and tier

    // "1 in 57" in the current language; "-" for what never happens.
    static std::string OneInLine(double probability);

private:
    // The figures of the last configuration and tier asked for.
    struct TierOdds {
        CardTuning tuning;
        std::vector<double> bets;
        std::vector<CardOdds> odds;   // one per bet, same order
    };
    Fresh<TierOdds> tier;
    Fresh<bool> hasTier{false};
    Fresh<CardOdds> shown;
    Fresh<int> computations{0};
    Subscriptions subs;
};
