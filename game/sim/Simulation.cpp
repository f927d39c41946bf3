/*
 * Deals cards in bulk and folds their payouts into rates, or takes the same rates from the exact
 * odds. SimulateCards splits a run into seeded blocks, lets worker threads fill one Totals per
 * block and adds those up in block order; ExactFigures fills the same SimFigures without dealing.
 * SimulateSessions instead follows one balance per session through bets that can step down. The
 * threads share only the const generator, the job counter and result slots that a single job
 * writes, so there is no lock.
 */
#include "game/sim/Simulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/time/Random.h"
#include "game/play/CardGenerator.h"
#include "game/play/Payout.h"

namespace {
constexpr uint64_t BLOCK_CARDS = 1 << 16;   // cards per seeded block
constexpr uint64_t BLOCK_SESSIONS = 256;    // sessions handed to a worker at a time

// The seed of block `index`: a 64-bit finaliser over the run's seed, so
// neighbouring blocks start far apart in the generator's sequence.
uint64_t BlockSeed(uint64_t seed, uint64_t index, uint64_t salt) {
    // The salt keeps the two kinds of run apart: cards pass 0 and sessions another constant, so
    // block 3 and session 3 of one seed draw differently. The arithmetic is meant to wrap at 64
    // bits.
    uint64_t z = seed ^ salt;
    z += 0x9E3779B97F4A7C15ull * (index + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Plain sums, turned into rates only at the end: sums of blocks of unequal length can simply be
// added, averages could not.
struct Totals {
    uint64_t cards = 0, hits = 0, wins = 0, jackpots = 0, celebrations = 0;
    double paid = 0, paidSquares = 0, exp = 0;   // paidSquares: sum of (pay / bet)^2
    std::array<uint64_t, CARD_ICON_IMAGES> prizeCards{};
    std::array<double, CARD_ICON_IMAGES> prizePaid{};

    void Add(const Totals& o) {
        cards += o.cards;
        hits += o.hits;
        wins += o.wins;
        jackpots += o.jackpots;
        celebrations += o.celebrations;
        paid += o.paid;
        paidSquares += o.paidSquares;
        exp += o.exp;
        for (int i = 0; i < CARD_ICON_IMAGES; ++i) {
            prizeCards[i] += o.prizeCards[i];
            prizePaid[i] += o.prizePaid[i];
        }
    }
};

// Adds one settled card. A payout of 6 on a bet of 2 adds 6 to `paid` and 9 to `paidSquares`. The
// prize icon is used as an index only on a hit.
void Count(Totals& t, const CardOutcome& card, const CardSettlement& s, double bet) {
    ++t.cards;
    t.paid += s.payout;
    const double ratio = s.payout / bet;
    t.paidSquares += ratio * ratio;
    t.exp += s.exp;
    t.jackpots += s.jackpot;
    t.celebrations += s.celebrationLevel > 0;
    t.wins += s.win;
    if (s.hit) {
        ++t.hits;
        ++t.prizeCards[card.generatedPrizeIconId];
        t.prizePaid[card.generatedPrizeIconId] += s.payout;
    }
}

// Zero or fewer `threads` means one per hardware thread; the library may report 0 for that, hence
// the floor of 1. There are never more workers than jobs (8 threads for 3 jobs give 3), and still
// one when there are no jobs.
int Workers(int threads, uint64_t jobs) {
    int n = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n), std::max<uint64_t>(jobs, 1)));
}

// Runs job(i) for i in [0, jobs) on `workers` threads, each taking the next
// free index; the caller's thread works too.
template <class Job>
void RunJobs(int workers, uint64_t jobs, const Job& job) {
    // fetch_add hands out each index once, so no job runs twice; a worker ends on its first index
    // at or past `jobs`.
    std::atomic<uint64_t> next{0};
    auto work = [&] {
        for (uint64_t i; (i = next.fetch_add(1)) < jobs;) job(i);
    };
    std::vector<std::thread> pool;
    for (int w = 1; w < workers; ++w) pool.emplace_back(work);
    work();
    // The workers hold references to locals of this call, so they must end before it returns.
    // Joining also makes their results visible to the caller.
    for (std::thread& t : pool) t.join();
}
}  // namespace

