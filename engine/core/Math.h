/*
 * Plain arithmetic on points, colours and boxes, with no state kept between calls. Nothing is
 * range-checked, so colour channels and interpolation factors may leave 0..1. Boxes have y growing
 * downwards, which makes min the top-left corner.
 */
#pragma once
// Small value types shared by every engine subsystem.
#include <cmath>
#include <cstdint>
#include <span>

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator*(Vec2 o) const { return {x * o.x, y * o.y}; }  // per component
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    // Exact per component, with no tolerance for rounding; -0 equals 0, and NaN equals nothing.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;  // 0..1, straight (not premultiplied) alpha
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color Rgb(uint32_t rgb, float alpha = 1) {  // Color::Rgb(0xFF4040)
        // 0xFF4040 gives r = 255/255 = 1 and g = b = 64/255, about 0.251; bits above the lowest 24
        // are ignored.
        return {((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, alpha};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// t is not clamped: Lerp(10, 20, 1.5) gives 25.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }

struct Extent {
    Vec2 min, max;   // top-left and bottom-right corners of an axis-aligned box
};

// The axis-aligned box around a quad's four corners, in any order.
inline Extent BoundsOf(std::span<const Vec2, 4> corners) {
    // Starts from a real corner, since a zero Extent would pull the origin into the box. Corners
    // (2,1), (4,3), (2,5), (0,3) give min (0,1) and max (4,5).
    Extent e{corners[0], corners[0]};
    for (const Vec2& p : corners) {
        e.min.x = p.x < e.min.x ? p.x : e.min.x;
        e.min.y = p.y < e.min.y ? p.y : e.min.y;
        e.max.x = e.max.x < p.x ? p.x : e.max.x;
        e.max.y = e.max.y < p.y ? p.y : e.max.y;
    }
    return e;
}
