#pragma once
// The avatar grid: one tappable cell per picture of the avatar set
// (DAO::avatarAtlas), in the set's order, the current avatar's cell marked.
// A tap takes effect at once: the player state's avatar image shows the
// picture and OnUpdateAvatar is raised (the cloud sync stores it; the
// profile, the edit form and the top bar follow).
//
// Children of its object: "AvatarPrefab" (the cell template, with children
// "AvatarImg" (Image), "Button" (Button) and "Selected"), and the grid
// container "List" (a grid layout, usually a ScrollView's content:
// "Scroll/Viewport/Content" is tried first).
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class AvatarSelection : public Component {
public:
    AvatarSelection() = default;

    struct Paths {
        static constexpr const char* PREFAB = "AvatarPrefab";
        static constexpr const char* LIST = "Scroll/Viewport/Content";
        static constexpr const char* LIST_PLAIN = "List";
    };

    std::vector<std::string> avatarSprites;          // "avatarAtlas/Avatar_01", ... in set order
    Fresh<std::vector<Object*>> avatares;            // the cloned cells, same order
    Fresh<Object*> avatarPrefab{nullptr};
    Fresh<Object*> avatarList{nullptr};

    void SelectAvatar(Object* clickedObj, const std::string& avtSprite);  // a cell's button: clickedObj is its "Selected"
    bool CheckSelected(const std::string& avatarName) const;              // avatarName is the player's current avatar

    void OnStart() override;     // builds the grid
    void OnShow() override;      // the mark follows an avatar changed elsewhere
    void OnDestroy() override;

private:
    void Build();
    void MarkCurrent();
    Subscriptions subs;
};
