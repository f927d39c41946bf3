/*
 * Formats simulator results for people and for programs. SummariseSessions condenses the final
 * balances into a mean, percentiles and a broke share; ReportJson and ReportTable print a run,
 * with that summary if the run has one, and PaytableJson and PaytableTable print the odds of a
 * single table. Rates are held as fractions from 0 to 1: the JSON keeps them so, while the text
 * turns them into percentages. The text functions build their output line by line through Line,
 * and both paytables share one list of outcomes.
 */
#include "game/sim/SimReport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "game/core/FormatNumber.h"
#include "game/play/Payout.h"

namespace {
const char* TierName(int tier) { return tier == 0 ? "low" : tier == 1 ? "medium" : "high"; }

// Picks the nearest element without interpolating, and needs ascending input. With 101 values, q
// 0.95 gives 95 + 0.5, cut to index 95. A tie goes up: with 10 values the median is index 5, the
// higher of the two middle ones.
double Quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

// Declared apart from the definition because GCC does not accept the attribute there. It lets the
// compiler check the arguments against the format, which a variadic function otherwise cannot do.
std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Line(const char* format, ...) {
    // vsnprintf cuts text beyond 255 characters instead of overrunning the buffer. The newline is
    // added afterwards, so even a cut line ends properly.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text) + "\n";
}
}  // namespace

SessionSummary SummariseSessions(const SessionResult& result, int cardsPerSession, double startCoins) {
    SessionSummary s;
    s.sessions = result.balances.size();
    s.cardsPerSession = cardsPerSession;
    s.startCoins = startCoins;
    // Leaves before the divisions by the number of sessions. The counts and starting coins are
    // already set, and the statistics keep their defaults.
    if (result.balances.empty()) return s;
    // Sorts a copy, as the result is const and its balances stay in their original order.
    std::vector<double> sorted = result.balances;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (const double b : sorted) sum += b;
    s.mean = sum / static_cast<double>(sorted.size());
    s.p5 = Quantile(sorted, 0.05);
    s.p50 = Quantile(sorted, 0.5);
    s.p95 = Quantile(sorted, 0.95);
    // Broke sessions are counted by the simulation, not derived from the balances, so this is the
    // share of sessions it marked as broke. The chart path is not set here.
    s.brokeShare = static_cast<double>(result.brokeSessions) / static_cast<double>(sorted.size());
    return s;
}

std::string ReportJson(const SimRun& run) {
    const SimFigures& f = run.figures;
    // The ordered variant keeps keys in the order they are added, so the output reads in the order
    // of the code below.
    nlohmann::ordered_json j;
    j["mode"] = f.exact ? "exact" : "simulated";
    j["game"] = run.table.game;
    j["game_name"] = run.table.gameName;
    j["tier"] = run.table.tier;
    j["bet_step"] = run.table.stage;
    j["bet"] = f.bet;
    // An exact run draws no random cards, so it has no seed to repeat it with and the key is left
    // out.
    if (!f.exact) j["seed"] = run.seed;
    j["cards"] = f.cards;
    j["bet_total"] = f.betTotal;
    j["paid_total"] = f.paidTotal;
    j["rtp"] = f.rtp;
    j["rtp_stderr"] = f.rtpStdError;
    j["rtp_sd_per_card"] = f.rtpSdPerCard;
    j["hit_rate"] = f.hitRate;
    j["win_rate"] = f.winRate;
    j["jackpot_rate"] = f.jackpotRate;
    j["celebration_rate"] = f.celebrationRate;
    j["exp_total"] = f.expTotal;
    // Computed from the bet and multiplier rather than as expTotal / cards, so it needs no card
    // count.
    j["exp_per_card"] = CardExperience(f.bet, run.table.expMultiplier);
    nlohmann::ordered_json prizes = nlohmann::ordered_json::array();
    for (int i = 0; i < CARD_ICON_IMAGES; ++i) {
        // Lists all icons, those that did not pay included, so the array index equals the icon
        // number. The text report skips the unpaid ones.
        prizes.push_back({{"icon", i},
                          {"multiplier", static_cast<double>(run.table.tuning.prizeWinMultiplier[i])},
                          {"rate", f.prizeRate[i]},
                          {"rtp", f.prizeRtp[i]}});
    }
    j["prizes"] = prizes;
    // Without sessions the key is absent, not null, so a reader has to test for it.
    if (run.sessions) {
        const SessionSummary& s = *run.sessions;
        j["session"] = {{"sessions", s.sessions},   {"cards_per_session", s.cardsPerSession},
                        {"start_coins", s.startCoins}, {"mean", s.mean},
                        {"p5", s.p5},               {"p50", s.p50},
                        {"p95", s.p95},             {"broke_share", s.brokeShare},
                        {"chart", s.chartPath}};
    }
    // dump without an indent puts the whole report on one line, with no newline at the end.
    return j.dump();
}

