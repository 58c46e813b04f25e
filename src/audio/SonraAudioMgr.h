// The sound manager over the audio middleware. Music, effects and speech are middleware events
// that can play only once the bank holding them is loaded, so the manager:
//   - loads the master banks and reads the event table (event path → bank) in Init;
//   - resolves a bank name to its file (package, hot-update copy, language folders);
//   - loads an event's bank and its ".assets" companion before the event is created, and unloads
//     the banks that recent playback no longer needs;
//   - plays events fire-and-forget or hands instances to scripts, and keeps the three buses;
//   - relays the middleware's per-instance callbacks, which arrive on the middleware's thread,
//     to scripts through the main-thread queue;
//   - measures the speech bus's loudness with an FFT effect for lip sync.
// The start-up adds it before any script runs. Main thread only, except the three static
// middleware callbacks, which only post to MainThreadRunner.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "core/Singleton.h"
#include "engine/Routine.h"
#include "lunex/LuaRef.h"
#include "middleware/audio/Sonra.h"
#include "resources/Resource.h"

namespace Kiv {

// One row of the event table.
struct SonraEventData {
    std::string eN;  // event path ("event:/ui/click")
    std::string bN;  // bank name ("ui")
};
// The table file's root record: { "ds": [ { "eN": ..., "bN": ... }, ... ] }.
struct SonraEventDatas {
    std::vector<SonraEventData> ds;

    // Reads the table; false (with the reason in *error) for text that is no such table.
    static bool FromJson(const std::string& text, SonraEventDatas& out, std::string* error);
};

// A script function with an optional table, called for an event instance's callbacks.
class LuaCallbackEntry {
public:
    lunex::LuaTablePtr luaTable;
    lunex::LuaFunctionPtr luaFunction;

    // fn(table) with a table, else fn(); nothing without a function.
    void Call() const;
    // fn(table, type) with a table, else fn(type); nothing without a function.
    void CallWithType(mw::audio::studio::EventCallbackType type) const;
    void Clear();
};

class SonraAudioMgr;

// Wait object for routines: loads an event's bank and its companion without blocking when the bank
// is not registered yet, and keeps the routine waiting while any registered bank is still loading.
class LoadBanksForEventRoutine {
public:
    LoadBanksForEventRoutine(SonraAudioMgr& mgr, const std::string& eventPath);
    bool keepWaiting() const;
    engine::Wait AsWait() const;
};

class SonraAudioMgr : public Framework::SingletonScenelet<SonraAudioMgr> {
    KIV_TYPE(SonraAudioMgr, Framework::SingletonScenelet<SonraAudioMgr>, "Kiv.SonraAudioMgr")

    using EventInstance = mw::audio::studio::EventInstance;
    using InstanceCallback = Delegates::System_Action_Sonra_Studio_EventInstance;

    static inline const std::string BANK_PATH = "banks/";
    static inline const std::string BANK_EXTENSION = ".bank";
    static inline const std::string ASSETS_SUFFIX = ".assets";
    static inline const std::string BG_BUSS = "bus:/music";
    static inline const std::string EFFECT_BUSS = "bus:/effect";
    static inline const std::string VOICE_BUSS = "bus:/effect/speech";

    // Script-writable. The master banks are shared with scripts as one array object.
    static lunex::ArrayPtr<std::string>& MasterBankNames();
    static void SetMasterBankNames(lunex::ArrayPtr<std::string> names);
    static inline float DEFAULT_BG_VOLUME = 1.0f;
    static inline float DEFAULT_EFFECT_VOLUME = 1.0f;
    // Length of the speech meter's self-check ring; a change takes effect at the next reading.
    static inline int resultsLength = 8;

    int maxRecentBgEventCount = 2;
    int maxRecentEffectEventCount = 10;
    std::vector<std::string> recentBgEventNames;
    std::vector<std::string> recentEffectEventNames;
    bool isNeedReleaseEventInstance = true;

    SonraAudioMgr();

    void Awake() override;
    void OnDestroy() override;

    // --- Banks and the event table ---
    // Loads the master banks (blocking), then the event table as a text resource; fn(target, ok)
    // or fn(ok) once the table is read.
    void Init(const std::string& configPath, lunex::LuaFunctionPtr fn = nullptr, lunex::LuaTablePtr target = nullptr);
    // The completion of the table's load.
    void OnEventTableLoaded(const std::shared_ptr<Framework::Resource>& res);
    // The table's reading from text (ok = the resource loaded), then the pending callback.
    void ApplyEventTable(bool ok, const std::string& text);

