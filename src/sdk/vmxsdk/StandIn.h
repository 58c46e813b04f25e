// Inside the stand-in voice library: its one state, the callback queue and the call log. Every
// entry takes the lock for its own work and never calls a callback; callbacks run from Poll with
// the lock released, so they may call entries again.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "voice/VmxSdk.h"

namespace vmx {

// Status codes the stand-in answers (the library's table).
enum Status : std::int32_t {
    kOk = 0,
    kFail = 1,
    kRepetitive = 1001,
    kHasInTheState = 1003,
    kInvalidArgument = 1004,
    kContextNotStarted = 1101,
    kRoomNotExist = 1201,
    kAccBadParam = 2004,
    kAccNotStarted = 2007,
};

// What a queued callback is, so that Stop can drop the ones it cancels.
enum class Kind { Start, Enter, Other };

struct Queued {
    Kind kind;
    std::function<void()> run;
};

// A recording or a playback in progress: its file, its completion, when it began and its samples
// (captured so far, or the whole file with how many were fed).
struct Take {
    std::string path;
    void (*done)(std::int32_t, const char*) = nullptr;
    std::int64_t startMs = 0;
    std::vector<std::int16_t> pcm;
    std::size_t fed = 0;
    // A streaming recognition: its callback and language; the recording then goes on to upload
    // and recognition instead of reporting through `done`.
    ZavStreamingRecognitionCallbackFn stream = nullptr;
    std::string language;
};

// The voice files' sample rate: PCM16 mono.
inline constexpr std::int32_t kSampleRate = 16000;

struct State {
    // Delivery and the log.
    std::deque<Queued> queue;
    bool delivering = false;
    int polls = 0;
    std::vector<std::string> calls;
    std::map<std::string, std::int32_t, std::less<>> overrides;
    std::map<std::string, std::string, std::less<>> recorded;
    std::string scratch;  // the text that VmxTest_State last answered

    // Values to report.
    std::optional<std::string> version = std::string("1.0.0-kiv");
    std::optional<std::string> qualityTips = std::string("stand-in: loopback only, no loss");
    std::int32_t roomType = 0;
    bool roomTypeFixed = false;
    std::int32_t enterResult = 0;
    std::string enterInfo;

    // Context.
    bool started = false;
    bool startPending = false;
    std::string sdkAppId, openId;

    // Room.
    bool entered = false;
    bool entering = false;
    ZavEnterRoomCompleteFn onEnter = nullptr;
    ZavExitRoomCompleteFn onExit = nullptr;
    ZavRoomDisconnectFn onDisconnect = nullptr;
    ZavEndpointsUpdateInfoFn onEndpoints = nullptr;
    ZavOnRoomTypeChangedEventFn onRoomType = nullptr;
    ZavOnDeviceStateChangedEventFn onDeviceState = nullptr;
    ZavAudioReadyCallbackFn onAudioReady = nullptr;

    // Audio control.
    bool captureDevice = false, playDevice = false, send = false, recv = false;
    bool paused = false, loopBack = false;
    std::int32_t micVolume = 100, speakerVolume = 100, micLevel = 0, speakerLevel = 0;
    std::set<std::string, std::less<>> blackList;
    std::map<std::string, std::int32_t, std::less<>> volumeByUin;
    std::string spatializerModel;
    bool spatializer = false, spatializerTeam = false;
    ZavAudioRouteChangeCallbackFn onRoute = nullptr;

    // Accompaniment.
    std::string accompanyFile;
    bool accompanyPlaying = false, accompanyPaused = false, accompanyPlay = true, accompanyLoopBack = false;
    std::int32_t accompanyVolume = 100;
    std::uint32_t accompanyTotal = 30000, accompanyPlayed = 0;
    ZavAccompanyFileCompleteHandlerFn onAccompany = nullptr;
    std::int32_t voiceType = 0, karaokeType = 0;

