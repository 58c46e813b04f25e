/*
 * Plays middleware events by path, loading the bank that holds an event on demand. Init loads the
 * master banks and then the event table, which every later step uses to get from an event path to
 * its bank. Events are created either by a routine that waits for loads or by a blocking call, and
 * both note the path in a recent list that decides which banks survive UnloadAllOldBanks.
 * Middleware callbacks only post work to the main thread, where the callback tables are read. A
 * separate part measures speech loudness through a DSP that it attaches lazily and attaches again
 * when its readings stand still.
 */
#include "audio/SonraAudioMgr.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

#include "audio/SonraAudioUtils.h"
#include "audio/SonraBankRegistry.h"
#include "audio/SonraTables.h"
#include "bindings/SonraTypes.h"
#include "core/CLogger.h"
#include "core/MainThreadRunner.h"
#include "middleware/audio/RuntimeManager.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"
#include "resources/ResourceType.h"
#include "startup/OSDef.h"
#include "update/VersionMgr.h"

namespace Kiv {

using mw::audio::Result;
using mw::audio::RuntimeManager;
using mw::audio::studio::EventCallbackType;
using mw::audio::studio::LoadBankFlags;

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Any thread: `work` runs on the main thread with the manager, or not at all when there is none by
// then. Only an existing runner is read here.
void PostToManager(const char* name, std::function<void(SonraAudioMgr&)> work) {
    // Exists() is asked first because Instance() can create the runner, which EnsureRunner relies
    // on, and that must not happen on the middleware's thread.
    if (!Framework::MainThreadRunner::Exists()) return;
    Framework::MainThreadRunner* runner = Framework::MainThreadRunner::Instance();
    if (runner == nullptr) return;
    runner->RunOnMainThread(
        [work = std::move(work)] {
            if (SonraAudioMgr* mgr = SonraAudioMgr::Instance()) work(*mgr);
        },
        name);
}

}  // namespace

// --- Records -------------------------------------------------------------------------------------

bool SonraEventDatas::FromJson(const std::string& text, SonraEventDatas& out, std::string* error) {
    out.ds.clear();
    const bool read = SonraTables::ReadRows(
        text,
        [&out](const nlohmann::json& row, std::string& why) {
            SonraEventData data;
            if (!SonraTables::ReadString(row, "eN", data.eN, why) || !SonraTables::ReadString(row, "bN", data.bN, why)) return false;
            out.ds.push_back(std::move(data));
            return true;
        },
        error);
    // Rows read before a bad one are dropped too, so the caller gets either the whole table or an
    // empty one.
    if (!read) out.ds.clear();
    return read;
}

void LuaCallbackEntry::Call() const {
    if (!luaFunction || !luaFunction->IsAlive()) return;
    // A table that has died in the meantime does not cancel the call: the function then runs
    // without its self argument.
    if (luaTable && luaTable->IsAlive()) {
        luaFunction->Invoke<void>(luaTable);
    } else {
        luaFunction->Invoke<void>();
    }
}

void LuaCallbackEntry::CallWithType(EventCallbackType type) const {
    if (!luaFunction || !luaFunction->IsAlive()) return;
    if (luaTable && luaTable->IsAlive()) {
        luaFunction->Invoke<void>(luaTable, type);
    } else {
        luaFunction->Invoke<void>(type);
    }
}

void LuaCallbackEntry::Clear() {
    luaTable.reset();
    luaFunction.reset();
}

// Constructing the object is what starts the loads; keepWaiting and AsWait only watch them. Just
// the event's own bank is checked, and its assets companion is requested along with it.
LoadBanksForEventRoutine::LoadBanksForEventRoutine(SonraAudioMgr& mgr, const std::string& eventPath) {
    const std::string bank = mgr.GetBankByEventPath(eventPath);
    if (RuntimeManager::HasBankLoaded(bank)) return;
    SonraBankRegistry::LoadBank(bank, false, LoadBankFlags::NonBlocking);
    SonraBankRegistry::LoadBank(bank + SonraAudioMgr::ASSETS_SUFFIX, false, LoadBankFlags::NonBlocking);
}

