#include "audio/SonraAudioMgr.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "audio/SonraAudioUtils.h"
#include "audio/SonraBankRegistry.h"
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

void Post(Framework::MainThreadRunner::Action action, const char* name) {
    // Only an existing runner is read here: this runs on the middleware's thread.
    if (!Framework::MainThreadRunner::Exists()) return;
    if (Framework::MainThreadRunner* runner = Framework::MainThreadRunner::Instance()) runner->RunOnMainThread(std::move(action), name);
}

}  // namespace

// --- Records -------------------------------------------------------------------------------------

bool SonraEventDatas::FromJson(const std::string& text, SonraEventDatas& out, std::string* error) {
    out.ds.clear();
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        out.ds.clear();
        return false;
    };
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return fail("the text is not JSON");
    if (!doc.is_object()) return fail("the root is not an object");
    const auto ds = doc.find("ds");
    if (ds == doc.end() || ds->is_null()) return true;
    if (!ds->is_array()) return fail("\"ds\" is not an array");
    for (const nlohmann::json& row : *ds) {
        if (!row.is_object()) return fail("a row of \"ds\" is not an object");
        SonraEventData data;
        for (auto [key, field] : {std::pair{"eN", &data.eN}, std::pair{"bN", &data.bN}}) {
            const auto it = row.find(key);
            if (it == row.end() || it->is_null()) continue;
            if (!it->is_string()) return fail(std::string("member \"") + key + "\" of a row is not a string");
            *field = it->get<std::string>();
        }
        out.ds.push_back(std::move(data));
    }
    return true;
}

void LuaCallbackEntry::Call() const {
    if (!luaFunction || !luaFunction->IsAlive()) return;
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

LoadBanksForEventRoutine::LoadBanksForEventRoutine(SonraAudioMgr& mgr, const std::string& eventPath) {
    const std::string bank = mgr.GetBankByEventPath(eventPath);
    if (RuntimeManager::HasBankLoaded(bank)) return;
    SonraBankRegistry::LoadBank(bank, false, LoadBankFlags::NonBlocking);
    SonraBankRegistry::LoadBank(bank + SonraAudioMgr::ASSETS_SUFFIX, false, LoadBankFlags::NonBlocking);
}

bool LoadBanksForEventRoutine::keepWaiting() const { return SonraBankRegistry::AnyBankSelfLoading(); }

engine::Wait LoadBanksForEventRoutine::AsWait() const {
    return engine::Wait::While([] { return SonraBankRegistry::AnyBankSelfLoading(); });
}

// --- Manager -------------------------------------------------------------------------------------

lunex::ArrayPtr<std::string>& SonraAudioMgr::MasterBankNames() {
    static lunex::ArrayPtr<std::string> names =
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"master.strings", "master.assets", "master"});
    return names;
}

void SonraAudioMgr::SetMasterBankNames(lunex::ArrayPtr<std::string> names) {
    MasterBankNames() = names ? std::move(names) : std::make_shared<std::vector<std::string>>();
}

SonraAudioMgr::SonraAudioMgr()
    : bgVolume_(DEFAULT_BG_VOLUME), effectVolume_(DEFAULT_EFFECT_VOLUME), results_(static_cast<std::size_t>(std::max(1, resultsLength)), 0.0f) {}

void SonraAudioMgr::Awake() {
    SingletonScenelet::Awake();
    // The middleware's callbacks hand their work to the runner from its thread, so the runner
    // must exist before the first instance gets a callback.
    Framework::MainThreadRunner::Instance();
    SonraBankRegistry::getBankPath = SonraBankRegistry::GetBankPath(
        [](std::string_view bankName) -> std::optional<std::string> { return GetBankPath(std::string(bankName)); });
}

void SonraAudioMgr::OnDestroy() {
    for (auto& [instance, entry] : stoppedCallbacks_) {
        instance.SetCallback(nullptr, EventCallbackType::All);
        entry.Clear();
    }
    stoppedCallbacks_.clear();
    SingletonScenelet::OnDestroy();
}

void SonraAudioMgr::Init(const std::string& configPath, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    const lunex::ArrayPtr<std::string> masters = MasterBankNames();
    for (const std::string& name : *masters) {
        if (!name.empty()) SonraBankRegistry::LoadBank(name, false, LoadBankFlags::Normal);
    }
    RuntimeManager::WaitForAllSampleLoading();
    onDoneCallback_ = std::move(fn);
    onDoneCalltarget_ = std::move(target);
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
    const bool ok = res != nullptr && res->IsSuccess();
    ApplyEventTable(ok, ok ? res->GetText().value_or("") : std::string());
}

