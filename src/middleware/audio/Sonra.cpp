/*
 * Simulates an event-based audio middleware in memory: banks are JSON files, playback is state
 * that moves on in Update, and spectra are supplied by test code. The public handle types carry an
 * id, and their methods lock the one shared State and look that id up in its tables. The usual
 * order is Create, Initialize, LoadBankFile, GetEvent, CreateInstance and Start, after which
 * repeated Update calls finish loads, advance timelines and end instances. Event callbacks are
 * queued under the lock and run on a separate thread with the lock free. System::Release drains
 * that queue, joins the thread and empties the tables.
 */
#include "middleware/audio/Sonra.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Debug.h"
#include "middleware/audio/SonraTestControl.h"

namespace mw::audio {

namespace {

using namespace studio;

// Root of every bus path. Its slash sits at index 4, which ParentBus relies on to tell a top-level
// bus from a nested one.
constexpr const char* kMasterBus = "bus:/";
// This prefix itself starts with kFilePrefix, so FileOf has to test it first.
constexpr const char* kPackagePrefix = "file:///android_asset/";
constexpr const char* kFilePrefix = "file://";

// One event as read from a bank file. The length is in seconds, since Update compares it with a
// position built from its seconds argument; an event that names no bus plays on the master bus.
struct EventDef {
    std::string path;
    double length = 0;
    bool looping = false;
    std::string bus = kMasterBus;
    // The names listed here are the only ones SetParameterByName accepts; the values are what a
    // new instance starts with.
    std::map<std::string, float> parameters;
};

// A bank and its two independent load states, one for the bank itself and one for its sample data.
// GetEvent and KnownBus look only at banks whose own state is Loaded.
struct BankRec {
    std::string name;
    std::string path;
    LoadingState state = LoadingState::Loaded;
    LoadingState sampleState = LoadingState::Unloaded;
    // Update calls left before Loading ends; it has meaning only while the state is Loading.
    int ticks = 0;
    int sampleTicks = 0;
    // Set when a non-blocking load met a malformed file: LoadBankFile has already answered Ok, so
    // the failure shows later as the Error state.
    bool failsInBackground = false;
    std::vector<EventDef> events;
    std::vector<std::string> buses;
    std::map<std::string, std::uint64_t> descriptions;  // event path -> description id
};

// Refers to its bank by id and to its event by path instead of by pointer, so a lookup after the
// bank has gone fails cleanly in DefOf.
struct DescRec {
    std::uint64_t bank = 0;
    std::string path;
};

// One playable instance. It starts Stopped and stays in the table until an Update finds it both
// released and stopped, its bank is unloaded, or the system is released.
struct InstanceRec {
    std::uint64_t description = 0;
    std::uint64_t bank = 0;
    // A copy of the bank's definition, so parameter changes on one instance do not reach the bank
    // or its other instances.
    EventDef def;
    PlaybackState state = PlaybackState::Stopped;
    // Start was called but no Update has run since; the next Update turns this into Playing.
    bool pendingStart = false;
    bool released = false;
    bool paused = false;
    float volume = 1;
    // Seconds played since the last start, kept as a double so that many small frame steps add up
    // with little rounding error.
    double position = 0;
    EventCallback callback;
    EventCallbackType mask = EventCallbackType::All;
};

// Mixer state of one bus. The flags and volume are the bus's own; the effect of its ancestors is
// worked out on demand by Audibility and BusPaused.
struct BusRec {
    std::string path;
    bool paused = false;
    bool mute = false;
    float volume = 1;
    // Zero until GetChannelGroup is first called for this bus.
    std::uint64_t group = 0;
};

// The signal chain of one bus. It is created with a fader that can be neither released nor moved
// to another group, so the list is not empty while the group exists.
struct GroupRec {
    std::uint64_t bus = 0;
    std::vector<std::uint64_t> dsps;  // head first
};

// One processing unit. The window settings matter only for the Fft type, where they set how many
// values GetParameterData returns.
struct DspRec {
    DspType type = DspType::Unknown;
    int windowSize = 2048;
    int windowType = static_cast<int>(FftWindow::Hamming);
    bool meterInput = false;
    bool meterOutput = false;
    // Zero while the unit belongs to no group; no id is ever zero, so a lookup with it finds
    // nothing.
    std::uint64_t group = 0;
    bool mixed = false;  // has been through a mix since it joined its group
};

// One callback waiting to run. It holds its own copy of the function, so replacing the callback or
// erasing the instance afterwards does not affect it.
struct Queued {
    EventCallback callback;
    EventCallbackType type;
    EventInstance instance;
};

// Everything the handles refer to, guarded by `m`. The mutex is not recursive, so code that holds
// it must use the helpers here and not the public handle methods, which lock it again.
struct State {
    std::mutex m;
    // One counter serves all tables and is not reset when a system is released, so a handle from
    // an earlier system cannot match a newer record. It starts at 1 to leave 0 free to mean
    // "none".
    std::uint64_t nextId = 1;
    std::uint64_t system = 0;
    std::uint64_t core = 0;
    bool initialized = false;
    std::map<std::uint64_t, BankRec> banks;  // in load order
    std::map<std::uint64_t, DescRec> descriptions;
    std::map<std::uint64_t, InstanceRec> instances;
    std::map<std::string, std::uint64_t> busByPath;
    std::map<std::uint64_t, BusRec> buses;
    std::map<std::uint64_t, GroupRec> groups;
    std::map<std::uint64_t, DspRec> dsps;

    // Test control; kept across systems until Reset.
    std::map<std::string, Result> results;
    // Update calls a non-blocking bank load takes. With 2, the first Update leaves the bank
    // Loading and the second makes it Loaded.
    int bankTicks = 2;
    int sampleTicks = 1;
    // Bus path to one list of values per channel, read by Dsp::GetParameterData.
    std::map<std::string, std::vector<std::vector<float>>> spectra;
    // Log of the calls made, in order, as text lines that tests can compare.
    std::vector<std::string> calls;

