#include "game/play/CardGenerator.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/time/Random.h"

namespace {
CardGenerator::Choice MakeChoice(std::span<const float> weights) {
    CardGenerator::Choice choice;
    float sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        choice.sums[i] = sum;
    }
    choice.count = static_cast<int>(weights.size());
    return choice;
}

CardTuning Usable(const CardTuning& tuning) {
    const std::string problem = tuning.Problem();
    if (problem.empty()) return tuning;
    LOG_ERROR("cards: unusable card tuning ({}); playing with the default tuning", problem);
    return CardTuning{};
}

// Batcher's odd-even merge network for 16 inputs (63 compare-exchanges),
// built at compile time. Cards have at most 15 icons; unused inputs hold a
// key above every real one and stay at the top.
struct Exchange {
    uint8_t lo, hi;
};
constexpr int NETWORK_INPUTS = 16;
static_assert(MAX_CARD_ICONS <= NETWORK_INPUTS - 1, "one input stays free for the sentinel key");
constexpr auto SORT_NETWORK = [] {
    std::array<Exchange, 63> net{};
    int count = 0;
    for (int p = 1; p < NETWORK_INPUTS; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < NETWORK_INPUTS; j += 2 * k)
                for (int i = 0; i < k && i + j + k < NETWORK_INPUTS; ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
                        net[count++] = {static_cast<uint8_t>(i + j), static_cast<uint8_t>(i + j + k)};
    return net;
}();

// The exact order by full 128-bit keys; stable. Only needed when two keys share
// their top 60 bits, about once in 10^16 cards.
void SortByFullKeys(const uint64_t* hi, const uint64_t* lo, const uint8_t* list, uint8_t* icons, int n) {
    uint8_t order[MAX_CARD_ICONS];
    for (int i = 0; i < n; ++i) order[i] = static_cast<uint8_t>(i);
    for (int i = 1; i < n; ++i) {
        const uint8_t e = order[i];
        int j = i;
        while (j > 0 && (hi[order[j - 1]] > hi[e] || (hi[order[j - 1]] == hi[e] && lo[order[j - 1]] > lo[e]))) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = e;
    }
    for (int i = 0; i < n; ++i) icons[i] = list[order[i]];
}

// Puts the card's icons in a uniform random order: every entry draws a fresh
// 128-bit key (high word, then low word, entry by entry) and the entries are
// sorted by key. The network sorts the high words with the entry's index in
// their lowest four bits; that equals the order by full keys unless two keys
// share their top 60 bits, which is checked and then sorted exactly.
// `list` is a local array of the caller: nothing written here can alias the
// generator's state, so the compiler keeps it in registers.
void ShuffleByKeys(Random& random, const uint8_t* list, uint8_t* icons, int n) {
    uint64_t hi[MAX_CARD_ICONS];
    uint64_t lo[MAX_CARD_ICONS];
    uint64_t packed[NETWORK_INPUTS];
    for (int i = 0; i < n; ++i) {
        hi[i] = random.NextU64();
        lo[i] = random.NextU64();
        packed[i] = (hi[i] & ~uint64_t{0xF}) | static_cast<uint64_t>(i);
    }
    for (int i = n; i < NETWORK_INPUTS; ++i) packed[i] = ~uint64_t{0};
#pragma GCC unroll 64
    for (const Exchange& e : SORT_NETWORK) {
        const uint64_t a = packed[e.lo], b = packed[e.hi];
        packed[e.lo] = a < b ? a : b;
        packed[e.hi] = a < b ? b : a;
    }
    uint64_t near = 0;
    for (int i = 1; i < n; ++i) near |= (packed[i] ^ packed[i - 1]) < 16;
    if (near) {
        SortByFullKeys(hi, lo, list, icons, n);
        return;
    }
    for (int i = 0; i < n; ++i) icons[i] = list[packed[i] & 0xF];
}
}  // namespace

int WeightedIndex(std::span<const float> runningSums, float draw) {
    const int n = static_cast<int>(runningSums.size());
    for (int i = 0; i < n; ++i) {
        if (runningSums[i] >= draw) return i;
    }
    return n - 1;
}

int CardGenerator::Choice::Pick(Random& random) const {
    const float draw = random.RandReal(0.0f, Total());
    // Same rule as WeightedIndex without its unpredictable branches: the sums
    // never fall, so the entries below the draw are a prefix of the table.
    if (draw != draw) return count - 1;
    int below = 0;
    for (int i = 0; i < count; ++i) below += sums[i] < draw;
    return below < count ? below : count - 1;
}

double CardGenerator::Choice::Probability(int i) const {
    const double total = Total();
    if (total <= 0) return i == 0 ? 1.0 : 0.0;  // every weight zero: the draw is 0 and takes the first entry
    const double below = i == 0 ? 0.0 : static_cast<double>(sums[i - 1]);
    return (static_cast<double>(sums[i]) - below) / total;
}

