// The stand-in's state, its delivery of queued callbacks, the call log and the test control.
#include "sdk/vmxsdk/StandIn.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "sdk/vmxsdk/VmxTestControl.h"

namespace vmx {

namespace {

// One object per handle; only their addresses matter.
struct HandleObject {
    // What the call log prints for this handle.
    const char* name;
};
HandleObject gContext{"context"};
HandleObject gRoom{"room"};
HandleObject gAudio{"audio"};
HandleObject gPtt{"ptt"};

const char* Bool(bool b) { return b ? "1" : "0"; }

}  // namespace

// Not recursive: code that holds it must not call an entry that locks it again.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}

State& S() {
    static State s;
    return s;
}

void* ContextHandle() { return &gContext; }
void* RoomHandle() { return &gRoom; }
void* AudioHandle() { return &gAudio; }
void* PttHandle() { return &gPtt; }

// Compares addresses without following the pointer, so a foreign handle is logged as "?".
std::string Text(Handle h) {
    if (h.p == nullptr) return "null";
    for (const HandleObject* o : {&gContext, &gRoom, &gAudio, &gPtt}) {
        if (h.p == o) return o->name;
    }
    return "?";
}

// The quotes tell a null pointer, logged as null, from the string "null".
std::string Text(const char* s) {
    if (s == nullptr) return "null";
    return "\"" + std::string(s) + "\"";
}

std::string Text(std::int32_t v) { return std::to_string(v); }
std::string Text(std::uint32_t v) { return std::to_string(v); }

// Logs the length alone, not the content.
std::string Text(Bytes b) {
    if (b.p == nullptr) return "null";
    return std::to_string(b.n) + " bytes";
}

// The values 0.5 and 1 give "[0.5 1]"; a non-null pointer with a count of 0 gives "[]".
std::string Text(Floats f) {
    if (f.p == nullptr) return "null";
    std::string out = "[";
    for (std::int32_t i = 0; i < f.n; ++i) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%g", i ? " " : "", static_cast<double>(f.p[i]));
        out += buf;
    }
    return out + "]";
}

// A fixed text, so the key itself does not get into the log.
std::string Text(Secret) { return "<key>"; }

// Reads the shared state, so the caller must hold Mutex().
std::optional<std::int32_t> Override(std::string_view entry) {
    auto it = S().overrides.find(entry);
    if (it == S().overrides.end()) return std::nullopt;
    return it->second;
}

void Queue(Kind kind, std::function<void()> run) { S().queue.push_back(Queued{kind, std::move(run)}); }

void ResetState() {
    State& s = S();
    // Carried over and raised, because a fresh State would start at 0 again and a transfer still
    // running from an earlier generation 0 would pass for a current one.
    const std::uint64_t generation = s.generation;
    s = State{};
    s.generation = generation + 1;
}

namespace {

// A recorded value as text, or nullopt for an unknown key.
std::optional<std::string> StateText(const State& s, std::string_view key) {
    // Recorded values come first and hide a live value of the same key.
    if (auto it = s.recorded.find(key); it != s.recorded.end()) return it->second;
    // Built anew for each lookup that gets this far, so the values are those of the moment. Flags
    // read "1" or "0".
    const std::map<std::string_view, std::string> live = {
        {"started", Bool(s.started)},
        {"sdkAppId", s.sdkAppId},
        {"openId", s.openId},
        {"roomEntered", Bool(s.entered)},
        {"captureDevice", Bool(s.captureDevice)},
        {"playDevice", Bool(s.playDevice)},
        {"send", Bool(s.send)},
        {"recv", Bool(s.recv)},
        {"paused", Bool(s.paused)},
        {"micVolume", std::to_string(s.micVolume)},
        {"speakerVolume", std::to_string(s.speakerVolume)},
        {"loopBack", Bool(s.loopBack)},
        {"spatializerModel", s.spatializerModel},
        {"spatializer", Bool(s.spatializer)},
        {"spatializerTeam", Bool(s.spatializerTeam)},
        {"routeCallback", Bool(s.onRoute != nullptr)},
        {"accompanyFile", s.accompanyFile},
        {"accompanyPlaying", Bool(s.accompanyPlaying)},
        {"accompanyPaused", Bool(s.accompanyPaused)},
        {"accompanyVolume", std::to_string(s.accompanyVolume)},
        {"accompanyPlay", Bool(s.accompanyPlay)},
        {"accompanyLoopBack", Bool(s.accompanyLoopBack)},
        {"accompanyPlayed", std::to_string(s.accompanyPlayed)},
        {"voiceType", std::to_string(s.voiceType)},
        {"karaokeType", std::to_string(s.karaokeType)},
        {"recording", Bool(s.recording.has_value())},
        {"playing", Bool(s.playing.has_value())},
    };
    if (auto it = live.find(key); it != live.end()) return it->second;
    // Ids are joined with commas in the set's sorted order, as in "a,b". An empty list gives an
    // empty text, not nullopt.
    if (key == "blackList") {
        std::string out;
        for (const std::string& id : s.blackList) out += (out.empty() ? "" : ",") + id;
        return out;
    }
    return std::nullopt;
}

}  // namespace

}  // namespace vmx

