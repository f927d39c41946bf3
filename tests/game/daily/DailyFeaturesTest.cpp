// The daily streak, the lucky wheel, the daily quests and the timed bonus on
// the real daily layout, clicked with a pointer, on a trusted clock.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/scene/LayoutProps.h"
#include "engine/time/Random.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/core/GameFunctions.h"
#include "game/daily/DailyQuestScreen.h"
#include "game/daily/DailyStreak.h"
#include "game/daily/MoneyBonus.h"
#include "game/daily/RouletteScreen.h"
#include "game/daily/TimeController.h"
#include "game/play/GameController.h"
#include "game/ui/DeviceSettings.h"
#include "game/ui/LocalizationManager.h"
#include "tests/game/daily/DailyScreensFixture.h"
#include "tests/support/Wait.h"

namespace {

// A reference has to come back, so a missing component cannot be reported as null: the failure is
// recorded with its path first, then the process stops.
template <class T>
T& Of(DailyScreens& d, const std::string& path) {
    T* c = d.At(path).GetComponent<T>();
    if (!c) {
        ADD_FAILURE() << path << " lacks the component";
        std::abort();
    }
    return *c;
}

bool Interactable(DailyScreens& d, const std::string& path) { return Of<Button>(d, path).Interactable(); }

// ---- the daily streak

TEST(DailyStreak, AClaimPaysTheFirstOpenDayOnceAndTheScreenClosesItself) {
    DailyScreens d;
    int coinEvents = 0;
    d.G().Hub().OnAddCoins.Subscribe(nullptr, [&] { ++coinEvents; });
    const double coins = d.Dao().coins;
    d.Press("BtnDaily");
    d.Press("Menu/Panel/Streak");
    d.G().Frames(1);
    ASSERT_TRUE(d.At("DailyStreak").IsActiveInHierarchy());
    EXPECT_EQ(d.TextOf("DailyStreak/Panel/Days/Day1/Value"), "250K");
    EXPECT_EQ(d.TextOf("DailyStreak/Panel/Days/Day6/Value"), "1.25M");
    // Focus marks the tile after the one being claimed. Day 1 is open here, so Day2 is lit; once
    // day 1 is claimed the second visit below lights Day3, and with day 7 open there is no tile
    // left to light.
    EXPECT_TRUE(d.At("DailyStreak/Panel/Days/Day2/Focus").IsActive()) << "the day after today is highlighted";
    EXPECT_TRUE(Interactable(d, "DailyStreak/Panel/Claim"));

    d.Press("DailyStreak/Panel/Claim");
    EXPECT_EQ(d.Dao().coins, coins + 250000);
    EXPECT_EQ(coinEvents, 1);
    EXPECT_TRUE(d.Dao().daysComplete[0]);
    // Exact equality holds because no frame runs between the press and this check, so the trusted
    // clock has not moved on since the stamp.
    EXPECT_EQ(d.Dao().lastPrizeClaimed, d.clock->Now());
    EXPECT_FALSE(Interactable(d, "DailyStreak/Panel/Close")) << "closing: the buttons wait";

    d.Press("DailyStreak/Panel/Claim");   // a second press pays nothing
    EXPECT_EQ(d.Dao().coins, coins + 250000);
    d.G().Advance(1.6);
    EXPECT_FALSE(d.At("DailyStreak").IsActive()) << "the mark lands, a second passes, the panel shrinks away";
    EXPECT_TRUE(d.At("Menu").IsActiveInHierarchy()) << "back on the menu it was opened from";

    // Opened again the same day: today's prize is claimed, and it says so.
    d.Press("BtnDaily");
    d.Press("Menu/Panel/Streak");
    d.G().Frames(1);
    EXPECT_FALSE(Interactable(d, "DailyStreak/Panel/Claim"));
    EXPECT_NE(d.TextOf("DailyStreak/Panel/Waiting").find("claimed"), std::string::npos);
    EXPECT_TRUE(d.At("DailyStreak/Panel/Days/Day1/Clear").IsActive());
    EXPECT_TRUE(d.At("DailyStreak/Panel/Days/Day3/Focus").IsActive());
    EXPECT_EQ(coinEvents, 1);
}

TEST(DailyStreak, TheSeventhDayAlsoPaysGemsAndHighlightsNoTile) {
    DailyScreens d({.before = [](DAO& dao) { dao.daysComplete = {true, true, true, true, true, true, false}; }});
    d.At("DailyStreak").SetActive(true);
    d.G().Frames(1);
    for (int day = 1; day <= 7; ++day)
        EXPECT_FALSE(d.At("DailyStreak/Panel/Days/Day" + std::to_string(day) + "/Focus").IsActive()) << day;
    const double coins = d.Dao().coins, gems = d.Dao().gems;
    d.Press("DailyStreak/Panel/Claim");
    EXPECT_EQ(d.Dao().coins, coins + 1500000);
    EXPECT_EQ(d.Dao().gems, gems + 10);
}

TEST(DailyStreak, WithoutTheTrustedTimeTheClaimWaitsAndSaysWhy) {
    DailyScreens d({.clock = false});
    d.At("DailyStreak").SetActive(true);
    d.G().Frames(1);
    EXPECT_FALSE(Interactable(d, "DailyStreak/Panel/Claim"));
    EXPECT_NE(d.TextOf("DailyStreak/Panel/Waiting"), "");
    const double coins = d.Dao().coins;
    // A real click on the disabled button, so this checks that the press itself is ignored and not
    // just how the button reports its state.
    d.Press("DailyStreak/Panel/Claim");
    EXPECT_EQ(d.Dao().coins, coins);
}

// ---- the lucky wheel

// Pearson's chi-square of counts against the probabilities p.
double ChiSquare(const std::vector<int>& counts, const std::vector<double>& p) {
    double total = 0, chi = 0;
    for (int c : counts) total += c;
    // Each choice adds its squared error over the expected count: 60 seen where 50 were expected
    // adds 100 / 50 = 2. Both lists need the same length, and a probability of zero would divide
    // by zero.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const double expected = total * p[i];
        chi += (counts[i] - expected) * (counts[i] - expected) / expected;
    }
    return chi;
}

