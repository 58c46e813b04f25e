/*
 * Checks the process-wide event table: listeners are added under an integer id, broadcasts call
 * them in the order they were added, and removal finds them by target and function. The first
 * listener of an id fixes the argument types for that id until its last listener is gone, and
 * calls with other types throw. Because the table outlives each test, every test works on ids of
 * its own and takes its listeners out again before its local targets go out of scope. Listeners
 * write to a Recorder or a counter, and the tests compare that record with the broadcasts made.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "core/EventCenter.h"

namespace {

using Framework::Callback;
using Framework::Event;
using Framework::EventCenter;

// Each test uses its own ids: the table is process-wide.
struct Recorder {
    // One log shared by the members below, so the order of calls across different listeners and
    // ids can be compared in one go.
    std::vector<std::string> calls;
    void Plain() { calls.push_back("plain"); }
    void Long(long v) { calls.push_back("long " + std::to_string(v)); }
    void Long2(long v) { calls.push_back("long2 " + std::to_string(v)); }
    void Text(std::string s) { calls.push_back("text " + s); }
    void Two(int a, std::string b) { calls.push_back(std::to_string(a) + "/" + b); }
    void Four(int a, int b, int c, int d) { calls.push_back(std::to_string(a + b + c + d)); }
};

// A free function has no target to keep its log in, so the log is global. Nothing clears it, and
// the first test expects exactly one entry after its first broadcasts.
std::vector<std::string> freeCalls;
void FreeListener(long v) { freeCalls.push_back("free " + std::to_string(v)); }

// Only E is caught; an exception of another type leaves the helper and fails the test. When
// nothing is thrown the placeholder text comes back, so the comparison fails with a readable
// message.
template <class E, class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(EventCenter, CallsListenersOfEveryArityInOrderAndCountsDuplicates) {
    Recorder r;
    EventCenter::AddListener(101, Callback<>(&r, &Recorder::Plain));
    EventCenter::AddListener(102, Callback<long>(&r, &Recorder::Long));
    EventCenter::AddListener(102, Callback<long>(&FreeListener));
    EventCenter::AddListener(102, Callback<long>(&r, &Recorder::Long));  // a second time: called twice
    EventCenter::AddListener(103, Callback<int, std::string>(&r, &Recorder::Two));
    EventCenter::AddListener(104, Callback<int, int, int, int>(&r, &Recorder::Four));

    EventCenter::Broadcast(101);
    // The type is spelled out because a plain 7 would be deduced as int, and an int broadcast does
    // not fit a chain of long listeners.
    EventCenter::Broadcast<long>(102, 7);
    EventCenter::Broadcast(103, 1, std::string("x"));
    EventCenter::Broadcast(104, 1, 2, 3, 4);
    // The chain of 102 is the member, the free function, the member again, so the recorder gets
    // "long 7" twice. The four-argument listener logs the sum 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"plain", "long 7", "long 7", "1/x", "10"}));
    EXPECT_EQ(freeCalls, std::vector<std::string>{"free 7"});

    // Removing one of the two equal listeners leaves one call; other listeners are kept.
    r.calls.clear();
    EventCenter::RemoveListener(102, Callback<long>(&r, &Recorder::Long));
    EventCenter::Broadcast<long>(102, 8);
    EXPECT_EQ(r.calls, std::vector<std::string>{"long 8"});
    EXPECT_EQ(freeCalls.back(), "free 8");

    // The table lives on after this test but r does not, so each remaining listener is removed
    // here. Id 102 needs one more removal of the member, since the duplicate was only taken out
    // once above.
    EventCenter::RemoveListener(101, Callback<>(&r, &Recorder::Plain));
    EventCenter::RemoveListener(102, Callback<long>(&r, &Recorder::Long));
    EventCenter::RemoveListener(102, Callback<long>(&FreeListener));
    EventCenter::RemoveListener(103, Callback<int, std::string>(&r, &Recorder::Two));
    EventCenter::RemoveListener(104, Callback<int, int, int, int>(&r, &Recorder::Four));
}

TEST(EventCenter, ListenerIdentityIsTargetAndFunction) {
    Recorder a, b;
    int lambdaCalls = 0;
    // The target passed with a lambda serves as its identity; the body works through its capture
    // and does not use the target.
    auto bound = [&lambdaCalls](long) { ++lambdaCalls; };
    EventCenter::AddListener(110, Callback<long>(&a, &Recorder::Long));
    EventCenter::AddListener(110, Callback<long>(&b, &Recorder::Long));
    EventCenter::AddListener(110, Callback<long>(&a, bound));

    // Another target, another member and another function object are not the listeners added.
    EventCenter::RemoveListener(110, Callback<long>(&b, [](long) {}));
    // Long2 has the same signature as Long, so the type check passes, nothing equal is found and
    // the chain stays as it is without an exception.
    EventCenter::RemoveListener(110, Callback<long>(&b, &Recorder::Long2));
    EventCenter::Broadcast<long>(110, 1);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(lambdaCalls, 1);

    // The same target with the same lambda type is the same listener, whatever it captured.
    auto copy = bound;
    EventCenter::RemoveListener(110, Callback<long>(&a, copy));
    EventCenter::RemoveListener(110, Callback<long>(&a, &Recorder::Long));
    // Both listeners with target a are gone by now, so only b is reached: its count goes to 2
    // while a and the lambda stay at 1.
    EventCenter::Broadcast<long>(110, 2);
    EXPECT_EQ(a.calls.size(), 1u);
    EXPECT_EQ(b.calls.size(), 2u);
    EXPECT_EQ(lambdaCalls, 1);
    EventCenter::RemoveListener(110, Callback<long>(&b, &Recorder::Long));
}

TEST(EventCenter, WrongSignaturesAreRefusedWithTheirMessages) {
    Recorder r;
    EventCenter::AddListener(120, Callback<long>(&r, &Recorder::Long));

    struct Case {
        const char* what;
        // The call is wrapped so that it runs inside MessageOf, where its exception can be caught.
        std::function<void()> call;
        std::string message;
        // Tells which exception type to expect: BroadcastException when true, ListenerException
        // when false.
        bool broadcast;
    };
    const std::vector<Case> cases = {
        {"add of another type",
         [&] { EventCenter::AddListener(120, Callback<std::string>(&r, &Recorder::Text)); },
         "Attempting to add listener with inconsistent signature for event type 120. Current listeners have type "
         "Framework.Callback<long> and listener being added has type Framework.Callback<string>",
         false},
        {"remove of another type",
         [&] { EventCenter::RemoveListener(120, Callback<>(&r, &Recorder::Plain)); },
         "Attempting to remove listener with inconsistent signature for event type 120. Current listeners have "
         "type Framework.Callback<long> and listener being removed has type Framework.Callback",
         false},
        {"remove from an unknown id",
         [&] { EventCenter::RemoveListener(-121, Callback<long>(&r, &Recorder::Long)); },
         "Attempting to remove listener for type \"-121\" but Messenger doesn't know about this event type.", false},
        {"broadcast with two arguments to a one-argument chain",
         [&] { EventCenter::Broadcast(120, 1L, 2L); },
         "Broadcasting message \"120\" but listeners have a different signature than the broadcaster.", true},
        {"broadcast of an int to a long chain", [&] { EventCenter::Broadcast(120, 1); },
         "Broadcasting message \"120\" but listeners have a different signature than the broadcaster.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message = c.broadcast ? MessageOf<EventCenter::BroadcastException>(c.call)
                                          : MessageOf<EventCenter::ListenerException>(c.call);
        EXPECT_EQ(message, c.message);
    }

    // The chain is as it was.
    EventCenter::Broadcast<long>(120, 5);
    // A single entry also proves that none of the refused broadcasts above reached the listener.
    EXPECT_EQ(r.calls, std::vector<std::string>{"long 5"});
    EventCenter::RemoveListener(120, Callback<long>(&r, &Recorder::Long));
}

TEST(EventCenter, RemovingTheLastListenerDropsTheEntry) {
    Recorder r;
    EventCenter::Broadcast(130);  // no entry: nothing happens

    // An id without an entry takes any type; so does one whose last listener went.
    EventCenter::AddListener(130, Callback<long>(&r, &Recorder::Long));
    EventCenter::RemoveListener(130, Callback<long>(&FreeListener));  // not in the chain: no change
    EventCenter::Broadcast<long>(130, 1);
    EventCenter::RemoveListener(130, Callback<long>(&r, &Recorder::Long));

    // With the entry gone there is no type to compare with, so a string broadcast passes silently
    // where the long chain would have refused it.
    EventCenter::Broadcast(130, std::string("anything"));
    // Removing from an id without an entry throws, unlike the removal above of a listener that was
    // merely not in an existing chain.
    EXPECT_THROW(EventCenter::RemoveListener(130, Callback<long>(&r, &Recorder::Long)), EventCenter::ListenerException);
    EventCenter::AddListener(130, Callback<std::string>(&r, &Recorder::Text));
    EventCenter::Broadcast(130, std::string("now"));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"long 1", "text now"}));
    EventCenter::RemoveListener(130, Callback<std::string>(&r, &Recorder::Text));
}

TEST(EventCenter, ChangesDuringABroadcastTakeEffectNextTime) {
    std::vector<std::string> calls;
    Recorder later;
    auto laterCb = Callback<long>(&later, &Recorder::Long);
    int addedCalls = 0;
    auto added = Callback<long>(&addedCalls, [&addedCalls](long) { ++addedCalls; });
    // The lambda captures laterCb and added by reference, so both must be declared before it and
    // outlive the broadcasts.
    auto first = Callback<long>(&calls, [&](long) {
        calls.push_back("first");
        EventCenter::RemoveListener(140, laterCb);
        EventCenter::AddListener(140, added);
    });
    EventCenter::AddListener(140, first);
    EventCenter::AddListener(140, laterCb);

    EventCenter::Broadcast<long>(140, 1);
    EXPECT_EQ(later.calls.size(), 1u);  // removed during the broadcast, still called in it
    EXPECT_EQ(addedCalls, 0);

    // The first listener has to go before the second broadcast, or it would run again and add
    // another copy of added. What remains in the chain is added alone, hence one call.
    EventCenter::RemoveListener(140, first);
    EventCenter::Broadcast<long>(140, 2);
    EXPECT_EQ(later.calls.size(), 1u);
    EXPECT_EQ(addedCalls, 1);
    EventCenter::RemoveListener(140, added);
}

TEST(EventCenter, AThrowingListenerStopsTheBroadcast) {
    int after = 0;
    auto thrower = Callback<>(&after, [] { throw std::runtime_error("listener failed"); });
    auto next = Callback<>(&after, [&after] { ++after; });
    EventCenter::AddListener(150, thrower);
    EventCenter::AddListener(150, next);
    // The listener's own exception type reaches the caller of Broadcast unchanged. The thrower was
    // added first, so next is not reached and after stays 0.
    EXPECT_THROW(EventCenter::Broadcast(150), std::runtime_error);
    EXPECT_EQ(after, 0);
    EventCenter::RemoveListener(150, thrower);
    EventCenter::Broadcast(150);
    EXPECT_EQ(after, 1);
    EventCenter::RemoveListener(150, next);
}

TEST(EventCenter, CleanupKeepsOnlyPermanentIds) {
    Recorder r;
    // The mark belongs to the id and can be set before the id has any listener.
    EventCenter::MarkAsPermanent(161);
    EventCenter::AddListener(160, Callback<>(&r, &Recorder::Plain));
    EventCenter::AddListener(161, Callback<>(&r, &Recorder::Plain));
    EventCenter::Cleanup();
    EventCenter::Broadcast(160);
    EventCenter::Broadcast(161);
    EXPECT_EQ(r.calls.size(), 1u);
    // Cleanup dropped the whole entry of 160, so removing from it throws. The listener of 161
    // survived and has to be removed by hand.
    EXPECT_THROW(EventCenter::RemoveListener(160, Callback<>(&r, &Recorder::Plain)), EventCenter::ListenerException);
    EventCenter::RemoveListener(161, Callback<>(&r, &Recorder::Plain));
}

TEST(EventCenter, SendEventPassesTheEventItself) {
    Event evt(170);
    evt.AddParam("hp", 10);
    evt.AddParam("hp", 12);  // replaces
    EXPECT_EQ(evt.GetParamCount(), 1);
    // An absent name gives an empty std::any rather than an exception, so callers test has_value
    // before casting.
    EXPECT_FALSE(evt.GetParam("absent").has_value());
    EXPECT_EQ(Event().GetEventId(), 0);

    const Event* seen = nullptr;
    // The parameter is a reference, so the listener sees the sender's own object: its address
    // equals that of evt, and the parameter it adds is visible to the sender afterwards.
    auto listener = Callback<Event&>(&seen, [&seen](Event& e) {
        seen = &e;
        e.AddParam("seen", true);
    });
    EventCenter::AddListener(170, listener);
    EventCenter::SendEvent(evt);
    EXPECT_EQ(seen, &evt);
    // The second AddParam replaced 10 with 12 under the same name. The cast must name the stored
    // type exactly, as std::any_cast throws for any other.
    EXPECT_EQ(std::any_cast<int>(evt.GetParam("hp")), 12);
    EXPECT_TRUE(evt.HasParam("seen"));

    // A listener of the event by value is another callback type.
    EXPECT_EQ(MessageOf<EventCenter::ListenerException>(
                  [] { EventCenter::AddListener(170, Callback<Event>(nullptr, [](Event) {})); }),
              "Attempting to add listener with inconsistent signature for event type 170. Current listeners have type "
              "Framework.Callback<Framework.Event&> and listener being added has type Framework.Callback<Framework.Event>");
    EventCenter::RemoveListener(170, listener);
}

}  // namespace
