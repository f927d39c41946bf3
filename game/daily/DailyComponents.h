#pragma once
// The daily features' component types, by the names the layouts use.
class ComponentRegistry;
class Object;

namespace DailyComponents {
void Register(ComponentRegistry& registry);   // DailyStreak, RouletteScreen, BtnRoulette, DailyQuestScreen, MoneyBonus
// The daily layout's buttons: "BtnDaily" opens "Menu", whose entries open
// "DailyStreak", "Roulette" and "DailyQuests" (the menu closes behind them).
void Wire(Object& root);
}
