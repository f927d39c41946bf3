/*
 * Turns a level and a base coin amount into a list of rows, and such a list into objects under a
 * container. For decides the content and touches no scene object; Rebuild empties the container
 * and hands each row to SetupSprite, which clones the template and fills it in. Read goes the
 * other way, from the container's children back to Row values. SetupSprite and Read both take the
 * atlas name from UiAtlas, so the prefix one adds is the prefix the other removes.
 */
#include "game/progression/RewardRows.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/FormatNumber.h"
#include "game/core/LevelRules.h"

namespace RewardRows {

namespace {
std::string UiAtlas() { return DAO::instance ? DAO::instance->uiAtlas : std::string("uiAtlas"); }
}  // namespace

// For level 10 and a base of 500 the order is 500 coins, the gems, then a bonus of 5000 coins; for
// level 7 only the 500 coins remain.
std::vector<Row> For(int levelConcerned, double baseReward) {
    std::vector<Row> rows;
    rows.push_back({GOLD_ICON, FormatNumber::ToKMB(baseReward), false});
    if (levelConcerned % LevelRules::GEM_EVERY == 0)
        rows.push_back({GEM_ICON, std::to_string(LevelRules::GEM_REWARD), true});
    if (levelConcerned % LevelRules::BONUS_EVERY == 0)
        rows.push_back({GOLD_ICON, FormatNumber::ToKMB(LevelRules::BONUS_FACTOR * baseReward), true});
    return rows;
}

Object* SetupSprite(Object* rowTemplate, Object* container, const std::string& iconName, const std::string& value,
                    bool bonus, float iconScale) {
    if (!rowTemplate || !container) {
        LOG_WARN("levels: a reward row needs its template and its container");
        return nullptr;
    }
    Object* row = rowTemplate->Clone(container);
    // The clone is switched on explicitly, so the template itself may stay inactive.
    row->SetActive(true);
    if (Object* icon = row->Find("Icon")) {
        if (Image* image = icon->GetComponent<Image>()) {
            image->sprite = UiAtlas() + "/" + iconName;
            const Vec2 size = image->NativeSize();
            // Without the picture (art not drawn) the template's size stays.
            if (size.x > 0 && size.y > 0) icon->rect.sizeDelta = {size.x * iconScale, size.y * iconScale};
        }
    }
    if (Object* text = row->Find("Text_Value"))
        if (Text* t = text->GetComponent<Text>()) t->SetText(value);
    if (Object* badge = row->Find("Bonus")) badge->SetActive(bonus);
    return row;
}

void Rebuild(Object* rowTemplate, Object* container, const std::vector<Row>& rows, float iconScale,
             std::array<Object*, MAX_ROWS>& rewards) {
    // Cleared ahead of the container check, so the caller holds no pointers to old rows even when
    // nothing is built.
    rewards.fill(nullptr);
    if (!container) return;
    for (const auto& child : container->Children()) child->Destroy();
    for (size_t i = 0; i < rows.size(); ++i) {
        Object* row = SetupSprite(rowTemplate, container, rows[i].icon, rows[i].value, rows[i].bonus, iconScale);
        // Rows past MAX_ROWS are still built and shown, but the caller gets no pointer to them.
        if (i < rewards.size()) rewards[i] = row;
    }
}

std::vector<Row> Read(const Object& container) {
    std::vector<Row> rows;
    const std::string prefix = UiAtlas() + "/";
    for (const auto& child : container.Children()) {
        // Rebuild destroys old rows and adds new ones in the same call, so rows on their way out
        // can stand beside the fresh ones and would be reported twice.
        if (child->IsDestroying()) continue;
        Row row;
        if (Object* icon = child->Find("Icon"))
            if (Image* image = icon->GetComponent<Image>()) {
                row.icon = image->sprite;
                // Only a prefix at the very start is removed: "uiAtlas/reward_icon_gem" becomes
                // "reward_icon_gem", while a sprite from elsewhere keeps its full name.
                if (row.icon.rfind(prefix, 0) == 0) row.icon.erase(0, prefix.size());
            }
        if (Object* text = child->Find("Text_Value"))
            if (Text* t = text->GetComponent<Text>()) row.value = t->GetText();
        if (Object* badge = child->Find("Bonus")) row.bonus = badge->IsActiveSelf();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace RewardRows
