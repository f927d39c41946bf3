#pragma once
// The daily features' component types, by the names the layouts use.
class ComponentRegistry;
class Object;

namespace DailyComponents {
void Register(ComponentRegistry& registry);   // DailyStreak, RouletteScreen, BtnRoulette, DailyQuestScreen, MoneyBonus
// The daily layout's buttons: "BtnDaily" opens "Menu", whose entries open
// "DailyStreak", "Roulette" and "DailyQuests" above it (closing one shows the menu again).
void Wire(Object& root);
}
