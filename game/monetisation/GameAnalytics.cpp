/*
 * Logs a named event when the button on the same object is clicked. Configure keeps an operation's
 * name from the layout, OnStart looks it up in the OPERATIONS table and subscribes the function
 * found to the button, and each operation passes its event name to Click. The operations are
 * static, so code can also call them without a component.
 */
#include "game/monetisation/GameAnalytics.h"

#include <cstdint>
#include <utility>

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "platform/analytics/Analytics.h"

namespace {
void Click(const char* event) { Analytics::Events().LogEvent(event, {{event, std::int64_t{1}}}); }

// Layouts reach an operation by these names; one without a row here cannot be bound, and OnStart
// logs it as unknown.
const std::pair<const char*, void (*)()> OPERATIONS[] = {
    {"ClickBtnCoins", &GameAnalytics::ClickBtnCoins},
    {"ClickBtnGems", &GameAnalytics::ClickBtnGems},
    {"ClickBtnShop", &GameAnalytics::ClickBtnShop},
    {"ClickBtnEditProfileOptions", &GameAnalytics::ClickBtnEditProfileOptions},
    {"ClickBtnEditProfilePen", &GameAnalytics::ClickBtnEditProfilePen},
    {"ClickBtnEditProfileGreen", &GameAnalytics::ClickBtnEditProfileGreen},
    {"ClickBtnSelectAvatarGreen", &GameAnalytics::ClickBtnSelectAvatarGreen},
    {"ClickBtnSelectAvatarEditProfile", &GameAnalytics::ClickBtnSelectAvatarEditProfile},
    {"ClickBtnSelectAvatarFlag", &GameAnalytics::ClickBtnSelectAvatarFlag},
    {"ClickBtnProfile", &GameAnalytics::ClickBtnProfile},
    {"ClickBtnStatistics", &GameAnalytics::ClickBtnStatistics},
    {"ShowNoMoneyBanner", &GameAnalytics::ShowNoMoneyBanner},
    {"ClickNoMoneyBanner", &GameAnalytics::ClickNoMoneyBanner},
};
}  // namespace

// The event names do not follow from the operation names: ClickBtnStatistics logs
// "click_btn_profile_statistics" and ClickNoMoneyBanner logs "banner_nomoney_click".
void GameAnalytics::ClickBtnCoins() { Click("click_btn_coins"); }
void GameAnalytics::ClickBtnGems() { Click("click_btn_gems"); }
void GameAnalytics::ClickBtnShop() { Click("click_btn_shop"); }
void GameAnalytics::ClickBtnEditProfileOptions() { Click("click_btn_editprofile_options"); }
void GameAnalytics::ClickBtnEditProfilePen() { Click("click_btn_editprofile_pen"); }
void GameAnalytics::ClickBtnEditProfileGreen() { Click("click_btn_editprofile_green"); }
void GameAnalytics::ClickBtnSelectAvatarGreen() { Click("click_btn_selectavatar_green"); }
void GameAnalytics::ClickBtnSelectAvatarEditProfile() { Click("click_btn_selectavatar_editprofile"); }
void GameAnalytics::ClickBtnSelectAvatarFlag() { Click("click_btn_selectavatar_flag"); }
void GameAnalytics::ClickBtnProfile() { Click("click_btn_profile"); }
void GameAnalytics::ClickBtnStatistics() { Click("click_btn_profile_statistics"); }
void GameAnalytics::ShowNoMoneyBanner() { Click("banner_nomoney_show"); }
void GameAnalytics::ClickNoMoneyBanner() { Click("banner_nomoney_click"); }

void (*GameAnalytics::Operation(const std::string& name))() {
    for (const auto& [n, op] : OPERATIONS)
        if (name == n) return op;
    return nullptr;
}

void GameAnalytics::Configure(const LayoutProps& props) { click = props.String("click", ""); }

void GameAnalytics::OnStart() {
    // Without a name the component stays idle, and nothing is logged.
    if (click.empty()) return;
    void (*op)() = Operation(click);
    Button* button = Owner()->GetComponent<Button>();
    if (!op || !button) {
        // The operation is tested first, so when both are missing the message blames the name.
        LOG_ERROR("analytics: {} names \"{}\", which is {}", Owner()->Path(), click,
                  op ? "on an object without a button" : "no GameAnalytics operation");
        return;
    }
    // The function pointer is copied, so a later change of click has no effect on this binding.
    subs.Add(button->onClick, this, [op] { op(); });
}
