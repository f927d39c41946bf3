#pragma once
// A clip: key-framed tracks over a length of time, plus named events at
// given times. Each track drives one property of the animated object or of a
// child found by path ("" is the object itself, "Title/Glow" a descendant),
// interpolating linearly between keys (the active flag steps). Clips are
// plain data, shared between every animator that plays them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

class Object;

enum class AnimProperty {
    Position,    // rect.anchoredPosition, both axes
    PositionX,
    PositionY,
    Scale,       // rect.localScale, both axes
    ScaleX,
    ScaleY,
    Rotation,    // degrees
    Alpha,       // FadeGroup alpha, else the graphic's colour alpha
    Active,      // the object's active flag; a key value above 0.5 is on
};

std::optional<AnimProperty> AnimPropertyFromName(std::string_view name);  // "position", "scale.x", "alpha", "active"
std::string_view AnimPropertyName(AnimProperty p);
bool IsTwoAxis(AnimProperty p);                       // keys carry x and y (Position, Scale)

struct Keyframe {
    float time = 0;   // seconds from the clip's start
    Vec2 value;       // scalars use x
};

struct AnimTrack {
    std::string path;                  // child path from the animated object; "" = itself
    AnimProperty property = AnimProperty::Position;
    std::vector<Keyframe> keys;        // sorted by time (AnimationClip::Finish sorts them)

    Vec2 Sample(float time) const;     // held before the first and after the last key
    void Apply(Object& root, float time) const;  // writes the sampled value; a missing path does nothing
};

struct AnimEventDef {
    float time = 0;                    // seconds from the clip's start
    std::string function;              // the receiver's handler name, e.g. "EndIntro"
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

struct AnimationClip {
    std::string name;
    float length = 0;                  // seconds; Finish stretches it over the last key or event
    bool loop = false;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEventDef> events;  // sorted by time

    void Finish();                     // after building: sorts keys and events, stretches length to cover them
    void Apply(Object& root, float clipTime) const;  // every track at that time (0..length)
};
