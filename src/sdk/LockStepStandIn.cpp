// The "halvane" stand-in's lock-step service: one room with the local player, frames made from
// the inputs gathered between updates, and a test room that takes a few updates to create.
#include <cstring>
#include <deque>
#include <mutex>

#include "sdk/CloudServiceStandIns.h"
#include "sdk/NativeStandIns.h"
#include "sdk/StandInWire.h"

namespace sdk {

namespace {

constexpr const char* kLib = "halvane";
constexpr std::uint32_t kPlayerId = 7;

struct Input {
    std::vector<std::uint8_t> bytes;
};

// One mutex guards every field, because test hooks and client calls share this state. Inputs
// gather in inputs, an update packs them into one encoded entry of frames, and popframe takes
// entries off the front, so frames leave in the order they were queued.
struct State {
    std::mutex mutex;
    bool initResult = true;
    std::int32_t answerCode = 0;
    bool loggedIn = false;
    bool started = false;
    std::int32_t frameId = 0;
    std::int32_t tickMs = 0;
    // Runs on from frame to frame and is also drawn on by broadcasts, so it is not an index within
    // a frame. Only Reset takes it back to zero.
    std::int16_t sequence = 0;
    std::vector<Input> inputs;
    std::deque<std::vector<std::uint8_t>> frames;
    std::vector<std::int32_t> updateTicks;
    // Added to the size that popframe and the room detail call report, never to the bytes copied:
    // with 8 here, a 100-byte frame still copies 100 bytes but reports 108.
    std::int32_t oversize = 0;
    // roomUpdates is the setting and roomLeft the running countdown, loaded from it when a room is
    // requested. Changing the setting therefore does not affect a room already being created.
    int roomUpdates = 2;
    int roomLeft = 0;
    bool roomCreating = false;
    bool roomCreated = false;
    std::int32_t roomUsers = 0;
};

// Built on first use. The reference comes back without a lock, so the caller has to take the mutex
// before touching any other field.
State& S() {
    static State state;
    return state;
}

std::vector<std::uint8_t> ResultBytes(std::int32_t code) { return StandInWriter().I32(code).Str("").I32(0).I32(0).Data(); }

// A frame of the local player's inputs, encoded as the client decodes it.
void WriteFrame(StandInWriter& w, std::int32_t frameId, std::int32_t tick, const std::vector<Input>& inputs,
                std::int16_t& sequence) {
    // The count must match the number of entries the loop writes after it. The sequence is the
    // caller's own counter, passed by reference: two inputs starting at 5 get 5 and 6 and leave it
    // at 7. Both callers pass the shared counter and hold the mutex meanwhile.
    w.I32(frameId).I32(tick).I32(static_cast<std::int32_t>(inputs.size()));
    for (const Input& in : inputs) w.I32(kPlayerId).I32(1).I32(0).Bytes(in.bytes).I16(sequence++);
}

// Lets popframe and the room detail call log their size argument before they check it for null.
std::string Size(const std::int32_t* size) { return size ? std::to_string(*size) : "(null)"; }

}  // namespace

void LockStepStandIn::SetAnswerCode(std::int32_t code) {
    std::lock_guard lock(S().mutex);
    S().answerCode = code;
}

void LockStepStandIn::SetInitResult(bool ok) {
    std::lock_guard lock(S().mutex);
    S().initResult = ok;
}

// Queues the bytes exactly as given, whether or not the game has started, and sends no
// OnRecvedFrameProc; the frame is simply there for the next popframe.
void LockStepStandIn::PushFrame(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(S().mutex);
    S().frames.push_back(std::move(bytes));
}

std::size_t LockStepStandIn::FramesWaiting() {
    std::lock_guard lock(S().mutex);
    return S().frames.size();
}

void LockStepStandIn::SetOversizeReport(std::int32_t extra) {
    std::lock_guard lock(S().mutex);
    S().oversize = extra;
}

void LockStepStandIn::SetRoomCreatingUpdates(int updates) {
    std::lock_guard lock(S().mutex);
    S().roomUpdates = updates;
}

std::vector<std::int32_t> LockStepStandIn::UpdateTicks() {
    std::lock_guard lock(S().mutex);
    return S().updateTicks;
}

// Resets field by field because the mutex makes State unassignable. The values repeat the
// initialisers in State, so a new field or a changed default has to be entered here as well.
void LockStepStandIn::Reset() {
    std::lock_guard lock(S().mutex);
    State& s = S();
    s.initResult = true;
    s.answerCode = 0;
    s.loggedIn = false;
    s.started = false;
    s.frameId = 0;
    s.tickMs = 0;
    s.sequence = 0;
    s.inputs.clear();
    s.frames.clear();
    s.updateTicks.clear();
    s.oversize = 0;
    s.roomUpdates = 2;
    s.roomLeft = 0;
    s.roomCreating = false;
    s.roomCreated = false;
    s.roomUsers = 0;
}

}  // namespace sdk

