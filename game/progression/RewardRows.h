#pragma once
// The reward rows of a level-up, shared by the level-up screen, the
// next-level forecast and the profile statistics screen: base coins, a
// 3-gem row when the level concerned is a multiple of 10, and a bonus of ten
// times the base coins when it is a multiple of 5. A row is a clone of a
// template with three children: "Icon" (Image), "Text_Value" (Text) and
// "Bonus" (a badge shown only on the gem and bonus rows).
#include <array>
#include <string>
#include <vector>

class Object;

namespace RewardRows {
inline constexpr const char* GOLD_ICON = "reward_icon_gold";
inline constexpr const char* GEM_ICON = "reward_icon_gem";
inline constexpr size_t MAX_ROWS = 4;   // room kept for the rows of one level-up

struct Row {
    std::string icon;    // a picture of uiAtlas
    std::string value;   // the value text
    bool bonus = false;  // the badge
    bool operator==(const Row&) const = default;
};

// The rows for the level concerned and its base coin reward, in order.
std::vector<Row> For(int levelConcerned, double baseReward);

// SetupSprite: one row cloned from `rowTemplate` into `container`, its icon
// sized to the picture's own size times `iconScale`. Null without a template.
Object* SetupSprite(Object* rowTemplate, Object* container, const std::string& iconName, const std::string& value,
                    bool bonus, float iconScale = 1);

// Refreshing a row set: every child of the container is destroyed, then the
// rows are built in order; `rewards` is cleared and holds the new rows.
void Rebuild(Object* rowTemplate, Object* container, const std::vector<Row>& rows, float iconScale,
             std::array<Object*, MAX_ROWS>& rewards);

// The rows the container holds now (children not on their way out), for screens and tests.
std::vector<Row> Read(const Object& container);
}  // namespace RewardRows
