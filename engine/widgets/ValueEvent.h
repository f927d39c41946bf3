#pragma once
// A multicast event that carries a value (a slider's float, a dropdown's
// index, an input field's text). Main thread only. Listeners run in the
// order they were added; one removed while the event runs is not called
// again, one added while it runs first hears the next invoke. A copy starts
// empty, as Event does: a cloned widget's listeners would still point at
// the original's owners.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

template <class... Args>
class ValueEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Id = std::uint64_t;  // never 0

    ValueEvent() = default;
    ValueEvent(const ValueEvent&) {}
    ValueEvent& operator=(const ValueEvent&) { return *this; }

    Id Subscribe(const void* owner, Handler handler) {  // owner is a key for UnsubscribeOwner (may be null)
        auto slot = std::make_shared<Slot>(Slot{nextId++, owner, std::move(handler), true});
        slots.push_back(slot);
        return slot->id;
    }
    bool Unsubscribe(Id id) {  // false when not subscribed
        return RemoveIf([&](const Slot& s) { return s.id == id; }) > 0;
    }
    std::size_t UnsubscribeOwner(const void* owner) {  // every listener of owner; returns how many
        return RemoveIf([&](const Slot& s) { return s.owner == owner; });
    }
    void Invoke(Args... args) const {  // runs over a snapshot of the listeners
        const auto snapshot = slots;
        for (auto& s : snapshot)
            if (s->live) s->handler(args...);
    }
    std::size_t Count() const { return slots.size(); }

private:
    struct Slot {
        Id id;
        const void* owner;
        Handler handler;
        bool live;
    };
    template <class Pred>
    std::size_t RemoveIf(Pred pred) {
        std::size_t n = 0;
        for (auto& s : slots)
            if (pred(*s)) {
                s->live = false;
                ++n;
            }
        std::erase_if(slots, [](const std::shared_ptr<Slot>& s) { return !s->live; });
        return n;
    }
    std::vector<std::shared_ptr<Slot>> slots;
    Id nextId = 1;
};
