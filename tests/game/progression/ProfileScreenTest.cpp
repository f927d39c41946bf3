// The profile statistics screen on its shipped layout: every row from the
// player state, the experience percentage cut towards zero, the coming
// level-up's reward rows, and the rows that follow their events while the
// screen is hidden.
#include <gtest/gtest.h>

#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/progression/ProfileScreen.h"
#include "game/screens/Screens.h"
#include "tests/support/GameState.h"

namespace {
struct Profile : ::testing::Test {
    // Declared before the scene, so it is destroyed after it: the DAO and hub are still there
    // while the scene's objects go away.
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = nullptr;
    Object* screen = nullptr;
    Object* avatar = nullptr;
    Object* border = nullptr;

    // The values are picked to tell neighbouring results apart: 139 of 280 is 49.6 percent, which
    // reads 49% when cut and 50% when rounded, and the coins carry a half.
    void SetUp() override {
        DAO& dao = state.State();
        dao.level = 9;
        dao.xp = 139;
        dao.maxxp = 280;
        dao.coins = 148749.5;
        dao.gems = 7;
        dao.cardsPlayed = 42;
        dao.jackpotsNumber = 2;
        dao.winsNumber = 11;
        dao.biggestWin = 250000;
        dao.playerName = "Ana";
        avatar = scene.CreateObject("Avatar");
        avatar->AddComponent<Image>()->sprite = "avatarAtlas/Avatar_03";
        border = scene.CreateObject("Border");
        border->AddComponent<Image>()->sprite = "borderAtlas/Border_silver1";
        // The DAO points at these two scene objects as the source pictures; they stand outside the
        // screen, which shows their sprites in images of its own.
        dao.playerAvatar = avatar;
        dao.playerBorder = border;
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        // The component types are registered before the layout is loaded.
        Screens::RegisterComponents(ComponentRegistry::Global());
        screen = Screens::LoadLayout(*canvas, Screens::LayoutDir() + "/profile.json", nullptr);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // screen without checking it.
        ASSERT_NE(screen, nullptr);
        screen->SetActive(true);
        scene.Step(1.0 / 60);
    }
    // A missing object or one without a Text gives "(none)", which turns a wrong path into a
    // readable mismatch rather than a crash.
    std::string TextOf(const char* path) const {
        Object* o = screen->Find(path);
        return o && o->GetComponent<Text>() ? o->GetComponent<Text>()->GetText() : "(none)";
    }
    // Unlike TextOf, this needs the path to exist and to hold an Image.
    std::string SpriteOf(const char* path) const { return screen->Find(path)->GetComponent<Image>()->sprite; }
};

// 279.9 of 280 is 99.96 percent and still reads 99%, so 100% appears only when the bar is full. A
// needed amount of zero gives 0% instead of a division by zero.
TEST(ProfilePercentTest, IsTheFractionCutTowardsZero) {
    struct Case {
        double xp, maxxp;
        const char* text;
    };
    for (const Case& c : {Case{139, 280, "49%"}, Case{0, 280, "0%"}, Case{279.9, 280, "99%"}, Case{280, 280, "100%"},
                          Case{5, 0, "0%"}})
        EXPECT_EQ(ProfileScreen::PercentText(c.xp, c.maxxp), c.text) << c.xp << " / " << c.maxxp;
}

TEST_F(Profile, ShowsEveryRowOfThePlayerState) {
    using P = ProfileScreen::Paths;
    EXPECT_EQ(TextOf(P::LEVEL), "9");
    EXPECT_EQ(TextOf(P::LEVEL2), "9");
    EXPECT_EQ(TextOf(P::PERCENT), "49%");
    // The bar takes the exact fraction, about 0.4964; only the text beside it is cut to a whole
    // percent.
    EXPECT_NEAR(screen->Find(P::XP_BAR)->GetComponent<Slider>()->Value(), 139.0 / 280, 1e-6);
    EXPECT_EQ(TextOf(P::NAME), "Ana");
    // The balance keeps its half here, where the top bar would round it to a whole number.
    EXPECT_EQ(TextOf(P::COINS), "148749.5");
    EXPECT_EQ(TextOf(P::GEMS), "7");
    EXPECT_EQ(TextOf(P::CARDS), "42");
    EXPECT_EQ(TextOf(P::JACKPOTS), "2");
    EXPECT_EQ(TextOf(P::WINS), "11");
    EXPECT_EQ(TextOf(P::BIGGEST_WIN), "250000");
    EXPECT_EQ(SpriteOf(P::AVATAR), "avatarAtlas/Avatar_03");
    EXPECT_EQ(SpriteOf(P::BORDER), "borderAtlas/Border_silver1");
}

TEST_F(Profile, RewardRowsAreThoseOfTheComingLevelUp) {
    Object* rows = screen->Find(ProfileScreen::Paths::REWARD_CONTAINER);
    auto values = [&] {
        std::vector<std::string> out;
        for (const RewardRows::Row& r : RewardRows::Read(*rows)) out.push_back(r.value);
        return out;
    };
    // Leaving level 9: the base, the gem row, the bonus of ten times the base.
    EXPECT_EQ(values(), (std::vector<std::string>{FormatNumber::ToKMB(193500), "3", FormatNumber::ToKMB(1935000)}));
    for (const auto& child : rows->Children()) {
        // Objects marked for destruction can still be listed among the children, so they are left
        // out of the scale check.
        if (child->IsDestroying()) continue;
        EXPECT_FLOAT_EQ(child->rect.localScale.x, ProfileScreen::ROW_SCALE);
    }

    // The level is written without an event, so the rows change only because hiding and showing
    // the screen rebuilds them. Leaving level 10 pays the base row alone.
    state.State().level = 10;
    screen->SetActive(false);
    screen->SetActive(true);
    scene.Step(1.0 / 60);
    EXPECT_EQ(values(), (std::vector<std::string>{FormatNumber::ToKMB(216500)}));
}

TEST_F(Profile, BalancesAndAvatarFollowTheirEventsWhileHidden) {
    screen->SetActive(false);
    GameFunctions::AddCoins(0.5);
    GameFunctions::AddGems(3);
    avatar->GetComponent<Image>()->sprite = "avatarAtlas/Avatar_09";
    state.Hub().CallUpdateAvatar();
    state.State().xp = 270;  // experience waits for the next showing
    EXPECT_EQ(TextOf(ProfileScreen::Paths::COINS), "148750");
    EXPECT_EQ(TextOf(ProfileScreen::Paths::GEMS), "10");
    EXPECT_EQ(SpriteOf(ProfileScreen::Paths::AVATAR), "avatarAtlas/Avatar_09");
    // Still the figure from the last showing, because writing xp raises nothing.
    EXPECT_EQ(TextOf(ProfileScreen::Paths::PERCENT), "49%");
    screen->SetActive(true);
    scene.Step(1.0 / 60);
    // Showing the screen reads the experience again: 270 of 280 is 96.4 percent, cut to 96%.
    EXPECT_EQ(TextOf(ProfileScreen::Paths::PERCENT), "96%");
}
}  // namespace