// This watches the registry as a whole, not just the two banks requested here, so a load started
// elsewhere prolongs the wait.
bool LoadBanksForEventRoutine::keepWaiting() const { return SonraBankRegistry::AnyBankSelfLoading(); }

engine::Wait LoadBanksForEventRoutine::AsWait() const {
    // The condition captures nothing, so the wait stays valid after this object is destroyed.
    // CreateEventInstance depends on that, as it keeps the object only for the length of one step.
    return engine::Wait::While([] { return SonraBankRegistry::AnyBankSelfLoading(); });
}

// --- Manager -------------------------------------------------------------------------------------

lunex::ArrayPtr<std::string>& SonraAudioMgr::MasterBankNames() {
    static lunex::ArrayPtr<std::string> names =
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"master.strings", "master.assets", "master"});
    return names;
}

void SonraAudioMgr::SetMasterBankNames(lunex::ArrayPtr<std::string> names) {
    // Null becomes an empty list, because Init and UnloadAllOldBanks dereference the pointer
    // without a check.
    MasterBankNames() = names ? std::move(names) : std::make_shared<std::vector<std::string>>();
}

SonraAudioMgr::SonraAudioMgr()
    : bgVolume_(DEFAULT_BG_VOLUME), effectVolume_(DEFAULT_EFFECT_VOLUME), results_(static_cast<std::size_t>(std::max(1, resultsLength)), 0.0f) {}

void SonraAudioMgr::Awake() {
    SingletonScenelet::Awake();
    // Installs this class's path rules in the bank registry. It happens at wake so that they are
    // in place before Init loads the master banks.
    SonraBankRegistry::getBankPath = SonraBankRegistry::GetBankPath(
        [](std::string_view bankName) -> std::optional<std::string> { return GetBankPath(std::string(bankName)); });
}

void SonraAudioMgr::OnDestroy() {
    for (auto& [instance, entry] : stoppedCallbacks_) {
        // Detaches the middleware callback from each instance still waiting for its stop before
        // the script references are let go.
        instance.SetCallback(nullptr, EventCallbackType::All);
        entry.Clear();
    }
    stoppedCallbacks_.clear();
    SingletonScenelet::OnDestroy();
}

void SonraAudioMgr::Init(const std::string& configPath, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    // The local pointer keeps this list alive through the loop even if SetMasterBankNames puts
    // another one in its place.
    const lunex::ArrayPtr<std::string> masters = MasterBankNames();
    for (const std::string& name : *masters) {
        if (!name.empty()) SonraBankRegistry::LoadBank(name, false, LoadBankFlags::Normal);
    }
    // The master banks were requested with blocking loads, and their sample data is waited for as
    // well, before the event table is requested.
    RuntimeManager::WaitForAllSampleLoading();
    onDoneCallback_ = std::move(fn);
    onDoneCalltarget_ = std::move(target);
    // The handler goes through this reference when the resource arrives and does nothing if the
    // manager can no longer be reached.
    engine::Ref<SonraAudioMgr> self(this);
    Framework::ResourceCache::Instance().GetResource(
        configPath,
        Framework::ResourceCache::CompleteHandler(this,
                                                  [self](std::shared_ptr<Framework::Resource> res) {
                                                      if (SonraAudioMgr* mgr = self.Get()) mgr->OnEventTableLoaded(res);
                                                  }),
        Framework::ResourceType::TEXT, false);
}

void SonraAudioMgr::OnEventTableLoaded(const std::shared_ptr<Framework::Resource>& res) {
    // A missing resource and a failed one are treated alike: both reach ApplyEventTable as not ok
    // with empty text, so the waiting script still gets an answer.
    const bool ok = res != nullptr && res->IsSuccess();
    ApplyEventTable(ok, ok ? res->GetText().value_or("") : std::string());
}