// The draws follow the weights with the extra 1 given to the last choice:
// 50, 30, 15, 6 in 101 and 33, 65, 3 in 101. A table without the extra 1
// (or with it spread evenly) is far outside the bound.
TEST(RouletteScreen, DrawsFollowTheirWeightsWithTheExtraOneOnTheLastChoice) {
    constexpr int DRAWS = 200000;
    // 0.1 % critical values of chi-square: 16.27 with 3 degrees of freedom, 13.82 with 2.
    const std::array<float, 4> rarity = {50, 30, 15, 5};
    const std::array<float, 3> kind = {33, 65, 2};
    // A fixed seed keeps the outcome the same on each run. With a fresh seed, correct draws would
    // still go over a 0.1 % bound about once in a thousand runs and fail the test.
    Random random(20270102);
    std::vector<int> r(4), k(3);
    for (int i = 0; i < DRAWS; ++i) {
        ++r[std::size_t(RouletteScreen::WeightedDraw(rarity.data(), rarity.size(), random))];
        ++k[std::size_t(RouletteScreen::WeightedDraw(kind.data(), kind.size(), random))];
    }
    EXPECT_LT(ChiSquare(r, {50 / 101., 30 / 101., 15 / 101., 6 / 101.}), 16.27);
    EXPECT_LT(ChiSquare(k, {33 / 101., 65 / 101., 3 / 101.}), 13.82);
    // The bound tells the tables apart with room to spare: 6 / 101 of 200000 is about 11881 for
    // the last rarity, while a plain 0.05 expects 10000, and that one term already gives 1881 x
    // 1881 / 10000, about 354.
    EXPECT_GT(ChiSquare(r, {0.50, 0.30, 0.15, 0.05}), 16.27) << "the plain weights are not the odds";
    EXPECT_GT(ChiSquare(k, {0.33, 0.65, 0.02}), 13.82);
    EXPECT_GT(ChiSquare(r, {50.25 / 101, 30.25 / 101, 15.25 / 101, 5.25 / 101}), 16.27);
}

