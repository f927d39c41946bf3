// What a clone takes from each kind of the game's own components: the
// settings a layout or the game gave it, and none of what it found or counted
// while it ran. Everything stays detached, so no life step runs and the copy
// is read exactly as Object::Clone made it. (A singleton's copy is a second
// one and runs nothing: the engine's scene tests cover that.)
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/cloud/RegisterMyEmail.h"
#include "game/play/AutoScratch.h"
#include "game/play/CardIcon.h"
#include "game/play/CardInfoPopUp.h"
#include "game/play/JackpotAnimation.h"
#include "game/play/OddsPage.h"
#include "game/play/ScratchAnimation.h"
#include "game/play/ScratchAnimationFeedback.h"
#include "game/play/ScratchMask.h"
#include "game/play/TrophySystem.h"
#include "game/play/WinEffect.h"
#include "game/progression/LevelUpScreen.h"
#include "game/progression/NextLevelReward.h"
#include "game/progression/PopIn.h"
#include "game/progression/TopMenu.h"
#include "game/ui/ScreenLinkTransition.h"
#include "tests/support/ComponentOf.h"

// Adds a component to an original object, gives it settings and run-time values, clones the object
// and reads the copy. A table holds a setUp and a check function for each kind, and the loop at
// the end runs them all in the same way, so covering another kind takes one more row. Widgets on
// the root serve as the things an original has found; the rows hold them by raw pointer, so they
// have to live until the loop is done.
TEST(GameClones, EachKindTakesItsSettingsButNoneOfItsRunTimeState) {
    // Declared before the objects made in it, so it is destroyed after them.
    Scene scene{std::make_unique<ManualTimeSource>()};
    auto root = Object::Detached(scene, "Root");
    // Copies go under their own parent, apart from the originals, which are children of the root.
    auto holder = Object::Detached(scene, "Holder");
    // Things the originals point at, as if they had found them.
    Text* text = root->AddComponent<Text>();
    Button* button = root->AddComponent<Button>();
    Image* image = root->AddComponent<Image>();
    // The surface and the ScratchAnimation below are the targets for the pointers that the first
    // two rows fill in.
    ScratchSurface* surface = root->AddComponent<ScratchSurface>();
    root->AddComponent<ScratchAnimation>();

    // The check gets the copy alone, not the original, so each one spells out the values it
    // expects.
    struct Case {
        const char* kind;
        std::function<void(Object&)> setUp;  // adds it, then gives it settings and run-time state
        std::function<void(Object& copy)> check;
    };
    // The setUp functions that need the shared widgets capture them by reference, while the checks
    // capture nothing and compare with literals, constants and null.
    const std::vector<Case> cases = {
        {"ScratchAnimation",
         [&](Object& o) {
             auto* a = o.AddComponent<ScratchAnimation>();
             // One stroke ending at (10, 5); the last number, 3, is what the check reads back as
             // its speed. The list is a setting and has to reach the copy whole.
             a->Scratches = {{{0, 0}, {10, 5}, 1, 2, 3}};
             a->ScratchCard = surface;
             a->IsActive = true;
             // From here on the values describe a stroke half way through. If a copy took them
             // over, it would start in the middle of a movement it had not begun.
             a->currentScratchIndex = 1;
             a->currentScratchProgress = 0.5f;
             a->isFirstFrame = false;
             a->previousPosition = Vec2{3, 4};
         },
         [](Object& copy) {
             const ScratchAnimation& a = Of<ScratchAnimation>(copy);
             // Guards the index 0 below. A failing ASSERT leaves this function alone, so the loop
             // still goes on to the other kinds.
             ASSERT_EQ(a.Scratches.size(), 1u);
             EXPECT_EQ(a.Scratches[0].PositionEnd, (Vec2{10, 5}));
             EXPECT_FLOAT_EQ(a.Scratches[0].Speed, 3);
             EXPECT_EQ(a.ScratchCard, nullptr);
             EXPECT_FALSE(a.IsActive);
             EXPECT_EQ(a.currentScratchIndex, 0);
             EXPECT_EQ(a.currentScratchProgress, 0);
             EXPECT_TRUE(a.isFirstFrame);
             // The previous position is optional, so "none yet" is an empty value and not the
             // point (0, 0).
             EXPECT_FALSE(a.previousPosition.has_value());
         }},
        {"ScratchAnimationFeedback",
         [&](Object& o) {
             // The area is handed to the constructor and not set afterwards, so the clone has to
             // pass it on when it builds the new component.
             auto* f = o.AddComponent<ScratchAnimationFeedback>(ScratchAnimationFeedback::Area::Prize);
             // Both pointers may name the same animation here, since the check asks whether they
             // are null and not which one they point at.
             f->scratchAnimation = root->GetComponent<ScratchAnimation>();
             f->prizeScratchAnimation = f->scratchAnimation;
         },
         [](Object& copy) {
             const ScratchAnimationFeedback& f = Of<ScratchAnimationFeedback>(copy);
             EXPECT_EQ(f.area, ScratchAnimationFeedback::Area::Prize);
             EXPECT_EQ(f.scratchAnimation, nullptr);
             EXPECT_EQ(f.prizeScratchAnimation, nullptr);
         }},
        {"AutoScratch",
         [&](Object& o) {
             auto* a = o.AddComponent<AutoScratch>();
             a->btnDefault = "uiAtlas/A";
             a->btnAutoScratch = "uiAtlas/B";
             a->autoScratchBtn = button;
             // A state other than the stopped one, so that the check can tell a reset from a plain
             // copy.
             a->currentState = AutoScratch::STATE_WAIT;
         },
         [](Object& copy) {
             const AutoScratch& a = Of<AutoScratch>(copy);
             // Joining the two names lets one comparison cover both and shows at once if they were
             // swapped.
             EXPECT_EQ(a.btnDefault + " " + a.btnAutoScratch, "uiAtlas/A uiAtlas/B");
             EXPECT_EQ(a.autoScratchBtn, nullptr);
             EXPECT_EQ(a.currentState, AutoScratch::STATE_STOPPED);
         }},
        {"ScreenLinkTransition",
         [&](Object& o) {
             auto* l = o.AddComponent<ScreenLinkTransition>();
             l->nextPath = "Shop";
             l->typetransition = "FADE";
             // The path is the setting and the object is what was found at run time: the copy
             // keeps the first and has to look up the second for itself.
             l->next = root.get();
         },
         [](Object& copy) {
             const ScreenLinkTransition& l = Of<ScreenLinkTransition>(copy);
             EXPECT_EQ(l.nextPath + " " + l.typetransition, "Shop FADE");
             EXPECT_EQ(l.next, nullptr);
         }},
        {"ScratchMask",
         [&](Object& o) {
             auto* m = o.AddComponent<ScratchMask>();
             m->scratchRadius = 4;
             m->image = image;
             m->width = 10;
             // The pixels are held by a shared_ptr, so a plain member-by-member copy would leave
             // two masks on one buffer, and scratching one card would then change the other.
             m->maskTexutre = std::make_shared<Pixels>(10, 5, 0u);
         },
         [](Object& copy) {
             const ScratchMask& m = Of<ScratchMask>(copy);
             EXPECT_EQ(m.scratchRadius, 4);
             EXPECT_EQ(m.image, nullptr);
             EXPECT_EQ(m.width, 0);
             EXPECT_EQ(m.maskTexutre, nullptr);  // never shared between cards
         }},
        {"TrophySystem",
         [&](Object& o) {
             auto* t = o.AddComponent<TrophySystem>();
             t->trophyChanceBase = 20;
             t->increaseChanceTime = 15;
             // Differs from both the base of 20 and the start value of 10, so the check can tell
             // where the copy's chance came from.
             t->trophyChance = 60;
             t->isPlaying = true;
             t->timeRemainingChance = 5;
         },
         [](Object& copy) {
             const TrophySystem& t = Of<TrophySystem>(copy);
             EXPECT_EQ(t.trophyChanceBase, 20);
             EXPECT_EQ(t.increaseChanceTime, 15);
             // The running values return to the start values of their fields, 10 here and 30 for
             // the time, and not to the copied settings 20 and 15.
             EXPECT_EQ(t.trophyChance, 10);
             EXPECT_FALSE(t.isPlaying);
             EXPECT_EQ(t.timeRemainingChance, 30);
         }},
        {"JackpotAnimation",
         [&](Object& o) {
             auto* j = o.AddComponent<JackpotAnimation>();
             j->levels[0] = "HUGE WIN";
             // The value, level, counting flag and remaining seconds are those of a celebration
             // under way; the level names above are the setting.
             j->value = 100;
             j->level = 3;
             j->counting = true;
             j->currentsec = 2;
             j->valuetxt = text;
         },
         [](Object& copy) {
             const JackpotAnimation& j = Of<JackpotAnimation>(copy);
             EXPECT_EQ(j.levels[0], "HUGE WIN");
             EXPECT_EQ(j.value, 0);
             // Levels start at 1, so a reset does not mean zero here; likewise the seconds go back
             // to the full COUNTDOWN.
             EXPECT_EQ(j.level, 1);
             EXPECT_FALSE(j.counting);
             EXPECT_EQ(j.currentsec, JackpotAnimation::COUNTDOWN);
             EXPECT_EQ(j.valuetxt, nullptr);
         }},
        {"CardIcon",
         [&](Object& o) {
             auto* c = o.AddComponent<CardIcon>();
             c->prizeValue = text;
             c->icon = image;
         },
         [](Object& copy) {
             EXPECT_EQ(Of<CardIcon>(copy).prizeValue, nullptr);  // a clone binds its own children
             EXPECT_EQ(Of<CardIcon>(copy).icon, nullptr);
         }},
        {"CardInfoPopUp",
         [&](Object& o) {
             auto* c = o.AddComponent<CardInfoPopUp>();
             // The icon list and the values are what the pop-up fills in when it first runs, so
             // both count as run-time state although they look like a table of settings.
             c->icons.push_back(image);
             c->values[0] = 5;
         },
         [](Object& copy) {
             EXPECT_TRUE(Of<CardInfoPopUp>(copy).icons.empty());
             EXPECT_EQ(Of<CardInfoPopUp>(copy).values[0], 0);
         }},
        {"OddsPage",
         [&](Object& o) {
             auto* c = o.AddComponent<OddsPage>();
             c->header = text;
             // The row points at the original object and at shared widgets. Copied as it is, it
             // would make the clone's page write into the original.
             c->rows.push_back({&o, image, text, text, text, text});
         },
         [](Object& copy) {
             EXPECT_EQ(Of<OddsPage>(copy).header, nullptr);   // a clone clones its own rows
             EXPECT_TRUE(Of<OddsPage>(copy).rows.empty());
             // Cloning must not work out the odds by itself; the count starts at zero on the copy.
             EXPECT_EQ(Of<OddsPage>(copy).Computations(), 0);
         }},
        {"WinEffect",
         [](Object& o) { o.AddComponent<WinEffect>()->holdSeconds = 2; },
         [](Object& copy) { EXPECT_FLOAT_EQ(Of<WinEffect>(copy).holdSeconds, 2); }},
        {"LevelUpScreen",
         [&](Object& o) {
             auto* s = o.AddComponent<LevelUpScreen>();
             s->levelValueTxt = text;
             // One filled slot of the array is enough to show that the copy does not take over
             // object pointers.
             s->rewards[0] = root.get();
         },
         [](Object& copy) {
             EXPECT_EQ(Of<LevelUpScreen>(copy).levelValueTxt, nullptr);
             EXPECT_EQ(Of<LevelUpScreen>(copy).rewards[0], nullptr);
         }},
        {"NextLevelReward",
         [&](Object& o) {
             auto* n = o.AddComponent<NextLevelReward>();
             // Moved off its start value of 1, which the check expects back on the copy.
             n->nextLevel = 7;
             n->isShowingToolTip = true;
             n->nextLevelTxt = text;
         },
         [](Object& copy) {
             const NextLevelReward& n = Of<NextLevelReward>(copy);
             EXPECT_EQ(n.nextLevel, 1);
             EXPECT_FALSE(n.isShowingToolTip);
             EXPECT_EQ(n.nextLevelTxt, nullptr);
         }},
        {"TopMenu",
         [&](Object& o) {
             auto* t = o.AddComponent<TopMenu>();
             t->lv = text;
             // The shown coins and the counting state belong together: a copy with one but not the
             // other would carry on a count it had not started.
             t->coin = 500;
             t->updatecoin = TopMenu::COUNTING_COINS;
         },
         [](Object& copy) {
             const TopMenu& t = Of<TopMenu>(copy);
             EXPECT_EQ(t.lv, nullptr);
             EXPECT_EQ(t.coin, 0);
             EXPECT_EQ(t.updatecoin, "");
         }},
        {"PopIn",
         [](Object& o) {
             auto* p = o.AddComponent<PopIn>();
             // Both values are settings, so this row has no run-time part and the check expects
             // them unchanged.
             p->target = "Box";
             p->fromScale = 0.25f;
         },
         [](Object& copy) {
             EXPECT_EQ(Of<PopIn>(copy).target, "Box");
             EXPECT_FLOAT_EQ(Of<PopIn>(copy).fromScale, 0.25f);
         }},
        {"RegisterMyEmail",
         [&](Object& o) { o.AddComponent<RegisterMyEmail>()->savebutton = button; },
         [](Object& copy) { EXPECT_EQ(Of<RegisterMyEmail>(copy).savebutton, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each kind gets its own child, named after it, so no component meets one left by an
        // earlier row.
        Object* original = root->AddChild(c.kind);
        c.setUp(*original);
        // Clone gives back a pointer, which is dereferenced at once; a null result would crash
        // here and not fail a check.
        c.check(*original->Clone(holder.get()));
    }
}
