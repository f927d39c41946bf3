/*
 * Pins down Signal, an event whose template names the arguments its handlers take and, optionally,
 * the one class that may raise it. The first tests use signals without arguments to check order,
 * removal, changes during a raise, copies and threads. Later ones pass values, mix signatures in
 * one Subscriptions list and restrict who may call Invoke. Handlers leave a trace in a log or
 * counter, which is compared after the raise. Removal works by id, by owner and method, or by
 * owner alone.
 */
#include "engine/core/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
// Writes its name to a borrowed log when called. The const method marks its entry, so the log
// tells which of the two was bound.
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void Hear() { log->push_back(name); }
    void HearConst() const { log->push_back(name + "(const)"); }
};
}  // namespace

TEST(Signal, RunsHandlersInSubscriptionOrderAndEmptyRaiseDoesNothing) {
    Signal<void()> event;
    event.Invoke();  // nobody listens: nothing happens
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
    // The order b, a, function, c matches neither the names nor the declarations, so only true
    // subscription order passes.
    event.Subscribe(&b, &Listener::Hear);
    event.Subscribe(&a, &Listener::Hear);
    event.Subscribe(nullptr, [&] { log.push_back("fn"); });
    event.Subscribe(&c, &Listener::HearConst);
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "fn", "c(const)"}));
}

TEST(Signal, UnsubscribeRemovesTheLatestMatchingBinding) {
    Signal<void()> event;
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    event.Subscribe(&a, &Listener::Hear);
    event.Subscribe(&b, &Listener::Hear);
    event.Subscribe(&a, &Listener::Hear);  // twice: runs twice
    // From a, b, a the last one goes, leaving a, b. Removing the first instead would log b, a.
    EXPECT_TRUE(event.Unsubscribe(&a, &Listener::Hear));
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(event.Unsubscribe(&b, &Listener::HearConst));  // same object, other method: not subscribed
    EXPECT_TRUE(event.Unsubscribe(&a, &Listener::Hear));
    EXPECT_FALSE(event.Unsubscribe(&a, &Listener::Hear));
    EXPECT_EQ(event.Count(), 1u);
}

TEST(Signal, UnsubscribeByIdAndByOwner) {
    Signal<void()> event;
    // Two variables used only for their distinct addresses, which act as owner keys.
    int owner = 0, other = 0;
    std::vector<int> log;
    auto first = event.Subscribe(&owner, [&] { log.push_back(1); });
    event.Subscribe(&other, [&] { log.push_back(2); });
    event.Subscribe(&owner, [&] { log.push_back(3); });
    EXPECT_TRUE(event.Unsubscribe(first));
    EXPECT_FALSE(event.Unsubscribe(first));
    event.Invoke();
    // Returns how many bindings left: handler 1 was already removed by its id, so only handler 3
    // is counted. The last raise then reaches handler 2 alone.
    EXPECT_EQ(event.UnsubscribeOwner(&owner), 1u);
    event.Invoke();
    EXPECT_EQ(log, (std::vector<int>{2, 3, 2}));
}

TEST(Signal, ChangesDuringARaise) {
    Signal<void()> event;
    std::vector<std::string> log;
    // Zero means "none yet", which the first handler tests so that it adds "late" only once.
    Signal<void()>::Id late = 0, victim = 0;
    event.Subscribe(nullptr, [&] {
        log.push_back("first");
        if (!late) late = event.Subscribe(nullptr, [&] { log.push_back("late"); });  // joins from the next raise
        event.Unsubscribe(victim);                                                  // leaves at once
    });
    // Subscribed after the handler that removes it, so in the first raise it is dropped while
    // still waiting for its turn.
    victim = event.Subscribe(nullptr, [&] { log.push_back("victim"); });
    event.Subscribe(nullptr, [&] { log.push_back("last"); });

    // The raise must cope with its handler list growing and shrinking under it: the new handler
    // waits and the removed one is skipped.
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "last"}));
    log.clear();
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "last", "late"}));
}

