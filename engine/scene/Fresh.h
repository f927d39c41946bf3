#pragma once
// Fresh<T>: run-time state of a component, which a clone does not take.
// Object::Clone copies components with their implicit copy constructors;
// there a Fresh member starts again from its declared start, as in a newly
// made component, while the plain members (the settings) come across:
//
//     std::string foil = "silver";          // a setting: a clone keeps it
//     Fresh<int64_t> erased{0};             // run-time: a clone starts at 0
//     Fresh<bool> maskDirty{true};          // ... and this one at true
//     Fresh<std::map<int, Vec2>> pointers;  // a class type: a clone starts empty
//
// Everywhere else a Fresh member behaves as its T: any other copy (`auto v =
// velocity;`, a lambda returning it) takes the value. A scalar (number,
// flag, enum, pointer) reads and assigns as itself and keeps its start; a
// class type is the T itself (its members and calls as usual) and starts
// default-constructed, so it takes no start value. A template deduced from a
// scalar one needs the type named: std::min<int>(caret, n).
#include <type_traits>
#include <utility>

// While one is alive on this thread, copies of Fresh members start afresh.
// Object::Clone holds one around each component's copy, and nothing else should.
class CloneScope {
public:
    CloneScope() { ++depth; }
    ~CloneScope() { --depth; }
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;
    static bool Active() { return depth > 0; }

private:
    static inline thread_local int depth = 0;
};

template <class T, bool = std::is_class_v<T>>
class Fresh {
public:
    constexpr Fresh() = default;
    constexpr explicit Fresh(T start) : value(start), start(start) {}   // the declared start value
    Fresh(const Fresh& other) : value(CloneScope::Active() ? other.start : other.value), start(other.start) {}
    constexpr Fresh& operator=(const Fresh& other) {
        value = other.value;
        return *this;
    }
    constexpr Fresh& operator=(T v) {
        value = v;
        return *this;
    }

    constexpr operator T&() { return value; }
    constexpr operator const T&() const { return value; }
    constexpr T operator->() const requires std::is_pointer_v<T> { return value; }

    // Arithmetic assignment on the value (a conversion alone cannot reach it).
    template <class U> constexpr Fresh& operator+=(const U& u) { value += u; return *this; }
    template <class U> constexpr Fresh& operator-=(const U& u) { value -= u; return *this; }
    template <class U> constexpr Fresh& operator*=(const U& u) { value *= u; return *this; }
    template <class U> constexpr Fresh& operator/=(const U& u) { value /= u; return *this; }
    constexpr Fresh& operator++() { ++value; return *this; }
    constexpr Fresh& operator--() { --value; return *this; }
    constexpr T operator++(int) { return value++; }
    constexpr T operator--(int) { return value--; }

private:
    T value{};
    T start{};
};

template <class T>
class Fresh<T, true> : public T {
public:
    Fresh() : T() {}                             // value-initialised: no indeterminate members
    Fresh(const Fresh& other) : T(CloneScope::Active() ? T() : static_cast<const T&>(other)) {}
    Fresh& operator=(const Fresh&) = default;
    Fresh& operator=(const T& v) {
        T::operator=(v);
        return *this;
    }
    Fresh& operator=(T&& v) {
        T::operator=(std::move(v));
        return *this;
    }
};