    // Full path of a bank's file; also the runtime manager's bank path hook.
    static std::string GetBankPath(std::string bankName);
    std::string GetBankByEventPath(const std::string& path) const;
    bool HasBankLoadedByEventPath(const std::string& path) const;
    void UnloadAllOldBanks();
    void SetNotUnloadBankNames(const std::vector<std::string>& names) { notUnloadBankNames_ = names; }
    const std::vector<std::string>& notUnloadBankNames() const { return notUnloadBankNames_; }
    std::size_t EventCount() const { return sonraEventDatas_.size(); }

    static void UpdateRecentEventNames(std::vector<std::string>& list, int maxCount, const std::string& path);
    // Blocking bank load of an event, then its instance (mw::audio::EventNotFoundException when no
    // loaded bank holds it).
    EventInstance SyncCreateEventInstance(const std::string& path);

    // --- Playback ---
    // Without a callback the new instance is released at once: nobody could start or free it.
    void CreateBgEventInstance(const std::string& path, InstanceCallback callback = nullptr);
    void CreateEffectEventInstance(const std::string& path, InstanceCallback callback = nullptr);
    EventInstance SyncCreateBgEventInstance(const std::string& path);
    EventInstance SyncCreateEffectEventInstance(const std::string& path);

    void SetStoppedCallback(EventInstance instance, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target = nullptr);
    void RemoveStoppedCallback(EventInstance instance);
    void SetEventCallback(EventInstance instance, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target = nullptr);
    void RemoveEventCallback(EventInstance instance);
    bool HasStoppedCallback(EventInstance instance) const { return stoppedCallbacks_.count(instance) != 0; }
    bool HasEventCallback(EventInstance instance) const { return eventCallbacks_.count(instance) != 0; }

    void PlayBgm(const std::string& name);
    void SyncPlayBgm(const std::string& name);
    void StopBgm();
    void PlayEffect(const std::string& name);
    void SyncPlayEffect(const std::string& name);
    // Resumes the paused effect bus.
    void PlayEffect();
    void PauseEffect();
    void StopAllEffects();
    // Stopping one named effect is not defined; kept for the scripts that call it.
    void StopEffect(const std::string& name);
    // Creates and starts the event with no bank handling, no record, no callback, no release.
    void TestPlay(const std::string& eventName);

    bool IsBgmMute() const { return isBgmMute_; }
    void SetIsBgmMute(bool mute);
    bool IsEffectMute() const { return isEffectMute_; }
    void SetIsEffectMute(bool mute);
    float BgVolume() const { return bgVolume_; }
    void SetBgVolume(float volume);
    float EffectVolume() const { return effectVolume_; }
    void SetEffectVolume(float volume);

    // --- Speech loudness ---
    // The sum of channel 0's spectrum on the speech bus; 0 while the meter is not attached.
    float GetVoiceLoudness();
    void ResetDspInitState();
    bool dspInited() const { return dspInited_; }
    bool isInDspIniting() const { return isInDspIniting_; }
    const std::vector<float>& results() const { return results_; }

private:
    friend class LoadBanksForEventRoutine;

    void CreateEventInstance(const std::string& path, std::vector<std::string>& recent, int maxCount,
                             InstanceCallback callback);
    // Gives a fire-and-forget instance its release on stopping, then starts it.
    void StartAutoRelease(EventInstance instance);
    void SetBusPaused(const std::string& busPath, bool paused);
    void StopBus(const std::string& busPath);
    void SetBusMute(const std::string& busPath, bool mute);
    void SetBusVolume(const std::string& busPath, float volume);
    void CheckIsInitDspOk(float sum);
    engine::Wait DspInitStep();

    static mw::audio::Result OnStopped(mw::audio::studio::EventCallbackType type, EventInstance instance, void*);
    static mw::audio::Result OnAutoRelease(mw::audio::studio::EventCallbackType type, EventInstance instance, void*);
    static mw::audio::Result OnEvent(mw::audio::studio::EventCallbackType type, EventInstance instance, void*);

    std::vector<std::string> notUnloadBankNames_;
    std::unordered_map<std::string, SonraEventData> sonraEventDatas_;
    lunex::LuaFunctionPtr onDoneCallback_;
    lunex::LuaTablePtr onDoneCalltarget_;

    bool isBgmMute_ = false;
    bool isEffectMute_ = false;
    float bgVolume_;
    float effectVolume_;
    std::unordered_map<EventInstance, LuaCallbackEntry> stoppedCallbacks_;
    std::unordered_map<EventInstance, LuaCallbackEntry> eventCallbacks_;

    mw::audio::Dsp fftDsp_;
    mw::audio::ChannelGroup master_;
    mw::audio::Dsp mixerHead_;
    std::vector<float> playingAudioSpectrum_;
    int windowSize_ = 4096;
    bool dspInited_ = false;
    bool isInDspIniting_ = false;
    engine::RoutineHandle dspInitingRoutine_;
    mw::audio::studio::Bus bus_;
    bool busInited_ = false;
    std::vector<float> results_;
    int resultIndex_ = 0;
};

}  // namespace Kiv