std::string ReportTable(const SimRun& run) {
    const SimFigures& f = run.figures;
    std::string out;
    out += Line("scratch-sim: %s, game %d \"%s\", %s tier, bet step %d (bet %.0f)", f.exact ? "exact" : "simulated",
                run.table.game, run.table.gameName.c_str(), TierName(run.table.tier), run.table.stage, f.bet);
    // The cast matches %llu on platforms where the 64-bit type is unsigned long.
    if (!f.exact) out += Line("  seed %llu", static_cast<unsigned long long>(run.seed));
    out += Line("  %-20s %18llu", "cards", static_cast<unsigned long long>(f.cards));
    out += Line("  %-20s %18.0f", "bet total", f.betTotal);
    out += Line("  %-20s %18.0f", "paid total", f.paidTotal);
    // The value column is one narrower than in the lines above, 17 instead of 18, because the
    // percent sign takes the last place and the right edges stay aligned.
    out += Line("  %-20s %17.4f%%   +/- %.4f%% (one standard error)", "return to player", 100 * f.rtp,
                100 * f.rtpStdError);
    out += Line("  %-20s %17.4f%%", "hit rate", 100 * f.hitRate);
    out += Line("  %-20s %17.4f%%", "win rate", 100 * f.winRate);
    // A rate of 0.0005 prints as 0.05000% and one card in 2000. A rate of zero prints one in 0,
    // which avoids the division.
    out += Line("  %-20s %17.5f%%   (one card in %.0f)", "jackpot rate", 100 * f.jackpotRate,
                f.jackpotRate > 0 ? 1 / f.jackpotRate : 0.0);
    out += Line("  %-20s %17.5f%%   (one card in %.0f)", "celebration rate", 100 * f.celebrationRate,
                f.celebrationRate > 0 ? 1 / f.celebrationRate : 0.0);
    out += Line("  %-20s %18.0f   (%.0f a card)", "experience", f.expTotal,
                CardExperience(f.bet, run.table.expMultiplier));
    out += Line("  %-20s %18.3f bets", "spread of one card", f.rtpSdPerCard);
    out += "\n  prize icon  multiplier   cards paying     part of rtp\n";
    for (int i = 0; i < CARD_ICON_IMAGES; ++i) {
        // Icons that paid on no card would add rows of zeros.
        if (f.prizeRate[i] <= 0) continue;
        out += Line("  %10d  %10g   %11.5f%%   %11.4f%%", i, static_cast<double>(run.table.tuning.prizeWinMultiplier[i]),
                    100 * f.prizeRate[i], 100 * f.prizeRtp[i]);
    }
    // Present only for runs that played sessions; the leading newline in the format sets the block
    // apart.
    if (run.sessions) {
        const SessionSummary& s = *run.sessions;
        out += Line("\n  balance after %d cards, %llu sessions from %.0f coins:", s.cardsPerSession,
                    static_cast<unsigned long long>(s.sessions), s.startCoins);
        out += Line("  %-20s %18.0f", "mean", s.mean);
        out += Line("  %-20s %18.0f", "5th percentile", s.p5);
        out += Line("  %-20s %18.0f", "median", s.p50);
        out += Line("  %-20s %18.0f", "95th percentile", s.p95);
        out += Line("  %-20s %17.2f%%", "ran out of coins", 100 * s.brokeShare);
        if (!s.chartPath.empty()) out += Line("  chart: %s", s.chartPath.c_str());
    }
    return out;
}