SimFigures SimulateCards(const SimTable& table, uint64_t cards, uint64_t seed, int threads) {
    const CardGenerator generator(table.tuning);
    // Rounds up: 65,537 cards make 2 blocks, the second with one card, and 0 cards make none.
    const uint64_t blocks = (cards + BLOCK_CARDS - 1) / BLOCK_CARDS;
    const int workers = Workers(threads, blocks);
    // Rounds of blocks keep memory flat for any run; folding each round in
    // block order gives the same sums for any thread count.
    constexpr uint64_t ROUND_BLOCKS = 1024;
    std::vector<Totals> perBlock(std::min(blocks, ROUND_BLOCKS));
    Totals all;
    for (uint64_t first = 0; first < blocks; first += ROUND_BLOCKS) {
        const uint64_t count = std::min(ROUND_BLOCKS, blocks - first);
        RunJobs(workers, count, [&](uint64_t j) {
            const uint64_t b = first + j;
            // Seeded by the block's index in the whole run, not by its slot `j`, or each round
            // would repeat the cards of the first.
            Random random(BlockSeed(seed, b, 0));
            // The last block takes what is left: of 100,000 cards, block 1 gets 34,464.
            const uint64_t n = std::min(BLOCK_CARDS, cards - b * BLOCK_CARDS);
            Totals t;
            CardOutcome card;
            for (uint64_t i = 0; i < n; ++i) {
                generator.Generate(random, card);
                Count(t, card, SettleCard(card, table.bet, table.tuning, table.expMultiplier), table.bet);
            }
            // Overwrites the slot's sums from the round before; the slots are reused, so each
            // round must be folded into `all` before the next starts.
            perBlock[j] = t;
        });
        for (uint64_t j = 0; j < count; ++j) all.Add(perBlock[j]);
    }

    SimFigures f;
    f.cards = all.cards;
    f.bet = table.bet;
    f.betTotal = table.bet * static_cast<double>(all.cards);
    f.paidTotal = all.paid;
    f.expTotal = all.exp;
    // With no cards the rates stay 0 instead of dividing by zero.
    if (all.cards == 0) return f;
    const double n = static_cast<double>(all.cards);
    f.rtp = f.paidTotal / f.betTotal;
    // Mean of the squares minus square of the mean. Two cards at bet 1 that pay 0 and 4 give 8 - 4
    // = 4, a spread of 2 per card and a standard error of about 1.41. Rounding can push a tiny
    // variance below 0, where sqrt would give NaN.
    const double variance = std::max(0.0, all.paidSquares / n - f.rtp * f.rtp);
    f.rtpSdPerCard = std::sqrt(variance);
    f.rtpStdError = std::sqrt(variance / n);
    f.hitRate = static_cast<double>(all.hits) / n;
    f.winRate = static_cast<double>(all.wins) / n;
    f.jackpotRate = static_cast<double>(all.jackpots) / n;
    f.celebrationRate = static_cast<double>(all.celebrations) / n;
    for (int i = 0; i < CARD_ICON_IMAGES; ++i) {
        f.prizeRate[i] = static_cast<double>(all.prizeCards[i]) / n;
        f.prizeRtp[i] = all.prizePaid[i] / f.betTotal;
    }
    return f;
}

// `cards` scales only the totals and the standard error; the rates do not depend on it.
SimFigures ExactFigures(const SimTable& table, uint64_t cards) {
    const CardOdds odds = ExactCardOdds(table.tuning, table.bet);
    SimFigures f;
    f.exact = true;
    f.cards = cards;
    f.bet = table.bet;
    f.rtp = odds.rtp;
    f.rtpSdPerCard = odds.rtpSdPerCard;
    f.hitRate = odds.hitRate;
    f.winRate = odds.winRate;
    f.jackpotRate = odds.jackpotRate;
    f.celebrationRate = odds.celebrationRate;
    f.prizeRate = odds.prizeRate;
    f.prizeRtp = odds.prizeRtp;
    const double n = static_cast<double>(cards);
    f.rtpStdError = cards > 0 ? f.rtpSdPerCard / std::sqrt(n) : 0;
    f.betTotal = table.bet * n;
    f.paidTotal = f.betTotal * f.rtp;
    f.expTotal = CardExperience(table.bet, table.expMultiplier) * n;
    return f;
}

SessionResult SimulateSessions(const SimTable& table, uint64_t sessions, int cardsPerSession, double startCoins,
                               uint64_t seed, int threads) {
    const CardGenerator generator(table.tuning);
    SessionResult result;
    result.balances.assign(sessions, 0);
    // Bytes, not vector<bool>: that packs its flags into shared words, and threads writing
    // neighbouring flags would race.
    std::vector<uint8_t> broke(sessions, 0);
    const uint64_t jobs = (sessions + BLOCK_SESSIONS - 1) / BLOCK_SESSIONS;
    RunJobs(Workers(threads, jobs), jobs, [&](uint64_t job) {
        CardOutcome card;
        const uint64_t end = std::min(sessions, (job + 1) * BLOCK_SESSIONS);
        for (uint64_t s = job * BLOCK_SESSIONS; s < end; ++s) {
            // Each session has its own seed, so the grouping into jobs affects only the
            // scheduling.
            Random random(BlockSeed(seed, s, 0x5E5510Bull));
            double coins = startCoins;
            // Within a session the stage only falls. With bets 1, 5 and 10, 7 coins at stage 2
            // step down to the bet of 5, and a later big win does not raise it again.
            int stage = table.stage;
            for (int i = 0; i < cardsPerSession; ++i) {
                // As the next card is dealt: step the bet down while it cannot
                // be paid (a bet equal to the balance can), stop at the lowest.
                while (stage > 0 && table.bets[stage] > coins) --stage;
                const double bet = table.bets[stage];
                // Can only hold at stage 0, after the loop above. The coins left over stay in the
                // balance, and a session that runs short after its last card is not counted as
                // broke.
                if (bet > coins) {
                    broke[s] = 1;
                    break;
                }
                coins -= bet;
                generator.Generate(random, card);
                coins += CardPayout(card, bet, table.tuning);
            }
            result.balances[s] = coins;
        }
    });
    for (const uint8_t b : broke) result.brokeSessions += b;
    return result;
}
