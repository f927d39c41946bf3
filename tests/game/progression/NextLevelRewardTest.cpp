// The next-level forecast on the real layout: the coming level and its
// rewards, kept up to date by level-ups, icons at half their picture's
// size, and the tooltip's fade in and out.
#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Object.h"
#include "engine/tween/TweenTargets.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/progression/LevelUpController.h"
#include "game/progression/LevelUpScreen.h"
#include "game/progression/NextLevelReward.h"
#include "game/progression/RewardRows.h"
#include "tests/game/screens/RewardScreensFixture.h"

namespace {
using Row = RewardRows::Row;
// Expected rows go through the same number formatting as the screen, so the comparison is between
// texts and not amounts.
Row Gold(double v, bool bonus = false) { return {RewardRows::GOLD_ICON, FormatNumber::ToKMB(v), bonus}; }
Row Gems() { return {RewardRows::GEM_ICON, "3", true}; }
}  // namespace

// Every level-up pays a base amount of gold. Leaving level 9 adds gems and ten times the base
// (1935000 for 193500), and leaving level 4 adds only the tenfold row (830000 for 83000).
TEST(NextLevelReward, ForecastsTheComingLevelUp) {
    RewardScreens r;
    NextLevelReward& f = r.Forecast();
    EXPECT_EQ(f.nextLevel, 2);
    EXPECT_EQ(f.nextLevelTxt->GetText(), "2");
    // The order counts: level 10 with one row follows level 9 with three, so rows left over from
    // the earlier forecast would show up as a mismatch.
    const struct { int level; std::vector<Row> rows; } cases[] = {
        {9, {Gold(193500), Gems(), Gold(1935000, true)}},
        {10, {Gold(216500)}},
        {4, {Gold(83000), Gold(830000, true)}},
        {1, {Gold(20300)}},
    };
    for (const auto& c : cases) {
        // Writing the level raises no event, so UpdateLevel has to be called for the forecast to
        // follow.
        r.g.Dao().level = c.level;
        f.UpdateLevel();
        EXPECT_EQ(f.nextLevel, c.level + 1);
        EXPECT_EQ(f.nextLevelTxt->GetText(), std::to_string(c.level + 1));
        EXPECT_EQ(RewardRows::Read(*f.rewardContainer), c.rows) << "at level " << c.level;
    }
}

TEST(NextLevelReward, ALevelUpMovesTheForecastOn) {
    RewardScreens r;
    r.g.Dao().level = 8;
    // The level was set by hand, so the experience it needs must be set to match. AddExp with that
    // whole amount then lifts level 8 to 9.
    r.g.Dao().maxxp = r.Rules().NextLevelExp();
    r.Forecast().UpdateLevel();
    GameFunctions::AddExp(r.g.Dao().maxxp);
    // Level 9 is reached, so the coming level is 10. UpdateLevel last ran at level 8, so this text
    // can only come from the level-up itself.
    EXPECT_EQ(r.Forecast().nextLevelTxt->GetText(), "10");
    EXPECT_EQ(RewardRows::Read(*r.Forecast().rewardContainer), (std::vector<Row>{Gold(193500), Gems(), Gold(1935000, true)}));
}