void SonraAudioMgr::ApplyEventTable(bool ok, const std::string& text) {
    // The old table goes first, so after a failed load no event path resolves to a bank from an
    // earlier table.
    sonraEventDatas_.clear();
    bool read = ok;
    if (ok) {
        SonraEventDatas table;
        std::string error;
        if (!SonraEventDatas::FromJson(text, table, &error)) {
            // The scripts still get their answer: a table they cannot use is a failed Init.
            Framework::CLogger::LogError("SonraAudioMgr.Init: the event table is not valid: " + error);
            read = false;
        }
        // The call stands to the left of && so that it runs whatever `read` holds. After a parse
        // failure table.ds is empty, so nothing is added and the result stays false.
        read = SonraTables::AddByEventPath(table.ds, sonraEventDatas_, "SonraAudioMgr.Init",
                                           [](SonraEventData&& row) { return std::move(row); }) && read;
    }
    // The answer comes last, when the table is filled, so the script function can play events
    // straight away.
    SonraTables::AnswerPending(onDoneCallback_, onDoneCalltarget_, read);
}

std::string SonraAudioMgr::GetBankPath(std::string bankName) {
    // Direct loading in the editor uses the middleware's own bank location and skips the cache and
    // package lookup below.
    if (Framework::OSDef::isEditor && Framework::ResourceCache::Instance().resLoadMode() == Framework::ResourceLoadMode::Direct) {
        return RuntimeManager::DefaultBankPath(bankName);
    }
    // The extension is added only when it is absent, so a bank named with or without it leads to
    // the same file.
    if (!EndsWith(bankName, BANK_EXTENSION)) bankName += BANK_EXTENSION;
    const std::string rel = SonraAudioUtils::GetBankRelativePath(bankName);
    // A file that the version manager reports as locally cached takes precedence over the packaged
    // copy.
    if (Framework::HotUpdate::VersionMgr::Instance().IsLocalCacheFile(rel)) return Framework::FileUtils::LocalResRootPath() + rel;
    std::string packaged = Framework::FileUtils::PackageResRootPath() + rel;
    const std::string streaming = Framework::FileUtils::StreamingAssetsPath();
    // An empty prefix would be found at position 0 and replaced over zero characters, which would
    // put the asset scheme in front of an otherwise complete path.
    if (!streaming.empty()) {
        const std::size_t at = packaged.find(streaming);
        if (at != std::string::npos) packaged.replace(at, streaming.size(), "file:///android_asset/");
    }
    return packaged;
}

// An unknown path logs an error and yields an empty bank name, which callers pass on as it is.
std::string SonraAudioMgr::GetBankByEventPath(const std::string& path) const {
    const auto it = sonraEventDatas_.find(path);
    if (it == sonraEventDatas_.end()) {
        Framework::CLogger::LogError("SonraAudioMgr.GetBankByEventPath, sonraEventData == null, path" + path);
        return "";
    }
    return it->second.bN;
}

bool SonraAudioMgr::HasBankLoadedByEventPath(const std::string& path) const {
    return RuntimeManager::HasBankLoaded(GetBankByEventPath(path));
}

void SonraAudioMgr::UnloadAllOldBanks() {
    // Drops the loudness attachment before banks go, so the next GetVoiceLoudness call attaches
    // the DSP afresh.
    ResetDspInitState();
    // This is a copy: the names appended below must not end up in the shared master list.
    std::vector<std::string> keep = *MasterBankNames();
    std::vector<std::string> recent;
    auto note = [&recent](std::string name) {
        // The recent lists may repeat a path, and different paths may share a bank. Two events in
        // bank b therefore give b and its assets companion once each.
        if (std::find(recent.begin(), recent.end(), name) == recent.end()) recent.push_back(std::move(name));
    };
    for (const auto* list : {&recentBgEventNames, &recentEffectEventNames}) {
        for (const std::string& path : *list) {
            const std::string bank = GetBankByEventPath(path);
            note(bank);
            note(bank + ASSETS_SUFFIX);
        }
    }
    keep.insert(keep.end(), recent.begin(), recent.end());
    for (const std::string& name : notUnloadBankNames_) {
        // Names that scripts or other code asked to retain are added only when the master and
        // recent banks do not already cover them.
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) keep.push_back(name);
    }
    SonraBankRegistry::UnloadAllBanks(keep);
}

