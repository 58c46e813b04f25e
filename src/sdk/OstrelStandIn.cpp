// The "ostrel" stand-in: the base layer's object registry, the eight object callbacks, UI update,
// the frame pump that delivers queued replies, and the network state.
#include <deque>
#include <mutex>
#include <utility>

#include "sdk/NativeStandIns.h"

namespace sdk {

namespace {

// Passed as the library of each record made here. It is the same text as the library column of the
// lookup table, so a logged call can be matched to its row.
constexpr const char* kLib = "ostrel";

// The unnamed namespace makes this type and S() private to this file, so they do not clash with
// the State and S() of NativeStandIns.cpp, and the two mutexes are separate objects.
struct State {
    std::mutex mutex;
    std::vector<std::string> registrations;
    // Keyed by object id. It serves inspection only: delivery does not look here, so a reply
    // reaches its callback even if its id was never announced.
    std::map<std::uint64_t, std::string> objects;
    bool uiUpdate = false;
    int pumps = 0;
    // Each reply is a closure holding its own arguments. It waits here until the frame pump takes
    // the whole queue.
    std::deque<std::function<void()>> queue;
    // Reset writes the same starting value, so change both together.
    std::int32_t networkState = 2;
    OstrelNetworkChangedCallback networkCallback = nullptr;
    DrovelSendMessageCallback sendMessage = nullptr;
    DrovelSendStructCallback sendStruct = nullptr;
    DrovelSendResultCallback sendResult = nullptr;
    DrovelSendResultStructCallback sendResultStruct = nullptr;
    DrovelSendBufferCallback sendBuffer = nullptr;
    DrovelSendResultBufferCallback sendResultBuffer = nullptr;
    DrovelSendResultStructBufferCallback sendResultStructBuffer = nullptr;
    DrovelSendVoidMethodCallback sendVoidMethod = nullptr;
};

State& S() {
    static State state;
    return state;
}

// The callback in `field`, read under the lock.
template <class F>
F Get(F State::*field) {
    // The lock ends on return, so callers run the callback unlocked. A callback may then queue a
    // reply or register another callback, both of which take this mutex again.
    std::lock_guard lock(S().mutex);
    return S().*field;
}

// Shared by the eight object-callback setters. F is deduced from both the field and the callback,
// so pairing a setter with a field of another type does not compile. A null callback is accepted:
// it unregisters the old one, yet still counts as a registration. Registering twice lists the
// entry twice.
template <class F>
void Register(const char* entry, F State::*field, F callback) {
    // Recorded before the lock is taken, so the log's mutex and this one are never held together.
    NativeStandIns::Record(kLib, entry, callback ? "callback" : "no callback");
    std::lock_guard lock(S().mutex);
    S().registrations.emplace_back(entry);
    S().*field = callback;
}

// Null pointer for an empty array, as a native caller passes it.
const std::uint8_t* Data(const std::vector<std::uint8_t>& v) { return v.empty() ? nullptr : v.data(); }
// The callbacks take a signed 32-bit length, so an array must stay within 2,147,483,647 bytes.
std::int32_t Size(const std::vector<std::uint8_t>& v) { return static_cast<std::int32_t>(v.size()); }

}  // namespace

std::vector<std::string> OstrelStandIn::Registrations() {
    std::lock_guard lock(S().mutex);
    return S().registrations;
}

std::map<std::uint64_t, std::string> OstrelStandIn::PlatformObjects() {
    std::lock_guard lock(S().mutex);
    return S().objects;
}

bool OstrelStandIn::UiUpdateEnabled() {
    std::lock_guard lock(S().mutex);
    return S().uiUpdate;
}

int OstrelStandIn::PumpCount() {
    std::lock_guard lock(S().mutex);
    return S().pumps;
}

// The reply runs later, on whichever thread calls the pump, so it must not capture references to
// the caller's locals. It must also be callable, since the pump invokes it without a check.
void OstrelStandIn::Queue(std::function<void()> reply) {
    std::lock_guard lock(S().mutex);
    S().queue.push_back(std::move(reply));
}

// The closure owns both texts, and the pointers it passes are valid only during the callback. The
// callback is looked up at delivery, so one registered after queuing but before the pump still
// gets the message.
void OstrelStandIn::QueueSendMessage(std::uint64_t id, std::string function, std::string text) {
    Queue([id, function = std::move(function), text = std::move(text)] {
        if (auto cb = Get(&State::sendMessage)) cb(id, function.c_str(), text.c_str());
    });
}

void OstrelStandIn::QueueSendMessageWithoutName(std::uint64_t id, std::string text) {
    Queue([id, text = std::move(text)] {
        if (auto cb = Get(&State::sendMessage)) cb(id, nullptr, text.c_str());
    });
}

// Only the pointer is kept, not what it points to. The caller must keep the object alive until the
// pump has delivered the reply.
void OstrelStandIn::QueueSendStruct(std::uint64_t id, std::string function, void* pointer) {
    Queue([id, function = std::move(function), pointer] {
        if (auto cb = Get(&State::sendStruct)) cb(id, function.c_str(), pointer);
    });
}

void OstrelStandIn::QueueSendResult(std::uint64_t id, std::string function, std::int32_t result) {
    Queue([id, function = std::move(function), result] {
        if (auto cb = Get(&State::sendResult)) cb(id, function.c_str(), result);
    });
}

// Three bytes arrive as a pointer and length 3, an empty result as null and length 0.
void OstrelStandIn::QueueSendResultStruct(std::uint64_t id, std::string function, std::vector<std::uint8_t> result) {
    Queue([id, function = std::move(function), result = std::move(result)] {
        if (auto cb = Get(&State::sendResultStruct)) cb(id, function.c_str(), Data(result), Size(result));
    });
}

void OstrelStandIn::QueueSendBuffer(std::uint64_t id, std::string function, std::vector<std::uint8_t> bytes) {
    Queue([id, function = std::move(function), bytes = std::move(bytes)] {
        if (auto cb = Get(&State::sendBuffer)) cb(id, function.c_str(), Data(bytes), Size(bytes));
    });
}

void OstrelStandIn::QueueSendResultBuffer(std::uint64_t id, std::string function, std::int32_t result,
                                          std::vector<std::uint8_t> bytes) {
    Queue([id, function = std::move(function), result, bytes = std::move(bytes)] {
        if (auto cb = Get(&State::sendResultBuffer)) cb(id, function.c_str(), result, Data(bytes), Size(bytes));
    });
}

// The two arrays travel as separate pointer and length pairs, so either can be empty without
// affecting the other.
void OstrelStandIn::QueueSendResultStructBuffer(std::uint64_t id, std::string function,
                                                std::vector<std::uint8_t> result, std::vector<std::uint8_t> bytes) {
    Queue([id, function = std::move(function), result = std::move(result), bytes = std::move(bytes)] {
        if (auto cb = Get(&State::sendResultStructBuffer)) {
            cb(id, function.c_str(), Data(result), Size(result), Data(bytes), Size(bytes));
        }
    });
}

void OstrelStandIn::QueueSendVoidMethod(std::uint64_t id, std::int32_t methodId) {
    Queue([id, methodId] {
        if (auto cb = Get(&State::sendVoidMethod)) cb(id, methodId);
    });
}

// The new state is readable at once, but the notice waits for the pump. Setting 0 and then 2
// before one pump delivers notices 0 and 2, while the getter already answers 2. Setting an
// unchanged value queues a notice too.
void OstrelStandIn::SetNetworkState(std::int32_t state) {
    {
        // Released before Queue, which locks the same non-recursive mutex.
        std::lock_guard lock(S().mutex);
        S().networkState = state;
    }
    Queue([state] {
        if (auto cb = Get(&State::networkCallback)) cb(state);
    });
}

// Null while nothing is registered, so the caller must check before calling.
DrovelSendResultBufferCallback OstrelStandIn::SendResultBuffer() { return Get(&State::sendResultBuffer); }

// Undelivered replies are discarded, not run. Those that a pump has already taken out of the queue
// still run, but the ones queued by the typed methods find no callback and do nothing.
void OstrelStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    S().registrations.clear();
    S().objects.clear();
    S().uiUpdate = false;
    S().pumps = 0;
    S().queue.clear();
    S().networkState = 2;
    S().networkCallback = nullptr;
    S().sendMessage = nullptr;
    S().sendStruct = nullptr;
    S().sendResult = nullptr;
    S().sendResultStruct = nullptr;
    S().sendBuffer = nullptr;
    S().sendResultBuffer = nullptr;
    S().sendResultStructBuffer = nullptr;
    S().sendVoidMethod = nullptr;
}

}  // namespace sdk

