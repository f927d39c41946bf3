#pragma once
// The base of what is drawn: a colour, a tint that selectables set for their
// pressed/disabled looks, and whether it catches the pointer. The drawn
// colour is color * tint * the FadeGroup alpha above it.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

class LayoutProps;

class Graphic : public Component {
public:
    Color color = Color::White();
    Color tint = Color::White();           // written by Selectable looks; multiplied into color
    bool raycastTarget = true;             // false: the pointer passes through to what lies beneath

    Color DrawColor() const;               // color * tint * alpha of the fade groups above
    virtual bool HitTestLocal(Vec2 local) const;  // local point inside; the default is the whole rectangle
    void Configure(const LayoutProps& p);  // layouts: "color", "raycastTarget"; Image and Text read these first

protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;
};