// Keeps the newest maxCount paths, oldest first. With maxCount 2 and a list of a, b, adding c
// makes three entries, so one is erased from the front and b, c remain. Repeats take up a place
// each, and a count of zero or less leaves the list empty.
void SonraAudioMgr::UpdateRecentEventNames(std::vector<std::string>& list, int maxCount, const std::string& path) {
    list.push_back(path);
    const std::size_t keep = static_cast<std::size_t>(std::max(0, maxCount));
    if (list.size() > keep) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - keep));
}

SonraAudioMgr::EventInstance SonraAudioMgr::SyncCreateEventInstance(const std::string& path) {
    const std::string bank = GetBankByEventPath(path);
    // Blocks the main thread until the bank, its companion and the sample data are in, so the
    // instance can be returned at once. With the bank already loaded there is no wait.
    if (!RuntimeManager::HasBankLoaded(bank)) {
        SonraBankRegistry::LoadBank(bank, false, LoadBankFlags::Normal);
        SonraBankRegistry::LoadBank(bank + ASSETS_SUFFIX, false, LoadBankFlags::Normal);
        RuntimeManager::WaitForAllSampleLoading();
    }
    return RuntimeManager::CreateInstance(path);
}

// --- Playback ------------------------------------------------------------------------------------

void SonraAudioMgr::CreateEventInstance(const std::string& path, std::vector<std::string>& recent, int maxCount,
                                        InstanceCallback callback) {
    // The path is noted before the load begins, so an UnloadAllOldBanks call made during the wait
    // already counts this event's bank among those to keep.
    UpdateRecentEventNames(recent, maxCount, path);
    // The routine runs on this component and ends with it, so `this` outlives every step.
    StartRoutine([this, path, callback = std::move(callback), step = 0, hadBank = false]() mutable -> engine::Wait {
        if (step == 0) {
            // This must be read before `loads` is constructed, since that starts the load and the
            // question is whether the bank was there beforehand.
            hadBank = HasBankLoadedByEventPath(path);
            const LoadBanksForEventRoutine loads(*this, path);
            step = 1;
            return loads.AsWait();
        }
        if (step == 1) {
            // The step moves on before the possible return, so the call after the extra frame goes
            // directly to creation. If the bank was there from the start, creation follows within
            // this same call.
            step = 2;
            // A bank that has just loaded gets one more frame before its events are created.
            if (!hadBank) return engine::Wait::NextFrame();
        }
        const EventInstance instance = RuntimeManager::CreateInstance(path);
        // The callback takes over the instance. Without one nobody would hold it, so it is
        // released here.
        if (callback) {
            callback(instance);
        } else {
            instance.Release();
        }
        return engine::Wait::Done();
    });
}

void SonraAudioMgr::CreateBgEventInstance(const std::string& path, InstanceCallback callback) {
    CreateEventInstance(path, recentBgEventNames, maxRecentBgEventCount, std::move(callback));
}

void SonraAudioMgr::CreateEffectEventInstance(const std::string& path, InstanceCallback callback) {
    CreateEventInstance(path, recentEffectEventNames, maxRecentEffectEventCount, std::move(callback));
}

SonraAudioMgr::EventInstance SonraAudioMgr::SyncCreateBgEventInstance(const std::string& path) {
    UpdateRecentEventNames(recentBgEventNames, maxRecentBgEventCount, path);
    return SyncCreateEventInstance(path);
}

SonraAudioMgr::EventInstance SonraAudioMgr::SyncCreateEffectEventInstance(const std::string& path) {
    UpdateRecentEventNames(recentEffectEventNames, maxRecentEffectEventCount, path);
    return SyncCreateEventInstance(path);
}