TEST(RouletteScreen, AFreeSpinCostsNothingThenGemsPayAndTheReelLandsExactlyOnThePrize) {
    DailyScreens d({.before = [](DAO& dao) {
        dao.gems = 0;
        dao.level = 3;
        dao.maxxp = 280;
        dao.hasFreeRouletteSpin = true;
    }});
    Random::Shared().Seed(5);
    int freeSpins = 0, spins = 0;
    d.G().Hub().OnFreeSpin.Subscribe(nullptr, [&] { ++freeSpins; });
    d.G().Hub().OnSpin.Subscribe(nullptr, [&] { ++spins; });
    d.Press("BtnDaily");
    d.Press("Menu/Panel/Wheel");
    d.G().Frames(1);
    auto& wheel = Of<RouletteScreen>(d, "Roulette");
    EXPECT_EQ(d.TextOf("Roulette/Panel/Spin/Text"), "Spin");
    EXPECT_FALSE(d.At("Roulette/Panel/Spin/Icon").IsActive());
    const auto box = [&d](const char* path) { return RectMath::WorldRect(d.At(std::string("Roulette/Panel/Spin") + path)); };
    EXPECT_NEAR(box("/Text").Center().x, box("").Center().x, 1) << "with no icon beside it the word is centred";

    d.Press("Roulette/Panel/Spin");
    EXPECT_EQ(freeSpins, 1);
    EXPECT_EQ(spins, 1);
    EXPECT_EQ(d.Dao().gems, 0);
    EXPECT_FALSE(d.Dao().hasFreeRouletteSpin);
    EXPECT_EQ(d.Dao().lastSpin, d.clock->Now()) << "stamped by the trusted clock";
    EXPECT_EQ(wheel.rouletteItems.size(), 70u);
    // prizeNum is cut to a whole number to index the 70 items, 0 to 69. Stopping between 50 and 68
    // gives a long run and leaves at least one item beyond the prize.
    EXPECT_GE(int(wheel.prizeNum), 50);
    EXPECT_LE(int(wheel.prizeNum), 68);
    EXPECT_FALSE(Interactable(d, "Roulette/Panel/Spin"));
    EXPECT_FALSE(Interactable(d, "Roulette/Panel/Back"));
    // Read after the press, so that what the spin cost is already off and the later difference is
    // the prize alone.
    const double coins = d.Dao().coins, gems = d.Dao().gems, xp = d.Dao().xp;
    const int prize = wheel.prizeType;
    const double value = wheel.prizeValue;

    // The reel turns for 4 seconds; the one extra frame of 1 / 60 s lets its end be handled. The
    // prize is paid at that point, while the buttons stay shut for another half second.
    d.G().Advance(4.0 + 1.0 / 60);
    EXPECT_EQ(wheel.itemContainer->rect.anchoredPosition.y, std::round(wheel.ReelY(wheel.prizeNum)));
    EXPECT_TRUE(wheel.rouletteItems[std::size_t(int(wheel.prizeNum))]->Find("Selectable")->IsActive());
    const double paid = prize == RouletteScreen::PRIZE_COINS  ? d.Dao().coins - coins
                        : prize == RouletteScreen::PRIZE_GEMS ? d.Dao().gems - gems
                                                              : d.Dao().xp - xp;
    // An experience prize can carry the player past level 3, and the difference in xp is then no
    // longer the prize, so a raised level is accepted in its place.
    EXPECT_TRUE(paid == value || (prize == RouletteScreen::PRIZE_EXP && d.Dao().level > 3)) << prize << " " << paid;
    EXPECT_FALSE(Interactable(d, "Roulette/Panel/Spin")) << "half a second more";
    d.G().Advance(0.5);
    EXPECT_TRUE(Interactable(d, "Roulette/Panel/Spin"));
    EXPECT_EQ(d.TextOf("Roulette/Panel/Spin/Text"), "100");
    EXPECT_TRUE(d.At("Roulette/Panel/Spin/Icon").IsActive());
    EXPECT_GT(box("/Text").Center().x, box("").Center().x + 10) << "the price moves aside for the gem again";

    // Paid spins: out of gems shows the offer and leaves the reel alone.
    d.Dao().gems = std::min(d.Dao().gems, 99.0);
    const float y = wheel.itemContainer->rect.anchoredPosition.y;
    d.Press("Roulette/Panel/Spin");
    EXPECT_TRUE(d.At("Roulette/Panel/OutOfGems").IsActive());
    d.G().Advance(1);
    EXPECT_EQ(wheel.itemContainer->rect.anchoredPosition.y, y);
    EXPECT_EQ(spins, 1);
    d.Press("Roulette/Panel/OutOfGems/Close");
    d.Dao().gems = 100;
    d.Press("Roulette/Panel/Spin");
    EXPECT_EQ(spins, 2);
    EXPECT_EQ(d.Dao().gems, 0) << "exactly 100 gems pay a spin";
}

