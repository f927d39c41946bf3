/*
 * Turns one JSON object into typed settings. The typed getters fetch their key through Get, which
 * notes it in the mutable set read; they return the fallback when the key is absent and throw a
 * LayoutError through Fail when the value has the wrong shape. Unread compares the object's keys
 * with that set, so it tells the truth only after the component has done all its reading. The JSON
 * is held by reference and must outlive this object.
 */
#include "engine/scene/LayoutProps.h"

#include <cmath>
#include <limits>

std::string JsonKind(const nlohmann::json& v) {
    switch (v.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    default: return "something else";
    }
}

LayoutProps::LayoutProps(const nlohmann::json& obj, std::string type) : object(obj), typeName(std::move(type)) {}

// Notes the key before the caller checks the type. A key whose value is JSON null counts as
// present, so Number on it fails with "must be a number, not null" instead of giving the fallback.
const nlohmann::json* LayoutProps::Get(std::string_view key) const {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end()) return nullptr;
    read.insert(std::string(key));
    return &*it;
}

// Does not note the key: one that is tested here but not fetched still turns up in Unread.
bool LayoutProps::Has(std::string_view key) const { return object.is_object() && object.contains(key); }

const nlohmann::json& LayoutProps::Json() const {
    readAll = true;
    return object;
}

void LayoutProps::Fail(std::string_view key, const std::string& message) const {
    throw LayoutError(typeName + ": property \"" + std::string(key) + "\" " + message);
}

// The key must be present, since the result of Get is dereferenced to name the actual kind.
void LayoutProps::WrongType(std::string_view key, const char* expected) const {
    Fail(key, std::string("must be ") + expected + ", not " + JsonKind(*Get(key)));
}

float LayoutProps::Number(std::string_view key, float fallback) const {
    const nlohmann::json* v = Get(key);
    if (!v) return fallback;
    if (!v->is_number()) WrongType(key, "a number");
    return NumberIn(key, *v);
}

float LayoutProps::NumberIn(std::string_view key, const nlohmann::json& number) const {
    const double d = number.get<double>();
    // A float cannot hold more, and converting a larger double is undefined.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        Fail(key, "must be a finite number within a float's range, not " + number.dump());
    return static_cast<float>(d);
}

int LayoutProps::Int(std::string_view key, int fallback) const {
    const nlohmann::json* v = Get(key);
    if (!v) return fallback;
    if (!v->is_number()) WrongType(key, "a whole number");
    const double d = v->get<double>();
    // 3.0 passes and 2.5 fails. The 2e9 bound lies inside the range of a 32-bit int, so the cast
    // below cannot overflow; it also stops infinity, which equals its own floor, while NaN fails
    // the first test.
    if (d != std::floor(d) || std::fabs(d) > 2e9) Fail(key, "must be a whole number, not " + v->dump());
    return static_cast<int>(d);
}

bool LayoutProps::Bool(std::string_view key, bool fallback) const {
    const nlohmann::json* v = Get(key);
    if (!v) return fallback;
    if (!v->is_boolean()) WrongType(key, "true or false");
    return v->get<bool>();
}

std::string LayoutProps::String(std::string_view key, std::string fallback) const {
    const nlohmann::json* v = Get(key);
    if (!v) return fallback;
    if (!v->is_string()) WrongType(key, "a string");
    return v->get<std::string>();
}

Vec2 LayoutProps::Vector(std::string_view key, Vec2 fallback) const {
    const nlohmann::json* v = Get(key);
    if (!v) return fallback;
    // The size is tested before the elements, because indexing a const array past its end is
    // undefined.
    if (!v->is_array() || v->size() != 2 || !(*v)[0].is_number() || !(*v)[1].is_number())
        Fail(key, "must be two numbers [x, y], not " + v->dump());
    return {NumberIn(key, (*v)[0]), NumberIn(key, (*v)[1])};
}

// Reports failure through ok instead of throwing, so it needs no property name. ok stays false
// until the whole value has been checked, and each early return leaves it so.
Color LayoutProps::ParseColor(const nlohmann::json& v, bool& ok) {
    ok = false;
    if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return {};
        uint64_t n = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            const char c = s[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return {};
            n = n * 16 + static_cast<uint64_t>(d);
        }
        ok = true;
        // "#FF8000" gives n = 0xFF8000. With alpha, "#FF800080" gives n = 0xFF800080: the shift
        // leaves 0xFF8000 as the colour, and the low byte 0x80 becomes 128 / 255, about 0.5.
        if (s.size() == 7) return Color::Rgb(static_cast<uint32_t>(n));
        return Color::Rgb(static_cast<uint32_t>(n >> 8), static_cast<float>(n & 0xFF) / 255.0f);
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // The fourth entry stays 1 when the array has three numbers, which makes the colour
        // opaque.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return {};
            const double d = v[i].get<double>();
            // Written as a negated range test so that NaN is refused as well.
            if (!(d >= 0 && d <= 1)) return {};
            c[i] = static_cast<float>(d);
        }
        ok = true;
        return {c[0], c[1], c[2], c[3]};
    }
    return {};
}

Color LayoutProps::ColorValue(std::string_view key, Color fallback) const {
    const nlohmann::json* v = Get(key);
    if (!v) return fallback;
    bool ok = false;
    const Color c = ParseColor(*v, ok);
    if (!ok) Fail(key, "must be a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] from 0 to 1), not " + v->dump());
    return c;
}

Sides LayoutProps::SidesValue(std::string_view key, Sides fallback) const {
    const nlohmann::json* v = Get(key);
    if (!v) return fallback;
    if (v->is_number()) {
        const float n = NumberIn(key, *v);
        return {n, n, n, n};
    }
    if (!v->is_object()) Fail(key, "must be a number or {\"left\", \"right\", \"top\", \"bottom\"}, not " + JsonKind(*v));
    // Starts from the fallback, so sides left out keep their values: {"left": 10} over a fallback
    // of 4 all round gives left 10 and 4 for the others. An empty object gives the fallback
    // unchanged.
    Sides s = fallback;
    for (auto it = v->begin(); it != v->end(); ++it) {
        if (!it->is_number()) Fail(key, "side \"" + it.key() + "\" must be a number");
        const float n = NumberIn(key, *it);
        if (it.key() == "left") s.left = n;
        else if (it.key() == "right") s.right = n;
        else if (it.key() == "top") s.top = n;
        else if (it.key() == "bottom") s.bottom = n;
        else Fail(key, "has an unknown side \"" + it.key() + "\" (left, right, top, bottom)");
    }
    return s;
}

// Counts as reading the key, so Unread will not list it even if the caller ignores the value.
const nlohmann::json* LayoutProps::Raw(std::string_view key) const { return Get(key); }

std::vector<std::string> LayoutProps::Unread() const {
    std::vector<std::string> out;
    // After Json the caller may have looked at anything, so no key can be called unread.
    if (readAll || !object.is_object()) return out;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!read.count(it.key())) out.push_back(it.key());
    return out;
}
