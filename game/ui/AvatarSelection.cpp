/*
 * Fills a grid with one cell per picture of the avatar atlas and lets a click make that picture
 * the player's. Build keeps `avatares` and `avatarSprites` in the same order, which MarkCurrent
 * relies on to pair cells with names. The current choice is not stored here: it is looked up
 * through the DAO's playerAvatar, whose image SelectAvatar changes before it announces the update.
 */
#include "game/ui/AvatarSelection.h"

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/PlayerPictures.h"

void AvatarSelection::OnStart() { Build(); }

void AvatarSelection::OnShow() { MarkCurrent(); }

void AvatarSelection::OnDestroy() { subs.Clear(); }

bool AvatarSelection::CheckSelected(const std::string& avatarName) const {
    // Without a DAO or a picture name no avatar counts as selected.
    const auto current = DAO::instance ? PlayerPictures::PictureName(DAO::instance->playerAvatar) : std::nullopt;
    return current && *current == avatarName;
}

void AvatarSelection::Build() {
    if (!DAO::instance) return;
    avatarPrefab = Find(Paths::PREFAB);
    avatarList = Find(Paths::LIST);
    // The grid may sit at either of two paths; the second is tried only when the first finds
    // nothing.
    if (!avatarList) avatarList = Find(Paths::LIST_PLAIN);
    if (!avatarPrefab || !avatarList) {
        LOG_WARN("avatars: {} lacks its cell template {} or its grid", Owner()->Path(), Paths::PREFAB);
        return;
    }
    const std::string& atlas = DAO::instance->avatarAtlas;
    avatarSprites.clear();
    for (const std::string& name : Assets::Get().AtlasNames(atlas)) avatarSprites.push_back(atlas + "/" + name);
    LOG_INFO("avatars: {} to choose from; the current one is \"{}\"", avatarSprites.size(),
             PlayerPictures::PictureName(DAO::instance->playerAvatar).value_or(""));
    std::vector<Object*>& cells = avatares;
    // A repeated Build replaces the cells instead of adding a second set to the grid.
    for (Object* cell : cells) cell->Destroy();
    cells.clear();
    for (const std::string& sprite : avatarSprites) {
        Object* cell = avatarPrefab->Clone(avatarList);
        // Switched on explicitly, so the template itself can stay hidden.
        cell->SetActive(true);
        Object* picture = cell->Find("AvatarImg");
        Object* selected = cell->Find("Selected");
        if (picture)
            if (auto* image = picture->GetComponent<Image>()) image->sprite = sprite;
        // The handler keeps its own copy of the sprite name, so it does not depend on
        // `avatarSprites` staying unchanged.
        if (Object* b = cell->Find("Button"))
            if (auto* button = b->GetComponent<Button>())
                subs.Add(button->onClick, this, [this, selected, sprite] { SelectAvatar(selected, sprite); });
        // The extra 1 skips the slash: with the atlas "avatars", "avatars/cat" is cut at 8 to give
        // "cat", the form CheckSelected compares.
        if (selected) selected->SetActive(CheckSelected(sprite.substr(atlas.size() + 1)));
        cells.push_back(cell);
    }
}

void AvatarSelection::MarkCurrent() {
    if (!DAO::instance) return;
    const size_t prefix = DAO::instance->avatarAtlas.size() + 1;
    const std::vector<Object*>& cells = avatares;
    // Until Build has filled the lists they are empty and nothing is marked, so being shown before
    // that does no harm.
    for (size_t i = 0; i < cells.size() && i < avatarSprites.size(); ++i)
        if (Object* selected = cells[i]->Find("Selected"))
            selected->SetActive(CheckSelected((avatarSprites)[i].substr(prefix)));
}

// Clears every mark before setting the clicked one, so no earlier choice stays marked.
// `clickedObj` is the cell's "Selected" child, not its button, and is null when the cell has none.
void AvatarSelection::SelectAvatar(Object* clickedObj, const std::string& avtSprite) {
    for (Object* cell : static_cast<std::vector<Object*>&>(avatares))
        if (Object* selected = cell->Find("Selected")) selected->SetActive(false);
    if (clickedObj) clickedObj->SetActive(true);
    if (!DAO::instance || !EventManager::instance) return;
    Image* image = DAO::instance->playerAvatar ? DAO::instance->playerAvatar->GetComponent<Image>() : nullptr;
    if (image)
        image->sprite = avtSprite;
    else
        LOG_WARN("avatars: there is no avatar image to show {}", avtSprite);
    // Sent after the sprite is set, so a listener that reads the avatar image finds the new
    // picture.
    EventManager::instance->CallUpdateAvatar();
}