// The app ends while the reel turns (closed or killed): the spin was paid,
// so the next launch pays its prize, once; a spin that ran to the end
// leaves nothing for a later launch to pay again.
TEST(RouletteScreen, ASpinCutShortByTheAppsEndIsPaidOnTheNextLaunchOnce) {
    // The folder is what carries an unfinished spin from one launch to the next: settings, screens
    // and player are made anew each time, so a prize paid later must have been read from it.
    TempFolder folder;
    // UseShared hands back the settings in use before, which are put back on the last line so that
    // later tests do not keep a pointer to a local of this one.
    DeviceSettings* before = DeviceSettings::UseShared(nullptr);
    auto launch = [&folder](DeviceSettings& settings) {
        settings.Open(folder.Path());   // what the device kept, read as a launch reads it
        DeviceSettings::UseShared(&settings);
    };
    // Each launch starts from the same purse, the base that paidSince subtracts: 1000 coins, 150
    // gems, no experience. The 150 gems cover one spin at 100. The lambda captures nothing because
    // Options::before is a plain function pointer.
    const auto wheelOpen = [](DAO& dao) {
        dao.coins = 1000;
        dao.gems = 150;
        dao.xp = 0;
        dao.level = 3;
        dao.maxxp = 280;
    };
    const auto paidSince = [](DailyScreens& d, int kind) {
        return kind == RouletteScreen::PRIZE_COINS  ? d.Dao().coins - 1000
               : kind == RouletteScreen::PRIZE_GEMS ? d.Dao().gems - 150
                                                    : d.Dao().xp;
    };
    auto spin = [](DailyScreens& d) -> RouletteScreen& {
        d.Press("BtnDaily");
        d.Press("Menu/Panel/Wheel");
        d.G().Frames(1);
        d.Press("Roulette/Panel/Spin");
        return Of<RouletteScreen>(d, "Roulette");
    };
    Random::Shared().Seed(3);
    int kind = 0;
    double value = 0;
    {
        // Declared before the screens, so it is destroyed after them and they can use it to their
        // end.
        DeviceSettings settings;
        launch(settings);
        DailyScreens d({.before = wheelOpen});
        RouletteScreen& wheel = spin(d);
        kind = wheel.prizeType;
        value = wheel.prizeValue;
        // A prize of 0 would let the check on the next launch pass with nothing paid.
        ASSERT_GT(value, 0);
        d.G().Advance(2);   // half-way round: the app ends here
        // The price goes at the press, the prize at the end: with a gem prize the purse reads 150
        // - 100 = 50, hence -100, and with the other kinds their balance has not changed.
        EXPECT_EQ(paidSince(d, kind), kind == RouletteScreen::PRIZE_GEMS ? -100 : 0) << "nothing won yet";
    }
    {
        DeviceSettings settings;
        launch(settings);
        DailyScreens d({.before = wheelOpen});
        d.G().Frames(1);
        EXPECT_EQ(paidSince(d, kind), value) << "the next launch pays the prize of the spin cut short";
        RouletteScreen& wheel = spin(d);   // and a spin that runs to its end
        kind = wheel.prizeType;
        // Past the 4 seconds of turning and the half second after it, so this spin has run its
        // full course before the app ends.
        d.G().Advance(4.6);
    }
    DeviceSettings settings;
    launch(settings);
    DailyScreens d({.before = wheelOpen});
    d.G().Frames(1);
    EXPECT_EQ(paidSince(d, RouletteScreen::PRIZE_COINS), 0);
    EXPECT_EQ(paidSince(d, RouletteScreen::PRIZE_GEMS), 0);
    EXPECT_EQ(paidSince(d, RouletteScreen::PRIZE_EXP), 0);
    DeviceSettings::UseShared(before);
}

