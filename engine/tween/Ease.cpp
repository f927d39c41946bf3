/*
 * Shapes tween progress: Evaluate turns a fraction of elapsed time into an eased fraction, and two
 * lookups translate between curve names and Ease values. Everything is a pure function over
 * constants, so calls share no state and may come in any order. Both lookups scan the same name
 * table, so a name that is printed can be read back.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <utility>

namespace {
constexpr float PI = std::numbers::pi_v<float>;

// Four parabolas of equal steepness, shifted so that neighbours meet at 1. With t = 0.5 the second
// applies: t becomes about -0.0455, and 7.5625 * 0.00207 + 0.75 gives about 0.766. The branches
// must stay in ascending order, as each tests just its upper bound.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Exponential curves are normalised so they meet 0 and 1 exactly instead of
// stopping a thousandth short.
constexpr float EXPO_SPAN = 1.0f - 0.0009765625f;  // 1 - 2^-10

float OutExpo(float t) { return (1 - std::exp2(-10 * t)) / EXPO_SPAN; }
// At t = 0 the two 2^-10 terms cancel to 0; at t = 1 the numerator equals EXPO_SPAN.
float InExpo(float t) { return (std::exp2(10 * (t - 1)) - 0.0009765625f) / EXPO_SPAN; }

// The size is spelled out, so adding a curve without raising it does not compile.
constexpr std::array<std::pair<std::string_view, Ease>, 25> NAMES{{
    {"linear", Ease::Linear},       {"inQuad", Ease::InQuad},       {"outQuad", Ease::OutQuad},
    {"inOutQuad", Ease::InOutQuad}, {"inCubic", Ease::InCubic},     {"outCubic", Ease::OutCubic},
    {"inOutCubic", Ease::InOutCubic}, {"inQuart", Ease::InQuart},   {"outQuart", Ease::OutQuart},
    {"inOutQuart", Ease::InOutQuart}, {"inQuint", Ease::InQuint},   {"outQuint", Ease::OutQuint},
    {"inOutQuint", Ease::InOutQuint}, {"inSine", Ease::InSine},     {"outSine", Ease::OutSine},
    {"inOutSine", Ease::InOutSine}, {"inExpo", Ease::InExpo},       {"outExpo", Ease::OutExpo},
    {"inOutExpo", Ease::InOutExpo}, {"inBack", Ease::InBack},       {"outBack", Ease::OutBack},
    {"inOutBack", Ease::InOutBack}, {"outBounce", Ease::OutBounce}, {"outElastic", Ease::OutElastic},
    {"flashing", Ease::Flashing},
}};

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because tolower is undefined for a negative char other than EOF.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The ends return before any formula runs, since some would miss them: OutElastic at t = 1
    // works out to about 1.0005.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const float u = 1 - t;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - u * u;
        // In the in-out power curves the factor makes both halves meet at 0.5, as 2 * 0.5^2 does
        // here and 16 * 0.5^5 for the quint.
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - u * u * u;
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1 - u * u * u * u;
        case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - 8 * u * u * u * u;
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: return 1 - u * u * u * u * u;
        case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - 16 * u * u * u * u * u;
        case Ease::InSine: return 1 - std::cos(t * PI / 2);
        case Ease::OutSine: return std::sin(t * PI / 2);
        case Ease::InOutSine: return (1 - std::cos(t * PI)) / 2;
        case Ease::InExpo: return InExpo(t);
        case Ease::OutExpo: return OutExpo(t);
        case Ease::InOutExpo: return t < 0.5f ? InExpo(2 * t) / 2 : 0.5f + OutExpo(2 * t - 1) / 2;
        case Ease::InBack: {
            constexpr float s = 1.70158f;
            // Negative while t is below s / (s + 1), about 0.63: t = 0.5 gives about -0.088, the
            // pull back before the move.
            return t * t * ((s + 1) * t - s);
        }
        case Ease::OutBack: {
            constexpr float s = 1.70158f;
            return 1 - u * u * ((s + 1) * u - s);
        }
        case Ease::InOutBack: {
            constexpr float s = 1.70158f * 1.525f;
            if (t < 0.5f) {
                const float v = 2 * t;
                return v * v * ((s + 1) * v - s) / 2;
            }
            const float v = 2 * u;
            return 1 - v * v * ((s + 1) * v - s) / 2;
        }
        case Ease::OutBounce: return OutBounce(t);
        case Ease::OutElastic:
            return std::exp2(-10 * t) * std::sin((t * 10 - 0.75f) * (2 * PI / 3)) + 1;
        case Ease::Flashing: {
            // Sixth-power ease-out: 74 % of the way after a fifth of the time,
            // and it reaches the target exactly, so a snapped reel stops on its item.
            const float u3 = u * u * u;
            return 1 - u3 * u3;
        }
    }
    // Reached for a value that matches no enumerator, which then plays as linear.
    return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
    for (auto& [n, e] : NAMES)
        if (SameName(n, name)) return e;
    // These aliases share their values with the quad curves, so EaseName(Ease::EaseOut) returns
    // "outQuad".
    if (SameName(name, "easeOut")) return Ease::EaseOut;
    if (SameName(name, "easeIn")) return Ease::EaseIn;
    if (SameName(name, "easeInOut")) return Ease::EaseInOut;
    return std::nullopt;
}

std::string_view EaseName(Ease ease) {
    for (auto& [n, e] : NAMES)
        if (e == ease) return n;
    return "linear";
}