using sdk::NativeStandIns;
using sdk::OstrelStandIn;

namespace {

// The lock-step object as the native side knows it: the one announced under its class name.
std::uint64_t LockStepObject() {
    // The first object with the name wins. Zero means none is announced, and the callers then drop
    // their callback.
    for (const auto& [id, name] : OstrelStandIn::PlatformObjects()) {
        if (name == "Halvane.LockStep.LockStepImpl") return id;
    }
    return 0;
}

// The two flags select the transition: login alone logs in, ready alone starts, neither logs out
// and also stops. The state changes only when the scripted code is 0, but the code is sent back
// either way. The state is updated before the answer is queued, so whoever handles the answer
// already sees the new flags, and the lock is released before OstrelStandIn is called.
void Answer(const char* callback, bool login, bool ready) {
    std::int32_t code = 0;
    {
        std::lock_guard lock(sdk::S().mutex);
        code = sdk::S().answerCode;
        if (code == 0) {
            if (login) sdk::S().loggedIn = true;
            if (!login && !ready) sdk::S().loggedIn = sdk::S().started = false;
            if (ready) sdk::S().started = true;
        }
    }
    const std::uint64_t id = LockStepObject();
    if (id != 0) OstrelStandIn::QueueSendBuffer(id, callback, sdk::ResultBytes(code));
}

}  // namespace

extern "C" {

bool halvane_lockstep_init(const std::uint8_t* info, std::int32_t length) {
    // A negative length becomes zero first, since casting it to size_t would give a huge size. The
    // fields are read in record order, buffer size before start frame.
    sdk::StandInReader r(info, length < 0 ? 0 : static_cast<std::size_t>(length));
    const std::int32_t maxBuffer = r.I32();
    const std::int32_t startFrame = r.I32();
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_init",
                           "MaxBufferSize=" + std::to_string(maxBuffer) + " StartFrameId=" + std::to_string(startFrame));
    std::lock_guard lock(sdk::S().mutex);
    // A refused init leaves the frame counter alone. Update increments before it writes, so a
    // StartFrameId of 100 makes 101 the first frame.
    if (sdk::S().initResult) sdk::S().frameId = startFrame;
    return sdk::S().initResult;
}

void halvane_lockstep_login(const std::uint8_t*, std::int32_t length) {
    // The access bytes are the player's credentials: only their length is shown.
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_login", "access=" + std::to_string(length) + " bytes");
    Answer("OnLoginProc", true, false);
}

void halvane_lockstep_logout() {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_logout");
    Answer("OnLogoutProc", false, false);
}

void halvane_lockstep_ready() {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_ready");
    Answer("OnReadyProc", false, true);
}

bool halvane_lockstep_input(const std::uint8_t* data, std::int32_t length, bool rawUdp, std::int32_t flag) {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_input",
                           "size=" + std::to_string(length) + (rawUdp ? " udp" : " tcp") + " flag=" + std::to_string(flag));
    if (data == nullptr || length < 0) return false;
    std::lock_guard lock(sdk::S().mutex);
    // Input needs a login but not a start: what arrives between the two stays queued and goes into
    // the first frame made after ready.
    if (!sdk::S().loggedIn) return false;
    sdk::S().inputs.push_back({std::vector<std::uint8_t>(data, data + length)});
    return true;
}

