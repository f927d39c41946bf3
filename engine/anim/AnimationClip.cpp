/*
 * Plays keyframed tracks onto a tree of objects: for a given time, a clip hands the root to each
 * track, which finds its target by path, interpolates its keys and writes the result to the
 * target's rect, alpha or active state. Finish must run once the keys are filled in and before
 * sampling, because sampling relies on keys sorted by time. A name table converts properties to
 * and from text.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/scene/Object.h"
#include "engine/tween/TweenTargets.h"

namespace {
constexpr std::array<std::pair<std::string_view, AnimProperty>, 9> NAMES{{
    {"position", AnimProperty::Position},
    {"position.x", AnimProperty::PositionX},
    {"position.y", AnimProperty::PositionY},
    {"scale", AnimProperty::Scale},
    {"scale.x", AnimProperty::ScaleX},
    {"scale.y", AnimProperty::ScaleY},
    {"rotation", AnimProperty::Rotation},
    {"alpha", AnimProperty::Alpha},
    {"active", AnimProperty::Active},
}};
}  // namespace

std::optional<AnimProperty> AnimPropertyFromName(std::string_view name) {
    for (auto& [n, p] : NAMES)
        if (n == name) return p;
    return std::nullopt;
}

std::string_view AnimPropertyName(AnimProperty p) {
    for (auto& [n, q] : NAMES)
        if (q == p) return n;
    return "position";
}

bool IsTwoAxis(AnimProperty p) { return p == AnimProperty::Position || p == AnimProperty::Scale; }

// Times outside the keys hold the first or last value, which also guarantees a key on both sides
// of the search below. Keys at 1 and 3 with values 10 and 20 give 12.5 at time 1.5.
Vec2 AnimTrack::Sample(float time) const {
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // First key after `time`; keys are few, and sorted.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    auto prev = next - 1;
    // Steps instead of blending, so a switch happens at its key and not halfway to it.
    if (property == AnimProperty::Active) return prev->value;
    const float span = next->time - prev->time;
    const float t = span > 0 ? (time - prev->time) / span : 1;
    return Lerp(prev->value, next->value, t);
}

void AnimTrack::Apply(Object& root, float time) const {
    // Without keys Sample returns zero, which would collapse a scale or hide the target.
    if (keys.empty()) return;
    Object* target = path.empty() ? &root : root.Find(path);
    if (!target) return;
    const Vec2 v = Sample(time);
    RectTransform& r = target->rect;
    switch (property) {
        case AnimProperty::Position: r.anchoredPosition = v; break;
        case AnimProperty::PositionX: r.anchoredPosition.x = v.x; break;
        // Single-axis tracks keep their number in x, even for the y axis.
        case AnimProperty::PositionY: r.anchoredPosition.y = v.x; break;
        case AnimProperty::Scale: r.localScale = v; break;
        case AnimProperty::ScaleX: r.localScale.x = v.x; break;
        case AnimProperty::ScaleY: r.localScale.y = v.x; break;
        case AnimProperty::Rotation: r.rotation = v.x; break;
        case AnimProperty::Alpha: TweenTargets::SetAlpha(*target, v.x); break;
        case AnimProperty::Active: {
            const bool on = v.x > 0.5f;
            if (target->IsActiveSelf() != on) target->SetActive(on);
            break;
        }
    }
}

void AnimationClip::Finish() {
    for (auto& track : tracks) {
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        // Only ever lengthens the clip: a length of 2 becomes 3 for a last key at 3, but stays 2
        // for one at 1.
        if (!track.keys.empty()) length = std::max(length, track.keys.back().time);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimEventDef& a, const AnimEventDef& b) { return a.time < b.time; });
    if (!events.empty()) length = std::max(length, events.back().time);
}

void AnimationClip::Apply(Object& root, float clipTime) const {
    for (auto& track : tracks) track.Apply(root, clipTime);
}
