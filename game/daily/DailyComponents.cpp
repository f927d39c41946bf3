#include "game/daily/DailyComponents.h"

#include <functional>

#include "engine/core/Log.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "game/ui/ScreenTransitionManager.h"
#include "game/daily/DailyQuestScreen.h"
#include "game/daily/DailyStreak.h"
#include "game/daily/MoneyBonus.h"
#include "game/daily/RouletteScreen.h"

namespace DailyComponents {
void Register(ComponentRegistry& r) {
    r.Register<DailyStreak>("DailyStreak");
    r.Register<RouletteScreen>("RouletteScreen");
    r.Register<BtnRoulette>("BtnRoulette");
    r.Register<DailyQuestScreen>("DailyQuestScreen");
    r.Register<MoneyBonus>("MoneyBonus");
}

void Wire(Object& root) {
    auto onPress = [&root](const char* path, std::function<void()> fn) {
        Object* o = root.Find(path);
        Button* b = o ? o->GetComponent<Button>() : nullptr;
        if (!b) return LOG_WARN("daily: {} has no button {}", root.Name(), path);
        b->onClick.Subscribe(&root, std::move(fn));
    };
    Object* menu = root.Find("Menu");
    // The menu stays open beneath (each screen has its own dim), so closing
    // a screen opened from it lands back on the menu.
    auto open = [&root](const char* screen) {
        return [&root, screen] {
            if (Object* s = root.Find(screen)) s->SetActive(true);
        };
    };
    onPress("BtnDaily", [menu] {
        if (menu) menu->SetActive(true);
    });
    onPress("Menu/Panel/Close", [menu] {
        if (menu) menu->SetActive(false);
    });
    // Each screen can be opened by name; they show and hide on their own.
    for (const char* screen : {"Menu", "DailyStreak", "Roulette", "DailyQuests"})
        if (Object* s = root.Find(screen)) ScreenTransitionManager::Register(*s, "");
    onPress("Menu/Panel/Streak", open("DailyStreak"));
    onPress("Menu/Panel/Wheel", open("Roulette"));
    onPress("Menu/Panel/Quests", open("DailyQuests"));
}

}  // namespace DailyComponents
