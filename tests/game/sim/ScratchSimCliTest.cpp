// Runs the built scratch-sim program (found through SCRATCH_BIN_DIR) as a
// designer would, and reads what it prints.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/ChangedGameVariables.h"

namespace {
// The exit code stays -1 when the program could not be started or did not exit normally, so a test
// that asks for 0 fails in those cases too.
struct SimOutput {
    int exitCode = -1;
    std::string out;
};

// Runs scratch-sim through the shell, which splits args at spaces, so a caller writes them as on a
// command line. The 2>&1 merges the error stream into out, which is how the refusal messages reach
// the tests.
SimOutput Sim(const std::string& args) {
    const char* dir = std::getenv("SCRATCH_BIN_DIR");
    SimOutput run;
    if (!dir) return run;
    const std::string command = std::string(dir) + "/scratch-sim " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
    // pclose closes the pipe and waits for the program, so it comes after the loop has read to the
    // end of the output; closing sooner could stop a program that is still writing.
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be unpacked. A program
    // ended by a signal has no exit code and is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Gives an empty string when the variable is unset, which SetUp turns into a skip.
std::string BinaryPath() {
    const char* dir = std::getenv("SCRATCH_BIN_DIR");
    return dir ? std::string(dir) + "/scratch-sim" : "";
}

class ScratchSimCliTest : public testing::Test {
protected:
    // Skipping here keeps the test body from running, so a build without the program reports
    // skipped tests instead of failed ones.
    void SetUp() override {
        // Built with the apps; ctest sets SCRATCH_BIN_DIR to where they are.
        if (BinaryPath().empty() || !std::filesystem::exists(BinaryPath()))
            GTEST_SKIP() << "scratch-sim not found through SCRATCH_BIN_DIR";
    }
};

// Shared by two tests: these keys must be numbers in both JSON shapes, and the help text must
// mention them. A key added here is checked in both places.
const char* REQUIRED_KEYS[] = {"cards",   "bet_total",    "paid_total",   "rtp",
                               "hit_rate", "win_rate",    "jackpot_rate", "celebration_rate",
                               "exp_total"};
}  // namespace

// Compares a random run with the computed one for the same number of cards. The seed is fixed, so
// the random run gives the same figures each time.
TEST_F(ScratchSimCliTest, JsonCarriesEveryFigureInTheSameShapeSimulatedOrExact) {
    const SimOutput sim = Sim("--cards 30000 --seed 4 --json");
    ASSERT_EQ(sim.exitCode, 0) << sim.out;
    const nlohmann::json s = nlohmann::json::parse(sim.out);
    const SimOutput exact = Sim("--cards 30000 --exact --json");
    ASSERT_EQ(exact.exitCode, 0) << exact.out;
    const nlohmann::json e = nlohmann::json::parse(exact.out);
    for (const char* key : REQUIRED_KEYS) {
        EXPECT_TRUE(s.contains(key) && s[key].is_number()) << key;
        EXPECT_TRUE(e.contains(key) && e[key].is_number()) << key;
    }
    // The check goes one way: a simulated key other than the seed must also be in the exact
    // output, while extra exact keys pass unnoticed.
    for (const auto& [key, value] : s.items()) {
        if (key != "seed") {
            EXPECT_TRUE(e.contains(key)) << key << " is in both shapes";
        }
    }
    EXPECT_EQ(s["mode"], "simulated");
    EXPECT_EQ(e["mode"], "exact");
    EXPECT_EQ(s["cards"], 30000);
    EXPECT_EQ(e["cards"], 30000);
    // With no game, tier or stage given the bet is 10000, so 30000 cards cost 300,000,000.
    EXPECT_DOUBLE_EQ(s["bet_total"].get<double>(), 30000 * 10000.0);
    EXPECT_DOUBLE_EQ(s["rtp"].get<double>(), s["paid_total"].get<double>() / s["bet_total"].get<double>());
    EXPECT_DOUBLE_EQ(e["exp_total"].get<double>(), 30000 * 10.0);
    EXPECT_EQ(s["prizes"].size(), 15u);
    // The exact run supplies the standard error for this many cards. Five of them leave room for
    // chance but still catch a simulation that plays by different rules.
    EXPECT_NEAR(s["rtp"].get<double>(), e["rtp"].get<double>(), 5 * e["rtp_stderr"].get<double>());
}

// The two runs ask for the same table in different ways, Lucky7 as game 4 and medium as tier 1.
// The whole output is compared as text, so neither the thread count nor the way the table was
// named may show in it.
TEST_F(ScratchSimCliTest, SameSeedSameOutputForAnyThreadCount) {
    const SimOutput a = Sim("--cards 70000 --seed 9 --json --threads 1 --game Lucky7 --tier medium --stage 2");
    const SimOutput b = Sim("--cards 70000 --seed 9 --json --threads 5 --game 4 --tier 1 --stage 2");
    ASSERT_EQ(a.exitCode, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    const nlohmann::json j = nlohmann::json::parse(a.out);
    EXPECT_EQ(j["game_name"], "Lucky7");
    EXPECT_DOUBLE_EQ(j["bet"].get<double>(), 540000);  // (500000 + 4 x 100000) / 5 x 3
}

TEST_F(ScratchSimCliTest, TableAndChart) {
    const std::filesystem::path chart = std::filesystem::path(testing::TempDir()) / "sim-balance.png";
    // A chart left by an earlier run would satisfy the check below even if this run wrote none.
    std::filesystem::remove(chart);
    const SimOutput run = Sim("--cards 5000 --chart " + chart.string() + " --session 20 --sessions 500");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("return to player"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("balance after 20 cards, 500 sessions"), std::string::npos) << run.out;
    std::ifstream png(chart, std::ios::binary);
    // Starts as eight zero bytes, so a missing or short file leaves a mismatch with the PNG
    // signature.
    std::string magic(8, '\0');
    png.read(magic.data(), 8);
    EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
}

TEST_F(ScratchSimCliTest, BadInputIsRefusedWithAClearMessage) {
    struct Case {
        const char* args;
        const char* fragment;
    } cases[] = {
        {"--game Nowhere", "no game \"Nowhere\""},
        {"--tier 7", "tier must be"},
        {"--config /nonexistent/game-variables.json", "cannot open /nonexistent/game-variables.json"},
        {"--cards 0", "--cards"},
        {"--stage 9", "--stage"},
        {"--bet 5000", "--bet requires --paytable"},
        {"--paytable --bet -5", "--bet"},
        {"--paytable --bet abc", "--bet"},
    };
    // A run that never started also has a nonzero code (-1), so it is the message fragment that
    // shows the program read the arguments and refused them.
    for (const Case& c : cases) {
        const SimOutput run = Sim(c.args);
        EXPECT_NE(run.exitCode, 0) << c.args;
        EXPECT_NE(run.out.find(c.fragment), std::string::npos) << c.args << ": " << run.out;
    }
    const SimOutput help = Sim("--help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* key : REQUIRED_KEYS) EXPECT_NE(help.out.find(key), std::string::npos) << key << " is explained";
}

// The paytable is checked against the exact run of the same table instead of fixed numbers, so the
// test holds for the shipped configuration and for a changed one.
TEST_F(ScratchSimCliTest, ThePaytableCarriesTheExactFiguresOfItsTableAtItsBet) {
    const std::string changed = WriteChangedGameVariables(testing::TempDir());
    ASSERT_FALSE(changed.empty());
    // The first round uses the default configuration. The second option begins with a space
    // because it is appended directly to the tier.
    for (const std::string& config : {std::string(), " --config " + changed}) {
        SCOPED_TRACE(config);
        const std::string table = "--game Lucky7 --tier high" + config;
        const SimOutput paytable = Sim("--paytable --json --bet 75000 " + table);
        ASSERT_EQ(paytable.exitCode, 0) << paytable.out;
        const nlohmann::json p = nlohmann::json::parse(paytable.out);
        const SimOutput exact = Sim("--exact --json " + table);
        ASSERT_EQ(exact.exitCode, 0) << exact.out;
        const nlohmann::json e = nlohmann::json::parse(exact.out);

        EXPECT_EQ(p["game_name"], "Lucky7");
        EXPECT_EQ(p["bet"], 75000);
        // The exact run is given no bet while the paytable uses 75000. The rates must still be
        // equal to the last digit, since they do not depend on the bet.
        EXPECT_EQ(p["rtp"], e["rtp"]);
        EXPECT_EQ(p["win"], e["win_rate"]);
        EXPECT_EQ(p["jackpot"], e["jackpot_rate"]);
        EXPECT_EQ(p["celebration"], e["celebration_rate"]);
        // This figure is compared with a subtraction, which may round differently, hence the small
        // tolerance.
        EXPECT_NEAR(p["no_prize"].get<double>(), 1 - e["hit_rate"].get<double>(), 1e-12);
        ASSERT_EQ(p["prizes"].size(), 14u) << "icons 1 to 14: icon 0 never pays";
        // The paytable leaves out icon 0 but the exact list includes it, so entries are matched by
        // icon number and not by position.
        for (const auto& prize : p["prizes"]) {
            const int icon = prize["icon"];
            EXPECT_EQ(prize["probability"], e["prizes"][icon]["rate"]) << icon;
            EXPECT_EQ(prize["multiplier"], e["prizes"][icon]["multiplier"]) << icon;
            // A multiplier of 2, for example, must give a prize of 150000 at this bet.
            EXPECT_DOUBLE_EQ(prize["prize"].get<double>(), 75000 * prize["multiplier"].get<double>()) << icon;
            EXPECT_EQ(prize["one_in"].is_null(), prize["probability"] == 0) << icon << ": null for a prize that never comes";
        }
    }
    const SimOutput text = Sim("--paytable");
    ASSERT_EQ(text.exitCode, 0) << text.out;
    EXPECT_NE(text.out.find("bet 10,000"), std::string::npos) << "the tier's lowest bet by default\n" << text.out;
    // The row must agree with itself: 200,000 is 20 bets of 10,000, and 1 / 1,587 is about
    // 0.00063, or 0.063%. The column spacing is part of the match.
    EXPECT_NE(text.out.find("200,000       1 in 1,587     0.063%"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("return to player"), std::string::npos) << text.out;
}
