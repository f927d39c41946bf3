#pragma once
// The multicast signal, with or without arguments, and the owned
// subscription list that goes with it.
//
//     Signal<void(float)> onValueChanged;     // in a Slider: anyone may raise it
//     Signal<void(), Hub> OnAddCoins;         // in a Hub: only Hub (its CallAddCoins) may raise it
//     subs.Add(hub->OnAddCoins, this, &Wallet::Show);  // leaves when subs dies
//
// Order: handlers run in subscription order. A handler may subscribe or
// unsubscribe during a raise: a handler added then first runs at the next
// raise; a handler removed then is not called again, not even later in the
// raise that removed it (its object may be on its way out).
//
// Raising: a signal declared with a Raiser class can be raised (Invoke) only
// by that class, so a hub's events go out through its CallX methods and
// listeners hold nothing but the sink (Subscribe, Unsubscribe). Without a
// Raiser, Invoke is public (a button's click is raised by input and tests).
//
// Copies: a copy of a signal starts empty and an assignment keeps the
// target's own handlers, because a cloned component's handlers would still
// point at the original. The same holds for Subscriptions.
//
// Threads: subscribing, unsubscribing and raising are safe from any thread,
// because the cloud clients raise AuthService::OnStateChanged on their
// worker threads (RemoteCloud's network worker, EmbeddedCloud's write
// worker) while the game subscribes and leaves on the main thread. The
// handler list is immutable: a change builds a new list and swaps it in by
// compare-and-swap, and a raise walks the list it read once, on the
// raiser's thread. A Subscriptions list belongs to one thread (its owner's).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class Subscriptions;

// What every signal keeps whatever its arguments: the handler list, the ids
// and the removals. Not used on its own; see Signal below.
class SignalBase {
public:
    using Id = std::uint64_t;  // names one subscription; never 0

    bool Unsubscribe(Id id);                          // false if id is not subscribed (any more)
    std::size_t UnsubscribeOwner(const void* owner);  // every handler of owner, however added; returns how many
    std::size_t Count() const;                        // handlers now subscribed

protected:
    SignalBase();
    SignalBase(const SignalBase&);             // a copy starts empty: handlers belong to the signal they joined
    SignalBase& operator=(const SignalBase&);  // keeps this signal's own handlers; takes none
    ~SignalBase() = default;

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

    // One subscription; its typed handler lives in a class derived from it.
    // Immutable once added, but for the flag a removal clears.
    struct Slot {
        Id id = 0;
        const void* owner = nullptr;
        bool bound = false;  // added as (object, method); key is meaningful
        MethodKey key;
        mutable std::atomic<bool> live{true};  // cleared on removal, so a raise in progress skips it
    };
    using List = std::vector<std::shared_ptr<const Slot>>;

    Id Add(std::shared_ptr<Slot> slot, const void* owner, bool bound, MethodKey key);  // stamps and appends slot
    bool RemoveBound(const void* owner, MethodKey key);  // the latest (owner, key) subscription
    std::shared_ptr<const List> Snapshot() const;        // the list as it is now; null while nothing ever joined

private:
    friend class Subscriptions;
    struct State;
    static bool Remove(State& state, Id id);

    std::shared_ptr<State> state;
};

template <class Signature, class Raiser = void>
class Signal;

template <class Raiser, class... Args>
class Signal<void(Args...), Raiser> : public SignalBase {
public:
    using Handler = std::function<void(Args...)>;

    // The method may be T's own or inherited (M a base of T).
    template <class T, class M>
    Id Subscribe(T* object, void (M::*method)(Args...));        // runs object->method(args...) on each raise
    template <class T, class M>
    Id Subscribe(const T* object, void (M::*method)(Args...) const);  // same, for a const method
    template <class T, class M>
    bool Unsubscribe(T* object, void (M::*method)(Args...));    // removes the latest matching subscription; false if none
    template <class T, class M>
    bool Unsubscribe(const T* object, void (M::*method)(Args...) const);  // same, for a const method

    Id Subscribe(const void* owner, Handler handler);  // owner is only a key for UnsubscribeOwner (may be null)
    using SignalBase::Unsubscribe;                     // by id

    void Invoke(Args... args) const requires std::is_void_v<Raiser> { Raise(args...); }  // runs the handlers once, in subscription order

private:
    friend Raiser;  // ignored when Raiser is void
    void Invoke(Args... args) const requires(!std::is_void_v<Raiser>) { Raise(args...); }  // the same, for Raiser alone

    struct Handled : Slot {
        Handler handler;
    };
    Id Bind(const void* owner, bool bound, MethodKey key, Handler handler) {
        auto slot = std::make_shared<Handled>();
        slot->handler = std::move(handler);
        return Add(std::move(slot), owner, bound, key);
    }
    void Raise(Args... args) const {
        const std::shared_ptr<const List> list = Snapshot();
        if (!list) return;
        for (const auto& slot : *list)
            if (slot->live.load(std::memory_order_acquire)) static_cast<const Handled&>(*slot).handler(args...);
    }
};

template <class Raiser, class... Args>
template <class T, class M>
SignalBase::Id Signal<void(Args...), Raiser>::Subscribe(T* object, void (M::*method)(Args...)) {
    static_assert(std::is_base_of_v<M, T>, "the method must belong to the object's class or a base");
    M* target = object;
    return Bind(object, true, KeyOf(method),
                [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); });
}

template <class Raiser, class... Args>
template <class T, class M>
SignalBase::Id Signal<void(Args...), Raiser>::Subscribe(const T* object, void (M::*method)(Args...) const) {
    static_assert(std::is_base_of_v<M, T>, "the method must belong to the object's class or a base");
    const M* target = object;
    return Bind(object, true, KeyOf(method),
                [target, method](Args... args) { (target->*method)(std::forward<Args>(args)...); });
}

template <class Raiser, class... Args>
template <class T, class M>
bool Signal<void(Args...), Raiser>::Unsubscribe(T* object, void (M::*method)(Args...)) {
    return RemoveBound(object, KeyOf(method));
}

template <class Raiser, class... Args>
template <class T, class M>
bool Signal<void(Args...), Raiser>::Unsubscribe(const T* object, void (M::*method)(Args...) const) {
    return RemoveBound(object, KeyOf(method));
}

template <class Raiser, class... Args>
SignalBase::Id Signal<void(Args...), Raiser>::Subscribe(const void* owner, Handler handler) {
    return Bind(owner, false, MethodKey{}, std::move(handler));
}

// Subscriptions held by a component, to signals of any signature: every one
// leaves its signal when the list is destroyed (or cleared). A signal that
// is already gone is skipped. A copy holds nothing, because a cloned
// component's handlers would still point at the original; the clone
// subscribes for itself.
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) {}                            // empty: see above
    Subscriptions& operator=(const Subscriptions&) { return *this; }  // keeps its own subscriptions
    ~Subscriptions() { Clear(); }

    template <class Signature, class Raiser, class... How>
    void Add(Signal<Signature, Raiser>& signal, How&&... how) {  // subscribes as signal.Subscribe(how...) does, owned by this list
        entries.push_back({signal.state, signal.Subscribe(std::forward<How>(how)...)});
    }
    void Clear();                                         // leaves every signal now
    std::size_t Count() const { return entries.size(); }  // subscriptions held

private:
    struct Entry {
        std::weak_ptr<SignalBase::State> signal;
        SignalBase::Id id;
    };
    std::vector<Entry> entries;
};