bool halvane_lockstep_send_broadcast(const std::uint8_t* data, std::int32_t length, bool rawUdp, std::int32_t flag) {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_send_broadcast",
                           "size=" + std::to_string(length) + (rawUdp ? " udp" : " tcp") + " flag=" + std::to_string(flag));
    // Unlike input, a null pointer is accepted here when the length is zero, which makes an empty
    // broadcast.
    if (length < 0 || (length > 0 && data == nullptr)) return false;
    sdk::StandInWriter w;
    {
        std::lock_guard lock(sdk::S().mutex);
        if (!sdk::S().loggedIn) return false;
        // A broadcast has an extra leading 1 that the frames queued by update do not have. It
        // carries the current frame id without advancing it and bypasses the frame queue, going
        // straight to OnBroadcastProc.
        w.I32(1);
        sdk::WriteFrame(w, sdk::S().frameId, sdk::S().tickMs, {{std::vector<std::uint8_t>(data, data + length)}},
                        sdk::S().sequence);
    }
    if (const std::uint64_t id = LockStepObject()) OstrelStandIn::QueueSendBuffer(id, "OnBroadcastProc", w.Data());
    return true;
}

bool halvane_lockstep_send_to_server(const std::uint8_t*, std::int32_t length, bool rawUdp) {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_send_to_server",
                           "size=" + std::to_string(length) + (rawUdp ? " udp" : " tcp"));
    std::lock_guard lock(sdk::S().mutex);
    // Nothing is kept or answered; the result only tells whether a logged-in player passed a
    // non-negative length.
    return sdk::S().loggedIn && length >= 0;
}

bool halvane_lockstep_popframe(std::uint8_t* buffer, std::int32_t* size) {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_popframe", "size=" + sdk::Size(size));
    if (buffer == nullptr || size == nullptr) return false;
    std::lock_guard lock(sdk::S().mutex);
    if (sdk::S().frames.empty()) return false;
    // This refers into the queue, so the copy and the size must be finished before pop_front
    // destroys the frame.
    const std::vector<std::uint8_t>& frame = sdk::S().frames.front();
    if (frame.size() > static_cast<std::size_t>(*size)) return false;  // the frame waits for a larger buffer
    std::memcpy(buffer, frame.data(), frame.size());
    *size = static_cast<std::int32_t>(frame.size()) + sdk::S().oversize;
    sdk::S().frames.pop_front();
    return true;
}

void halvane_lockstep_seek(std::int32_t start, std::int32_t count, std::int32_t frameIntervalMs) {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_seek",
                           std::to_string(start) + " " + std::to_string(count) + " " + std::to_string(frameIntervalMs));
}

void halvane_lockstep_set_start_point(std::int32_t frameId) {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_set_start_point", std::to_string(frameId));
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().frameId = frameId;
}

std::int32_t halvane_lockstep_get_current_max_frameId() {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_get_current_max_frameId");
    std::lock_guard lock(sdk::S().mutex);
    return sdk::S().frameId;
}

void halvane_lockstep_get_speed(std::int32_t* udp, std::int32_t* tcp) {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_get_speed");
    if (udp != nullptr) *udp = 20;
    if (tcp != nullptr) *tcp = 40;
}

std::uint32_t halvane_lockstep_get_playerID() {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_get_playerID");
    std::lock_guard lock(sdk::S().mutex);
    return sdk::S().loggedIn ? sdk::kPlayerId : 0;
}

bool halvane_lockstep_has_logined() {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_has_logined");
    std::lock_guard lock(sdk::S().mutex);
    return sdk::S().loggedIn;
}

bool halvane_lockstep_has_started() {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_has_started");
    std::lock_guard lock(sdk::S().mutex);
    return sdk::S().started;
}