TEST(Signal, HandlerMayRemoveItselfAndRaiseAgain) {
    Signal<void()> event;
    int runs = 0, nested = 0;
    Signal<void()>::Id self = 0;
    // The id is assigned after Subscribe returns, hence the capture by reference. The lambda still
    // uses its captures after unsubscribing itself, so removal must not destroy the function while
    // it runs.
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

TEST(Subscriptions, LeaveEverySignalWhenDestroyed) {
    Signal<void()> a, b;
    std::vector<std::string> log;
    Listener l{&log, "l"};
    {
        // The list lives in its own scope, so both signals can be raised again after its
        // destructor has run.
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
    Signal<void()> event;
    int heard = 0;
    Subscriptions original;
    original.Add(event, nullptr, [&] { ++heard; });
    {
        // Links are not shared by copying. Otherwise the end of this scope would take the
        // original's handler away, and the raise below would go unheard.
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

TEST(Subscriptions, OutlivingTheirSignalIsHarmless) {
    Subscriptions subs;
    {
        // Destroyed before the list that points to it. The list has to know this, as Clear would
        // otherwise reach into a dead signal.
        Signal<void()> event;
        subs.Add(event, nullptr, [] {});
    }
    subs.Clear();  // the signal is gone; nothing to leave
    EXPECT_EQ(subs.Count(), 0u);
}

TEST(Signal, CopyStartsEmpty) {
    Signal<void()> event;
    int heard = 0;
    event.Subscribe(nullptr, [&] { ++heard; });
    // Only the original has a handler: raising the copy leaves the counter at 0, and the
    // original's count stays 1.
    Signal<void()> copy(event);
    copy.Invoke();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(event.Count(), 1u);
}

TEST(Signal, ConcurrentSubscribersAllLand) {
    Signal<void()> event;
    std::atomic<int> heard{0};
    // Half of each thread's 200 handlers are removed again, those with odd i, so 4 * 100 = 400
    // must remain and each must run once.
    constexpr int PER_THREAD = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < PER_THREAD; ++i) {
                auto id = event.Subscribe(nullptr, [&] { heard.fetch_add(1); });
                if (i % 2) event.Unsubscribe(id);
            }
        });
    // Counting waits for all threads, since the expected total holds only after the last removal.
    for (auto& t : threads) t.join();
    EXPECT_EQ(event.Count(), 4u * PER_THREAD / 2);
    event.Invoke();
    EXPECT_EQ(heard.load(), 4 * PER_THREAD / 2);
}

namespace {
// Gives Derived a first base of non-zero size, so its Listener part does not start at the object's
// own address.
struct Padding {
    virtual ~Padding() = default;
    int pad = 0;
};
struct Derived : Padding, Listener {  // Listener sits at an offset inside Derived
    explicit Derived(std::vector<std::string>* log) : Listener{log, "derived"} {}
};
}  // namespace

TEST(Signal, InheritedMethodRunsOnTheRightSubobject) {
    Signal<void()> event;
    std::vector<std::string> log;
    Derived d(&log);
    Subscriptions subs;
    // The owner is passed as Derived while the method expects a Listener. Without the pointer
    // shift between them, Hear would take Padding's bytes for its log and name.
    subs.Add(event, &d, &Listener::Hear);
    event.Subscribe(&d, &Listener::Hear);
    event.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"derived", "derived"}));
    // Removes the newer, direct binding; the one made through subs is left for the removal by
    // owner.
    EXPECT_TRUE(event.Unsubscribe(&d, &Listener::Hear));
    EXPECT_EQ(event.UnsubscribeOwner(&d), 1u);  // the owner key is the object as passed
    EXPECT_EQ(event.Count(), 0u);
}

namespace {
// Takes two arguments, one by value and one by reference, in a plain and a const method. The float
// is cut to an int so that the log reads "3m" and not "3.000000m".
struct Meter {
    std::vector<std::string>* log;
    void Set(float v, const std::string& unit) { log->push_back(std::to_string(int(v)) + unit); }
    void Peek(float v, const std::string& unit) const { log->push_back("peek " + std::to_string(int(v)) + unit); }
};
}  // namespace

