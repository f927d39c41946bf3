#pragma once
// Shows the localised text of its key on the Text of its object, and again
// whenever the language changes. In a layout:
//
//     {"type": "Text", "text": "Not enough coins"}, {"type": "Translatable"}
//
// An empty `message` takes the element's text when the component is
// created, so the layout's wording is the key. A text holding
// "PRICE_PLACEHOLDER" shows `price` there, in the device's number format,
// followed by the gem icon; the two characters \n become a line break.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class LayoutProps;
class Text;

class ITranslatable {
public:
    virtual ~ITranslatable() = default;
    virtual void UpdateTexts() = 0;   // shows the text anew in the current language
};

class Translatable : public Component, public ITranslatable {
public:
    static constexpr const char* PRICE_PLACEHOLDER = R"(<sprite="UI_Icon_Diamond" index=0>)";  // shown after the price
    static constexpr const char* PRICE_TEXT = "PRICE_PLACEHOLDER";                           // what texts hold in its place

    std::string message;              // the key; empty: the element's text at creation
    float price = 0;                  // the number shown for PRICE_PLACEHOLDER
    Fresh<Text*> tmp{nullptr};        // the text it fills (this object's)

    void Configure(const LayoutProps& p);  // "message" (""), "price" (0)
    void OnCreate() override;         // finds the text, takes its key, subscribes to OnLanguageSelected
    void OnStart() override;          // the first showing
    void OnDestroy() override;
    void UpdateTexts() override;      // GetLocalizedText(message), price and line breaks filled in

    static std::string PriceText(float price);  // "2.5" / "2,5": the shortest text of the float, device format

private:
    Subscriptions subs;
};
