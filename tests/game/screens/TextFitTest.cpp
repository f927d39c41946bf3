// Every text of every screen fits the box the layout gives it, in both
// languages, measured with the client's own fonts: a line that does not
// wrap is no wider than its box, a wrapping text no taller. All the screens
// are built in a headless client, the language is switched as the language
// screen does, and every text is measured, shown or not (its translation
// follows the language either way), except the hidden ones a layout group
// places and those that shrink to fit; a failure names the text, its language and both sizes.
// Texts a screen writes only when it is shown (bet ranges, prizes, balances)
// are measured with that screen open.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
// Rasterising leaves a pixel or two of anti-aliasing beyond the measured box.
constexpr float SLACK = 2;

// A layout group places its children only while it is shown; until then their boxes are not theirs yet.
bool PlacedByAGroup(const Object& o) {
    for (const Object* up = o.Parent(); up; up = up->Parent())
        if (up->GetComponent<LayoutGroup>()) return true;
    return false;
}

// Texts that overflow their boxes, by path: a line saying by how much.
void Overflows(Object& root, const std::string& language, std::map<std::string, std::string>& found) {
    for (Text* t : root.GetComponentsInChildren<Text>()) {
        Object& o = *t->Owner();
        if (t->GetText().empty() || t->ShrinkToFit() || (!o.IsActiveInHierarchy() && PlacedByAGroup(o))) continue;
        const Rect box = RectMath::WorldRect(o);
        // A single line may reach past its box's height (the font's line is taller than its capitals); a
        // wrapped text may not, nor a line past its box's width.
        const Vec2 want = t->Wrap() ? t->PreferredSize(box.width) : t->PreferredSize();
        if (t->Wrap() ? want.y <= box.height + SLACK : want.x <= box.width + SLACK) continue;
        std::ostringstream line;
        line << language << " \"" << t->GetText() << "\" wants " << want.x << " x " << want.y << " in " << box.width << " x "
             << box.height;
        found.emplace(o.Path() + " (" + language + ")", line.str());
    }
}
// Button labels drawn over the button's icon: a line whose inked span (as aligned in its box, at the
// size it is drawn) crosses a picture of the same button without lying inside it, as on its plate.
void CoversAnIcon(Object& root, const std::string& language, std::map<std::string, std::string>& found) {
    for (Text* t : root.GetComponentsInChildren<Text>()) {
        Object& o = *t->Owner();
        if (t->GetText().empty() || t->Wrap() || !o.IsActiveSelf() || !o.Parent() ||
            !o.Parent()->GetComponent<Button>())
            continue;
        const Rect box = RectMath::WorldRect(o);
        const float width = std::min(box.width, t->PreferredSize().x * t->FittedFontSize(box.width) / t->FontSize());
        float left = box.x;
        if (t->HorizontalAlign() == HAlign::Center) left += (box.width - width) / 2;
        if (t->HorizontalAlign() == HAlign::Right) left += box.width - width;
        const Rect button = RectMath::WorldRect(*o.Parent());
        for (const auto& sibling : o.Parent()->Children()) {
            if (sibling.get() == &o || !sibling->IsActiveSelf() || !sibling->GetComponent<Image>()) continue;
            const Rect icon = RectMath::WorldRect(*sibling);
            const bool halo = icon.x < button.x || icon.y < button.y || icon.x + icon.width > button.x + button.width ||
                              icon.y + icon.height > button.y + button.height;  // a glow or shadow around it
            if (halo) continue;
            const bool onItsPlate = icon.x <= left + SLACK && left + width <= icon.x + icon.width + SLACK;
            const float across = std::min(left + width, icon.x + icon.width) - std::max(left, icon.x);
            const float down = std::min(box.y + box.height, icon.y + icon.height) - std::max(box.y, icon.y);
            if (onItsPlate || across <= SLACK * 2 || down <= SLACK * 2) continue;
            std::ostringstream line;
            line << language << " \"" << t->GetText() << "\" runs " << across << " over " << sibling->Name();
            found.emplace(o.Path() + " (" + language + ")", line.str());
        }
    }
}
}  // namespace

TEST(TextFit, EveryTextOfEveryScreenFitsItsBoxInBothLanguages) {
    std::map<std::string, std::string> found;
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    for (const char* language : {"en_us", "pt_br"}) {
        DAO::instance->language = language;
        EventManager::instance->CallLanguageSelected();
        client.app.RunFrames(2);
        LayoutRebuilder::ForceRebuildLayoutImmediate(client.app.CanvasRoot());  // the hidden screens' layout groups too
        Overflows(client.app.CanvasRoot(), language, found);
        CoversAnIcon(client.app.CanvasRoot(), language, found);
    }
    std::string all;
    for (const auto& [path, line] : found) all += "\n  " + path + ": " + line;
    EXPECT_TRUE(found.empty()) << found.size() << " texts overflow their boxes:" << all;
}

TEST(TextFit, TextsAScreenWritesWhenShownFitInBothLanguages) {
    std::map<std::string, std::string> found;
    for (const char* screen : {"BetChoose", "ProfileScreen", "ShopScreen", "Menu", "Roulette", "DailyQuests"}) {
        HeadlessClient client;
        ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7, .screen = screen})) << screen;
        client.app.RunFrames(60);  // the transition ends
        Object* shown = ScreenTransitionManager::instance->currentscreen;
        ASSERT_TRUE(shown && shown->IsActiveInHierarchy()) << screen << " did not open";
        for (const char* language : {"en_us", "pt_br"}) {
            DAO::instance->language = language;
            EventManager::instance->CallLanguageSelected();
            shown->SetActive(false);  // shown again in this language, as its button would
            shown->SetActive(true);
            client.app.RunFrames(2);
            LayoutRebuilder::ForceRebuildLayoutImmediate(*shown);
            Overflows(*shown, language, found);
            CoversAnIcon(*shown, language, found);
        }
    }
    std::string all;
    for (const auto& [path, line] : found) all += "\n  " + path + ": " + line;
    EXPECT_TRUE(found.empty()) << found.size() << " texts overflow their boxes:" << all;
}
