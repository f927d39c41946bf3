#pragma once
// One icon on a card: its picture on a plate and its coin value under it.
// The template sits in the game screen's layout; every card clones it once
// per icon. The object carries a FadeGroup that hides the icons until the
// first scratch.
#include <string>

#include "engine/scene/Component.h"

class FadeGroup;
class Image;
class Text;

class CardIcon : public Component {
public:
    CardIcon() = default;

    static constexpr const char* ICON_PATH = "Icon";          // child with the icon's Image
    static constexpr const char* VALUE_PATH = "PrizeValue";   // child with the value Text

    Fresh<Text*> prizeValue{nullptr};  // the coin value of one copy at the current bet
    Fresh<Image*> icon{nullptr};       // the icon picture

    void OnCreate() override;     // binds prizeValue, icon and the fade group from this object's children

    void SetIcon(const std::string& sprite);   // the picture of an icon number (GameController::cardIcons)
    void SetValue(const std::string& text);    // the value text, drawn smaller when it would not fit on one line
    FadeGroup* Fade() const { return fade; }   // opacity of the whole icon

private:
    Fresh<FadeGroup*> fade{nullptr};
};
