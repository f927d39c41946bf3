/*
 * Puts the daily layout over a real game screen and drives it with pointer clicks. The constructor
 * keeps a fixed order: the before hook, then the trusted clock, which must have answered, then the
 * layout, so that the daily screens are built on the prepared player and time. Objects are looked
 * up by path through At, which Press and TextOf also use, so a wrong path stops the process after
 * naming it.
 */
#include "tests/game/daily/DailyScreensFixture.h"

#include <gtest/gtest.h>

#include <ctime>

#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/daily/TimeController.h"
#include "game/screens/DailyLayer.h"
#include "game/screens/Screens.h"
#include "platform/cloud/StudioSite.h"
#include "tests/support/Wait.h"

namespace {
// The wall-clock instant whose local time is `d`, as the studio site reads it.
std::chrono::system_clock::time_point LocalInstant(const Date& d) {
    std::tm t{};
    t.tm_year = d.Year() - 1900;
    t.tm_mon = d.Month() - 1;
    t.tm_mday = d.Day();
    t.tm_hour = d.Hour();
    t.tm_min = d.Minute();
    t.tm_sec = d.Second();
    // -1 lets mktime work out whether summer time applies on that date; a fixed 0 would shift
    // summer dates by an hour.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}
}  // namespace

DailyScreens::DailyScreens(Options options) {
    if (options.before) options.before(Dao());
    if (options.clock) {
        const auto instant = LocalInstant(options.today);
        Object* holder = G().scene.CreateObject("Clock");
        // The instant is copied into the lambda, so the site reads the same fixed time however
        // long the test runs.
        clock = holder->AddComponent<TimeController>(StudioSite::Open("", "", nullptr, [instant] { return instant; }));
        EXPECT_TRUE(WaitUntil([this] { return clock->Isgettime(); }, 10));
        EXPECT_EQ(clock->currentTime, options.today);
    }
    const Screens::Loaded loaded = Screens::LoadSubsystem(*G().canvas, "daily");
    EXPECT_TRUE(loaded.Ok()) << (loaded.errors.empty() ? "" : loaded.errors.front());
    root = G().canvas->Find("Daily");
    if (!root) {
        ADD_FAILURE() << "no Daily root";
        std::abort();
    }
    G().Frames(1);
}

Object& DailyScreens::At(const std::string& path) const {
    Object* o = root->Find(path);
    // The DAILY button has moved into the game screen, under its pop-ups.
    if (!o) o = r.g.screen->Find(std::string(DailyLayer::SLOT) + "/" + path);
    if (!o) {
        ADD_FAILURE() << "the daily layout has no " << path;
        std::abort();
    }
    return *o;
}

void DailyScreens::Press(const std::string& path) {
    const Vec2 centre = RectMath::WorldRect(At(path)).Center();
    G().input.Dispatch(PointerEvent::Down(centre, 9));
    G().input.Dispatch(PointerEvent::Up(centre, 9));
}

std::string DailyScreens::TextOf(const std::string& path) const {
    auto* t = At(path).GetComponent<Text>();
    return t ? t->GetText() : "<no text>";
}
