// A scripted session (cards played on the real game screen, the click
// operations, a rewarded video) whose every logged event is checked against
// the catalogue: its name, its parameter's name and the parameter's type,
// on both services; and every catalogue moment of the session occurs.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "engine/widgets/Button.h"
#include "game/play/GameController.h"
#include "game/monetisation/GameAnalytics.h"
#include "game/monetisation/WatchVideo.h"
#include "platform/ads/SandboxAds.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {
// Checks logged analytics events against a table of allowed names, parameters and value types. The
// test drives the game screen, calls the click operations and runs a rewarded video on its own ad
// service, while the fixture records what is logged. Only then does it walk the records, first
// those of the main service and then those of the second, so an event logged at any point of the
// session has to be known.
enum class Kind { Text, Int, Double };

// Whatever is neither a string nor a 64-bit integer counts as Double, so a further type in the
// variant would need its own line here.
Kind KindOf(const AnalyticsValue& v) {
    if (std::holds_alternative<std::string>(v)) return Kind::Text;
    if (std::holds_alternative<std::int64_t>(v)) return Kind::Int;
    return Kind::Double;
}

// An entry without a parameter keeps Kind::Int, which is not read, since the check moves on before
// it compares kinds.
struct Entry {
    std::optional<std::string> parameter;   // none: no parameter
    Kind kind = Kind::Int;
};

// The first service's catalogue; "card_" + a game's name and the video events are matched apart.
const std::map<std::string, Entry>& Catalogue() {
    // Built on the first call and kept, so iterators from separate calls belong to the same map
    // and can be compared.
    static const std::map<std::string, Entry> c = {
        {"screen_view", {"screen_name", Kind::Text}},
        {"cards_played", {std::nullopt}},
        {"coins_bet", {"coins_bet", Kind::Double}},
        {"coins_earned", {"coins_earned", Kind::Double}},
        {"wins", {"qtd", Kind::Int}},
        {"cards_finished", {"cards_finished", Kind::Int}},
        {"card_bought_gems", {"card_bought_gems_name", Kind::Text}},
        {"bonus_coins", {"bonus_coins", Kind::Int}},
        {"spin_roulette", {"roulette_type", Kind::Text}},
        {"roulette_out_of_gems", {"roulette_out_of_gems", Kind::Int}},
        {"spin_roulette_prize", {"roulette_prize_type", Kind::Text}},
        {"click_btn_coins", {"click_btn_coins", Kind::Int}},
        {"click_btn_gems", {"click_btn_gems", Kind::Int}},
        {"click_btn_shop", {"click_btn_shop", Kind::Int}},
        {"click_btn_editprofile_options", {"click_btn_editprofile_options", Kind::Int}},
        {"click_btn_editprofile_pen", {"click_btn_editprofile_pen", Kind::Int}},
        {"click_btn_editprofile_green", {"click_btn_editprofile_green", Kind::Int}},
        {"click_btn_selectavatar_green", {"click_btn_selectavatar_green", Kind::Int}},
        {"click_btn_selectavatar_editprofile", {"click_btn_selectavatar_editprofile", Kind::Int}},
        {"click_btn_selectavatar_flag", {"click_btn_selectavatar_flag", Kind::Int}},
        {"click_btn_profile", {"click_btn_profile", Kind::Int}},
        {"click_btn_profile_statistics", {"click_btn_profile_statistics", Kind::Int}},
        {"banner_nomoney_show", {"banner_nomoney_show", Kind::Int}},
        {"banner_nomoney_click", {"banner_nomoney_click", Kind::Int}},
    };
    return c;
}
constexpr const char* VIDEO_EVENT = "video_shop";
}  // namespace