using sdk::NativeStandIns;
using sdk::State;

extern "C" {

void ostrel_target_vantor_enable_ui_update() {
    NativeStandIns::Record(sdk::kLib, "ostrel_target_vantor_enable_ui_update");
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().uiUpdate = true;
}

// The frame pump: delivers what was queued before it began, in order, on the calling thread.
// Replies queued meanwhile wait for the next pump. Not recorded in the call log (every frame).
void ostrel_target_vantor_update() {
    std::deque<std::function<void()>> due;
    {
        std::lock_guard lock(sdk::S().mutex);
        // Counted before delivery and also when the queue is empty, so a reply that reads
        // PumpCount sees the current pump included.
        ++sdk::S().pumps;
        // Swapping empties the shared queue in one step and lets the replies run unlocked, which
        // they need because Get takes this mutex.
        due.swap(sdk::S().queue);
    }
    for (auto& reply : due) reply();
}

std::int32_t ostrel_network_GetNetworkState() {
    NativeStandIns::Record(sdk::kLib, "ostrel_network_GetNetworkState");
    std::lock_guard lock(sdk::S().mutex);
    return sdk::S().networkState;
}

// Unlike the object callbacks, this one does not go through Register, so it is missing from
// Registrations. Null unregisters it.
void ostrel_network_SetNetworkChangedCallback(OstrelNetworkChangedCallback callback) {
    NativeStandIns::Record(sdk::kLib, "ostrel_network_SetNetworkChangedCallback", callback ? "callback" : "no callback");
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().networkCallback = callback;
}

void addPlatformObject(std::uint64_t objectId, const char* className) {
    // A std::string must not be built from null, so a missing class name becomes an empty one. The
    // copy also outlives the client's text.
    const std::string name = className == nullptr ? "" : className;
    NativeStandIns::Record(sdk::kLib, "addPlatformObject", std::to_string(objectId) + " " + name);
    std::lock_guard lock(sdk::S().mutex);
    // Announcing an id again replaces its class name.
    sdk::S().objects[objectId] = name;
}

// An unknown id is logged and otherwise ignored. Replies already queued for the object are still
// delivered.
void removePlatformObject(std::uint64_t objectId) {
    NativeStandIns::Record(sdk::kLib, "removePlatformObject", std::to_string(objectId));
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().objects.erase(objectId);
}

void setDrovelSendMessageCallback(DrovelSendMessageCallback cb) {
    sdk::Register("setDrovelSendMessageCallback", &State::sendMessage, cb);
}
void setDrovelSendStructCallback(DrovelSendStructCallback cb) {
    sdk::Register("setDrovelSendStructCallback", &State::sendStruct, cb);
}
void setDrovelSendResultCallback(DrovelSendResultCallback cb) {
    sdk::Register("setDrovelSendResultCallback", &State::sendResult, cb);
}
void setDrovelSendResultStructCallback(DrovelSendResultStructCallback cb) {
    sdk::Register("setDrovelSendResultStructCallback", &State::sendResultStruct, cb);
}
void setDrovelSendBufferCallback(DrovelSendBufferCallback cb) {
    sdk::Register("setDrovelSendBufferCallback", &State::sendBuffer, cb);
}
void setDrovelSendResultBufferCallback(DrovelSendResultBufferCallback cb) {
    sdk::Register("setDrovelSendResultBufferCallback", &State::sendResultBuffer, cb);
}
void setDrovelSendResultStructBufferCallback(DrovelSendResultStructBufferCallback cb) {
    sdk::Register("setDrovelSendResultStructBufferCallback", &State::sendResultStructBuffer, cb);
}
// The one object callback that names its method by number instead of text.
void setDrovelSendVoidMethodCallback(DrovelSendVoidMethodCallback cb) {
    sdk::Register("setDrovelSendVoidMethodCallback", &State::sendVoidMethod, cb);
}

}  // extern "C"