void SonraAudioMgr::ApplyEventTable(bool ok, const std::string& text) {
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
        for (SonraEventData& row : table.ds) {
            const std::string key = row.eN;
            if (!sonraEventDatas_.emplace(key, std::move(row)).second) {
                Framework::CLogger::LogError("SonraAudioMgr.Init: the event table repeats the event " + key +
                                             "; the rows from it on are left out");
                read = false;
                break;
            }
        }
    }
    lunex::LuaFunctionPtr fn = std::move(onDoneCallback_);
    lunex::LuaTablePtr target = std::move(onDoneCalltarget_);
    onDoneCallback_.reset();
    onDoneCalltarget_.reset();
    if (!fn || !fn->IsAlive()) return;
    if (target && target->IsAlive()) {
        fn->Invoke<void>(target, read);
    } else {
        fn->Invoke<void>(read);
    }
}

std::string SonraAudioMgr::GetBankPath(std::string bankName) {
    if (Framework::OSDef::isEditor && Framework::ResourceCache::Instance().resLoadMode() == Framework::ResourceLoadMode::Direct) {
        return RuntimeManager::DefaultBankPath(bankName);
    }
    if (!EndsWith(bankName, BANK_EXTENSION)) bankName += BANK_EXTENSION;
    const std::string rel = SonraAudioUtils::GetBankRelativePath(bankName);
    if (Framework::HotUpdate::VersionMgr::Instance().IsLocalCacheFile(rel)) return Framework::FileUtils::LocalResRootPath() + rel;
    std::string packaged = Framework::FileUtils::PackageResRootPath() + rel;
    const std::string streaming = Framework::FileUtils::StreamingAssetsPath();
    if (!streaming.empty()) {
        const std::size_t at = packaged.find(streaming);
        if (at != std::string::npos) packaged.replace(at, streaming.size(), "file:///android_asset/");
    }
    return packaged;
}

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
    ResetDspInitState();
    std::vector<std::string> keep = *MasterBankNames();
    std::vector<std::string> recent;
    auto note = [&recent](std::string name) {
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
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) keep.push_back(name);
    }
    SonraBankRegistry::UnloadAllBanks(keep);
}

void SonraAudioMgr::UpdateRecentEventNames(std::vector<std::string>& list, int maxCount, const std::string& path) {
    list.push_back(path);
    const std::size_t keep = static_cast<std::size_t>(std::max(0, maxCount));
    if (list.size() > keep) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - keep));
}

