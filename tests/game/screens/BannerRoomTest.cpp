// The banner takes the bottom of the screen and the interface is lifted
// above it: every picture and text of a screen must then lie inside the
// screen's own rectangle, or the banner covers it. Scrolled content is
// clipped by its view and may run past.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/widgets/Image.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"
#include "game/monetisation/Monetisation.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
bool Scrolled(const Object& o) {
    for (const Object* up = o.Parent(); up; up = up->Parent())
        if (up->GetComponent<ScrollView>()) return true;
    return false;
}
}  // namespace

TEST(BannerRoom, FullScreensStayAboveTheBanner) {
    for (const char* screen : {"ProfileScreen", "EditProfileScreen", "BetChoose", "ShopScreen"}) {
        SCOPED_TRACE(screen);
        HeadlessClient client;
        ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7, .screen = screen}));
        Monetisation::ShowBanner(client.app.CanvasRoot());  // as the start-up chain does
        client.app.RunFrames(60);
        Object* shown = ScreenTransitionManager::instance->currentscreen;
        ASSERT_TRUE(shown && shown->Name() == screen);
        LayoutRebuilder::ForceRebuildLayoutImmediate(*shown);
        const Rect room = RectMath::WorldRect(*shown);
        std::ostringstream below;
        for (Graphic* g : shown->GetComponentsInChildren<Graphic>()) {
            Object& o = *g->Owner();
            if (!o.IsActiveInHierarchy() || Scrolled(o)) continue;
            const Rect r = RectMath::WorldRect(o);
            if (r.y + r.height > room.y + room.height + 1) below << "\n  " << o.Path() << " ends " << r.y + r.height - (room.y + room.height) << " below";
        }
        EXPECT_TRUE(below.str().empty()) << "under the banner:" << below.str();
    }
}