// The middleware's thread only hands the work to the main thread, where it runs on the manager,
// or not at all once the manager is gone.
Result SonraAudioMgr::OnStopped(EventCallbackType, EventInstance instance, void*) {
    PostToManager("Kiv.SonraAudioMgr.StoppedCallback", [instance](SonraAudioMgr& mgr) {
        // Detached before the script runs, so a callback that the script sets on this same
        // instance is not removed again.
        instance.SetCallback(nullptr, EventCallbackType::All);
        const auto it = mgr.stoppedCallbacks_.find(instance);
        if (it == mgr.stoppedCallbacks_.end()) return;
        // The entry is moved out and erased before the call. The script may then store a new
        // stopped callback for this instance, and it stays in the table.
        LuaCallbackEntry entry = std::move(it->second);
        mgr.stoppedCallbacks_.erase(it);
        entry.Call();
        entry.Clear();
    });
    return Result::Ok;
}

Result SonraAudioMgr::OnAutoRelease(EventCallbackType, EventInstance instance, void*) {
    PostToManager("Kiv.SonraAudioMgr.AutoReleaseCallback", [instance](SonraAudioMgr& mgr) {
        instance.SetCallback(nullptr, EventCallbackType::All);
        // The flag is read when the work runs on the main thread, not when playback started, so
        // changing it also affects events already playing.
        if (mgr.isNeedReleaseEventInstance) instance.Release();
    });
    return Result::Ok;
}

Result SonraAudioMgr::OnEvent(EventCallbackType type, EventInstance instance, void*) {
    PostToManager("Kiv.SonraAudioMgr.EventCallback", [type, instance](SonraAudioMgr& mgr) {
        // The callback stays attached, as an instance can report many events. Once
        // RemoveEventCallback has run, later reports find no entry here and end quietly.
        const auto it = mgr.eventCallbacks_.find(instance);
        if (it == mgr.eventCallbacks_.end()) return;
        const LuaCallbackEntry entry = it->second;  // the call may remove the entry
        entry.CallWithType(type);
    });
    return Result::Ok;
}

namespace {

// The middleware's callbacks hand their work to the runner from its thread, so the runner must
// exist before an instance gets a callback. (Not at wake: the start-up adds the runner later.)
void EnsureRunner() { Framework::MainThreadRunner::Instance(); }

}  // namespace

void SonraAudioMgr::StartAutoRelease(EventInstance instance) {
    EnsureRunner();
    // The callback is set before Start, so even a very short event cannot stop unnoticed.
    instance.SetCallback(&OnAutoRelease, EventCallbackType::Stopped);
    instance.Start();
}

namespace {

using CallbackTable = std::unordered_map<mw::audio::studio::EventInstance, LuaCallbackEntry>;

void Store(CallbackTable& table, mw::audio::studio::EventInstance instance, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    LuaCallbackEntry entry;
    entry.luaFunction = std::move(fn);
    entry.luaTable = std::move(target);
    // An instance has one entry per table, so setting a callback again replaces the earlier
    // function and target.
    table[instance] = std::move(entry);
}

void Forget(CallbackTable& table, mw::audio::studio::EventInstance instance) {
    const auto it = table.find(instance);
    if (it == table.end()) return;
    it->second.Clear();
    table.erase(it);
}

}  // namespace

void SonraAudioMgr::SetStoppedCallback(EventInstance instance, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    // The entry is stored before the middleware callback is attached, so a stop reported right
    // away finds its function.
    Store(stoppedCallbacks_, instance, std::move(fn), std::move(target));
    EnsureRunner();
    instance.SetCallback(&OnStopped, EventCallbackType::Stopped);
}

// Only the script entry goes. The middleware callback remains attached, and when the event stops
// OnStopped detaches it, finds no entry and calls nothing.
void SonraAudioMgr::RemoveStoppedCallback(EventInstance instance) { Forget(stoppedCallbacks_, instance); }

void SonraAudioMgr::SetEventCallback(EventInstance instance, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    Store(eventCallbacks_, instance, std::move(fn), std::move(target));
    EnsureRunner();
    instance.SetCallback(&OnEvent, EventCallbackType::All);
}