using vmx::Mutex;
using vmx::S;

extern "C" {

int32_t ZavSDK_Poll(void) {
    std::deque<vmx::Queued> batch;
    {
        std::lock_guard lock(Mutex());
        // Counted before the check below, so a poll made from inside a callback counts as well.
        ++S().polls;
        // A nested poll delivers nothing; the outer one goes on with its batch.
        if (S().delivering) return 0;
        // Comes before the swap, so a recording or playback that has just ended is reported by
        // this same poll.
        vmx::AdvanceMedia();
        // Takes the whole queue at once. What a callback queues while the batch runs waits for the
        // next poll, so a callback that queues another cannot keep this loop going forever.
        batch.swap(S().queue);
        S().delivering = true;
    }
    // Clears the flag however the batch ends: a callback that throws (a C++ caller's) must not
    // leave every later poll delivering nothing, nor lose the callbacks after it.
    struct Done {
        // Refers to batch itself, so at the end it holds just the callbacks not yet started.
        std::deque<vmx::Queued>& rest;
        ~Done() {
            std::lock_guard lock(Mutex());
            S().delivering = false;
            // Put back at the front to keep the order: if A of A, B, C queues D and then throws,
            // the next poll finds B, C, D.
            S().queue.insert(S().queue.begin(), std::make_move_iterator(rest.begin()),
                             std::make_move_iterator(rest.end()));
        }
    } done{batch};
    int32_t count = 0;
    while (!batch.empty()) {
        vmx::Queued item = std::move(batch.front());
        // Removed before it runs, so a callback that throws is not delivered a second time.
        batch.pop_front();
        ++count;
        // Run without the lock, since the queued functions below and the entries a callback may
        // call take it themselves.
        item.run();
    }
    return count;
}

// Also drops the callbacks still queued and the call log, and makes transfers under way lose their
// completions.
void VmxTest_Reset(void) {
    std::lock_guard lock(Mutex());
    vmx::ResetState();
}

void VmxTest_SetResult(const char* entry, int32_t result) {
    if (entry == nullptr) return;
    std::lock_guard lock(Mutex());
    S().overrides[entry] = result;
}

void VmxTest_ClearResult(const char* entry) {
    if (entry == nullptr) return;
    std::lock_guard lock(Mutex());
    // Found first and erased by iterator, because erasing directly by a string_view key needs
    // C++23.
    if (auto it = S().overrides.find(std::string_view(entry)); it != S().overrides.end()) S().overrides.erase(it);
}

int32_t VmxTest_CallCount(void) {
    std::lock_guard lock(Mutex());
    return static_cast<int32_t>(S().calls.size());
}

// The pointer leads into the log itself. A later recorded call or a reset may invalidate it, so
// the caller should copy the text before going on. An index out of range gives null.
const char* VmxTest_Call(int32_t index) {
    std::lock_guard lock(Mutex());
    if (index < 0 || static_cast<std::size_t>(index) >= S().calls.size()) return nullptr;
    return S().calls[static_cast<std::size_t>(index)].c_str();
}

int32_t VmxTest_CallsOf(const char* entry) {
    if (entry == nullptr) return 0;
    std::lock_guard lock(Mutex());
    // The bracket ends the name, so asking for "Open" does not count a line such as "OpenAll(1)".
    const std::string prefix = std::string(entry) + "(";
    int32_t n = 0;
    for (const std::string& line : S().calls) n += line.starts_with(prefix) ? 1 : 0;
    return n;
}

int32_t VmxTest_PollCount(void) {
    std::lock_guard lock(Mutex());
    return S().polls;
}

// Callbacks that a running poll has already taken into its batch are not counted.
int32_t VmxTest_Pending(void) {
    std::lock_guard lock(Mutex());
    return static_cast<int32_t>(S().queue.size());
}

void VmxTest_SetSDKVersion(const char* version) {
    std::lock_guard lock(Mutex());
    // Null is kept as no value, apart from an empty string.
    S().version = version ? std::optional<std::string>(version) : std::nullopt;
}

void VmxTest_SetQualityTips(const char* tips) {
    std::lock_guard lock(Mutex());
    S().qualityTips = tips ? std::optional<std::string>(tips) : std::nullopt;
}

void VmxTest_SetRoomType(int32_t roomType) {
    std::lock_guard lock(Mutex());
    S().roomType = roomType;
    // From here until a reset, an injected type change still reaches its callback but no longer
    // alters roomType.
    S().roomTypeFixed = true;
}

void VmxTest_SetMicLevel(int32_t level) {
    std::lock_guard lock(Mutex());
    S().micLevel = level;
}

void VmxTest_SetSpeakerLevel(int32_t level) {
    std::lock_guard lock(Mutex());
    S().speakerLevel = level;
}

void VmxTest_SetVolumeByUin(const char* openId, int32_t volume) {
    if (openId == nullptr) return;
    std::lock_guard lock(Mutex());
    S().volumeByUin[openId] = volume;
}

void VmxTest_SetAccompanyTotalTime(uint32_t timeMs) {
    std::lock_guard lock(Mutex());
    S().accompanyTotal = timeMs;
}

void VmxTest_SetEnterRoomResult(int32_t result, const char* errorInfo) {
    std::lock_guard lock(Mutex());
    S().enterResult = result;
    S().enterInfo = vmx::Copy(errorInfo);
}

void VmxTest_InjectRoomDisconnect(int32_t result, const char* errorInfo) {
    std::lock_guard lock(Mutex());
    // The text is copied now because the caller's string may be gone by the next poll. The room
    // state changes at delivery, so until then the room still counts as entered.
    vmx::Queue(vmx::Kind::Other, [result, info = vmx::Copy(errorInfo)] {
        ZavRoomDisconnectFn fn;
        {
            // This lock is taken when a poll runs the function, after the outer one is long
            // released. The callback is looked up then, so one registered after the injection is
            // still used.
            std::lock_guard inner(Mutex());
            S().entered = false;
            fn = S().onDisconnect;
        }
        if (fn) fn(result, info.c_str());
    });
}

void VmxTest_InjectEndpointsUpdate(int32_t eventID, int32_t count, const char* const* openIdList) {
    // Nullopt stands for a null list, which the callback gets as null with the count unchanged; an
    // empty list stays a list.
    std::optional<std::vector<std::string>> ids;
    if (openIdList != nullptr) {
        ids.emplace();
        // The strings are copied for the later delivery, and a null element becomes an empty
        // string.
        for (int32_t i = 0; i < count; ++i) ids->push_back(vmx::Copy(openIdList[i]));
    }
    std::lock_guard lock(Mutex());
    vmx::Queue(vmx::Kind::Other, [eventID, count, ids = std::move(ids)] {
        ZavEndpointsUpdateInfoFn fn;
        {
            std::lock_guard inner(Mutex());
            fn = S().onEndpoints;
        }
        if (!fn) return;
        if (!ids) {
            fn(eventID, count, nullptr);
            return;
        }
        std::vector<const char*> list;
        // These pointers lead into the function's own copies, so they hold for the length of the
        // callback and no longer.
        for (const std::string& id : *ids) list.push_back(id.c_str());
        fn(eventID, static_cast<int32_t>(list.size()), list.data());
    });
}

void VmxTest_InjectRoomTypeChanged(int32_t roomType) {
    std::lock_guard lock(Mutex());
    vmx::Queue(vmx::Kind::Other, [roomType] {
        ZavOnRoomTypeChangedEventFn fn;
        {
            std::lock_guard inner(Mutex());
            // The callback below gets the injected type even when the stored one is fixed.
            if (!S().roomTypeFixed) S().roomType = roomType;
            fn = S().onRoomType;
        }
        if (fn) fn(roomType);
    });
}

void VmxTest_InjectDeviceStateChanged(int32_t deviceType, const char* deviceId, int32_t openOrClose) {
    std::lock_guard lock(Mutex());
    vmx::Queue(vmx::Kind::Other, [deviceType, id = vmx::Copy(deviceId), openOrClose] {
        ZavOnDeviceStateChangedEventFn fn;
        {
            std::lock_guard inner(Mutex());
            fn = S().onDeviceState;
        }
        if (fn) fn(deviceType, id.c_str(), openOrClose);
    });
}

void VmxTest_InjectAudioReady(void) {
    std::lock_guard lock(Mutex());
    vmx::Queue(vmx::Kind::Other, [] {
        ZavAudioReadyCallbackFn fn;
        {
            std::lock_guard inner(Mutex());
            fn = S().onAudioReady;
        }
        if (fn) fn();
    });
}

void VmxTest_InjectAudioRouteChange(int32_t code) {
    std::lock_guard lock(Mutex());
    vmx::Queue(vmx::Kind::Other, [code] {
        ZavAudioRouteChangeCallbackFn fn;
        {
            std::lock_guard inner(Mutex());
            fn = S().onRoute;
        }
        if (fn) fn(code);
    });
}

void VmxTest_InjectAccompanyFinished(int32_t code) {
    std::lock_guard lock(Mutex());
    vmx::Queue(vmx::Kind::Other, [code] {
        ZavAccompanyFileCompleteHandlerFn fn;
        std::string file;
        {
            std::lock_guard inner(Mutex());
            // Checked at delivery: of two finishes injected during one playback, the second finds
            // it ended and calls nothing, unless the first callback started another.
            if (!S().accompanyPlaying) return;
            S().accompanyPlaying = false;
            S().accompanyPaused = false;
            fn = S().onAccompany;
            // Copied under the lock, as the callback runs without it and the stored name may
            // change meanwhile.
            file = S().accompanyFile;
        }
        if (fn) fn(code, 1, file.c_str());
    });
}

const char* VmxTest_State(const char* key) {
    if (key == nullptr) return nullptr;
    std::lock_guard lock(Mutex());
    std::optional<std::string> v = vmx::StateText(S(), key);
    if (!v) return nullptr;
    // Kept in the state so the returned pointer outlives this call. The next key that is found
    // overwrites it and a reset clears it; an unknown key leaves it alone.
    S().scratch = std::move(*v);
    return S().scratch.c_str();
}

}  // extern "C"
