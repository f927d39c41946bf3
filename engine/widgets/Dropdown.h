#pragma once
// A choice list: a caption showing the chosen option, and a list that opens
// over everything when pressed. Options have a text and an optional icon
// sprite (a flag beside a country name).
//
// Children it uses: "Label" (Text, the caption) and "Icon" (Image, the
// caption's picture), both optional; "Template" (kept inactive), whose
// clone is the open list: "Template/Viewport/Content/Item" is cloned per
// option, with its "Item Label" (Text) and "Item Icon" (Image). Without a
// Template a plain list is built.
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/widgets/Selectable.h"

struct DropdownOption {
    std::string text;
    std::string sprite;                         // empty: no icon
    bool operator==(const DropdownOption&) const = default;
};

class Dropdown : public Selectable, public ClickHandler {
public:
    std::vector<DropdownOption> options;        // change freely, then RefreshShownValue
    std::string captionPath = "Label";
    std::string captionIconPath = "Icon";
    std::string templatePath = "Template";
    float itemHeight = 90;                      // list row height when the Item template gives none
    int maxVisibleItems = 6;                    // the open list scrolls beyond this

    Signal<void(int), Dropdown> onValueChanged;

    int Value() const { return value; }
    void SetValue(int index);                   // clamped to the options; refreshes; notifies when it changes
    void SetValueWithoutNotify(int index);
    void AddOptions(const std::vector<DropdownOption>& more);
    void ClearOptions();                        // value becomes 0
    void RefreshShownValue();                   // caption text and icon from options[value]

    // Layouts: the selectable's keys, then "caption", "captionIcon", "template", "itemHeight",
    // "maxVisibleItems", "options" (texts or {"text", "sprite"}), "value".
    void Configure(const LayoutProps& p);

    bool IsExpanded() const { return list != nullptr; }
    void Show();                                // open the list
    void Hide();                                // close it without choosing
    Object* List() const { return list; }       // the open list, null when closed

    void OnPointerClick(const PointerData& e) override;
    void OnShow() override;                     // the caption follows options set before the tree was attached
    void OnHide() override;
    void OnDestroy() override;

private:
    Object* BuildDefaultTemplate(Object& parent) const;
    void Choose(int index);
    int value = 0;
    Fresh<Object*> list{nullptr};                 // a copy starts closed
    Fresh<Object*> blocker{nullptr};
};