// Every frame; not in the call log, only in the list of delta times.
void halvane_lockstep_update(std::int32_t deltaTime) {
    std::int32_t count = 0;
    {
        std::lock_guard lock(sdk::S().mutex);
        sdk::State& s = sdk::S();
        s.updateTicks.push_back(deltaTime);
        // Converts tenths of a millisecond to whole milliseconds and drops the remainder on each
        // call: a delta of 166 adds 16.
        s.tickMs += deltaTime / 10;
        // The delta list and the clock advance even when no frame is made. Without inputs there is
        // no empty frame either: the frame id stays and no callback is sent.
        if (!s.started || s.inputs.empty()) return;
        sdk::StandInWriter w;
        sdk::WriteFrame(w, ++s.frameId, s.tickMs, s.inputs, s.sequence);
        s.inputs.clear();
        s.frames.push_back(w.Data());
        // The number of frames now waiting, including this one, not the frame id: with two unread
        // frames before it, the callback carries 3. It is taken under the lock and sent after the
        // lock is released.
        count = static_cast<std::int32_t>(s.frames.size());
    }
    if (const std::uint64_t id = LockStepObject()) OstrelStandIn::QueueSendResult(id, "OnRecvedFrameProc", count);
}

bool halvane_lockstep_test_init_create_room(const char* url, const std::uint8_t* info, std::int32_t length) {
    sdk::StandInReader r(info, length < 0 ? 0 : static_cast<std::size_t>(length));
    const std::int32_t users = r.I32();
    const std::int32_t interval = r.I32();
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_test_init_create_room",
                           std::string("url=") + (url ? url : "(null)") + " UserCount=" + std::to_string(users) +
                               " FrameIntervalTimeMs=" + std::to_string(interval) + " BusinessKey=" + NativeStandIns::kMask);
    // Checked after logging, so a refused call still shows in the call log. A short record or
    // negative user count leaves any earlier room as it was.
    if (!r.Ok() || users < 0) return false;
    std::lock_guard lock(sdk::S().mutex);
    sdk::S().roomUsers = users;
    // A new request restarts the countdown and withdraws a room that was already finished.
    sdk::S().roomLeft = sdk::S().roomUpdates;
    sdk::S().roomCreating = true;
    sdk::S().roomCreated = false;
    return true;
}

bool halvane_lockstep_test_is_creating_room() {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_test_is_creating_room");
    std::lock_guard lock(sdk::S().mutex);
    return sdk::S().roomCreating;
}

bool halvane_lockstep_test_finished_created_room() {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_test_finished_created_room");
    std::lock_guard lock(sdk::S().mutex);
    return sdk::S().roomCreated;
}

bool halvane_lockstep_test_get_room_detail_info(std::uint8_t* buffer, std::int32_t* size) {
    NativeStandIns::Record(sdk::kLib, "halvane_lockstep_test_get_room_detail_info", "size=" + sdk::Size(size));
    if (buffer == nullptr || size == nullptr) return false;
    std::lock_guard lock(sdk::S().mutex);
    if (!sdk::S().roomCreated) return false;
    sdk::StandInWriter w;
    w.I32(sdk::S().roomUsers);
    // Names count from 1, so two users give "user-1" and "user-2".
    for (std::int32_t i = 1; i <= sdk::S().roomUsers; ++i) w.Str("user-" + std::to_string(i));
    // A buffer that is too small changes nothing, and success removes nothing either, so the
    // details can be fetched again.
    if (w.Data().size() > static_cast<std::size_t>(*size)) return false;
    std::memcpy(buffer, w.Data().data(), w.Data().size());
    *size = static_cast<std::int32_t>(w.Data().size()) + sdk::S().oversize;
    return true;
}

void halvane_loackstep_test_update() {
    NativeStandIns::Record(sdk::kLib, "halvane_loackstep_test_update");
    std::lock_guard lock(sdk::S().mutex);
    if (!sdk::S().roomCreating) return;
    // Decrements before testing: with the default of 2 the first update leaves 1 and the room is
    // still being created, and the second reaches 0 and finishes it. A setting of zero or less
    // still takes one update.
    if (--sdk::S().roomLeft <= 0) {
        sdk::S().roomCreating = false;
        sdk::S().roomCreated = true;
    }
}

}  // extern "C"
