// scratch-sim: the economy simulator. Flags only; the play is in game/sim.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "engine/core/Log.h"
#include "game/sim/BalanceChart.h"
#include "game/sim/SimReport.h"

namespace {
// A raw string, so its line breaks and column spacing reach the --help text just as they stand
// here. A change to what a figure means in the reports needs the same change in this text.
const char* FIGURES = R"(Figures (the same in --json, --exact and the table):
  cards             cards played (or, with --exact, the cards the totals are worked out for)
  bet_total         coins the cards cost: cards x bet
  paid_total        coins the cards paid back, before any rounding
  rtp               return to player: paid_total / bet_total. 0.95 means the
                    player gets 95 coins back for every 100 bet over the long run
  rtp_stderr        how far a run of this many cards may stray from the true rtp
                    by luck alone (one standard error; a real difference is a few
                    times larger than this)
  rtp_sd_per_card   how much one card's pay varies, in bets: high values mean
                    rare big prizes, low values a steady trickle
  hit_rate          share of cards that pay anything, even less than the bet
                    (a consolation icon counts)
  win_rate          share of cards that pay MORE than their bet: what the game
                    counts as a win. A card that only pays the bet back is a hit,
                    not a win
  jackpot_rate      share of cards that are jackpots (winner cards with icon 14)
  celebration_rate  share of cards that open the big-win celebration (winner cards
                    with prize icon 11, 12, 13 or 14)
  exp_total         experience the cards earn: floor(bet / 1000) x the experience
                    multiplier, per card
  prizes            per prize icon: its multiplier, the share of cards that paid
                    with it, and its part of the rtp

Tables: --game takes the game's index or name (e.g. Lucky7), --tier low, medium
or high (or 0, 1, 2), --stage which of the tier's five bets (0 = the lowest).

Sessions: --chart FILE.png plays --sessions sessions of --session cards each,
starting from --start-coins, and draws how many sessions end at each balance.
A session stops early when the balance cannot pay the bet.

The same --seed gives the same figures for any number of --threads.

Paytable: --paytable prints what the odds page of the game's prize table shows
for --game and --tier at --bet (default: the tier's bet at --stage): each prize
icon with its multiplier, its prize at that bet and its chance ("1 in N" and a
percentage), then the chance of a card that pays nothing, of a consolation
prize, of a big-win celebration, of the jackpot and of winning more than the
bet, and the return to player. The figures are those of --exact.)";
}  // namespace