void SonraAudioMgr::RemoveEventCallback(EventInstance instance) { Forget(eventCallbacks_, instance); }

void SonraAudioMgr::PlayBgm(const std::string& name) {
    // The path may still need its bank, so playback starts some frames later. StartAutoRelease
    // then becomes responsible for the instance.
    CreateBgEventInstance(name, InstanceCallback([this](EventInstance instance) { StartAutoRelease(instance); }));
}

void SonraAudioMgr::SyncPlayBgm(const std::string& name) { StartAutoRelease(SyncCreateBgEventInstance(name)); }

void SonraAudioMgr::PlayEffect(const std::string& name) {
    CreateEffectEventInstance(name, InstanceCallback([this](EventInstance instance) { StartAutoRelease(instance); }));
}

void SonraAudioMgr::SyncPlayEffect(const std::string& name) { StartAutoRelease(SyncCreateEffectEventInstance(name)); }

// Without a name this starts no event: it resumes the effect bus and so undoes PauseEffect.
void SonraAudioMgr::PlayEffect() { SetBusPaused(EFFECT_BUSS, false); }
void SonraAudioMgr::PauseEffect() { SetBusPaused(EFFECT_BUSS, true); }
void SonraAudioMgr::StopBgm() { StopBus(BG_BUSS); }
void SonraAudioMgr::StopAllEffects() { StopBus(EFFECT_BUSS); }
void SonraAudioMgr::StopEffect(const std::string&) {}

void SonraAudioMgr::TestPlay(const std::string& eventName) { RuntimeManager::CreateInstance(eventName).Start(); }

void SonraAudioMgr::SetIsBgmMute(bool mute) {
    // A repeated value returns before the bus is looked up; the getters answer from the stored
    // member, not from the bus.
    if (mute == isBgmMute_) return;
    isBgmMute_ = mute;
    SetBusMute(BG_BUSS, mute);
}

void SonraAudioMgr::SetIsEffectMute(bool mute) {
    if (mute == isEffectMute_) return;
    isEffectMute_ = mute;
    SetBusMute(EFFECT_BUSS, mute);
}

void SonraAudioMgr::SetBgVolume(float volume) {
    // The comparison is exact, so even a tiny change reaches the bus while a repeated value costs
    // no lookup.
    if (volume == bgVolume_) return;
    bgVolume_ = volume;
    SetBusVolume(BG_BUSS, volume);
}

void SonraAudioMgr::SetEffectVolume(float volume) {
    if (volume == effectVolume_) return;
    effectVolume_ = volume;
    SetBusVolume(EFFECT_BUSS, volume);
}

namespace {

// The bus by path, looked up for every operation; an invalid handle (with an error line) when the
// loaded banks do not name it.
mw::audio::studio::Bus FindBus(const std::string& busPath) {
    mw::audio::studio::Bus bus;
    const Result r = RuntimeManager::StudioSystem().GetBus(busPath, bus);
    if (r != Result::Ok) Framework::CLogger::LogError("SonraAudioMgr: bus " + busPath + " is not available: " + mw::audio::ResultText(r));
    return bus;
}

}  // namespace

void SonraAudioMgr::SetBusPaused(const std::string& busPath, bool paused) { FindBus(busPath).SetPaused(paused); }
void SonraAudioMgr::StopBus(const std::string& busPath) { FindBus(busPath).StopAllEvents(mw::audio::studio::StopMode::Immediate); }
void SonraAudioMgr::SetBusMute(const std::string& busPath, bool mute) { FindBus(busPath).SetMute(mute); }
void SonraAudioMgr::SetBusVolume(const std::string& busPath, float volume) { FindBus(busPath).SetVolume(volume); }

// --- Speech loudness -----------------------------------------------------------------------------

