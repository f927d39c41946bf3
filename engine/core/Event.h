#pragma once
// A parameterless multicast event and the owned subscription list that goes
// with it.
//
// The handler list is immutable: subscribing or unsubscribing builds a new
// list and swaps it in with a compare-and-swap, so both are safe from any
// thread, and a raise walks the list it read once, on the raiser's thread.
// Handlers run in subscription order. A handler may subscribe or
// unsubscribe during a raise: a handler added then first runs at the next
// raise; a handler removed then is not called again, not even later in the
// raise that removed it (its object may be on its way out).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class Subscriptions;

class Event {
public:
    using Handler = std::function<void()>;
    using Id = std::uint64_t;  // names one subscription; never 0

    Event();
    Event(const Event&);             // a copy starts empty: handlers belong to the event they joined
    Event& operator=(const Event&);  // keeps this event's own handlers; takes none
    ~Event() = default;

    // The method may be T's own or inherited (M a base of T).
    template <class T, class M>
    Id Subscribe(T* object, void (M::*method)());        // runs object->method() on each raise
    template <class T, class M>
    Id Subscribe(const T* object, void (M::*method)() const);  // same, for a const method
    template <class T, class M>
    bool Unsubscribe(T* object, void (M::*method)());    // removes the latest matching subscription; false if none
    template <class T, class M>
    bool Unsubscribe(const T* object, void (M::*method)() const);  // same, for a const method

    Id Subscribe(const void* owner, Handler handler);    // owner is only a key for UnsubscribeOwner (may be null)
    bool Unsubscribe(Id id);                              // false if id is not subscribed (any more)
    std::size_t UnsubscribeOwner(const void* owner);      // every handler of owner, however added; returns how many

    void Invoke() const;          // runs the handlers once, in subscription order; nothing happens without handlers
    void operator()() const { Invoke(); }
    std::size_t Count() const;    // handlers now subscribed

private:
    friend class Subscriptions;

    // Identity of a bound member function, so that (object, method) can be
    // unsubscribed the way it was subscribed.
    struct MethodKey {
        alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};
        bool operator==(const MethodKey& other) const { return std::memcmp(bytes, other.bytes, sizeof bytes) == 0; }
    };
    template <class M>
    static MethodKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey::bytes), "member function pointer too large for MethodKey");
        MethodKey key;
        std::memcpy(key.bytes, &method, sizeof(M));
        return key;
    }

    struct Slot {
        Id id = 0;
        const void* owner = nullptr;
        bool bound = false;  // added as (object, method); key is meaningful
        MethodKey key;
        Handler handler;
        mutable std::atomic<bool> live{true};  // cleared on removal, so a raise in progress skips it
    };
    using List = std::vector<std::shared_ptr<const Slot>>;

    struct State {
        std::atomic<std::shared_ptr<const List>> slots;
    };

    Id Add(const void* owner, bool bound, MethodKey key, Handler handler);
    bool RemoveBound(const void* owner, MethodKey key);
    static bool Remove(State& state, Id id);

    std::shared_ptr<State> state;
};

template <class T, class M>
Event::Id Event::Subscribe(T* object, void (M::*method)()) {
    static_assert(std::is_base_of_v<M, T>, "the method must belong to the object's class or a base");
    M* target = object;
    return Add(object, true, KeyOf(method), [target, method] { (target->*method)(); });
}

template <class T, class M>
Event::Id Event::Subscribe(const T* object, void (M::*method)() const) {
    static_assert(std::is_base_of_v<M, T>, "the method must belong to the object's class or a base");
    const M* target = object;
    return Add(object, true, KeyOf(method), [target, method] { (target->*method)(); });
}

template <class T, class M>
bool Event::Unsubscribe(T* object, void (M::*method)()) {
    return RemoveBound(object, KeyOf(method));
}

template <class T, class M>
bool Event::Unsubscribe(const T* object, void (M::*method)() const) {
    return RemoveBound(object, KeyOf(method));
}

// Subscriptions held by a component: every one leaves its event when the
// list is destroyed (or cleared). An event that is already gone is skipped.
// A copy holds nothing, because a cloned component's handlers would still
// point at the original; the clone subscribes for itself.
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) {}                            // empty: see above
    Subscriptions& operator=(const Subscriptions&) { return *this; }  // keeps its own subscriptions
    ~Subscriptions() { Clear(); }

    template <class T, class M>
    void Add(Event& event, T* object, void (M::*method)()) {   // subscribe object->method, owned by this list
        entries.push_back({event.state, event.Subscribe(object, method)});
    }
    void Add(Event& event, const void* owner, Event::Handler handler) {  // subscribe a function, owned by this list
        entries.push_back({event.state, event.Subscribe(owner, std::move(handler))});
    }
    void Clear();                                         // leaves every event now
    std::size_t Count() const { return entries.size(); }  // subscriptions held

private:
    struct Entry {
        std::weak_ptr<Event::State> event;
        Event::Id id;
    };
    std::vector<Entry> entries;
};
