// The audio middleware stand-in: banks of events, event instances with callbacks, a hierarchy of
// buses and, on the core side, channel groups with a DSP chain and an FFT effect. Nothing sounds:
// playback is state that advances when the studio system is updated once a frame.
//
// Handles (Bank, EventDescription, EventInstance, Bus, ChannelGroup, Dsp) are plain values: equal
// when they name the same object, hashable, and invalid (every call answers ErrInvalidHandle) once
// their object is gone. Calls report through Result; out-values are set only on Ok (or on
// ErrEventAlreadyLoaded, which hands back the loaded bank).
//
// Threads: every call may come from any thread (the system serialises them). Event-instance
// callbacks run on the middleware's own callback thread, never on the caller's; the system's
// Release joins that thread. Callback objects are destroyed on the thread that calls Update or
// Release, never on the callback thread.
//
// A bank file is JSON text:
//   { "name": "ui",                                   (optional; default: the file name stem)
//     "events": [ { "path": "event:/ui/click", "length": 0.4, "bus": "bus:/effect" },
//                 { "path": "event:/music/main", "looping": true, "bus": "bus:/music",
//                   "parameters": { "intensity": 0 } } ],
//     "buses": [ "bus:/effect/speech" ] }                                     (optional)
// An event without a bus plays on the master bus "bus:/"; one without a length that does not loop
// ends at the first update after it started.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mw::audio {

enum class Result : int {
    Ok = 0,
    ErrEventAlreadyLoaded = 1,  // the bank is loaded already; the loaded bank is handed back
    ErrEventNotFound = 2,       // no loaded bank holds the event, bus or parameter
    ErrFileBad = 3,             // the bank file is not a valid bank
    ErrFileNotFound = 4,
    ErrInvalidHandle = 5,
    ErrInvalidParam = 6,
    ErrNotReady = 7,            // the system is not initialised or was released
};
// "ErrFileNotFound: the file was not found" and so on.
std::string ResultText(Result result);

enum class DspType : int { Unknown = 0, Fader = 1, Fft = 2 };

// FFT parameters by index.
enum class FftParameter : int { WindowSize = 0, WindowType = 1, SpectrumData = 2 };
enum class FftWindow : int { Rect = 0, Triangle = 1, Hamming = 2, Hanning = 3, Blackman = 4, BlackmanHarris = 5 };

// Positions in a channel group's DSP chain besides 0, 1, ... from the head.
enum class DspIndex : int { Head = -1, Fader = -2, Tail = -3 };

// The spectrum-data parameter: one array of magnitudes per channel, `length` entries each.
struct FftData {
    int length = 0;
    int numChannels = 0;
    std::vector<std::vector<float>> spectrum;
};

struct Dsp {
    std::uint64_t handle = 0;

    bool IsValid() const;
    Result GetType(DspType& type) const;
    Result SetParameterInt(int index, int value) const;
    Result GetParameterInt(int index, int& value) const;
    // Index 2 of an FFT: the spectrum of the channel group it sits in. `data` is null (with Ok)
    // until the effect has been mixed at least once in a group.
    Result GetParameterData(int index, std::shared_ptr<const FftData>& data) const;
    Result SetMeteringEnabled(bool input, bool output) const;
    Result GetMeteringEnabled(bool& input, bool& output) const;
    Result Release() const;

    bool operator==(const Dsp&) const = default;
};

struct ChannelGroup {
    std::uint64_t handle = 0;

    bool IsValid() const;
    // index: 0 (or DspIndex::Head) puts the DSP first; a DSP already in a chain moves.
    Result AddDsp(int index, Dsp dsp) const;
    Result GetDsp(int index, Dsp& dsp) const;
    Result GetNumDsps(int& count) const;
    // The group's effective level: its bus's volume times every ancestor's, 0 when it or an
    // ancestor is muted or paused.
    Result GetAudibility(float& audibility) const;

    bool operator==(const ChannelGroup&) const = default;
};

// The core (low-level) system of the studio system.
struct CoreSystem {
    std::uint64_t handle = 0;

    bool IsValid() const;
    Result CreateDspByType(DspType type, Dsp& dsp) const;

    bool operator==(const CoreSystem&) const = default;
};

namespace studio {

enum class LoadBankFlags : int { Normal = 0, NonBlocking = 1 };
enum class LoadingState : int { Unloading = 0, Unloaded = 1, Loading = 2, Loaded = 3, Error = 4 };
enum class StopMode : int { AllowFadeout = 0, Immediate = 1 };
enum class PlaybackState : int { Playing = 0, Sustaining = 1, Stopped = 2, Starting = 3, Stopping = 4 };

// Callback types as bits of a mask.
enum class EventCallbackType : std::uint32_t {
    Created = 0x1,
    Destroyed = 0x2,
    Starting = 0x4,
    Started = 0x8,
    Restarted = 0x10,
    Stopped = 0x20,
    StartFailed = 0x40,
    All = 0xFFFFFFFFu,
};
constexpr bool HasType(EventCallbackType mask, EventCallbackType type) {
    return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(type)) != 0;
}