    // Voice messages: the clock, the microphone, one recording and one playback at a time.
    bool manualClock = false;
    std::int64_t manualMs = 0;
    bool micAllowed = true;
    std::deque<std::vector<std::int16_t>> micBlocks;  // injected, not yet captured
    std::size_t micOffset = 0;                        // samples of the front block already taken
    std::uint32_t tonePhase = 0;
    std::int32_t minMessageMs = 500;
    std::int32_t maxMessageMs = 60000;
    std::optional<Take> recording;
    std::int32_t recordingLevel = 0;
    std::optional<Take> playing;
    std::int32_t playingLevel = 0;
    std::vector<std::int16_t> sink;  // everything playback has fed

    // The voice service: where it is, how long a transfer may take, and the applied auth buffer.
    std::string serviceUrl;
    std::int32_t transferTimeoutMs = 5000;
    std::vector<std::uint8_t> pttAuth;
    std::uint64_t generation = 0;  // a reset drops the completions of transfers still running
};

std::mutex& Mutex();
// The state; call it with Mutex() held.
State& S();

// The four handles: stable for the process and distinct.
void* ContextHandle();
void* RoomHandle();
void* AudioHandle();
void* PttHandle();

// --- The call log ---------------------------------------------------------------------------

struct Handle {
    void* p;
};
struct Bytes {
    const std::uint8_t* p;
    std::int32_t n;
};
struct Floats {
    const float* p;
    std::int32_t n;
};
struct Secret {};

std::string Text(Handle h);
std::string Text(const char* s);
std::string Text(std::int32_t v);
std::string Text(std::uint32_t v);
std::string Text(Bytes b);
std::string Text(Floats f);
std::string Text(Secret);
template <class R, class... A>
std::string Text(R (*fn)(A...)) {
    return fn ? "fn" : "null";
}

// Appends "entry(arg, arg, ...)" to the log.
template <class... A>
void Record(std::string_view entry, const A&... args) {
    std::string line(entry);
    line += '(';
    bool first = true;
    ((line += (first ? "" : ", ") + Text(args), first = false), ...);
    (void)first;
    line += ')';
    S().calls.push_back(std::move(line));
}

// The test's answer for an entry, if it set one.
std::optional<std::int32_t> Override(std::string_view entry);

// Queues a callback for the next poll.
void Queue(Kind kind, std::function<void()> run);

// A copy of a C string ("" for null), for callbacks that run later.
inline std::string Copy(const char* s) { return s ? std::string(s) : std::string(); }
inline bool Empty(const char* s) { return s == nullptr || *s == '\0'; }

// Brings recording and playback up to the library's clock, queuing what ended; call it with
// Mutex() held.
void AdvanceMedia();
// The library's clock in milliseconds: steady unless a test made it manual.
std::int64_t NowMs();

// Ends the recording in progress: writes its file when code is 0 (4101 when that fails) and queues
// its completion; call it with Mutex() held.
void FinishRecording(std::int32_t code);
// The stand-in's voice files: nullopt when missing or not one of them.
bool WriteVoiceFile(const std::string& path, const std::vector<std::int16_t>& pcm);
std::optional<std::vector<std::int16_t>> ReadVoiceFile(const std::string& path);

// Runs `job` on the library's worker thread. It gets the service address, the timeout and the
// auth buffer as they were when it was handed over; what it returns is queued for the next poll
// unless a reset came in between. Call it with Mutex() held.
struct Service {
    std::string url;
    std::int32_t timeoutMs;
    std::vector<std::uint8_t> auth;
};
void Transfer(std::function<std::function<void()>(const Service&)> job);
// Waits (without Mutex() held) until the worker has nothing to do; false when `ms` ran out.
bool TheWorkerIdle(std::int32_t ms);
// The three requests, made on the worker thread: (code, file id), (code, text) and the code.
std::pair<std::int32_t, std::string> Upload(const Service& service, const std::string& path);
std::pair<std::int32_t, std::string> Recognise(const Service& service, const std::string& id,
                                               const std::string& language);
std::int32_t Download(const Service& service, const std::string& id, const std::string& path);
// Uploads the stand-in's streaming recording and asks for its text on the worker thread, then
// reports through the streaming callback. Call it with Mutex() held.
void UploadAndRecognise(Take take);

// Clears everything but the handles.
void ResetState();

}  // namespace vmx
