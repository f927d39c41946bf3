#pragma once
// The properties of one component in a layout file, read with typed getters
// that make a clear error of a wrong type ("Text: property \"fontSize\" must
// be a number, not a string"). Every property read is remembered, so the
// loader can refuse the ones nobody read (a misspelt name).
//
// Components registered by type name read their settings here:
//
//     void Configure(const LayoutProps& p) {
//         speed = p.Number("speed", speed);
//         target = p.String("target", "");   // a path; resolve it in OnCreate or later
//     }
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

// What the loader throws inside; it never escapes LayoutLoader.
class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const std::string& what) : std::runtime_error(what) {}
};

// Four edges given as one property (padding, a nine-slice border).
struct Sides {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutProps {
public:
    LayoutProps(const nlohmann::json& object, std::string typeName);  // object: the component's JSON, "type" excluded

    const std::string& TypeName() const { return typeName; }
    bool Has(std::string_view key) const;
    const nlohmann::json& Json() const;                     // everything, raw; marks every key as read

    float Number(std::string_view key, float fallback) const;
    int Int(std::string_view key, int fallback) const;       // a whole number
    bool Bool(std::string_view key, bool fallback) const;
    std::string String(std::string_view key, std::string fallback) const;
    Vec2 Vector(std::string_view key, Vec2 fallback) const;  // [x, y]
    Color ColorValue(std::string_view key, Color fallback) const;  // "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] in 0..1
    Sides SidesValue(std::string_view key, Sides fallback) const;  // one number for all four, or {"left", "right", "top", "bottom"}, each optional
    const nlohmann::json* Raw(std::string_view key) const;   // null when absent; the caller checks its shape
    float NumberIn(std::string_view key, const nlohmann::json& number) const;  // a number found inside key's value, as a float; fails naming key when it does not fit one

    // One of a fixed set of names: p.Enum("movement", Movement::Elastic, {{"elastic", ...}, ...})
    template <class E>
    E Enum(std::string_view key, E fallback, std::initializer_list<std::pair<const char*, E>> names) const;

    [[noreturn]] void Fail(std::string_view key, const std::string& message) const;  // throws LayoutError about that property
    std::vector<std::string> Unread() const;                 // keys nobody asked for

    static Color ParseColor(const nlohmann::json& v, bool& ok);

private:
    const nlohmann::json* Get(std::string_view key) const;
    [[noreturn]] void WrongType(std::string_view key, const char* expected) const;
    const nlohmann::json& object;
    std::string typeName;
    mutable std::set<std::string, std::less<>> read;
    mutable bool readAll = false;
};

template <class E>
E LayoutProps::Enum(std::string_view key, E fallback, std::initializer_list<std::pair<const char*, E>> names) const {
    const nlohmann::json* v = Get(key);
    if (!v) return fallback;
    std::string allowed;
    if (v->is_string())
        for (auto& [name, value] : names)
            if (v->get_ref<const std::string&>() == name) return value;
    for (auto& [name, value] : names) allowed += (allowed.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    Fail(key, "must be one of " + allowed + ", not " + v->dump());
}

std::string JsonKind(const nlohmann::json& v);  // "a number", "a string", ... for messages
