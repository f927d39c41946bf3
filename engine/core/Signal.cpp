/*
 * Keeps each signal's handlers in an immutable list behind an atomic pointer. Subscribing and
 * unsubscribing both go through Swap, which edits a private copy and publishes it only if the
 * shared pointer has not moved meanwhile. Removal has a fixed order: the slot first leaves the
 * list, then its live flag is cleared for raises still walking an older list. Subscriptions
 * reaches the same state through weak pointers, so its Clear can run after a signal is gone.
 */
#include "engine/core/Signal.h"

#include <algorithm>

struct SignalBase::State {
    std::atomic<std::shared_ptr<const List>> slots;
};

namespace {
std::atomic<SignalBase::Id> nextId{1};

// Replaces the list by edit(copy of the list) until no other thread changed
// it in between. edit returns false when there is nothing to change.
template <class List, class Edit>
bool Swap(std::atomic<std::shared_ptr<const List>>& slots, Edit edit) {
    std::shared_ptr<const List> current = slots.load(std::memory_order_acquire);
    for (;;) {
        auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
        if (!edit(*next)) return false;
        std::shared_ptr<const List> frozen = std::move(next);
        // A failed exchange, spurious ones included, reloads current, so the next round copies the
        // newer list and runs edit again. An edit must therefore overwrite whatever it captured in
        // an earlier round.
        if (slots.compare_exchange_weak(current, frozen, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
}
}  // namespace

SignalBase::SignalBase() : state(std::make_shared<State>()) {}

SignalBase::SignalBase(const SignalBase&) : SignalBase() {}

SignalBase& SignalBase::operator=(const SignalBase&) { return *this; }

SignalBase::Id SignalBase::Add(std::shared_ptr<Slot> slot, const void* owner, bool bound, MethodKey key) {
    // Stamped before the slot is published, since other threads may read it as soon as Swap
    // succeeds.
    slot->id = nextId.fetch_add(1, std::memory_order_relaxed);
    slot->owner = owner;
    slot->bound = bound;
    slot->key = key;
    std::shared_ptr<const Slot> frozen = std::move(slot);
    Swap(state->slots, [&](List& list) {
        list.push_back(frozen);
        return true;
    });
    return frozen->id;
}

bool SignalBase::RemoveBound(const void* owner, MethodKey key) {
    std::shared_ptr<const Slot> removed;
    bool done = Swap(state->slots, [&](List& list) {
        auto it = std::find_if(list.rbegin(), list.rend(), [&](const std::shared_ptr<const Slot>& s) {
            return s->bound && s->owner == owner && s->key == key;
        });
        if (it == list.rend()) return false;
        removed = *it;
        // A reverse iterator's base() is one element further on: in [A, B, C] with it at B,
        // it.base() is C and next(it).base() is B, the one to erase.
        list.erase(std::next(it).base());
        return true;
    });
    if (done) removed->live.store(false, std::memory_order_release);
    return done;
}

bool SignalBase::Remove(State& state, Id id) {
    std::shared_ptr<const Slot> removed;
    bool done = Swap(state.slots, [&](List& list) {
        auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<const Slot>& s) { return s->id == id; });
        if (it == list.end()) return false;
        removed = *it;
        list.erase(it);
        return true;
    });
    if (done) removed->live.store(false, std::memory_order_release);
    return done;
}

bool SignalBase::Unsubscribe(Id id) { return Remove(*state, id); }

std::size_t SignalBase::UnsubscribeOwner(const void* owner) {
    List removed;
    Swap(state->slots, [&](List& list) {
        // A retry may see a different list, so matches from the lost round are dropped.
        removed.clear();
        // Stable, because the handlers that remain must keep their subscription order.
        auto keep = std::stable_partition(list.begin(), list.end(),
                                          [&](const std::shared_ptr<const Slot>& s) { return s->owner != owner; });
        removed.assign(keep, list.end());
        list.erase(keep, list.end());
        return !removed.empty();
    });
    for (const auto& slot : removed) slot->live.store(false, std::memory_order_release);
    return removed.size();
}

std::shared_ptr<const SignalBase::List> SignalBase::Snapshot() const {
    return state->slots.load(std::memory_order_acquire);
}

std::size_t SignalBase::Count() const {
    std::shared_ptr<const List> list = Snapshot();
    return list ? list->size() : 0;
}

void Subscriptions::Clear() {
    // Taken out first: a handler left here may, in its own teardown, touch this list.
    std::vector<Entry> leaving;
    leaving.swap(entries);
    for (const auto& entry : leaving)
        if (auto signal = entry.signal.lock()) SignalBase::Remove(*signal, entry.id);
}
