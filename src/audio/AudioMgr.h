// The engine-audio manager: clips from the resource registry (under "audio/") played through the
// engine's own audio sources, beside the audio middleware. One looping background source and a
// pool of effect sources that grows as effects overlap; a clip cache; mutes and volumes; a callback
// with the source that plays an effect. The external-audio player lowers the background volume
// through it while it plays.
//
// A clip resource is held by one reference per use: the background, each effect source that plays
// it, each cache entry. The per-frame pass gives back the sources whose effect has ended; a paused
// source keeps its effect until PlayEffect() resumes it or a stop ends it.
//
// The start-up adds it to the starter's object. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "core/Singleton.h"
#include "engine/AudioSource.h"
#include "lunex/LuaRef.h"
#include "resources/ResourceCache.h"

namespace Framework {

// Who waits for an effect to start: a typed callback, a script function with an optional table,
// or both. The source is null when the effect could not be loaded.
class ListenerEntry {
public:
    using Handler = Delegates::System_Action_Engine_AudioSource;

    Handler callback;
    lunex::LuaFunctionPtr luaHandler;
    lunex::LuaTablePtr luaHandlerTarget;

    // callback(source), then luaHandler(target, source) with a target, else luaHandler(source).
    void Invoke(engine::AudioSource* source) const;
};

// A new child object `name` of the owner's object with an audio source that does not play on wake;
// an earlier child of that name goes first.
engine::AudioSource* NewChildAudioSource(engine::Component& owner, const std::string& name);

class AudioMgr : public SingletonScenelet<AudioMgr> {
    KIV_TYPE(AudioMgr, SingletonScenelet<AudioMgr>, "Framework.AudioMgr")

    static inline const std::string AUDIO_PATH = "audio/";
    // Script-writable; read when a manager is created (and by the external-audio player).
    static inline float DEFAULT_BG_VOLUME = 1.0f;
    static inline float DEFAULT_EFFECT_VOLUME = 1.0f;
    // The background volume while an external file plays.
    static inline float LOW_BG_VOLUME = 0.1f;

    AudioMgr();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // --- Background music ---
    // The same name again does nothing (also while it is muted or loading).
    void PlayBgm(const std::string& name);
    void StopBgm();
    // The current background name; none while idle.
    const std::optional<std::string>& BGM() const { return bgmName_; }
    engine::AudioSource* BgSource() const { return bgSource_.Get(); }

    // --- Effects ---
    // Nothing while effects are muted. A callback replaces the one waiting for the same clip;
    // without one, a waiting callback stays.
    void PlayEffect(const std::string& name);
    void PlayEffect(const std::string& name, ListenerEntry::Handler callback);
    void PlayEffect(const std::string& name, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target = nullptr);
    // Resumes the paused effect sources (and restarts the others that hold a clip).
    void PlayEffect();
    void PauseEffect();
    // Stops the first playing or paused effect whose resource path contains "audio/" + name, and
    // drops a load of that clip still under way and its waiting callback.
    void StopEffect(const std::string& name);

    // --- Clip cache ---
    void CacheAudio(const std::string& name);
    void UncacheAudio(const std::string& name);
    bool IsCached(const std::string& name) const { return cachedAudios_.count(name) != 0; }

    // --- Mutes and volumes ---
    bool IsBgmMute() const { return isBgmMute_; }
    void SetIsBgmMute(bool mute);
    bool IsEffectMute() const { return isEffectMute_; }
    void SetIsEffectMute(bool mute);
    float BgVolume() const { return bgVolume_; }
    void SetBgVolume(float volume);
    float EffectVolume() const { return effectVolume_; }
    void SetEffectVolume(float volume);

    // Tests and diagnostics.
    const std::vector<engine::Ref<engine::AudioSource>>& effectSources() const { return effectSources_; }
    // The resource the source's effect holds, or null.
    std::shared_ptr<Resource> EffectResourceOf(const engine::AudioSource* source) const;
    bool HasWaitingCallback(const std::string& name) const { return effectLoadCalback_.count(AUDIO_PATH + name) != 0; }

private:
    using CompleteHandler = ResourceCache::CompleteHandler;
    // One handler per kind of load, equal to itself on every call so that a pending one can be
    // removed again; each reaches the manager through a handle, never a dangling pointer.
    CompleteHandler BgHandler();
    CompleteHandler EffectHandler();
    CompleteHandler CacheHandler();

    void OnBgLoaded(const std::shared_ptr<Resource>& res);
    void OnEffectLoaded(const std::shared_ptr<Resource>& res);
    void OnCacheLoaded(const std::shared_ptr<Resource>& res);

    void RequestBgm();
    void ReleaseBgm();
    void StartBgm();
    void PlayEffectWith(const std::string& name, std::unique_ptr<ListenerEntry> entry);
    engine::AudioSource* TakeEffectSource();
    void StartEffect(const std::shared_ptr<Resource>& res, engine::AudioClip* clip);
    void InvokeWaiting(const std::string& path, engine::AudioSource* source);

    bool isBgmMute_ = false;
    bool isEffectMute_ = false;
    float bgVolume_;
    float effectVolume_;
    std::unordered_map<std::string, std::shared_ptr<Resource>> cachedAudios_;
    engine::Ref<engine::AudioSource> bgSource_;
    std::shared_ptr<Resource> bgRes_;
    engine::Ref<engine::AudioClip> bgClip_;
    std::optional<std::string> bgmName_;
    std::vector<engine::Ref<engine::AudioSource>> effectSources_;
    std::unordered_map<const engine::AudioSource*, std::shared_ptr<Resource>> effectResources_;
    std::unordered_map<std::string, std::unique_ptr<ListenerEntry>> effectLoadCalback_;
};

}  // namespace Framework