TEST(AnalyticsCatalogue, EveryEventOfAScriptedSessionIsInTheCatalogue) {
    GameScreen g({.seed = 3, .coins = 1e9});
    g.Frames(2);
    for (int card = 0; card < 6; ++card) {
        g.PlayCard();
        g.CloseCelebration();
        g.Advance(3);
        if (g.ButtonAt(GameController::Paths::BTN_NEXT).IsInteractable()) g.Press(GameController::Paths::BTN_NEXT);
        g.Frames(2);
    }
    // Operation gives null for a name it does not know and the result is called unchecked, so this
    // list may hold only known names.
    for (const char* op : {"ClickBtnCoins", "ClickBtnGems", "ClickBtnShop", "ClickBtnEditProfileOptions",
                           "ClickBtnEditProfilePen", "ClickBtnEditProfileGreen", "ClickBtnSelectAvatarGreen",
                           "ClickBtnSelectAvatarEditProfile", "ClickBtnSelectAvatarFlag", "ClickBtnProfile",
                           "ClickBtnStatistics", "ShowNoMoneyBanner", "ClickNoMoneyBanner"})
        GameAnalytics::Operation(op)();
    {
        // The service lives in this block and is installed globally by address, so it is
        // uninstalled before the closing brace. A one-second video is over after the 1.1 s step,
        // and the frame after Close runs while the service is still installed.
        SandboxAds::Options o;
        o.timers = &g.scene.GetTimers();
        o.failChance = 0;
        o.videoSeconds = 1;
        SandboxAds ads(o);
        Ads::Install(&ads);
        ads.Start();
        Object* button = g.scene.CreateObject("Video");
        button->AddComponent<Button>();
        button->AddComponent<WatchVideo>()->analyticsString = VIDEO_EVENT;
        g.Advance(5.1);
        button->GetComponent<WatchVideo>()->WatchRewardedVideo();
        g.Advance(1.1);
        ads.Close();
        g.Frames(1);
        Ads::Install(nullptr);
    }

    // The name is put together at run time, so it is not in the table. Only the first game's event
    // is let through; a card of another game would fail the lookup.
    const std::string cardEvent = "card_" + g.Dao().cards[0].name;
    std::set<std::string> seen;
    for (const auto& e : g.analytics.events) {
        seen.insert(e.name);
        Entry expected;
        if (e.name == cardEvent || e.name == VIDEO_EVENT) {
            expected = {e.name == cardEvent ? "qtd" : VIDEO_EVENT, Kind::Int};
        } else {
            auto it = Catalogue().find(e.name);
            // The assertion ends the test on an unknown name, because the iterator must not be
            // dereferenced at end().
            ASSERT_NE(it, Catalogue().end()) << "\"" << e.name << "\" is not in the catalogue";
            expected = it->second;
        }
        // cards_played goes this way: it must come without parameters, and the continue keeps the
        // code below from dereferencing an empty optional.
        if (!expected.parameter) {
            EXPECT_TRUE(e.parameters.empty()) << e.name;
            continue;
        }
        ASSERT_EQ(e.parameters.size(), 1u) << e.name;
        EXPECT_EQ(e.parameters[0].name, *expected.parameter) << e.name;
        EXPECT_EQ(KindOf(e.parameters[0].value), expected.kind) << e.name;
        // Integer parameters count one per event, as wins does with qtd = 1; text and double
        // values are not compared.
        if (expected.kind == Kind::Int) {
            EXPECT_EQ(std::get<std::int64_t>(e.parameters[0].value), 1) << e.name;
        }
    }
    // Only these have to occur. Others in the table, such as wins and coins_earned, are checked
    // when they turn up, but their absence is no failure.
    for (const std::string& name : {std::string("screen_view"), std::string("cards_played"), cardEvent,
                                    std::string("coins_bet"), std::string("cards_finished"), std::string(VIDEO_EVENT),
                                    std::string("click_btn_profile_statistics"), std::string("banner_nomoney_click")})
        EXPECT_TRUE(seen.count(name)) << name << " was never logged";
    EXPECT_EQ(g.analytics.CountEvents("cards_played"), g.analytics.CountCustom("cards_played"));
    EXPECT_EQ(g.analytics.CountEvents(cardEvent), g.analytics.CountCustom(cardEvent));

    // The second service: its four events, the dictionary form carrying its own name as a double.
    const std::set<std::string> custom = {"cards_played", cardEvent, "coins_bet", "coins_earned"};
    // A record without data needs only a known name. One with data, such as coins_bet, must hold a
    // single entry under the key coins_bet, typed double.
    for (const auto& e : g.analytics.custom) {
        EXPECT_TRUE(custom.count(e.name)) << "custom \"" << e.name << "\" is not in the catalogue";
        if (!e.withData) continue;
        EXPECT_TRUE(e.name == "coins_bet" || e.name == "coins_earned") << e.name;
        ASSERT_EQ(e.data.size(), 1u);
        EXPECT_EQ(e.data.begin()->first, e.name);
        EXPECT_EQ(KindOf(e.data.begin()->second), Kind::Double);
    }
}
