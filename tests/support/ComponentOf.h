#pragma once
// A component a test expects on an object: the object's, or a thrown error
// naming the object, so a missing one fails the test instead of crashing it.
#include <stdexcept>

#include "engine/scene/Object.h"

template <class T>
T& Of(Object& o) {
    T* c = o.GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + o.Path());
    return *c;
}
