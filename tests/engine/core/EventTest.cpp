/*
 * Pins down how Event keeps and runs its handlers: their order, their removal by method, id or
 * owner, changes made in the middle of a raise, copies, and use from several threads. Handlers
 * write to a log or counter, and each test compares that record after Invoke. Each subscription
 * carries an owner pointer, or null for a free function, which serves as the key for later
 * removal. Subscriptions gathers links to several events and undoes them when it is destroyed.
 */
#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
// Has one plain and one const method, so both kinds of member pointer get bound. The log is
// borrowed and must outlive the listener.
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void Hear() { log->push_back(name); }
    void HearConst() const { log->push_back(name + "(const)"); }
};
}  // namespace

TEST(Event, RunsHandlersInSubscriptionOrderAndEmptyRaiseDoesNothing) {
    Event event;
    event.Invoke();  // nobody listens: nothing happens
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
    // b goes in before a, so an event that sorted its handlers by name or address would fail.
    event.Subscribe(&b, &Listener::Hear);
    event.Subscribe(&a, &Listener::Hear);
    event.Subscribe(nullptr, [&] { log.push_back("fn"); });
    event.Subscribe(&c, &Listener::HearConst);
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "fn", "c(const)"}));
}

TEST(Event, UnsubscribeRemovesTheLatestMatchingBinding) {
    Event event;
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    event.Subscribe(&a, &Listener::Hear);
    event.Subscribe(&b, &Listener::Hear);
    event.Subscribe(&a, &Listener::Hear);  // twice: runs twice
    // The bindings are a, b, a. Taking the last leaves a, b; taking the first would leave b, a,
    // which the log would show.
    EXPECT_TRUE(event.Unsubscribe(&a, &Listener::Hear));
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(event.Unsubscribe(&b, &Listener::HearConst));  // same object, other method: not subscribed
    EXPECT_TRUE(event.Unsubscribe(&a, &Listener::Hear));
    EXPECT_FALSE(event.Unsubscribe(&a, &Listener::Hear));
    // Both bindings of a are gone and the failed calls removed nothing, so only b is left.
    EXPECT_EQ(event.Count(), 1u);
}

TEST(Event, UnsubscribeByIdAndByOwner) {
    Event event;
    // Only the addresses matter, as owner keys; the values are never read.
    int owner = 0, other = 0;
    std::vector<int> log;
    auto first = event.Subscribe(&owner, [&] { log.push_back(1); });
    event.Subscribe(&other, [&] { log.push_back(2); });
    event.Subscribe(&owner, [&] { log.push_back(3); });
    EXPECT_TRUE(event.Unsubscribe(first));
    EXPECT_FALSE(event.Unsubscribe(first));
    event.Invoke();
    // Handler 1 has already left by id, so the owner has one binding to lose. The first raise logs
    // 2 and 3, the second only 2.
    EXPECT_EQ(event.UnsubscribeOwner(&owner), 1u);
    event.Invoke();
    EXPECT_EQ(log, (std::vector<int>{2, 3, 2}));
}

TEST(Event, ChangesDuringARaise) {
    Event event;
    std::vector<std::string> log;
    // Zero stands for "not subscribed yet". Both ids are captured by reference, because the first
    // handler is written before either one is known.
    Event::Id late = 0, victim = 0;
    event.Subscribe(nullptr, [&] {
        log.push_back("first");
        if (!late) late = event.Subscribe(nullptr, [&] { log.push_back("late"); });  // joins from the next raise
        event.Unsubscribe(victim);                                                  // leaves at once
    });
    victim = event.Subscribe(nullptr, [&] { log.push_back("victim"); });
    event.Subscribe(nullptr, [&] { log.push_back("last"); });

    // The first handler adds "late" and removes "victim" before its turn comes, so neither of them
    // runs in this raise.
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "last"}));
    log.clear();
    // Now `late` is set, so it is not added twice, and removing the victim again finds nothing to
    // do.
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "last", "late"}));
}

TEST(Event, HandlerMayRemoveItselfAndRaiseAgain) {
    Event event;
    int runs = 0, nested = 0;
    Event::Id self = 0;
    // Captured by reference, as the id only exists once Subscribe has returned. The handler goes
    // on using its captures after removing itself, so the event must keep the running function
    // alive until it returns.
    self = event.Subscribe(nullptr, [&] {
        ++runs;
        event.Unsubscribe(self);
        event.Invoke();  // its own handler is gone: no recursion
    });
    event.Subscribe(nullptr, [&] { ++nested; });
    event.Invoke();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(nested, 2);  // once from the nested raise, once from the outer one
}