namespace {
// The kinds of card the paytable lists after the prizes, in its order.
struct Outcome {
    const char* key;     // JSON
    const char* label;   // text
    double probability;
};
// The values follow the field order of Outcome: key, label, probability. A kind added here appears
// in both paytables, and its key must not clash with the others at the top level of the JSON.
std::vector<Outcome> Outcomes(const CardOdds& odds) {
    return {{"no_prize", "no prize", odds.noPrizeRate},
            {"consolation", "consolation prize", odds.consolationRate},
            {"celebration", "big-win celebration", odds.celebrationRate},
            {"jackpot", "jackpot", odds.jackpotRate},
            {"win", "win more than the bet", odds.winRate}};
}

// An empty text from OneInText means there is no such chance to state, which is shown as a word.
std::string OneIn(double probability) {
    const std::string n = OneInText(probability);
    return n.empty() ? "never" : "1 in " + n;
}
}  // namespace

std::string PaytableJson(const SimTable& table, const CardOdds& odds) {
    nlohmann::ordered_json j;
    j["game"] = table.game;
    j["game_name"] = table.gameName;
    j["tier"] = table.tier;
    j["bet"] = odds.bet;
    nlohmann::ordered_json prizes = nlohmann::ordered_json::array();
    // Starts at 1, so icon 0 is not listed as a prize, and an entry's array index is one less than
    // its icon number.
    for (int i = 1; i < CARD_ICON_IMAGES; ++i) {
        const double p = odds.prizeRate[static_cast<std::size_t>(i)];
        const float multiplier = table.tuning.prizeWinMultiplier[static_cast<std::size_t>(i)];
        prizes.push_back({{"icon", i},
                          {"multiplier", static_cast<double>(multiplier)},
                          {"prize", PrizeValue(odds.bet, multiplier)},
                          {"probability", p},
                          {"one_in", p > 0 ? nlohmann::ordered_json(1 / p) : nlohmann::ordered_json()}});  // null: never
    }
    j["prizes"] = prizes;
    // Outcomes become plain keys next to "rtp" rather than an array, so a reader can fetch one by
    // name.
    for (const Outcome& o : Outcomes(odds)) j[o.key] = o.probability;
    j["rtp"] = odds.rtp;
    return j.dump();
}

std::string PaytableTable(const SimTable& table, const CardOdds& odds) {
    std::string out = Line("scratch-sim: paytable of game %d \"%s\", %s tier, bet %s", table.game,
                           table.gameName.c_str(), TierName(table.tier), FormatNumber::InDevice(odds.bet).c_str());
    // These widths are repeated in the row format below; a change to one has to be made in both.
    out += Line("  %4s  %-8s %16s   %14s %10s", "icon", "pays", "prize", "chance", "");
    for (int i = 1; i < CARD_ICON_IMAGES; ++i) {
        const double p = odds.prizeRate[static_cast<std::size_t>(i)];
        const float multiplier = table.tuning.prizeWinMultiplier[static_cast<std::size_t>(i)];
        const std::string pays = "x" + FormatNumber::Shortest(multiplier);
        // The prize is rounded to a whole amount for display, while the JSON gives it unrounded.
        // The c_str pointers come from temporaries, which live until the full call to Line has
        // ended.
        out += Line("  %4d  %-8s %16s   %14s %10s", i, pays.c_str(),
                    FormatNumber::InDevice(RoundHalfEven(PrizeValue(odds.bet, multiplier))).c_str(), OneIn(p).c_str(),
                    PercentText(p).c_str());
    }
    out += "\n";
    // The label width of 31 equals the first three columns above with their gaps, 4 + 2 + 8 + 1 +
    // 16, so the chances line up under those of the prizes.
    for (const Outcome& o : Outcomes(odds))
        out += Line("  %-31s   %14s %10s", o.label, OneIn(o.probability).c_str(), PercentText(o.probability).c_str());
    // A return is not a chance, so the "1 in" column is left blank and only the percentage is
    // given.
    out += Line("  %-31s   %14s %10s", "return to player", "", PercentText(odds.rtp).c_str());
    return out;
}