TEST(RouletteScreen, PrizesComeFromTheTable) {
    ScopedGameState state;
    state.State().maxxp = 280;
    EXPECT_DOUBLE_EQ(RouletteScreen::PrizeOf(3, RouletteScreen::PRIZE_EXP).value, 28);
    EXPECT_DOUBLE_EQ(RouletteScreen::PrizeOf(0, RouletteScreen::PRIZE_COINS).value, 1000000);
    EXPECT_DOUBLE_EQ(RouletteScreen::PrizeOf(2, RouletteScreen::PRIZE_GEMS).value, 200);
}

TEST(BtnRoulette, OpensAtLevelThreeAndSaysWhetherTheFreeSpinWaits) {
    DailyScreens d({.before = [](DAO& dao) { dao.level = 2; }});
    d.Press("BtnDaily");
    d.G().Frames(1);
    EXPECT_EQ(d.TextOf("Menu/Panel/Wheel/Text"), "Level 3");
    EXPECT_FALSE(Interactable(d, "Menu/Panel/Wheel"));
    {  // the same words in Portuguese
        const std::string table = LocalizationManager::ReadTable(std::string(SCRATCH_SOURCE_DIR) + "/assets/text/Dictionary.csv");
        Object* words = d.G().scene.CreateObject("Localization");
        words->AddComponent<LocalizationManager>(table, "en_US");
        d.Dao().language = "pt_br";
        d.G().Hub().CallLanguageSelected();
        d.G().Hub().CallLevelUp();  // the button's refresh, now that the table speaks Portuguese
        EXPECT_EQ(d.TextOf("Menu/Panel/Wheel/Text"), "Level 3");
        words->Destroy();
        d.Dao().language = "en_us";
        d.G().Frames(1);
    }
    d.Dao().level = 3;
    // The level is a plain field, and the button reads it again when the event is raised; the free
    // spin below is picked up the same way through the last-login event.
    d.G().Hub().CallLevelUp();
    EXPECT_TRUE(Interactable(d, "Menu/Panel/Wheel"));
    EXPECT_EQ(d.TextOf("Menu/Panel/Wheel/Text"), "Lucky Wheel!");
    d.Dao().hasFreeRouletteSpin = true;
    d.G().Hub().CallUpdateLastLogin();
    EXPECT_EQ(d.TextOf("Menu/Panel/Wheel/Text"), "Free Spin!");
}

// ---- daily quests

