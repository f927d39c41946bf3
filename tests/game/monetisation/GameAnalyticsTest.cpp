// The click events: each operation logs its own event with one integer
// parameter of the same name and value 1; a layout binds an operation to a
// button by name.
#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "game/monetisation/GameAnalytics.h"
#include "tests/game/monetisation/MonetisationFixture.h"

// Looks up each click operation by name, calls it and compares what a recording analytics service
// received with the expected event; an unknown name has to give null. The second test goes the
// whole way from the name set on a component, through the binding on the first scene step, to a
// click on its button.
TEST(GameAnalytics, EachOperationLogsItsClickEvent) {
    const std::pair<const char*, const char*> cases[] = {
        {"ClickBtnCoins", "click_btn_coins"},
        {"ClickBtnGems", "click_btn_gems"},
        {"ClickBtnShop", "click_btn_shop"},
        {"ClickBtnEditProfileOptions", "click_btn_editprofile_options"},
        {"ClickBtnEditProfilePen", "click_btn_editprofile_pen"},
        {"ClickBtnEditProfileGreen", "click_btn_editprofile_green"},
        {"ClickBtnSelectAvatarGreen", "click_btn_selectavatar_green"},
        {"ClickBtnSelectAvatarEditProfile", "click_btn_selectavatar_editprofile"},
        {"ClickBtnSelectAvatarFlag", "click_btn_selectavatar_flag"},
        {"ClickBtnProfile", "click_btn_profile"},
        {"ClickBtnStatistics", "click_btn_profile_statistics"},
        {"ShowNoMoneyBanner", "banner_nomoney_show"},
        {"ClickNoMoneyBanner", "banner_nomoney_click"},
    };
    for (const auto& [operation, event] : cases) {
        // A new recorder for each operation, so the count of one below covers this operation
        // alone.
        RecordingAnalytics analytics;
        auto op = GameAnalytics::Operation(operation);
        ASSERT_NE(op, nullptr) << operation;
        op();
        ASSERT_EQ(analytics.events.size(), 1u) << operation;
        EXPECT_EQ(analytics.events[0].name, event);
        ASSERT_EQ(analytics.events[0].parameters.size(), 1u);
        EXPECT_EQ(analytics.events[0].parameters[0].name, event);
        // Comparing as AnalyticsValue checks the type along with the value: a double 1.0 would not
        // be equal.
        EXPECT_EQ(analytics.events[0].parameters[0].value, AnalyticsValue(std::int64_t{1}));
    }
    EXPECT_EQ(GameAnalytics::Operation("ClickBtnNothing"), nullptr);
}

TEST(GameAnalytics, ABoundButtonLogsOnItsClick) {
    MonetisationFixture f;
    Object* o = f.scene.CreateObject("BtnShop");
    Button* button = o->AddComponent<Button>();
    GameAnalytics* bound = o->AddComponent<GameAnalytics>();
    // The name must be set before the first step of the scene, when the button is bound.
    bound->click = "ClickBtnShop";
    f.scene.Advance(0.05);   // first run: binds
    button->onClick.Invoke();
    EXPECT_EQ(f.analytics.CountEvents("click_btn_shop"), 1);
}