float SonraAudioMgr::GetVoiceLoudness() {
    // Meant to be polled. Until the DSP is attached each call returns 0, and the first such call
    // starts the attachment. After that a call returns the sum of the first channel's spectrum
    // bins.
    if (dspInited_) {
        std::shared_ptr<const mw::audio::FftData> data;
        fftDsp_.GetParameterData(static_cast<int>(mw::audio::FftParameter::SpectrumData), data);
        if (data == nullptr) return 0.0f;
        // When the DSP delivers no channels, the previous spectrum is kept and summed again. The
        // equal sums then count towards the self-check.
        if (data->numChannels > 0 && !data->spectrum.empty()) playingAudioSpectrum_ = data->spectrum[0];
        float sum = 0.0f;
        for (float v : playingAudioSpectrum_) sum += v;
        CheckIsInitDspOk(sum);
        return sum;
    }
    if (!isInDspIniting_) {
        dspInitingRoutine_ = StartRoutine([this, first = true]() mutable {
            if (first) {
                first = false;
                isInDspIniting_ = true;
                // The DSP, the bus handle and the spectrum buffer are set up once. A later
                // attachment after a reset uses them again and repeats only DspInitStep.
                if (!busInited_) {
                    RuntimeManager::GetCoreSystem().CreateDspByType(mw::audio::DspType::Fft, fftDsp_);
                    fftDsp_.SetParameterInt(static_cast<int>(mw::audio::FftParameter::WindowType),
                                            static_cast<int>(mw::audio::FftWindow::Hanning));
                    fftDsp_.SetParameterInt(static_cast<int>(mw::audio::FftParameter::WindowSize), windowSize_);
                    RuntimeManager::StudioSystem().GetBus(VOICE_BUSS, bus_);
                    playingAudioSpectrum_.assign(static_cast<std::size_t>(windowSize_), 0.0f);
                    busInited_ = true;
                }
                // The attachment itself waits for the next frame; the second call of this routine
                // then goes to DspInitStep.
                return engine::Wait::NextFrame();
            }
            return DspInitStep();
        });
    }
    return 0.0f;
}

engine::Wait SonraAudioMgr::DspInitStep() {
    // Results are not checked: a failed attachment shows as equal readings, which the self-check
    // answers by attaching again.
    bus_.GetChannelGroup(master_);
    // The FFT DSP is added at the head first, and only then is the DSP at index 0 fetched for
    // metering.
    master_.AddDsp(static_cast<int>(mw::audio::DspIndex::Head), fftDsp_);
    master_.GetDsp(0, mixerHead_);
    mixerHead_.SetMeteringEnabled(true, true);
    // The handle is cleared while the routine is finishing, so a later ResetDspInitState does not
    // try to stop it.
    dspInitingRoutine_ = {};
    dspInited_ = true;
    isInDspIniting_ = false;
    return engine::Wait::Done();
}

// Keeps the last readings in a ring and resets the attachment when all slots are equal. With three
// slots, 0.4, 0.4, 0.4 triggers a reset, while 0.4, 0.4, 0.1 does not.
void SonraAudioMgr::CheckIsInitDspOk(float sum) {
    // A script may have changed the ring's length: new slots read 0, the index stays inside.
    const std::size_t length = static_cast<std::size_t>(std::max(1, resultsLength));
    if (results_.size() != length) results_.resize(length, 0.0f);
    // The wrap happens here, on the call after the last slot: with length 3 the index runs 0, 1,
    // 2, becomes 3, and is set back to 0 before the next write.
    if (resultIndex_ < 0 || static_cast<std::size_t>(resultIndex_) >= length) resultIndex_ = 0;
    results_[static_cast<std::size_t>(resultIndex_)] = sum;
    ++resultIndex_;
    if (std::adjacent_find(results_.begin(), results_.end(), std::not_equal_to<>()) == results_.end()) ResetDspInitState();
}

void SonraAudioMgr::ResetDspInitState() {
    dspInited_ = false;
    isInDspIniting_ = false;
    // An attachment waiting for its next frame must be stopped, or it would mark the DSP as ready
    // after this reset. busInited_ is left alone, so the created DSP is kept.
    if (dspInitingRoutine_) {
        StopRoutine(dspInitingRoutine_);
        dspInitingRoutine_ = {};
    }
}

}  // namespace Kiv