TEST(DailyQuestScreen, QuestsFollowTheDaysCountersAndPayOnce) {
    DailyScreens d;
    auto& screen = Of<DailyQuestScreen>(d, "DailyQuests");
    ASSERT_TRUE(d.At("DailyQuests/Panel/List/Quest5").IsActive());
    const double coins = d.Dao().coins, gems = d.Dao().gems;
    // (Scratching counts the cards, as the hub's tests show; here the counter is set directly.)
    auto cards = [&](int n) {
        d.Dao().dailyCardsPlayed = n;
        d.G().Hub().CallUpdateQuests();
    };
    // 19, 20 and 21 stand round the target of 20: not done, done and paid, then still paid once
    // even though UpdateProgress is also called directly. The panel is activated further down, so
    // the quests are followed and paid without the test having opened it.
    cards(19);
    EXPECT_FALSE(screen.quests[0].isComplete);
    EXPECT_EQ(screen.quests[0].currentProgress, 19);
    cards(20);
    EXPECT_TRUE(screen.quests[0].isComplete);
    EXPECT_EQ(d.Dao().coins, coins + 50000);
    cards(21);
    screen.UpdateProgress();
    EXPECT_EQ(d.Dao().coins, coins + 50000) << "paid once";

    d.Dao().dailyCoinsWon = 1250000;   // a total jumps past its target
    d.G().Hub().CallUpdateQuests();
    EXPECT_EQ(d.Dao().gems, gems + 5);
    d.At("DailyQuests").SetActive(true);
    d.G().Frames(1);
    // The counter holds 1.25 million, but the progress shown stops at the target.
    EXPECT_EQ(d.TextOf("DailyQuests/Panel/List/Quest3/Progress"), "1M / 1M");
    EXPECT_TRUE(d.At("DailyQuests/Panel/List/Quest3/Checkmark").IsActive());
    EXPECT_EQ(d.TextOf("DailyQuests/Panel/List/Quest2/Progress"), "0 / 5");

    // ResetDay clears the counters in the player state; the screen's own quests start again when
    // the event that follows makes it look at them.
    DailyQuestScreen::ResetDay(d.Dao());
    d.G().Hub().CallUpdateQuests();
    EXPECT_FALSE(screen.quests[0].isComplete) << "a new day starts the quests again";
    EXPECT_EQ(d.Dao().dailyCardsPlayed, 0);
}

// ---- the timed bonus

TEST(MoneyBonus, OpensAfterFiveMinutesAndAgainFifteenAfterEachCollection) {
    DailyScreens d({.before = [](DAO& dao) { dao.level = 54; }});
    const std::string timer = "Menu/Panel/Bonus/Timer";
    EXPECT_EQ(d.TextOf(timer), "05:00");
    EXPECT_EQ(d.TextOf("Menu/Panel/Bonus/Value"), "40,000");
    EXPECT_FALSE(Interactable(d, "Menu/Panel/Bonus"));
    // 299.5 of the 300 seconds leave half a second, shown rounded up as 00:01; 0.6 more passes the
    // end.
    d.G().Advance(299.5);
    EXPECT_EQ(d.TextOf(timer), "00:01");
    d.G().Advance(0.6);
    EXPECT_EQ(d.TextOf(timer), "Avaliable!");
    EXPECT_EQ(Of<Text>(d, timer).color, (Color{53 / 255.f, 229 / 255.f, 59 / 255.f, 1}));
    EXPECT_TRUE(Interactable(d, "Menu/Panel/Bonus"));

    // At level 70 the table's steps would give 50000, so the 40000 paid below shows that the
    // amount was settled at level 54.
    d.Dao().level = 70;   // a level-up in the run does not change the amount
    int coinEvents = 0;
    d.G().Hub().OnAddCoins.Subscribe(nullptr, [&] { ++coinEvents; });
    const double coins = d.Dao().coins;
    d.Press("BtnDaily");
    d.Press("Menu/Panel/Bonus");
    EXPECT_EQ(d.Dao().coins, coins + 40000);
    EXPECT_EQ(coinEvents, 1);
    EXPECT_EQ(d.Dao().bonusCoins, 1);
    EXPECT_EQ(d.TextOf(timer), "15:00");
    EXPECT_EQ(Of<Text>(d, timer).color, Color::White());
    EXPECT_FALSE(Interactable(d, "Menu/Panel/Bonus"));
    d.Press("Menu/Panel/Bonus");
    EXPECT_EQ(coinEvents, 1);
}