TEST(NextLevelReward, RowIconsTakeTheirPicturesSizeHalvedInTheForecast) {
    // Assets is shared by the whole test program, so the pictures swapped in below have to be
    // taken out again at the end.
    Assets& assets = Assets::Get();
    const bool hadArt = !assets.AtlasNames("uiAtlas").empty();
    // Holds copies of the real icons, because adding a sprite under the same name replaces what
    // the atlas had.
    std::vector<Sprite> kept;
    for (const char* name : {RewardRows::GOLD_ICON, RewardRows::GEM_ICON})
        if (const Sprite* s = assets.FindInAtlas("uiAtlas", name)) kept.push_back(*s);
    // Both icons become 100 by 80, a size with unequal sides, so swapped width and height would be
    // noticed. The forecast must show 50 by 40.
    for (const char* name : {RewardRows::GOLD_ICON, RewardRows::GEM_ICON})
        assets.AddToAtlas("uiAtlas", Sprite{name, std::make_shared<Pixels>(100, 80), 1, {}});
    {
        // Lives in its own block so that the screens are gone before the atlas is restored.
        RewardScreens r;
        r.g.Dao().level = 9;
        r.Forecast().UpdateLevel();
        // The loop below skips null rows and would pass with none at all; a third row proves that
        // level 9 filled the list.
        ASSERT_NE(r.Forecast().rewards[2], nullptr);
        for (Object* row : r.Forecast().rewards)
            if (row) {
                EXPECT_EQ(row->Find("Icon")->rect.sizeDelta, Vec2(50, 40));
            }
        // The inner assignment sets the needed experience and passes the same amount on, which is
        // exactly one level-up and fills the level-up screen's rows.
        GameFunctions::AddExp(r.g.Dao().maxxp = r.Rules().NextLevelExp());
        for (Object* row : r.LevelUp().rewards)
            if (row) {
                EXPECT_EQ(row->Find("Icon")->rect.sizeDelta, Vec2(100, 80)) << "the level-up screen: full size";
            }
        EXPECT_NE(r.LevelUp().rewards[2], nullptr);
    }
    // With no art beforehand everything is cleared; otherwise the kept icons go back over the test
    // ones.
    if (!hadArt) assets.Clear();
    for (const Sprite& s : kept) assets.AddToAtlas("uiAtlas", s);
}

// Checks at 0.1 and 0.25 seconds bracket the fade: part way at the first, finished at the second.
TEST(NextLevelReward, TheTooltipFadesInAndOut) {
    RewardScreens r;
    NextLevelReward& f = r.Forecast();
    Object& tooltip = *f.tooltipBox;
    EXPECT_FALSE(tooltip.IsActiveSelf());
    EXPECT_FALSE(f.isShowingToolTip);

    r.g.Press(RewardScreens::FORECAST);
    EXPECT_TRUE(f.isShowingToolTip);
    r.g.Advance(0.1);
    EXPECT_TRUE(tooltip.IsActiveInHierarchy());
    EXPECT_GT(TweenTargets::GetAlpha(tooltip), 0.f);
    EXPECT_LT(TweenTargets::GetAlpha(tooltip), 1.f);
    r.g.Advance(0.15);
    EXPECT_FLOAT_EQ(TweenTargets::GetAlpha(tooltip), 1);

    r.g.Press(RewardScreens::FORECAST);
    EXPECT_FALSE(f.isShowingToolTip);
    r.g.Advance(0.1);
    // The box must stay active until the fade out ends, or it would vanish at once instead of
    // fading.
    EXPECT_TRUE(tooltip.IsActiveSelf()) << "visible while it fades";
    r.g.Advance(0.15);
    EXPECT_FALSE(tooltip.IsActiveSelf());
    EXPECT_FLOAT_EQ(TweenTargets::GetAlpha(tooltip), 0);
}

// The third toggle comes 0.1 seconds into the fade out, whose end would switch the box off. That
// pending step must not take effect once the box is shown again.
TEST(NextLevelReward, ShowingAgainDuringTheFadeOutKeepsItShown) {
    RewardScreens r;
    NextLevelReward& f = r.Forecast();
    f.ToggleToolTip();
    r.g.Advance(0.25);
    f.ToggleToolTip();
    r.g.Advance(0.1);
    f.ToggleToolTip();  // back before the fade out has hidden it
    // Long enough to pass the moment when the interrupted fade out would have hidden the box.
    r.g.Advance(0.5);
    EXPECT_TRUE(f.isShowingToolTip);
    EXPECT_TRUE(f.tooltipBox->IsActiveSelf());
    EXPECT_FLOAT_EQ(TweenTargets::GetAlpha(*f.tooltipBox), 1);
}