SonraAudioMgr::EventInstance SonraAudioMgr::SyncCreateEventInstance(const std::string& path) {
    const std::string bank = GetBankByEventPath(path);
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
    UpdateRecentEventNames(recent, maxCount, path);
    // The routine runs on this component and ends with it, so `this` outlives every step.
    StartRoutine([this, path, callback = std::move(callback), step = 0, hadBank = false]() mutable -> engine::Wait {
        if (step == 0) {
            hadBank = HasBankLoadedByEventPath(path);
            const LoadBanksForEventRoutine loads(*this, path);
            step = 1;
            return loads.AsWait();
        }
        if (step == 1) {
            step = 2;
            // A bank that has just loaded gets one more frame before its events are created.
            if (!hadBank) return engine::Wait::NextFrame();
        }
        const EventInstance instance = RuntimeManager::CreateInstance(path);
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

Result SonraAudioMgr::OnStopped(EventCallbackType, EventInstance instance, void*) {
    Post(
        [instance] {
            SonraAudioMgr* mgr = Instance();
            if (mgr == nullptr) return;
            instance.SetCallback(nullptr, EventCallbackType::All);
            const auto it = mgr->stoppedCallbacks_.find(instance);
            if (it == mgr->stoppedCallbacks_.end()) return;
            LuaCallbackEntry entry = std::move(it->second);
            mgr->stoppedCallbacks_.erase(it);
            entry.Call();
            entry.Clear();
        },
        "Kiv.SonraAudioMgr.StoppedCallback");
    return Result::Ok;
}

Result SonraAudioMgr::OnAutoRelease(EventCallbackType, EventInstance instance, void*) {
    Post(
        [instance] {
            SonraAudioMgr* mgr = Instance();
            if (mgr == nullptr) return;
            instance.SetCallback(nullptr, EventCallbackType::All);
            if (mgr->isNeedReleaseEventInstance) instance.Release();
        },
        "Kiv.SonraAudioMgr.AutoReleaseCallback");
    return Result::Ok;
}

Result SonraAudioMgr::OnEvent(EventCallbackType type, EventInstance instance, void*) {
    Post(
        [type, instance] {
            SonraAudioMgr* mgr = Instance();
            if (mgr == nullptr) return;
            const auto it = mgr->eventCallbacks_.find(instance);
            if (it == mgr->eventCallbacks_.end()) return;
            const LuaCallbackEntry entry = it->second;  // the call may remove the entry
            entry.CallWithType(type);
        },
        "Kiv.SonraAudioMgr.EventCallback");
    return Result::Ok;
}

void SonraAudioMgr::StartAutoRelease(EventInstance instance) {
    instance.SetCallback(&OnAutoRelease, EventCallbackType::Stopped);
}

void SonraAudioMgr::SetStoppedCallback(EventInstance instance, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    LuaCallbackEntry entry;
    entry.luaFunction = std::move(fn);
    entry.luaTable = std::move(target);
    stoppedCallbacks_[instance] = std::move(entry);
    instance.SetCallback(&OnStopped, EventCallbackType::Stopped);
}

void SonraAudioMgr::RemoveStoppedCallback(EventInstance instance) {
    const auto it = stoppedCallbacks_.find(instance);
    if (it == stoppedCallbacks_.end()) return;
    it->second.Clear();
    stoppedCallbacks_.erase(it);
}

void SonraAudioMgr::SetEventCallback(EventInstance instance, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    LuaCallbackEntry entry;
    entry.luaFunction = std::move(fn);
    entry.luaTable = std::move(target);
    eventCallbacks_[instance] = std::move(entry);
    instance.SetCallback(&OnEvent, EventCallbackType::All);
}

void SonraAudioMgr::RemoveEventCallback(EventInstance instance) {
    const auto it = eventCallbacks_.find(instance);
    if (it == eventCallbacks_.end()) return;
    it->second.Clear();
    eventCallbacks_.erase(it);
}

void SonraAudioMgr::PlayBgm(const std::string& name) {
    CreateBgEventInstance(name, InstanceCallback([this](EventInstance instance) {
                              StartAutoRelease(instance);
                              instance.Start();
                          }));
}

void SonraAudioMgr::SyncPlayBgm(const std::string& name) {
    const EventInstance instance = SyncCreateBgEventInstance(name);
    StartAutoRelease(instance);
    instance.Start();
}

void SonraAudioMgr::PlayEffect(const std::string& name) {
    CreateEffectEventInstance(name, InstanceCallback([this](EventInstance instance) {
                                  StartAutoRelease(instance);
                                  instance.Start();
                              }));
}

void SonraAudioMgr::SyncPlayEffect(const std::string& name) {
    const EventInstance instance = SyncCreateEffectEventInstance(name);
    StartAutoRelease(instance);
    instance.Start();
}

void SonraAudioMgr::PlayEffect() { SetBusPaused(EFFECT_BUSS, false); }
void SonraAudioMgr::PauseEffect() { SetBusPaused(EFFECT_BUSS, true); }
void SonraAudioMgr::StopBgm() { StopBus(BG_BUSS); }
void SonraAudioMgr::StopAllEffects() { StopBus(EFFECT_BUSS); }
void SonraAudioMgr::StopEffect(const std::string&) {}

void SonraAudioMgr::TestPlay(const std::string& eventName) { RuntimeManager::CreateInstance(eventName).Start(); }

void SonraAudioMgr::SetIsBgmMute(bool mute) {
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
    if (dspInited_) {
        std::shared_ptr<const mw::audio::FftData> data;
        fftDsp_.GetParameterData(static_cast<int>(mw::audio::FftParameter::SpectrumData), data);
        if (data == nullptr) return 0.0f;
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
                if (!busInited_) {
                    RuntimeManager::GetCoreSystem().CreateDspByType(mw::audio::DspType::Fft, fftDsp_);
                    fftDsp_.SetParameterInt(static_cast<int>(mw::audio::FftParameter::WindowType),
                                            static_cast<int>(mw::audio::FftWindow::Hanning));
                    fftDsp_.SetParameterInt(static_cast<int>(mw::audio::FftParameter::WindowSize), windowSize_);
                    RuntimeManager::StudioSystem().GetBus(VOICE_BUSS, bus_);
                    playingAudioSpectrum_.assign(static_cast<std::size_t>(windowSize_), 0.0f);
                    busInited_ = true;
                }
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
    master_.AddDsp(static_cast<int>(mw::audio::DspIndex::Head), fftDsp_);
    master_.GetDsp(0, mixerHead_);
    mixerHead_.SetMeteringEnabled(true, true);
    dspInitingRoutine_ = {};
    dspInited_ = true;
    isInDspIniting_ = false;
    return engine::Wait::Done();
}

void SonraAudioMgr::CheckIsInitDspOk(float sum) {
    // A script may have changed the ring's length: new slots read 0, the index stays inside.
    const std::size_t length = static_cast<std::size_t>(std::max(1, resultsLength));
    if (results_.size() != length) results_.resize(length, 0.0f);
    if (resultIndex_ < 0 || static_cast<std::size_t>(resultIndex_) >= length) resultIndex_ = 0;
    results_[static_cast<std::size_t>(resultIndex_)] = sum;
    ++resultIndex_;
    if (std::adjacent_find(results_.begin(), results_.end(), std::not_equal_to<>()) == results_.end()) ResetDspInitState();
}

void SonraAudioMgr::ResetDspInitState() {
    dspInited_ = false;
    isInDspIniting_ = false;
    if (dspInitingRoutine_) {
        StopRoutine(dspInitingRoutine_);
        dspInitingRoutine_ = {};
    }
}

}  // namespace Kiv