    // The callback thread.
    std::thread thread;
    // Kept apart from `thread` because Release moves the thread object out before joining it,
    // while the last callbacks may still be running.
    std::thread::id threadId;
    // `wake` tells the callback thread that there is work or that it should stop; `idle` tells
    // waiters that a callback has finished.
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Queued> queue;
    bool stopping = false;
    // True from the moment an item leaves the queue until its callback has returned. An empty
    // queue alone would not show that the last callback is still running.
    bool busy = false;
    std::vector<EventCallback> retired;  // destroyed by Update and Release, off the callback thread
};

// The state is built on first use, so it does not depend on the order in which globals of other
// source files are initialized.
State& S() {
    static State state;
    return state;
}

using Lock = std::unique_lock<std::mutex>;

// Looks up without inserting, unlike operator[], and gives null for an unknown id. Map nodes do
// not move, so the pointer survives insertions and ends only when that record is erased.
template <class Map>
auto* Find(Map& map, std::uint64_t id) {
    auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

// Reads or changes the record behind a handle under the lock: `f` gets the record and answers
// nothing (Ok) or a Result; ErrInvalidHandle when the record is gone.
template <class Rec, class F>
Result With(std::map<std::uint64_t, Rec> State::*table, std::uint64_t handle, F&& f) {
    // `f` runs with the lock held, so it must not call a method that locks again. If it erases its
    // own record, as Dsp::Release and Bank::Unload do, it must not touch the pointer afterwards.
    State& s = S();
    Lock lock(s.m);
    Rec* rec = Find(s.*table, handle);
    if (rec == nullptr) return Result::ErrInvalidHandle;
    // The return type of `f` picks the branch at compile time, so simple getters can leave out the
    // final Ok.
    if constexpr (std::is_void_v<std::invoke_result_t<F, Rec*>>) {
        f(rec);
        return Result::Ok;
    } else {
        return f(rec);
    }
}

std::uint64_t NewId(State& s) { return s.nextId++; }

void Call(State& s, std::string line) { s.calls.push_back(std::move(line)); }

// Stream formatting keeps log lines short: 0.5 gives "0.5" where std::to_string would give
// "0.500000".
std::string Num(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// --- Callbacks --------------------------------------------------------------------------------

void Enqueue(State& s, std::uint64_t id, InstanceRec& rec, EventCallbackType type) {
    // An instance without a callback, or with a mask that leaves this type out, queues nothing.
    // The caller must hold the lock.
    if (!rec.callback || !HasType(rec.mask, type)) return;
    s.queue.push_back({rec.callback, type, EventInstance{id}});
    s.wake.notify_one();
}

// Body of the callback thread. It holds the lock except while a callback runs, and takes items in
// the order they were queued.
void CallbackLoop() {
    State& s = S();
    Lock lock(s.m);
    while (true) {
        s.wake.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
        // The queue is tested instead of `stopping`, so a stop request does not drop events that
        // are already waiting.
        if (s.queue.empty()) break;  // stopping, and everything queued has run
        Queued item = std::move(s.queue.front());
        s.queue.pop_front();
        // Must be set before the lock is released, or WaitForCallbacks could see an empty queue
        // and return while this callback is still running.
        s.busy = true;
        // Callbacks may call handle methods, which take the same mutex, so running them under the
        // lock would deadlock.
        lock.unlock();
        try {
            item.callback(item.type, item.instance, nullptr);
        } catch (const std::exception& e) {
            // An exception leaving a thread's function would terminate the process, so it is
            // logged and the loop goes on.
            engine::Debug::LogError(std::string("Sonra: an event callback failed: ") + e.what());
        } catch (...) {
            engine::Debug::LogError("Sonra: an event callback failed");
        }
        lock.lock();
        // The function is handed over instead of destroyed here, so whatever it captured is torn
        // down on the thread that calls Update or Release.
        s.retired.push_back(std::move(item.callback));
        s.busy = false;
        s.idle.notify_all();
    }
    s.busy = false;
    s.idle.notify_all();
}

// Destroys the callbacks the callback thread has finished with; called without the lock held.
void DropRetired(State& s) {
    // The swap needs the lock but the destructors must run without it, since a captured object may
    // call back into this API. The outer vector dies only after the inner scope has unlocked.
    std::vector<EventCallback> retired;
    {
        Lock lock(s.m);
        retired.swap(s.retired);
    }
}

// --- Buses -------------------------------------------------------------------------------------

std::string ParentBus(const std::string& path) {
    // The empty result for the master bus is what ends the loops in Audibility and BusPaused.
    if (path == kMasterBus) return {};
    const auto slash = path.rfind('/');
    // For "bus:/music" the last slash is at 4, so the parent is the master bus; for
    // "bus:/music/drums" it is at 10, so the parent is "bus:/music".
    if (slash == std::string::npos || slash <= 4) return kMasterBus;
    return path.substr(0, slash);
}

bool IsUnder(const std::string& bus, const std::string& ancestor) {
    if (ancestor == kMasterBus || bus == ancestor) return true;
    // The slash test keeps siblings with a common prefix apart: "bus:/music/drums" is under
    // "bus:/music", but "bus:/musical" is not.
    return bus.size() > ancestor.size() && bus.compare(0, ancestor.size(), ancestor) == 0 && bus[ancestor.size()] == '/';
}

// A bus exists if a loaded bank names it or anything below it. A bank that lists only
// "bus:/music/drums" therefore makes "bus:/music" known as well.
bool KnownBus(const State& s, const std::string& path) {
    if (path == kMasterBus) return true;
    auto covers = [&](const std::string& named) { return IsUnder(named, path); };
    for (const auto& [id, bank] : s.banks) {
        if (bank.state != LoadingState::Loaded) continue;
        for (const auto& b : bank.buses) {
            if (covers(b)) return true;
        }
        for (const auto& e : bank.events) {
            if (covers(e.bus)) return true;
        }
    }
    return false;
}

// Creates the bus record on first request and fills both maps together, so each id in busByPath
// has its record. Records outlive the banks that named them, so volume, mute and pause settings
// stay until the system is released.
std::uint64_t BusId(State& s, const std::string& path) {
    auto it = s.busByPath.find(path);
    if (it != s.busByPath.end()) return it->second;
    const std::uint64_t id = NewId(s);
    s.busByPath[path] = id;
    s.buses[id].path = path;
    return id;
}

// Volume of the bus path times its ancestors'; 0 when one of them is muted or paused.
float Audibility(State& s, const std::string& path) {
    float level = 1;
    for (std::string p = path; !p.empty(); p = ParentBus(p)) {
        auto it = s.busByPath.find(p);
        // A bus nobody has asked for has no record and counts as volume 1. With "bus:/music" at
        // 0.5 and the master at 0.5, "bus:/music/drums" without a record gives 0.25.
        if (it == s.busByPath.end()) continue;
        const BusRec& b = s.buses[it->second];
        if (b.mute || b.paused) return 0;
        level *= b.volume;
    }
    return level;
}

// Walks up to the master bus, so pausing a parent holds its children without changing their own
// flags.
bool BusPaused(State& s, const std::string& path) {
    for (std::string p = path; !p.empty(); p = ParentBus(p)) {
        auto it = s.busByPath.find(p);
        if (it != s.busByPath.end() && s.buses[it->second].paused) return true;
    }
    return false;
}

// --- Instances ---------------------------------------------------------------------------------

void StopInstance(State& s, std::uint64_t id, InstanceRec& rec, StopMode mode) {
    // A start that no Update has handled yet also counts as active, so it can be cancelled.
    // Stopping an inactive instance does nothing and queues no second Stopped event.
    const bool active = rec.pendingStart || rec.state == PlaybackState::Playing ||
                        rec.state == PlaybackState::Starting || rec.state == PlaybackState::Stopping ||
                        rec.state == PlaybackState::Sustaining;
    if (!active) return;
    rec.pendingStart = false;
    // A fade-out only marks the instance here; the next Update makes it Stopped and queues the
    // event. A second fade-out request while it is already Stopping ends it at once.
    if (mode == StopMode::AllowFadeout && rec.state != PlaybackState::Stopping) {
        rec.state = PlaybackState::Stopping;
        return;
    }
    rec.state = PlaybackState::Stopped;
    Enqueue(s, id, rec, EventCallbackType::Stopped);
}

// Each instance is stopped before it is destroyed, so an active one reports Stopped ahead of
// Destroyed. The queued items own copies of the callback and stay usable after the erase.
void DestroyInstancesOfBank(State& s, std::uint64_t bank) {
    for (auto it = s.instances.begin(); it != s.instances.end();) {
        if (it->second.bank != bank) {
            ++it;
            continue;
        }
        StopInstance(s, it->first, it->second, StopMode::Immediate);
        Enqueue(s, it->first, it->second, EventCallbackType::Destroyed);
        it = s.instances.erase(it);
    }
}

// --- Bank files --------------------------------------------------------------------------------

std::string FileOf(const std::string& path) {
    const std::string pkg = kPackagePrefix;
    if (path.compare(0, pkg.size(), pkg) == 0) {
        return engine::Application::streamingAssetsPath() + "/" + path.substr(pkg.size());
    }
    const std::string file = kFilePrefix;
    if (path.compare(0, file.size(), file) == 0) return path.substr(file.size());
    return path;
}

// Supplies the bank name when the file gives none. Only the last ".bank" is cut, so
// "Master.strings.bank" gives "Master.strings", and a file called just ".bank" keeps its name.
std::string StemOf(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    const std::string ext = ".bank";
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
        name.resize(name.size() - ext.size());
    }
    return name;
}

bool IsBusPath(const nlohmann::json& v) {
    return v.is_string() && v.get<std::string>().rfind(kMasterBus, 0) == 0;
}

// Fills the bank from its file text; false when the text is no valid bank.
bool ParseBank(const std::string& text, BankRec& bank) {
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value. Fields
    // may be missing, but a field of the wrong type rejects the whole file, and the record may
    // then be partly filled.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    if (doc.contains("name")) {
        if (!doc["name"].is_string() || doc["name"].get<std::string>().empty()) return false;
        bank.name = doc["name"].get<std::string>();
    }
    if (doc.contains("buses")) {
        if (!doc["buses"].is_array()) return false;
        for (const auto& b : doc["buses"]) {
            if (!IsBusPath(b)) return false;
            bank.buses.push_back(b.get<std::string>());
        }
    }
    if (doc.contains("events")) {
        if (!doc["events"].is_array()) return false;
        std::set<std::string> seen;
        for (const auto& e : doc["events"]) {
            if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) return false;
            EventDef def;
            def.path = e["path"].get<std::string>();
            // Event paths must be unique within a bank, because descriptions and DefOf identify an
            // event by its path alone.
            if (def.path.empty() || !seen.insert(def.path).second) return false;
            if (e.contains("length")) {
                if (!e["length"].is_number() || e["length"].get<double>() < 0) return false;
                def.length = e["length"].get<double>();
            }
            if (e.contains("looping")) {
                if (!e["looping"].is_boolean()) return false;
                def.looping = e["looping"].get<bool>();
            }
            if (e.contains("bus")) {
                if (!IsBusPath(e["bus"])) return false;
                def.bus = e["bus"].get<std::string>();
            }
            if (e.contains("parameters")) {
                if (!e["parameters"].is_object()) return false;
                for (const auto& [name, value] : e["parameters"].items()) {
                    if (!value.is_number()) return false;
                    def.parameters[name] = value.get<float>();
                }
            }
            bank.events.push_back(std::move(def));
        }
    }
    return true;
}

bool ReadFile(const std::string& file, std::string& text) {
    // Binary mode keeps the bytes as they are, without newline translation on platforms that do
    // it.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

}  // namespace

// The switch has no default; a value outside the listed ones falls through to the last line, which
// prints its number.
std::string ResultText(Result result) {
    switch (result) {
        case Result::Ok: return "Ok: no errors";
        case Result::ErrEventAlreadyLoaded: return "ErrEventAlreadyLoaded: the bank is already loaded";
        case Result::ErrEventNotFound: return "ErrEventNotFound: the requested event, bus or parameter does not exist";
        case Result::ErrFileBad: return "ErrFileBad: the bank file is malformed";
        case Result::ErrFileNotFound: return "ErrFileNotFound: the file was not found";
        case Result::ErrInvalidHandle: return "ErrInvalidHandle: the handle is invalid";
        case Result::ErrInvalidParam: return "ErrInvalidParam: an invalid parameter was passed";
        case Result::ErrNotReady: return "ErrNotReady: the system is not running";
    }
    return "unknown result " + std::to_string(static_cast<int>(result));
}

// --- Dsp ---------------------------------------------------------------------------------------

bool Dsp::IsValid() const {
    Lock lock(S().m);
    return Find(S().dsps, handle) != nullptr;
}

Result Dsp::GetType(DspType& type) const {
    return With(&State::dsps, handle, [&](DspRec* d) {
        type = d->type;
    });
}

Result Dsp::SetParameterInt(int index, int value) const {
    State& s = S();
    Lock lock(s.m);
    DspRec* d = Find(s.dsps, handle);
    if (d == nullptr) return Result::ErrInvalidHandle;
    // Logged before the checks, so a refused value still shows in the call log, while a call on a
    // dead handle does not.
    Call(s, "Dsp.SetParameterInt " + std::to_string(index) + " " + std::to_string(value));
    if (d->type != DspType::Fft) return Result::ErrInvalidParam;
    if (index == static_cast<int>(FftParameter::WindowSize)) {
        // A power of two shares no bit with the number below it: 1024 & 1023 is 0, while 1000 &
        // 999 is 992. The positive test comes first because 0 would pass the bit test.
        const bool powerOfTwo = value > 0 && (value & (value - 1)) == 0;
        if (!powerOfTwo || value < 128 || value > 16384) return Result::ErrInvalidParam;
        d->windowSize = value;
        return Result::Ok;
    }
    if (index == static_cast<int>(FftParameter::WindowType)) {
        if (value < 0 || value > static_cast<int>(FftWindow::BlackmanHarris)) return Result::ErrInvalidParam;
        d->windowType = value;
        return Result::Ok;
    }
    return Result::ErrInvalidParam;
}

Result Dsp::GetParameterInt(int index, int& value) const {
    return With(&State::dsps, handle, [&](DspRec* d) {
        if (d->type != DspType::Fft) return Result::ErrInvalidParam;
        if (index == static_cast<int>(FftParameter::WindowSize)) {
            value = d->windowSize;
        } else if (index == static_cast<int>(FftParameter::WindowType)) {
            value = d->windowType;
        } else {
            return Result::ErrInvalidParam;
        }
        return Result::Ok;
    });
}

// Answers a fresh snapshot on each call, which the caller may keep. It is Ok with null data while
// the unit is in no group or no Update has run since it was added.
Result Dsp::GetParameterData(int index, std::shared_ptr<const FftData>& data) const {
    State& s = S();
    return With(&State::dsps, handle, [&](DspRec* d) {
        if (d->type != DspType::Fft || index != static_cast<int>(FftParameter::SpectrumData)) return Result::ErrInvalidParam;
        data = nullptr;
        if (d->group == 0 || !d->mixed) return Result::Ok;
        const GroupRec* g = Find(s.groups, d->group);
        const BusRec* b = g != nullptr ? Find(s.buses, g->bus) : nullptr;
        if (b == nullptr) return Result::Ok;
        auto out = std::make_shared<FftData>();
        // Half the window size is the number of values per channel, so the default 2048 gives
        // 1024.
        out->length = d->windowSize / 2;
        auto it = s.spectra.find(b->path);
        if (it != s.spectra.end()) {
            // The level is taken when the data is read, not at the last Update, so muting the bus
            // or one of its parents zeroes the values at once.
            const float level = Audibility(s, b->path);
            for (const auto& channel : it->second) {
                std::vector<float> values(channel);
                // A shorter injected channel is filled up with zeros and a longer one is cut, so
                // each channel has exactly `length` values.
                values.resize(static_cast<std::size_t>(out->length), 0.0f);
                for (float& v : values) v *= level;
                out->spectrum.push_back(std::move(values));
            }
        }
        // With nothing injected for this bus the result is still non-null, with zero channels.
        out->numChannels = static_cast<int>(out->spectrum.size());
        data = std::move(out);
        return Result::Ok;
    });
}

Result Dsp::SetMeteringEnabled(bool input, bool output) const {
    return With(&State::dsps, handle, [&](DspRec* d) {
        // The two flags are stored and read back; no level is measured from them.
        d->meterInput = input;
        d->meterOutput = output;
    });
}

Result Dsp::GetMeteringEnabled(bool& input, bool& output) const {
    return With(&State::dsps, handle, [&](DspRec* d) {
        input = d->meterInput;
        output = d->meterOutput;
    });
}

Result Dsp::Release() const {
    State& s = S();
    return With(&State::dsps, handle, [&](DspRec* d) {
        if (d->type == DspType::Fader) return Result::ErrInvalidParam;  // belongs to its group
        // The id must leave the group's list before the record goes. Otherwise the fader searches,
        // which use operator[], would create a blank record for it.
        if (GroupRec* g = Find(s.groups, d->group)) std::erase(g->dsps, handle);
        s.dsps.erase(handle);
        return Result::Ok;
    });
}

// --- ChannelGroup ------------------------------------------------------------------------------

bool ChannelGroup::IsValid() const {
    Lock lock(S().m);
    return Find(S().groups, handle) != nullptr;
}

Result ChannelGroup::AddDsp(int index, Dsp dsp) const {
    State& s = S();
    Lock lock(s.m);
    GroupRec* g = Find(s.groups, handle);
    DspRec* d = Find(s.dsps, dsp.handle);
    if (g == nullptr || d == nullptr) return Result::ErrInvalidHandle;
    Call(s, "ChannelGroup.AddDsp " + std::to_string(index));
    if (d->type == DspType::Fader) return Result::ErrInvalidParam;
    // A unit belongs to one group at a time. It is taken out before the position is worked out, so
    // re-adding the first unit of a two-unit group at the tail finds one entry left and inserts at
    // 1.
    if (GroupRec* old = Find(s.groups, d->group)) std::erase(old->dsps, dsp.handle);
    std::size_t at;
    if (index == 0 || index == static_cast<int>(DspIndex::Head)) {
        at = 0;
    } else if (index == static_cast<int>(DspIndex::Tail)) {
        at = g->dsps.size();
    } else if (index == static_cast<int>(DspIndex::Fader)) {
        // Inserting at the fader's own position puts the new unit directly before it, on the head
        // side.
        at = 0;
        for (std::size_t i = 0; i < g->dsps.size(); ++i) {
            if (s.dsps[g->dsps[i]].type == DspType::Fader) at = i;
        }
    } else if (index > 0) {
        // A position past the end is clamped, so index 9 in a group of two appends.
        at = std::min<std::size_t>(static_cast<std::size_t>(index), g->dsps.size());
    } else {
        return Result::ErrInvalidParam;
    }
    g->dsps.insert(g->dsps.begin() + static_cast<std::ptrdiff_t>(at), dsp.handle);
    d->group = handle;
    // Even a unit that had data before must wait for the next Update in its new group.
    d->mixed = false;
    return Result::Ok;
}

// The named positions are first turned into plain indexes, then one range check covers both those
// and the numbers passed in directly.
Result ChannelGroup::GetDsp(int index, Dsp& dsp) const {
    State& s = S();
    return With(&State::groups, handle, [&](GroupRec* g) {
        if (g->dsps.empty()) return Result::ErrInvalidParam;
        if (index == static_cast<int>(DspIndex::Head)) index = 0;
        if (index == static_cast<int>(DspIndex::Tail)) index = static_cast<int>(g->dsps.size()) - 1;
        if (index == static_cast<int>(DspIndex::Fader)) {
            for (std::size_t i = 0; i < g->dsps.size(); ++i) {
                if (s.dsps[g->dsps[i]].type == DspType::Fader) index = static_cast<int>(i);
            }
        }
        if (index < 0 || static_cast<std::size_t>(index) >= g->dsps.size()) return Result::ErrInvalidParam;
        dsp = Dsp{g->dsps[static_cast<std::size_t>(index)]};
        return Result::Ok;
    });
}

Result ChannelGroup::GetNumDsps(int& count) const {
    return With(&State::groups, handle, [&](GroupRec* g) {
        count = static_cast<int>(g->dsps.size());
    });
}

// Gives the level of the group's bus with all its ancestors applied, the same factor that scales
// spectrum data.
Result ChannelGroup::GetAudibility(float& audibility) const {
    State& s = S();
    Lock lock(s.m);
    GroupRec* g = Find(s.groups, handle);
    BusRec* b = g != nullptr ? Find(s.buses, g->bus) : nullptr;
    if (b == nullptr) return Result::ErrInvalidHandle;
    audibility = Audibility(s, b->path);
    return Result::Ok;
}

// --- CoreSystem --------------------------------------------------------------------------------

bool CoreSystem::IsValid() const {
    Lock lock(S().m);
    // The zero test matters because the stored id is 0 while no system exists, and a zero handle
    // would otherwise match it.
    return handle != 0 && handle == S().core;
}

Result CoreSystem::CreateDspByType(DspType type, Dsp& dsp) const {
    State& s = S();
    Lock lock(s.m);
    if (handle == 0 || handle != s.core) return Result::ErrInvalidHandle;
    Call(s, "CoreSystem.CreateDspByType " + std::to_string(static_cast<int>(type)));
    // Only Fft units can be made this way; faders come into being with their group. The new unit
    // has no group yet and returns no data until AddDsp and an Update.
    if (type != DspType::Fft) return Result::ErrInvalidParam;
    const std::uint64_t id = NewId(s);
    s.dsps[id].type = type;
    dsp = Dsp{id};
    return Result::Ok;
}

namespace studio {

// --- Bank --------------------------------------------------------------------------------------

bool Bank::IsValid() const {
    Lock lock(S().m);
    return Find(S().banks, handle) != nullptr;
}

Result Bank::GetPath(std::string& path) const {
    return With(&State::banks, handle, [&](BankRec* b) {
        path = b->path;
    });
}

Result Bank::GetLoadingState(LoadingState& state) const {
    return With(&State::banks, handle, [&](BankRec* b) {
        state = b->state;
    });
}

Result Bank::LoadSampleData() const {
    State& s = S();
    return With(&State::banks, handle, [&](BankRec* b) {
        Call(s, "Bank.LoadSampleData " + b->name);
        // Repeated calls while loading or loaded are logged but do not restart the countdown.
        if (b->sampleState == LoadingState::Unloaded) {
            b->sampleState = LoadingState::Loading;
            b->sampleTicks = s.sampleTicks;
        }
    });
}

Result Bank::UnloadSampleData() const {
    return With(&State::banks, handle, [&](BankRec* b) {
        // This also cancels a load in progress, because Update and FlushSampleLoading act only on
        // the Loading state.
        b->sampleState = LoadingState::Unloaded;
    });
}

Result Bank::GetSampleLoadingState(LoadingState& state) const {
    return With(&State::banks, handle, [&](BankRec* b) {
        state = b->sampleState;
    });
}

Result Bank::Unload() const {
    State& s = S();
    return With(&State::banks, handle, [&](BankRec* b) {
        Call(s, "Bank.Unload " + b->name);
        // Instances go first so their last events are queued, then the descriptions, then the bank
        // itself. After the final erase `b` no longer points to anything.
        DestroyInstancesOfBank(s, handle);
        for (const auto& [path, id] : b->descriptions) s.descriptions.erase(id);
        s.banks.erase(handle);
    });
}

Result Bank::GetEventCount(int& count) const {
    return With(&State::banks, handle, [&](BankRec* b) {
        count = static_cast<int>(b->events.size());
    });
}

// --- EventDescription --------------------------------------------------------------------------

namespace {

// Finds the definition through the bank, and gives null when the bank is gone. The pointer leads
// into the bank's own list, so it may be used only while the lock is held.
const EventDef* DefOf(State& s, const DescRec& d) {
    BankRec* b = Find(s.banks, d.bank);
    if (b == nullptr) return nullptr;
    for (const auto& e : b->events) {
        if (e.path == d.path) return &e;
    }
    return nullptr;
}

}  // namespace

bool EventDescription::IsValid() const {
    Lock lock(S().m);
    return Find(S().descriptions, handle) != nullptr;
}

Result EventDescription::GetPath(std::string& path) const {
    return With(&State::descriptions, handle, [&](DescRec* d) {
        path = d->path;
    });
}

Result EventDescription::GetLength(float& seconds) const {
    State& s = S();
    Lock lock(s.m);
    DescRec* d = Find(s.descriptions, handle);
    const EventDef* def = d != nullptr ? DefOf(s, *d) : nullptr;
    if (def == nullptr) return Result::ErrInvalidHandle;
    // A looping event has no end, so its length is reported as 0 whatever the bank file says.
    seconds = def->looping ? 0.0f : static_cast<float>(def->length);
    return Result::Ok;
}

Result EventDescription::IsOneshot(bool& oneshot) const {
    State& s = S();
    Lock lock(s.m);
    DescRec* d = Find(s.descriptions, handle);
    const EventDef* def = d != nullptr ? DefOf(s, *d) : nullptr;
    if (def == nullptr) return Result::ErrInvalidHandle;
    oneshot = !def->looping;
    return Result::Ok;
}

Result EventDescription::CreateInstance(EventInstance& instance) const {
    State& s = S();
    Lock lock(s.m);
    DescRec* d = Find(s.descriptions, handle);
    const EventDef* def = d != nullptr ? DefOf(s, *d) : nullptr;
    if (def == nullptr) return Result::ErrInvalidHandle;
    Call(s, "CreateInstance " + d->path);
    // Adding to the instance table leaves `def` intact, since it points into the bank. The new
    // record is Stopped and makes no progress until Start and an Update.
    const std::uint64_t id = NewId(s);
    InstanceRec& rec = s.instances[id];
    rec.description = handle;
    rec.bank = d->bank;
    rec.def = *def;
    instance = EventInstance{id};
    return Result::Ok;
}

Result EventDescription::GetInstanceCount(int& count) const {
    State& s = S();
    Lock lock(s.m);
    if (Find(s.descriptions, handle) == nullptr) return Result::ErrInvalidHandle;
    // Released instances still count until an Update removes them.
    count = static_cast<int>(std::count_if(s.instances.begin(), s.instances.end(),
                                           [&](const auto& i) { return i.second.description == handle; }));
    return Result::Ok;
}

// --- EventInstance -----------------------------------------------------------------------------

bool EventInstance::IsValid() const {
    Lock lock(S().m);
    return Find(S().instances, handle) != nullptr;
}

Result EventInstance::GetDescription(EventDescription& description) const {
    return With(&State::instances, handle, [&](InstanceRec* i) {
        description = EventDescription{i->description};
    });
}

Result EventInstance::Start() const {
    State& s = S();
    return With(&State::instances, handle, [&](InstanceRec* i) {
        Call(s, "Start " + i->def.path);
        // Only marks the request, so no event is queued here. On an instance that is already
        // playing, the next Update sets the position back to 0 without a Stopped event.
        i->pendingStart = true;
        i->state = PlaybackState::Starting;
    });
}

Result EventInstance::Stop(StopMode mode) const {
    State& s = S();
    return With(&State::instances, handle, [&](InstanceRec* i) {
        Call(s, "Stop " + i->def.path + " " + std::to_string(static_cast<int>(mode)));
        StopInstance(s, handle, *i, mode);
    });
}

Result EventInstance::Release() const {
    State& s = S();
    return With(&State::instances, handle, [&](InstanceRec* i) {
        Call(s, "Release " + i->def.path);
        // Marks the instance for removal without stopping it, so Start followed by Release plays
        // to the end and then cleans up. A looping instance must also be stopped, or it is never
        // removed.
        i->released = true;
    });
}

Result EventInstance::GetPlaybackState(PlaybackState& state) const {
    return With(&State::instances, handle, [&](InstanceRec* i) {
        state = i->state;
    });
}

Result EventInstance::SetPaused(bool paused) const {
    return With(&State::instances, handle, [&](InstanceRec* i) {
        i->paused = paused;
    });
}

Result EventInstance::GetPaused(bool& paused) const {
    return With(&State::instances, handle, [&](InstanceRec* i) {
        paused = i->paused;
    });
}

Result EventInstance::SetVolume(float volume) const {
    return With(&State::instances, handle, [&](InstanceRec* i) {
        // Kept per instance and not part of the bus level that Audibility computes.
        i->volume = volume;
    });
}

Result EventInstance::GetVolume(float& volume) const {
    return With(&State::instances, handle, [&](InstanceRec* i) {
        volume = i->volume;
    });
}

Result EventInstance::GetTimelinePosition(float& seconds) const {
    return With(&State::instances, handle, [&](InstanceRec* i) {
        seconds = static_cast<float>(i->position);
    });
}

Result EventInstance::SetParameterByName(const std::string& name, float value) const {
    State& s = S();
    return With(&State::instances, handle, [&](InstanceRec* i) {
        Call(s, "SetParameterByName " + i->def.path + " " + name + " " + Num(value));
        auto it = i->def.parameters.find(name);
        // Unknown names are refused instead of added, so an instance keeps exactly the parameters
        // its event defines.
        if (it == i->def.parameters.end()) return Result::ErrEventNotFound;
        it->second = value;
        return Result::Ok;
    });
}

Result EventInstance::GetParameterByName(const std::string& name, float& value) const {
    return With(&State::instances, handle, [&](InstanceRec* i) {
        auto it = i->def.parameters.find(name);
        if (it == i->def.parameters.end()) return Result::ErrEventNotFound;
        value = it->second;
        return Result::Ok;
    });
}

Result EventInstance::SetCallback(EventCallback callback, EventCallbackType mask) const {
    EventCallback old;  // destroyed after the lock is left
    State& s = S();
    Lock lock(s.m);
    InstanceRec* i = Find(s.instances, handle);
    if (i == nullptr) return Result::ErrInvalidHandle;
    Call(s, std::string(callback ? "SetCallback " : "ClearCallback ") + i->def.path);
    // Events already queued keep their copy of the old callback and still run it. An empty
    // callback clears the current one.
    old = std::move(i->callback);
    i->callback = std::move(callback);
    i->mask = mask;
    lock.unlock();
    return Result::Ok;
}

// --- Bus ---------------------------------------------------------------------------------------

bool Bus::IsValid() const {
    Lock lock(S().m);
    return Find(S().buses, handle) != nullptr;
}

Result Bus::GetPath(std::string& path) const {
    return With(&State::buses, handle, [&](BusRec* b) {
        path = b->path;
    });
}

Result Bus::StopAllEvents(StopMode mode) const {
    State& s = S();
    return With(&State::buses, handle, [&](BusRec* b) {
        Call(s, "Bus.StopAllEvents " + b->path + " " + std::to_string(static_cast<int>(mode)));
        for (auto& [id, rec] : s.instances) {
            // Covers instances on buses below this one too. StopInstance never erases, so the loop
            // over the table stays valid.
            if (IsUnder(rec.def.bus, b->path)) StopInstance(s, id, rec, mode);
        }
    });
}

Result Bus::SetPaused(bool paused) const {
    State& s = S();
    return With(&State::buses, handle, [&](BusRec* b) {
        Call(s, "Bus.SetPaused " + b->path + " " + (paused ? "true" : "false"));
        // Takes effect where it is read: Update stops advancing instances on this bus and below,
        // and Audibility returns 0. The instances' own paused flags stay as they were.
        b->paused = paused;
    });
}

Result Bus::GetPaused(bool& paused) const {
    return With(&State::buses, handle, [&](BusRec* b) {
        // Reports this bus's own flag; a paused parent does not show here.
        paused = b->paused;
    });
}

Result Bus::SetMute(bool mute) const {
    State& s = S();
    return With(&State::buses, handle, [&](BusRec* b) {
        Call(s, "Bus.SetMute " + b->path + " " + (mute ? "true" : "false"));
        b->mute = mute;
    });
}

Result Bus::GetMute(bool& mute) const {
    return With(&State::buses, handle, [&](BusRec* b) {
        mute = b->mute;
    });
}

Result Bus::SetVolume(float volume) const {
    State& s = S();
    return With(&State::buses, handle, [&](BusRec* b) {
        Call(s, "Bus.SetVolume " + b->path + " " + Num(volume));
        b->volume = volume;
    });
}

Result Bus::GetVolume(float& volume) const {
    return With(&State::buses, handle, [&](BusRec* b) {
        volume = b->volume;
    });
}

Result Bus::GetChannelGroup(ChannelGroup& group) const {
    State& s = S();
    return With(&State::buses, handle, [&](BusRec* b) {
        // The group is made on first request with its fader in place, and later calls return the
        // same one. Inserting into the other tables does not move the bus record `b`.
        if (b->group == 0) {
            const std::uint64_t gid = NewId(s);
            const std::uint64_t fader = NewId(s);
            s.dsps[fader].type = DspType::Fader;
            s.dsps[fader].group = gid;
            GroupRec& g = s.groups[gid];
            g.bus = handle;
            g.dsps.push_back(fader);
            b->group = gid;
        }
        group = ChannelGroup{b->group};
    });
}

// --- System ------------------------------------------------------------------------------------

Result System::Create(System& system) {
    State& s = S();
    Lock lock(s.m);
    // Only one system can exist at a time; Release has to run before another Create succeeds.
    if (s.system != 0) return Result::ErrNotReady;
    s.system = NewId(s);
    s.core = NewId(s);
    system = System{s.system};
    return Result::Ok;
}

bool System::IsValid() const {
    Lock lock(S().m);
    return handle != 0 && handle == S().system;
}

Result System::Initialize() const {
    State& s = S();
    Lock lock(s.m);
    if (handle == 0 || handle != s.system) return Result::ErrInvalidHandle;
    // A second call must not assign to a running std::thread, which would terminate the process.
    if (s.initialized) return Result::Ok;
    s.initialized = true;
    // Still true after an earlier Release; left so, the new thread would quit as soon as it found
    // the queue empty.
    s.stopping = false;
    // The new thread needs the lock held here, so no callback can run before `threadId` is set.
    s.thread = std::thread(CallbackLoop);
    s.threadId = s.thread.get_id();
    return Result::Ok;
}

Result System::Release() const {
    State& s = S();
    std::thread thread;
    {
        Lock lock(s.m);
        if (handle == 0 || handle != s.system) return Result::ErrInvalidHandle;
        // With the ids at 0, other calls on the system handle fail from here on, even while the
        // last callbacks are still running.
        s.system = 0;
        s.core = 0;
        s.initialized = false;
        s.banks.clear();
        s.descriptions.clear();
        s.busByPath.clear();
        s.buses.clear();
        s.groups.clear();
        s.dsps.clear();
        s.stopping = true;
        thread = std::move(s.thread);
        s.wake.notify_all();
    }
    // Joined without the lock, because the thread needs it to finish the queue. For the same
    // reason this must not be called from a callback, since a thread cannot join itself.
    if (thread.joinable()) thread.join();
    std::map<std::uint64_t, InstanceRec> instances;  // their callbacks die here, on this thread
    std::deque<Queued> never;                        // queued without a thread to run them
    {
        Lock lock(s.m);
        // Taken only after the join, so the last callbacks can still look up their instance.
        // Instances dropped here queue no Stopped or Destroyed event.
        instances.swap(s.instances);
        never.swap(s.queue);
        s.threadId = {};
    }
    DropRetired(s);
    return Result::Ok;
}

Result System::Update(double seconds) const {
    State& s = S();
    {
        Lock lock(s.m);
        if (handle == 0 || handle != s.system) return Result::ErrInvalidHandle;
        for (auto& [id, bank] : s.banks) {
            // The countdown runs only in the Loading state. A bank and its sample data can count
            // down in the same Update.
            if (bank.state == LoadingState::Loading && --bank.ticks <= 0) {
                bank.state = bank.failsInBackground ? LoadingState::Error : LoadingState::Loaded;
            }
            if (bank.sampleState == LoadingState::Loading && --bank.sampleTicks <= 0) {
                bank.sampleState = LoadingState::Loaded;
            }
        }
        for (auto& [id, rec] : s.instances) {
            // Tested first, so a start wins over the other steps and the frame that starts an
            // instance does not advance it. With length 1 and steps of 0.5, the first Update
            // starts at 0, the second reaches 0.5 and the third stops it.
            if (rec.pendingStart) {
                rec.pendingStart = false;
                rec.position = 0;
                rec.state = PlaybackState::Playing;
                Enqueue(s, id, rec, EventCallbackType::Starting);
                Enqueue(s, id, rec, EventCallbackType::Started);
            } else if (rec.state == PlaybackState::Stopping) {
                rec.state = PlaybackState::Stopped;
                Enqueue(s, id, rec, EventCallbackType::Stopped);
            } else if (rec.state == PlaybackState::Playing && !rec.paused && !BusPaused(s, rec.def.bus)) {
                rec.position += seconds;
                // The small tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0
                // and would otherwise need an eleventh Update.
                if (!rec.def.looping && rec.position + 1e-9 >= rec.def.length) {
                    rec.position = rec.def.length;
                    rec.state = PlaybackState::Stopped;
                    Enqueue(s, id, rec, EventCallbackType::Stopped);
                }
            }
        }
        // A separate pass after the state changes, so an instance that ended in this Update is
        // removed in the same one, with Stopped queued before Destroyed.
        for (auto it = s.instances.begin(); it != s.instances.end();) {
            if (it->second.released && it->second.state == PlaybackState::Stopped) {
                Enqueue(s, it->first, it->second, EventCallbackType::Destroyed);
                it = s.instances.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [id, dsp] : s.dsps) {
            // Stands for one pass of the mixer; from now on the units in a group return spectrum
            // data.
            if (dsp.group != 0) dsp.mixed = true;
        }
    }
    // Called after the scope above has released the lock, because it takes the lock itself.
    DropRetired(s);
    return Result::Ok;
}

Result System::GetCoreSystem(CoreSystem& core) const {
    Lock lock(S().m);
    if (handle == 0 || handle != S().system) return Result::ErrInvalidHandle;
    core = CoreSystem{S().core};
    return Result::Ok;
}

// Loads in three steps: log the call and apply any scripted result under the lock, read and parse
// without it, then lock again to register the bank.
Result System::LoadBankFile(const std::string& path, LoadBankFlags flags, Bank& bank) const {
    State& s = S();
    const bool nonBlocking = (static_cast<int>(flags) & static_cast<int>(LoadBankFlags::NonBlocking)) != 0;
    std::string text;
    {
        Lock lock(s.m);
        if (handle == 0 || handle != s.system) return Result::ErrInvalidHandle;
        Call(s, "LoadBankFile " + path + " " + std::to_string(static_cast<int>(flags)));
        auto scripted = s.results.find(path);
        // A scripted result, even Ok, returns before the file is looked at and leaves `bank`
        // untouched.
        if (scripted != s.results.end()) return scripted->second;
    }
    // The file is read outside the lock: callbacks keep flowing meanwhile.
    const std::string file = FileOf(path);
    std::error_code ec;
    // A missing file is reported straight away, for non-blocking loads as well.
    if (!std::filesystem::is_regular_file(file, ec) || !ReadFile(file, text)) return Result::ErrFileNotFound;
    BankRec rec;
    rec.path = path;
    const bool valid = ParseBank(text, rec);
    if (rec.name.empty()) rec.name = StemOf(path);

    Lock lock(s.m);
    // Checked again because the system may have been released while the file was being read.
    if (handle != s.system) return Result::ErrInvalidHandle;
    for (const auto& [id, loaded] : s.banks) {
        // Banks that ended in Error are skipped, so a failed load can be tried again with the same
        // path.
        if (loaded.state != LoadingState::Loaded && loaded.state != LoadingState::Loading) continue;
        // The name counts only when the file parsed, because a rejected file may have left a
        // partial record. On a match the caller gets the existing bank's handle along with the
        // error.
        if (loaded.path == path || (valid && loaded.name == rec.name)) {
            bank = Bank{id};
            return Result::ErrEventAlreadyLoaded;
        }
    }
    // A blocking caller learns of a malformed file here; a non-blocking one gets Ok and sees the
    // bank turn to Error after its ticks.
    if (!valid && !nonBlocking) return Result::ErrFileBad;
    if (nonBlocking) {
        rec.state = LoadingState::Loading;
        rec.ticks = s.bankTicks;
        rec.failsInBackground = !valid;
    }
    const std::uint64_t id = NewId(s);
    s.banks.emplace(id, std::move(rec));
    bank = Bank{id};
    return Result::Ok;
}

Result System::GetBankCount(int& count) const {
    Lock lock(S().m);
    if (handle == 0 || handle != S().system) return Result::ErrInvalidHandle;
    // Includes banks that are still loading or have failed, until they are unloaded.
    count = static_cast<int>(S().banks.size());
    return Result::Ok;
}

Result System::GetEvent(const std::string& path, EventDescription& description) const {
    State& s = S();
    Lock lock(s.m);
    if (handle == 0 || handle != s.system) return Result::ErrInvalidHandle;
    // Ids grow with each load, so when two banks hold the same event path the one loaded first
    // answers.
    for (auto& [bankId, bank] : s.banks) {
        if (bank.state != LoadingState::Loaded) continue;
        for (const auto& e : bank.events) {
            if (e.path != path) continue;
            auto it = bank.descriptions.find(path);
            // The description is made once per bank and path, so repeated lookups return the same
            // handle and GetInstanceCount covers instances created through any of them.
            if (it == bank.descriptions.end()) {
                const std::uint64_t id = NewId(s);
                it = bank.descriptions.emplace(path, id).first;
                s.descriptions[id] = DescRec{bankId, path};
            }
            description = EventDescription{it->second};
            return Result::Ok;
        }
    }
    return Result::ErrEventNotFound;
}

Result System::GetBus(const std::string& path, Bus& bus) const {
    State& s = S();
    Lock lock(s.m);
    if (handle == 0 || handle != s.system) return Result::ErrInvalidHandle;
    // Checked on each lookup, so a path can stop resolving after its bank is unloaded, while a Bus
    // handle obtained earlier stays valid.
    if (!KnownBus(s, path)) return Result::ErrEventNotFound;
    bus = Bus{BusId(s, path)};
    return Result::Ok;
}

Result System::FlushSampleLoading() const {
    State& s = S();
    Lock lock(s.m);
    if (handle == 0 || handle != s.system) return Result::ErrInvalidHandle;
    Call(s, "FlushSampleLoading");
    for (auto& [id, bank] : s.banks) {
        // Completes the pending loads on the spot instead of waiting for Update; the load state of
        // the banks themselves is not changed.
        if (bank.sampleState == LoadingState::Loading) bank.sampleState = LoadingState::Loaded;
    }
    return Result::Ok;
}

}  // namespace studio

// --- Test control ------------------------------------------------------------------------------

void SonraTestControl::SetBankResult(const std::string& path, Result result) {
    Lock lock(S().m);
    // The key is the path exactly as passed to LoadBankFile, before any prefix is resolved. It
    // applies to each later load of that path until Reset.
    S().results[path] = result;
}

void SonraTestControl::SetBankLoadTicks(int ticks) {
    Lock lock(S().m);
    // Applies to loads that begin afterwards; banks already loading keep their count. At least 1,
    // so a non-blocking load always needs an Update.
    S().bankTicks = std::max(1, ticks);
}

void SonraTestControl::SetSampleLoadTicks(int ticks) {
    Lock lock(S().m);
    S().sampleTicks = std::max(1, ticks);
}

// Ends an instance as if its timeline had run out, without an Update. One that is already stopped
// answers Ok and queues nothing; a released one is removed by the next Update.
Result SonraTestControl::EndInstance(studio::EventInstance instance) {
    State& s = S();
    Lock lock(s.m);
    InstanceRec* i = Find(s.instances, instance.handle);
    if (i == nullptr) return Result::ErrInvalidHandle;
    if (i->state == PlaybackState::Stopped && !i->pendingStart) return Result::Ok;
    i->pendingStart = false;
    i->position = i->def.length;
    i->state = PlaybackState::Stopped;
    Enqueue(s, instance.handle, *i, EventCallbackType::Stopped);
    return Result::Ok;
}

Result SonraTestControl::RaiseCallback(studio::EventInstance instance, studio::EventCallbackType type) {
    State& s = S();
    Lock lock(s.m);
    InstanceRec* i = Find(s.instances, instance.handle);
    if (i == nullptr) return Result::ErrInvalidHandle;
    // Queues the event without changing the playback state. The mask still applies, so Ok does not
    // mean that a callback will run.
    Enqueue(s, instance.handle, *i, type);
    return Result::Ok;
}

void SonraTestControl::InjectSpectrum(const std::string& busPath, std::vector<std::vector<float>> channels) {
    Lock lock(S().m);
    // An empty list removes the entry, and the bus goes back to returning data with no channels.
    if (channels.empty()) {
        S().spectra.erase(busPath);
    } else {
        S().spectra[busPath] = std::move(channels);
    }
}

std::vector<std::string> SonraTestControl::Calls() {
    Lock lock(S().m);
    return S().calls;
}

void SonraTestControl::ClearCalls() {
    Lock lock(S().m);
    S().calls.clear();
}

void SonraTestControl::WaitForCallbacks() {
    State& s = S();
    Lock lock(s.m);
    // Without a running thread nothing would empty the queue, and the wait below would not end.
    if (!s.thread.joinable()) return;
    // Must not be called from a callback: `busy` stays true until that callback returns.
    s.idle.wait(lock, [&] { return s.queue.empty() && !s.busy; });
}

std::thread::id SonraTestControl::CallbackThreadId() {
    Lock lock(S().m);
    // A default id, equal to no running thread, when the callback thread is not running.
    return S().threadId;
}

void SonraTestControl::Reset() {
    Lock lock(S().m);
    State& s = S();
    s.results.clear();
    // The same defaults as in State. A running system with its banks and instances is left as it
    // is.
    s.bankTicks = 2;
    s.sampleTicks = 1;
    s.spectra.clear();
    s.calls.clear();
}

}  // namespace mw::audio