TEST(Signal, PassesItsArgumentsToMethodsAndFunctions) {
    Signal<void(float, const std::string&)> changed;
    std::vector<std::string> log;
    Meter meter{&log};
    changed.Subscribe(&meter, &Meter::Set);
    changed.Subscribe(&meter, &Meter::Peek);
    changed.Subscribe(nullptr, [&](float v, const std::string& unit) { log.push_back("fn " + std::to_string(int(v)) + unit); });
    // All three kinds of handler must receive the same pair, in order: "3m", "peek 3m", "fn 3m".
    changed.Invoke(3, "m");
    // Matches owner and method together, so Peek on the same meter stays and is heard in the
    // second raise.
    EXPECT_TRUE(changed.Unsubscribe(&meter, &Meter::Set));
    EXPECT_FALSE(changed.Unsubscribe(&meter, &Meter::Set));
    changed.Invoke(4, "s");
    EXPECT_EQ(log, (std::vector<std::string>{"3m", "peek 3m", "fn 3m", "peek 4s", "fn 4s"}));
}

TEST(Signal, AHandlerTakingTheValueLeavesItWholeForTheNext) {
    Signal<void(std::string)> edited;
    std::vector<std::string> kept;
    // Takes its text by value and moves it away. Had Invoke passed its own string on as movable,
    // the first handler would empty it and the second would keep nothing.
    edited.Subscribe(nullptr, [&](std::string text) { kept.push_back(std::move(text)); });
    edited.Subscribe(nullptr, [&](std::string text) { kept.push_back(std::move(text)); });
    edited.Invoke(std::string(40, 'x'));  // long enough that a move would empty it
    EXPECT_EQ(kept, (std::vector<std::string>{std::string(40, 'x'), std::string(40, 'x')}));
}

TEST(Subscriptions, HoldSignalsOfAnySignature) {
    Signal<void()> plain;
    Signal<void(int)> counted;
    Signal<void(float, const std::string&)> measured;
    std::vector<std::string> log;
    Meter meter{&log};
    {
        // One list holds links to three signatures, so it cannot depend on what arguments a signal
        // carries.
        Subscriptions subs;
        subs.Add(plain, nullptr, [&] { log.push_back("plain"); });
        // Any address can be an owner; here the log's serves as one for a lambda.
        subs.Add(counted, &log, [&](int n) { log.push_back("count " + std::to_string(n)); });
        subs.Add(measured, &meter, &Meter::Set);
        subs.Add(measured, &meter, &Meter::Peek);
        {
            Signal<void(int)> gone;
            subs.Add(gone, nullptr, [](int) {});
        }  // dies before the list: skipped when the list leaves
        // One plain, one counted, two measured and the one whose signal is already dead: entries
        // are not dropped when their signal goes.
        EXPECT_EQ(subs.Count(), 5u);
        plain.Invoke();
        counted.Invoke(2);
        measured.Invoke(5, "kg");
    }
    // Raised after the list has left, with new values, so a handler still attached would show as
    // "count 3" or "6kg".
    plain.Invoke();
    counted.Invoke(3);
    measured.Invoke(6, "kg");
    EXPECT_EQ(log, (std::vector<std::string>{"plain", "count 2", "5kg", "peek 5kg"}));
    EXPECT_EQ(plain.Count() + counted.Count() + measured.Count(), 0u);
}

namespace {
// Asks at compile time whether outside code can call Invoke on a const signal. An inaccessible
// Invoke makes the concept false instead of stopping the build, which lets the second
// static_assert test for a refusal.
template <class S, class... Args>
concept Raisable = requires(const S& signal, Args... args) { signal.Invoke(args...); };

class Scoreboard {
public:
    // Scoreboard is still incomplete here, so Signal must be able to take its raiser as a mere
    // name.
    Signal<void(int), Scoreboard> OnScore;
    // Outside code raises the signal through this method, since calling OnScore.Invoke directly
    // does not compile for it.
    void CallScore(int points) { OnScore.Invoke(points); }
};
}  // namespace

static_assert(Raisable<Signal<void(int)>, int>, "without a raiser, anyone raises");
static_assert(!Raisable<Signal<void(int), Scoreboard>, int>, "with a raiser, only it raises");

TEST(Signal, ARaiserOwnedSignalStillTakesSubscribersFromAnyone) {
    Scoreboard board;
    std::vector<int> heard;
    Subscriptions subs;
    // Subscribes from outside the raiser by both routes, through a list and directly. The opposite
    // signs tell the two handlers apart, and 7 before -7 confirms their order.
    subs.Add(board.OnScore, nullptr, [&](int points) { heard.push_back(points); });
    board.OnScore.Subscribe(nullptr, [&](int points) { heard.push_back(-points); });
    board.CallScore(7);
    EXPECT_EQ(heard, (std::vector<int>{7, -7}));
}
