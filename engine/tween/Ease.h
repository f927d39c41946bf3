#pragma once
// Easing curves: each maps progress 0..1 to a shaped 0..1 and meets both
// ends exactly (f(0) = 0, f(1) = 1), so a tween lands on its target with no
// correction step. Back and elastic curves overshoot in between.
#include <optional>
#include <string_view>

enum class Ease {
    Linear,      // the default of every tween
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InBack, OutBack, InOutBack,
    OutBounce,
    OutElastic,
    Flashing,    // a strong ease-out: most of the way in the first fifth, then a long settle
    EaseOut = OutQuad,
    EaseIn = InQuad,
    EaseInOut = InOutQuad,
};

float Evaluate(Ease ease, float t);                       // t clamped to 0..1 first
std::optional<Ease> EaseFromName(std::string_view name);  // "linear", "easeOut", "outCubic", "flashing" (case-insensitive)
std::string_view EaseName(Ease ease);                     // the canonical name EaseFromName accepts
