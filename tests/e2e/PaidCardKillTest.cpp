// A paid card survives the app being killed mid-card: a child process
// launches on a data folder, scratches into a winning card (the bet is paid)
// and is killed with SIGKILL; the next launch on that folder settles the
// card, once: the record holds the paid-down coins plus the card's payout,
// the lobby says so, and a further launch pays nothing more.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iomanip>
#include <sstream>

#include "engine/scratch/ScratchSurface.h"
#include "engine/time/Random.h"
#include "game/core/DAO.h"
#include "game/play/PaidCard.h"
#include "game/progression/BetChoose.h"
#include "game/ui/DeviceSettings.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/e2e/Launch.h"
#include "tests/platform/cloud/CloudTestSupport.h"

namespace {
constexpr const char* DIR_SETTING = "SCRATCH_PAID_CARD_DIR";
constexpr const char* PAID_FILE = "paid.txt";   // the child's account of the card: coins after the bet, then the card

bool Settled() { return !ScreenTransitionManager::instance->istransition; }

// Settings of the data folder, read as a launch reads them.
struct DeviceOf {
    DeviceSettings settings;
    DeviceSettings* before;
    explicit DeviceOf(const std::string& dir) : before(DeviceSettings::UseShared(&settings)) { settings.Open(dir); }
    ~DeviceOf() { DeviceSettings::UseShared(before); }
};
}  // namespace

// Run only as the child of the test below: it never returns.
TEST(PaidCardKill, DISABLED_ChildPaysACardAndIsKilled) {
    const std::string dir = cloudtest::ChildSetting(DIR_SETTING);
    ASSERT_FALSE(dir.empty());
    DeviceOf device(dir);
    Launch l(dir);
    ASSERT_TRUE(l.started);
    ASSERT_TRUE(l.HomeShown());
    ASSERT_TRUE(l.Until([&] { return Settled(); }));
    ASSERT_TRUE(l.canvas->Find("Lobby/Content/Catalog/Viewport/Content/Double0/Up")->GetComponent<Button>()->Press());
    ASSERT_TRUE(l.Until([&] { return BetChooseScreen::instance->IsShown() && Settled(); }));
    ASSERT_TRUE(BetChooseScreen::instance->Tier(0)->Owner()->GetComponent<Button>()->Press());
    GameController& game = *GameController::instance;
    ASSERT_TRUE(l.Until([&] { return game.IsShown() && Settled(); }));
    for (uint64_t seed = 1; !game.winnerCard || game.ThisCard().copies == 0; ++seed) {  // a card that pays
        ASSERT_LT(seed, 1000u);
        Random::Shared().Seed(seed);
        game.Init();
    }
    ScratchSurface* s = game.card;
    for (int y = 0; y < s->Height() / 4; y += 4) s->EraseLine({0, float(y)}, {float(s->Width()), float(y)});
    ASSERT_TRUE(l.Until([&] { return game.currentState == GameController::STATE_STARTED; }));
    const double coins = DAO::instance->coins;
    // The record's writes are queued on the disk as they are made: the payment is kept when the end comes.
    std::ofstream(dir + "/" + PAID_FILE) << std::setprecision(17) << coins << '\n' << game.ThisCard().ToText() << '\n';
    raise(SIGKILL);
}

TEST(PaidCardKill, APaidCardIsSettledOnceAfterTheAppIsKilled) {
    TempFolder folder;
    ASSERT_EQ(cloudtest::RunChild("PaidCardKill.DISABLED_ChildPaysACardAndIsKilled", {{DIR_SETTING, folder.Path()}}),
              128 + SIGKILL);
    std::ifstream paid(folder / PAID_FILE);
    double coins = 0;
    std::string text;
    ASSERT_TRUE(paid >> coins) << "the child got as far as the payment";
    std::getline(paid >> std::ws, text);
    double settled = 0;
    {
        DeviceOf device(folder.Path());
        Launch l(folder.Path());
        ASSERT_TRUE(l.HomeShown());
        const std::optional<PaidCard> card = PaidCard::FromText(text);
        ASSERT_TRUE(card) << text;
        const double payout = card->copies * card->bet * DAO::instance->prizeWinMultiplier[size_t(card->prizeIcon)];
        ASSERT_GT(payout, 0);
        EXPECT_EQ(DAO::instance->coins, coins + payout) << "the killed card's payout, on the coins its bet left";
        Object* note = l.canvas->Find(std::string("Lobby/") + PlayerStart::SETTLED_CARD);
        ASSERT_TRUE(note && note->IsActiveSelf()) << "the player is told";
        settled = DAO::instance->coins;
    }
    DeviceOf device(folder.Path());
    Launch l(folder.Path());
    ASSERT_TRUE(l.HomeShown());
    EXPECT_EQ(DAO::instance->coins, settled) << "paid once";
    Object* note = l.canvas->Find(std::string("Lobby/") + PlayerStart::SETTLED_CARD);
    EXPECT_FALSE(note && note->IsActiveSelf());
}
