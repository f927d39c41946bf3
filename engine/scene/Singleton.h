#pragma once
// The rule for components the whole game shares: the first copy registers
// itself in `instance`; a second one destroys its own object and leaves the
// first untouched (it runs no life steps at all). A clone of its object is
// such a second one, so a singleton needs no Fresh members.
//
//     class AudioManager : public Singleton<AudioManager> { ... };
//     AudioManager::instance->Play("Click");
#include "engine/scene/Component.h"

template <class T>
class Singleton : public Component {
public:
    static inline T* instance = nullptr;  // null until the first copy joins the scene

protected:
    Singleton() = default;
    Singleton(const Singleton&) = default;

    bool ClaimInstance() override {
        if (instance && instance != this) return false;
        instance = static_cast<T*>(this);
        return true;
    }
    void ReleaseInstance() override {
        if (instance == this) instance = nullptr;
    }
};