// Loads the tuning, picks one table from it, then either prints that table's odds or works out a
// run and reports it. Failures after parsing print one line to stderr and return 2, while flag
// errors return CLI11's own codes.
int main(int argc, char** argv) {
    // Set before the config is loaded, so messages below warning level from the loading and the
    // play are dropped.
    Log::SetLevel(spdlog::level::warn);
    CLI::App app{"scratch-sim: plays scratch cards headless with the game's own card generator and payout rules"};
    app.footer(FIGURES);

    uint64_t cards = 1000000;
    uint64_t seed = 1;
    // Game and tier stay text because each may be a name or an index. PickSimTable sorts out which
    // it is, so a wrong one is reported there and not by the flag parser.
    std::string game = "0";
    std::string tier = "0";
    int stage = 0;
    std::string config;
    bool json = false;
    bool exact = false;
    bool paytable = false;
    double bet = 0;
    int threads = 0;
    std::string chart;
    int sessionCards = 100;
    uint64_t sessions = 10000;
    double startCoins = 150000;

    // Both bounds are written as uint64_t because CLI::Range wants one type for the pair, and
    // because a plain int 1 shifted by 50 would overflow. Zero cards are refused.
    app.add_option("--cards", cards, "cards to play (with --exact: cards the totals are given for)")
        ->check(CLI::Range(uint64_t{1}, uint64_t{1} << 50))
        ->capture_default_str();
    app.add_option("--seed", seed, "seed of the run; the same seed plays the same cards")->capture_default_str();
    app.add_option("--game", game, "game index or name")->capture_default_str();
    app.add_option("--tier", tier, "bet tier: low, medium, high (or 0, 1, 2)")->capture_default_str();
    app.add_option("--stage", stage, "bet step within the tier, 0-4")->check(CLI::Range(0, 4))->capture_default_str();
    app.add_option("--config", config, "game-variables document (default: assets/cloud/game-variables.json)");
    app.add_flag("--json", json, "print one JSON object instead of the table");
    app.add_flag("--exact", exact, "work the figures out exactly from the tuning instead of playing cards");
    CLI::Option* paytableFlag =
        app.add_flag("--paytable", paytable, "print the paytable and the exact odds of the table, as the game shows them");
    // Range includes its lower bound, so PositiveNumber is what keeps out an explicit 0. This
    // leaves bet == 0 free to mean "not given" further down. The needs call makes --bet without
    // --paytable an error instead of a flag that is quietly ignored.
    app.add_option("--bet", bet, "bet amount in coins for --paytable (default: the tier's bet at --stage)")
        ->check(CLI::PositiveNumber & CLI::Range(0.0, 1e15))
        ->needs(paytableFlag);
    app.add_option("--threads", threads, "worker threads (0: one per core)")
        ->check(CLI::Range(0, 1024))
        ->capture_default_str();
    app.add_option("--chart", chart, "draw the balance after --session cards over --sessions sessions into this PNG");
    app.add_option("--session", sessionCards, "cards per session for --chart")
        ->check(CLI::Range(1, 100000000))
        ->capture_default_str();
    app.add_option("--sessions", sessions, "sessions for --chart")
        ->check(CLI::Range(uint64_t{1}, uint64_t{10000000}))
        ->capture_default_str();
    // Zero is allowed: such a session cannot pay for its first card, so it ends where it started.
    app.add_option("--start-coins", startCoins, "coins at the start of each session for --chart")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    // The default path is filled in after parsing, so an explicitly empty --config gives the
    // default too. The option has no file check, so a missing file is left for LoadSimConfig to
    // report.
    if (config.empty()) config = DefaultSimConfigPath();
    DAO dao;
    std::string error;
    if (!LoadSimConfig(config, dao, error)) {
        std::fprintf(stderr, "scratch-sim: %s\n", error.c_str());
        return 2;
    }
    // The table joins one game, one tier and one stage, and everything below works from it. When
    // there is none, error holds the reason.
    const std::optional<SimTable> table = PickSimTable(dao, game, tier, stage, error);
    if (!table) {
        std::fprintf(stderr, "scratch-sim: %s\n", error.c_str());
        return 2;
    }

    // The paytable is a mode of its own and returns here, so --cards, --seed, --exact and --chart
    // have no effect with it.
    if (paytable) {
        // With --bet 5000 the odds are worked out for 5000 coins; without it, bet is still 0 and
        // the table's own bet at --stage is used.
        const CardOdds odds = ExactCardOdds(table->tuning, bet > 0 ? bet : table->bet);
        // The newline is added only to the JSON; the table text is printed as it comes. The report
        // at the end does the same.
        std::cout << (json ? PaytableJson(*table, odds) + "\n" : PaytableTable(*table, odds));
        return 0;
    }

    SimRun run;
    run.table = *table;
    run.seed = seed;
    // The exact figures take neither the seed nor the threads, since no card is drawn. There,
    // cards only sets how many cards the totals are given for.
    run.figures = exact ? ExactFigures(*table, cards) : SimulateCards(*table, cards, seed, threads);
    // The sessions are a separate play with the same table and seed, not a cut of the cards above.
    // They are played even with --exact, so a chart can stand beside exact figures.
    if (!chart.empty()) {
        const SessionResult result = SimulateSessions(*table, sessions, sessionCards, startCoins, seed, threads);
        // The summary must be stored before chartPath is set through it. Without --chart,
        // run.sessions is left as SimRun made it.
        run.sessions = SummariseSessions(result, sessionCards, startCoins);
        run.sessions->chartPath = chart;
        // Tier 0 is LOW and 1 is MEDIUM; whatever else the table holds reads as HIGH, so a fourth
        // tier would need its own case here.
        const char* tierName = table->tier == 0 ? "LOW" : table->tier == 1 ? "MEDIUM" : "HIGH";
        const BalanceChartInfo info{sessionCards, startCoins, table->bet, table->gameName + " " + tierName};
        // The chart is written before the report is printed, so a failed write leaves stdout empty
        // and a script never reads figures from a run that returned 2.
        if (!WriteBalanceChart(chart, result.balances, info, error)) {
            std::fprintf(stderr, "scratch-sim: %s\n", error.c_str());
            return 2;
        }
    }
    std::cout << (json ? ReportJson(run) + "\n" : ReportTable(run));
    return 0;
}