TEST(Subscriptions, LeaveEveryEventWhenDestroyed) {
    Event a, b;
    std::vector<std::string> log;
    Listener l{&log, "l"};
    {
        // The inner scope ends the list while both events live on; the raises after it must add
        // nothing to the log.
        Subscriptions subs;
        subs.Add(a, &l, &Listener::Hear);
        subs.Add(b, &l, [&] { log.push_back("fn"); });
        EXPECT_EQ(subs.Count(), 2u);
        a.Invoke();
        b.Invoke();
    }
    a.Invoke();
    b.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"l", "fn"}));
    EXPECT_EQ(a.Count() + b.Count(), 0u);
}

TEST(Subscriptions, CopyHoldsNothingAndOriginalKeepsItsOwn) {
    Event event;
    int heard = 0;
    Subscriptions original;
    original.Add(event, nullptr, [&] { ++heard; });
    {
        // If a copy shared the links, its destructor would unsubscribe the handler behind the
        // original's back. Both copying and assigning therefore yield an empty list.
        Subscriptions copy(original);
        EXPECT_EQ(copy.Count(), 0u);
        Subscriptions assigned;
        assigned = original;
        EXPECT_EQ(assigned.Count(), 0u);
        Subscriptions moved(std::move(copy));
        EXPECT_EQ(moved.Count(), 0u);
    }
    event.Invoke();
    EXPECT_EQ(heard, 1);  // the copies' deaths took nothing from the original
    EXPECT_EQ(original.Count(), 1u);
}

TEST(Subscriptions, OutlivingTheirEventIsHarmless) {
    Subscriptions subs;
    {
        // Here the event dies first. The list still has an entry for it, and Clear must notice
        // that and not touch the destroyed event.
        Event event;
        subs.Add(event, nullptr, [] {});
    }
    subs.Clear();  // the event is gone; nothing to leave
    EXPECT_EQ(subs.Count(), 0u);
}

TEST(Event, CopyStartsEmpty) {
    Event event;
    int heard = 0;
    event.Subscribe(nullptr, [&] { ++heard; });
    // Handlers stay with the event they were added to. A copied object thus does not call the
    // listeners of its source.
    Event copy(event);
    copy.Invoke();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(event.Count(), 1u);
}

TEST(Event, ConcurrentSubscribersAllLand) {
    Event event;
    std::atomic<int> heard{0};
    // Each of the 4 threads adds 200 handlers and removes those with odd i, which leaves 100 each
    // and 400 in all. A lost update would change the count.
    constexpr int PER_THREAD = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < PER_THREAD; ++i) {
                auto id = event.Subscribe(nullptr, [&] { heard.fetch_add(1); });
                if (i % 2) event.Unsubscribe(id);
            }
        });
    // All threads must be done before counting, or the total would still be moving.
    for (auto& t : threads) t.join();
    EXPECT_EQ(event.Count(), 4u * PER_THREAD / 2);
    event.Invoke();
    EXPECT_EQ(heard.load(), 4 * PER_THREAD / 2);
}

namespace {
// The virtual destructor and the field give this base a size, which pushes the next base away from
// the start of Derived.
struct Padding {
    virtual ~Padding() = default;
    int pad = 0;
};
struct Derived : Padding, Listener {  // Listener sits at an offset inside Derived
    explicit Derived(std::vector<std::string>* log) : Listener{log, "derived"} {}
};
}  // namespace

TEST(Event, InheritedMethodRunsOnTheRightSubobject) {
    Event event;
    std::vector<std::string> log;
    Derived d(&log);
    Subscriptions subs;
    // The method belongs to Listener but the object is passed as a Derived. The call has to shift
    // the pointer to the Listener part, or Hear would read its log and name from the wrong bytes.
    subs.Add(event, &d, &Listener::Hear);
    event.Subscribe(&d, &Listener::Hear);
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"derived", "derived"}));
    // Takes the later, direct binding. The one added through subs goes with UnsubscribeOwner, so
    // subs finds nothing left to remove when it is destroyed.
    EXPECT_TRUE(event.Unsubscribe(&d, &Listener::Hear));
    EXPECT_EQ(event.UnsubscribeOwner(&d), 1u);  // the owner key is the object as passed
    EXPECT_EQ(event.Count(), 0u);
}