TEST(MoneyBonus, TheLayoutMaySetBothWaitsUpToADay) {
    MoneyBonus bonus;
    bonus.Configure(LayoutProps(nlohmann::json{{"firstWait", 2.5}, {"coolDownTime", 60}}, "MoneyBonus"));
    EXPECT_EQ(bonus.firstWait, 2.5f);
    EXPECT_EQ(bonus.coolDownTime, 60);
    // One wait below zero and one a single second over the 86400 of a day; both must be refused
    // when the layout is read, not during play.
    for (const nlohmann::json& bad : {nlohmann::json{{"firstWait", -1}}, nlohmann::json{{"coolDownTime", 86401}}})
        EXPECT_THROW(bonus.Configure(LayoutProps(bad, "MoneyBonus")), LayoutError) << bad.dump();
}

TEST(MoneyBonus, TheAmountGrowsWithTheLevelUpToItsCap) {
    // The rows fit 15000 plus 2500 for each five full levels. Level 54 has ten such steps, giving
    // 40000; 269 has 53, giving 147500; 270 reaches 150000, where the amount stays.
    const std::map<int, double> table = {{0, 15000}, {4, 15000}, {10, 20000}, {54, 40000}, {269, 147500}, {270, 150000}, {100000, 150000}};
    for (auto [level, amount] : table) EXPECT_EQ(MoneyBonus::BonusFor(level), amount) << level;
    // These rows fit dropping the fraction and counting one second more: 59.5 becomes 60, shown as
    // 01:00, and 0 still shows 00:01.
    EXPECT_EQ(MoneyBonus::TimeText(299.99f), "05:00");
    EXPECT_EQ(MoneyBonus::TimeText(0.0f), "00:01");
    EXPECT_EQ(MoneyBonus::TimeText(59.5f), "01:00");
}

}  // namespace

namespace {
// Play counts the day: cards as scratching starts, coins won, wins and big
// wins as each card is settled, each change heard as OnUpdateQuests.
TEST(DailyCounters, PlayCountsTheDayAndRaisesTheQuestUpdate) {
    GameScreen g({.seed = 11, .coins = 10'000'000});
    int updates = 0;
    g.Hub().OnUpdateQuests.Subscribe(nullptr, [&] { ++updates; });
    double bets = 0;
    const double coins = g.Dao().coins;
    const int wins = g.Dao().winsNumber;
    for (int card = 0; card < 12; ++card) {
        bets += g.Controller().currentBet;
        g.PlayCard();
        g.Advance(6);   // past any celebration
        if (g.Controller().currentState == GameController::STATE_COMPLETED) g.Controller().NextCard();
        g.Frames(1);
    }
    EXPECT_EQ(g.Dao().dailyCardsPlayed, 12);
    EXPECT_EQ(g.Dao().dailyWins, g.Dao().winsNumber - wins);
    EXPECT_GT(g.Dao().dailyCoinsWon, 0);
    // Ties the balance to the counter: the money must be the start less 12 bets plus
    // dailyCoinsWon, so a win paid but not counted, or counted but not paid, breaks it.
    EXPECT_DOUBLE_EQ(g.Dao().coins, coins - bets + g.Dao().dailyCoinsWon);
    EXPECT_LE(g.Dao().dailyBigWins, g.Dao().dailyWins);
    EXPECT_EQ(updates, 24) << "one when each card starts, one when it is settled";
}
}  // namespace