CardGenerator::CardGenerator(const CardTuning& t) : tuning(Usable(t)) {
    const std::array<float, 3> top{tuning.winnerCardPrizePerc[0], tuning.winnerCardPrizePerc[1], tuning.jackpotChance};
    winnerTop = MakeChoice(top);
    winnerLow = MakeChoice(tuning.winnerCardLowPrizePerc);
    winnerHigh = MakeChoice(tuning.winnerCardHighPrizePerc);
    loserTop = MakeChoice(tuning.loserCardPrizePerc);
    loserLow = MakeChoice(tuning.loserCardLowPrizePerc);
}

CardOutcome CardGenerator::Generate(Random& random) const {
    CardOutcome out;
    Generate(random, out);
    return out;
}

void CardGenerator::Generate(Random& random, CardOutcome& out) const {
    out.iconCount = tuning.totalIcons;
    const int a = random.RandInt(0, tuning.winRatio + tuning.loseRatio);
    // winRatio + 1 of the winRatio + loseRatio equally likely draws make a winner.
    if (a <= tuning.winRatio)
        GenerateWinnerCard(random, out);
    else
        GenerateLoserCard(random, out);
}

void CardGenerator::GenerateWinnerCard(Random& random, CardOutcome& out) const {
    out.winnerCard = true;
    int icon;
    int prizeQt = 1;
    switch (winnerTop.Pick(random)) {
    case 0:
        out.kind = CardKind::WINNER_LOW_PRIZE;
        icon = 5 + winnerLow.Pick(random);
        if (icon <= 6)
            prizeQt = random.RandInt(0, 101) >= 91 ? 2 : 1;
        else if (icon == 7)
            prizeQt = random.RandInt(0, 101) >= 96 ? 2 : 1;
        break;
    case 1:
        out.kind = CardKind::WINNER_HIGH_PRIZE;
        icon = 10 + winnerHigh.Pick(random);
        break;
    default:
        out.kind = CardKind::WINNER_JACKPOT;
        icon = JACKPOT_ICON;
        break;
    }
    SetWinnerCard(random, icon, prizeQt, out);
}

void CardGenerator::GenerateLoserCard(Random& random, CardOutcome& out) const {
    out.winnerCard = false;
    switch (loserTop.Pick(random)) {
    case 0: {
        out.kind = CardKind::LOSER_NO_MATCH;
        // The prize icon is drawn over every image, the card icons over
        // 0..totalIcons-1 only: the prize area may show the jackpot icon.
        const int prize = random.RandInt(0, CARD_ICON_IMAGES);
        out.generatedPrizeIconId = prize;
        out.prizeQtd = 0;
        uint8_t icons[MAX_CARD_ICONS];  // local: its stores cannot alias the generator's state
        for (int i = 0; i < tuning.totalIcons; ++i) {
            int icon;
            do {
                icon = random.RandInt(0, tuning.totalIcons);
            } while (icon == prize);
            icons[i] = static_cast<uint8_t>(icon);
        }
        std::memcpy(out.generatedIconsId.data(), icons, static_cast<std::size_t>(tuning.totalIcons));
        return;
    }
    case 1: {
        out.kind = CardKind::LOSER_CONSOLATION;
        int icon;
        int prizeQt;
        const int pick = loserLow.Pick(random);
        if (pick == 0) {
            icon = 1;
            const int b = random.RandInt(0, 100);
            prizeQt = b <= 85 ? 1 : b <= 95 ? 2 : 3;
        } else {
            // Icons 2 and 3 share one draw of b; only the threshold differs.
            const int b = random.RandInt(0, 101);
            icon = pick == 1 ? 2 : 3;
            prizeQt = b >= (icon == 2 ? 91 : 96) ? 2 : 1;
        }
        SetWinnerCard(random, icon, prizeQt, out);
        return;
    }
    default: {
        out.kind = CardKind::LOSER_ICON4;
        const int prizeQt = random.RandInt(0, 101) >= 96 ? 2 : 1;
        SetWinnerCard(random, 4, prizeQt, out);
        return;
    }
    }
}

bool CardGenerator::CanDeal(bool winner, int prizeIcon, int copies) {
    if (prizeIcon < 0 || prizeIcon >= CARD_ICON_IMAGES) return false;
    // The copies each branch above may place of its prize icon.
    int fewest = 1, most = 1;
    if (winner) {
        if (prizeIcon < 5) return false;
        if (prizeIcon <= 7) most = 2;
    } else if (copies == 0) {
        return true;  // a no-match loser: any prize icon, none of it on the card
    } else if (prizeIcon == 1) {
        most = 3;
    } else if (prizeIcon >= 2 && prizeIcon <= 4) {
        most = 2;
    } else {
        return false;
    }
    return copies >= fewest && copies <= most;
}

void CardGenerator::SetWinnerCard(Random& random, int iconNumber, int prizeQt, CardOutcome& out) const {
    out.generatedPrizeIconId = iconNumber;
    out.prizeQtd = prizeQt;
    const int n = tuning.totalIcons;
    uint8_t list[MAX_CARD_ICONS];
    int i = 0;
    for (; i < prizeQt; ++i) list[i] = static_cast<uint8_t>(iconNumber);
    for (; i < n; ++i) {
        int filler;
        do {
            filler = random.RandInt(0, n);
        } while (filler == iconNumber);
        list[i] = static_cast<uint8_t>(filler);
    }
    ShuffleByKeys(random, list, out.generatedIconsId.data(), n);
}