struct EventInstance;
// Runs on the callback thread; `parameters` is null for the types the stand-in raises.
using EventCallback = std::function<Result(EventCallbackType type, EventInstance instance, void* parameters)>;

struct Bank {
    std::uint64_t handle = 0;

    bool IsValid() const;
    Result GetPath(std::string& path) const;  // the file it was loaded from
    Result GetLoadingState(LoadingState& state) const;
    Result LoadSampleData() const;
    Result UnloadSampleData() const;
    Result GetSampleLoadingState(LoadingState& state) const;
    // Unloads the bank: its instances stop at once and are destroyed, its descriptions and the
    // handle become invalid.
    Result Unload() const;
    Result GetEventCount(int& count) const;

    bool operator==(const Bank&) const = default;
};

struct EventDescription {
    std::uint64_t handle = 0;

    bool IsValid() const;
    Result GetPath(std::string& path) const;
    Result GetLength(float& seconds) const;  // 0 for a looping event
    Result IsOneshot(bool& oneshot) const;
    Result CreateInstance(EventInstance& instance) const;
    Result GetInstanceCount(int& count) const;

    bool operator==(const EventDescription&) const = default;
};

struct EventInstance {
    std::uint64_t handle = 0;

    bool IsValid() const;
    Result GetDescription(EventDescription& description) const;
    // Starts at the next update (Starting, then Started); a playing instance restarts.
    Result Start() const;
    // Immediate: stopped at once; AllowFadeout: stopping, stopped at the next update.
    Result Stop(StopMode mode) const;
    // The instance is destroyed once it has stopped (at an update).
    Result Release() const;
    Result GetPlaybackState(PlaybackState& state) const;
    Result SetPaused(bool paused) const;
    Result GetPaused(bool& paused) const;
    Result SetVolume(float volume) const;
    Result GetVolume(float& volume) const;
    // Seconds since the start.
    Result GetTimelinePosition(float& seconds) const;
    // A parameter the event declares; any other name is ErrEventNotFound.
    Result SetParameterByName(const std::string& name, float value) const;
    Result GetParameterByName(const std::string& name, float& value) const;
    // One callback per instance: a new registration replaces the old; an empty callback removes it.
    Result SetCallback(EventCallback callback, EventCallbackType mask = EventCallbackType::All) const;

    bool operator==(const EventInstance&) const = default;
};

struct Bus {
    std::uint64_t handle = 0;

    bool IsValid() const;
    Result GetPath(std::string& path) const;
    // Every instance on this bus or below it.
    Result StopAllEvents(StopMode mode) const;
    Result SetPaused(bool paused) const;
    Result GetPaused(bool& paused) const;
    Result SetMute(bool mute) const;
    Result GetMute(bool& mute) const;
    // Taken as given, no clamping.
    Result SetVolume(float volume) const;
    Result GetVolume(float& volume) const;
    Result GetChannelGroup(ChannelGroup& group) const;

    bool operator==(const Bus&) const = default;
};

struct System {
    std::uint64_t handle = 0;

    // One system at a time: a second Create while one lives is ErrNotReady.
    static Result Create(System& system);
    bool IsValid() const;
    // Starts the callback thread.
    Result Initialize() const;
    // Stops every instance, unloads every bank and joins the callback thread.
    Result Release() const;
    // Once a frame: `seconds` of playback pass; bank and sample loads progress by one tick.
    Result Update(double seconds) const;
    Result GetCoreSystem(CoreSystem& core) const;

    // "file:///android_asset/..." reads from the package folder, "file://..." from the plain path
    // after it; any other text is a path.
    Result LoadBankFile(const std::string& path, LoadBankFlags flags, Bank& bank) const;
    Result GetBankCount(int& count) const;
    // By event path ("event:/ui/click"): found only in a loaded bank.
    Result GetEvent(const std::string& path, EventDescription& description) const;
    // By bus path ("bus:/effect/speech"): the master bus "bus:/", every bus a loaded bank names and
    // their ancestors.
    Result GetBus(const std::string& path, Bus& bus) const;
    // Blocks until every pending sample-data load has finished.
    Result FlushSampleLoading() const;

    bool operator==(const System&) const = default;
};

}  // namespace studio

}  // namespace mw::audio

template <>
struct std::hash<mw::audio::studio::EventInstance> {
    std::size_t operator()(const mw::audio::studio::EventInstance& i) const noexcept {
        return std::hash<std::uint64_t>()(i.handle);
    }
};
template <>
struct std::hash<mw::audio::studio::Bank> {
    std::size_t operator()(const mw::audio::studio::Bank& b) const noexcept { return std::hash<std::uint64_t>()(b.handle); }
};
template <>
struct std::hash<mw::audio::studio::Bus> {
    std::size_t operator()(const mw::audio::studio::Bus& b) const noexcept { return std::hash<std::uint64_t>()(b.handle); }
};
