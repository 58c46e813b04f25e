/*
 * Plays background music and overlapping effects through engine audio sources, with clips
 * requested from ResourceCache. A request carries one of three handlers, and its completion
 * returns through OnBgLoaded, OnEffectLoaded or OnCacheLoaded, possibly before the request itself
 * returns. An effect then waits for its audio data, takes a source from the pool and is recorded
 * in effectResources_ until Update finds the source ended. Retain and Release must stay paired
 * along each of these paths. Waiting callbacks are keyed by full resource path, cached clips by
 * bare name. Awake creates the background source; code that uses it tolerates its absence.
 */
#include "audio/AudioMgr.h"

#include <utility>

#include "core/CLogger.h"
#include "core/SceneNodeUtil.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "resources/ResourceType.h"

namespace Framework {

namespace {

constexpr const char* kBackgroundName = "BackgroundMusic";

// The clip a finished audio resource holds: its main asset when that is an audio clip.
engine::AudioClip* ClipOf(const std::shared_ptr<Resource>& res) {
    // A failed load and a main asset of another type both give null; OnEffectLoaded tells them
    // apart by asking IsSuccess again.
    if (!res || !res->IsSuccess()) return nullptr;
    return dynamic_cast<engine::AudioClip*>(res->GetMainAsset().Get());
}

bool Bound(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

}  // namespace

// Script references are tested after the typed callback has run, so one that dies during it is not
// called. A dead target counts as no target: the handler then receives the source as its first
// argument.
void ListenerEntry::Invoke(engine::AudioSource* source) const {
    if (callback) callback(source);
    if (!Bound(luaHandler.get())) return;
    if (Bound(luaHandlerTarget.get())) {
        luaHandler->Invoke<void>(luaHandlerTarget, source);
    } else {
        luaHandler->Invoke<void>(source);
    }
}

AudioMgr::AudioMgr() : bgVolume_(DEFAULT_BG_VOLUME), effectVolume_(DEFAULT_EFFECT_VOLUME) {}

engine::AudioSource* NewChildAudioSource(engine::Component& owner, const std::string& name) {
    if (engine::Transform* earlier = owner.transform().Find(name)) SceneNodeUtil::Destroy(&earlier->sceneObject());
    engine::SceneObject* go = engine::SceneObject::Create(name);
    go->transform().SetParent(&owner.transform(), false);
    auto* source = go->AddComponent<engine::AudioSource>();
    source->SetPlayOnAwake(false);
    return source;
}

void AudioMgr::Awake() {
    SingletonScenelet::Awake();
    bgSource_ = engine::Ref<engine::AudioSource>(NewChildAudioSource(*this, kBackgroundName));
}

void AudioMgr::OnDestroy() {
    // Everything this manager holds goes back to the registry; loads under way forget it.
    ReleaseBgm();
    for (auto& [source, res] : effectResources_) {
        if (res) res->Release();
    }
    effectResources_.clear();
    auto& cache = ResourceCache::Instance();
    for (auto& [name, res] : cachedAudios_) {
        if (!res->IsDone()) cache.RemoveListener(res->ResPath(), CacheHandler());
        // Pairs with the Retain in CacheAudio, which stores an entry only after using its
        // resource, so no null check is needed here.
        res->Release();
    }
    cachedAudios_.clear();
    effectLoadCalback_.clear();
    SingletonScenelet::OnDestroy();
}

AudioMgr::CompleteHandler AudioMgr::BgHandler() {
    return CompleteHandler(this, [self = engine::Ref<AudioMgr>(this)](std::shared_ptr<Resource> res) {
        if (AudioMgr* mgr = self.Get()) mgr->OnBgLoaded(res);
    });
}

AudioMgr::CompleteHandler AudioMgr::EffectHandler() {
    return CompleteHandler(this, [self = engine::Ref<AudioMgr>(this)](std::shared_ptr<Resource> res) {
        if (AudioMgr* mgr = self.Get()) mgr->OnEffectLoaded(res);
    });
}

AudioMgr::CompleteHandler AudioMgr::CacheHandler() {
    return CompleteHandler(this, [self = engine::Ref<AudioMgr>(this)](std::shared_ptr<Resource> res) {
        if (AudioMgr* mgr = self.Get()) mgr->OnCacheLoaded(res);
    });
}

// --- Background music ----------------------------------------------------------------------------

void AudioMgr::PlayBgm(const std::string& name) {
    if (bgmName_ && *bgmName_ == name) return;
    ReleaseBgm();
    // The name must be in place before RequestBgm, because OnBgLoaded compares the arriving path
    // with it and may run inside that request.
    bgmName_ = name;
    if (bgSource_) bgSource_->Stop();
    // While muted only the name is kept. bgRes_ stays empty, which is how SetIsBgmMute later knows
    // that a load is still owed.
    if (isBgmMute_) return;
    RequestBgm();
}

// Needs bgmName_ set and bgRes_ empty: overwriting a held resource would lose its reference
// without a Release. The name "town" requests "audio/town".
void AudioMgr::RequestBgm() {
    bgRes_ = ResourceCache::Instance().GetResource(AUDIO_PATH + *bgmName_, BgHandler(), ResourceType::ASSET_BUNDLE, true);
    bgRes_->Retain();
}

// Gives up the resource and clip but neither stops the source nor clears the name; PlayBgm and
// StopBgm do that themselves. With nothing held it only resets an empty clip handle, so repeated
// calls do no harm.
void AudioMgr::ReleaseBgm() {
    if (bgRes_) {
        if (!bgRes_->IsDone()) ResourceCache::Instance().RemoveListener(bgRes_->ResPath(), BgHandler());
        bgRes_->Release();
        bgRes_.reset();
    }
    bgClip_.Reset();
}

void AudioMgr::OnBgLoaded(const std::shared_ptr<Resource>& res) {
    engine::AudioClip* clip = ClipOf(res);
    if (clip == nullptr) return;  // the background stays silent
    // A clip already loaded answers inside the request, before the request has handed back its
    // resource; a later name has replaced an earlier load otherwise.
    if (!bgmName_ || res->ResPath() != AUDIO_PATH + *bgmName_) return;
    bgClip_ = engine::Ref<engine::AudioClip>(clip);
    StartBgm();
}

// The volume comes from bgVolume_ at this moment, so a change made while the clip was loading
// takes effect.
void AudioMgr::StartBgm() {
    if (!bgSource_) return;
    bgSource_->Stop();
    bgSource_->SetClip(bgClip_.Get());
    bgSource_->SetLoop(true);
    bgSource_->Play();
    bgSource_->SetVolume(bgVolume_);
}

void AudioMgr::StopBgm() {
    if (!bgmName_) return;
    ReleaseBgm();
    if (bgSource_) bgSource_->Stop();
    // Forgetting the name lets a later PlayBgm with the same name load it again instead of
    // returning early.
    bgmName_.reset();
}

void AudioMgr::SetIsBgmMute(bool mute) {
    if (mute == isBgmMute_) return;
    isBgmMute_ = mute;
    // Muting neither stops the track nor cancels its load. Music already requested carries on
    // silently, and unmuting finds bgRes_ set and starts no second request.
    if (bgSource_) bgSource_->SetMute(mute);
    // Music named while muted starts now.
    if (!mute && bgmName_ && !bgmName_->empty() && !bgRes_) RequestBgm();
}

void AudioMgr::SetBgVolume(float volume) {
    if (volume == bgVolume_) return;
    bgVolume_ = volume;
    if (bgSource_) bgSource_->SetVolume(volume);
}

// --- Effects -------------------------------------------------------------------------------------

void AudioMgr::PlayEffect(const std::string& name) { PlayEffectWith(name, nullptr); }

void AudioMgr::PlayEffect(const std::string& name, ListenerEntry::Handler callback) {
    auto entry = std::make_unique<ListenerEntry>();
    entry->callback = std::move(callback);
    PlayEffectWith(name, std::move(entry));
}

void AudioMgr::PlayEffect(const std::string& name, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    auto entry = std::make_unique<ListenerEntry>();
    entry->luaHandler = std::move(fn);
    entry->luaHandlerTarget = std::move(target);
    PlayEffectWith(name, std::move(entry));
}

void AudioMgr::PlayEffectWith(const std::string& name, std::unique_ptr<ListenerEntry> entry) {
    // A muted request ends before its entry is stored, so its callback is dropped without being
    // called.
    if (isEffectMute_) return;
    const std::string path = AUDIO_PATH + name;
    // Stored before the request, since a clip already loaded can complete inside GetResource and
    // would otherwise find no callback. PlayEffect("hit", f) followed by PlayEffect("hit", g)
    // during the load leaves only g under "audio/hit".
    if (entry) effectLoadCalback_[path] = std::move(entry);
    ResourceCache::Instance().GetResource(path, EffectHandler(), ResourceType::ASSET_BUNDLE, true);
}

void AudioMgr::OnEffectLoaded(const std::shared_ptr<Resource>& res) {
    if (!res) return;
    engine::AudioClip* clip = ClipOf(res);
    if (clip == nullptr) {
        // Logged only when the load succeeded but its main asset is no clip. A failed load adds no
        // message here, though the waiting callback gets null in both cases.
        if (res->IsSuccess()) CLogger::LogError("AudioMgr: " + res->ResPath() + " holds no audio clip");
        InvokeWaiting(res->ResPath(), nullptr);
        return;
    }
    // This reference keeps the resource held across the frames spent waiting for audio data. It
    // either passes to StartEffect or is released in the routine below.
    res->Retain();
    clip->LoadAudioData();
    // Polls once a frame while the data is loading. The clip is kept as a handle and fetched anew
    // each time, since it may be gone by a later frame.
    StartRoutine([this, res, clipRef = engine::Ref<engine::AudioClip>(clip)]() -> engine::Wait {
        engine::AudioClip* c = clipRef.Get();
        if (c != nullptr && c->loadState() == engine::AudioDataLoadState::Loading) return engine::Wait::NextFrame();
        if (c != nullptr && c->loadState() == engine::AudioDataLoadState::Loaded) {
            StartEffect(res, c);
        } else {
            res->Release();  // nobody is told; a waiting callback stays
        }
        return engine::Wait::Done();
    });
}

// Takes over the reference that OnEffectLoaded retained, so storing res in the record needs no
// further Retain.
void AudioMgr::StartEffect(const std::shared_ptr<Resource>& res, engine::AudioClip* clip) {
    engine::AudioSource* source = TakeEffectSource();
    source->Stop();
    source->SetVolume(effectVolume_);
    source->SetClip(clip);
    source->Play();
    // For a source without a record this inserts a null one, which the check below skips.
    auto& record = effectResources_[source];
    // The source had stopped since the last pass: the effect it held lets go of its clip.
    if (record) record->Release();
    record = res;
    // Runs last, so the callback sees a source already told to play and EffectResourceOf already
    // answers for it.
    InvokeWaiting(res->ResPath(), source);
}

void AudioMgr::InvokeWaiting(const std::string& path, engine::AudioSource* source) {
    const auto it = effectLoadCalback_.find(path);
    if (it == effectLoadCalback_.end()) return;
    // The entry leaves the map before it is invoked. Its callback may therefore play the same
    // effect and register a new entry without destroying the one still running.
    std::unique_ptr<ListenerEntry> entry = std::move(it->second);
    effectLoadCalback_.erase(it);
    entry->Invoke(source);
}

engine::AudioSource* AudioMgr::TakeEffectSource() {
    engine::AudioSource* idle = nullptr;
    for (const auto& s : effectSources_) {
        // A paused source still holds its effect.
        if (s && !s->isPlaying() && !s->isPaused()) idle = s.Get();
    }
    if (idle != nullptr) return idle;
    // The pool never shrinks, and a destroyed source keeps its slot, so the number is not reused:
    // three slots give "Effect3". A repeated name would make NewChildAudioSource destroy the
    // earlier child.
    engine::AudioSource* source = NewChildAudioSource(*this, "Effect" + std::to_string(effectSources_.size()));
    // A load begun before muting can still arrive here, and a source created now missed the loop
    // in SetIsEffectMute. Volume needs no such step because StartEffect sets it each time.
    source->SetMute(isEffectMute_);
    effectSources_.emplace_back(source);
    return source;
}

void AudioMgr::Update() {
    if (effectResources_.empty()) return;
    for (const auto& s : effectSources_) {
        engine::AudioSource* source = s.Get();
        if (source == nullptr || source->isPlaying() || source->isPaused()) continue;
        const auto it = effectResources_.find(source);
        if (it == effectResources_.end()) continue;
        source->Stop();
        // Without a clip, the argument-less PlayEffect passes this source over, so an ended effect
        // is not restarted.
        source->SetClip(nullptr);
        if (it->second) it->second->Release();
        // Erasing is allowed here because the loop walks the source vector, not this map.
        effectResources_.erase(it);
    }
}

void AudioMgr::StopEffect(const std::string& name) {
    const std::string path = AUDIO_PATH + name;
    ResourceCache::Instance().RemoveListener(path, EffectHandler());
    for (const auto& s : effectSources_) {
        engine::AudioSource* source = s.Get();
        if (source == nullptr) continue;
        const auto it = effectResources_.find(source);
        if (it == effectResources_.end() || !it->second) continue;
        // A paused effect can be stopped too: the per-frame pass leaves it alone until then.
        if (it->second->ResPath().find(path) == std::string::npos || !(source->isPlaying() || source->isPaused())) continue;
        // Only playback ends here. The clip and the resource reference stay until the next Update
        // pass, unless StartEffect reuses the source first.
        source->Stop();
        break;
    }
    effectLoadCalback_.erase(path);
}

void AudioMgr::PauseEffect() {
    for (const auto& s : effectSources_) {
        if (s) s->Pause();
    }
}

void AudioMgr::PlayEffect() {
    for (const auto& s : effectSources_) {
        engine::AudioSource* source = s.Get();
        if (source == nullptr) continue;
        if (source->isPaused()) {
            source->UnPause();
        } else if (source->clip() != nullptr) {
            source->Play();
        }
    }
}

// Running effects continue silently and can be heard again after unmuting, while PlayEffectWith
// turns new ones away in the meantime.
void AudioMgr::SetIsEffectMute(bool mute) {
    if (mute == isEffectMute_) return;
    isEffectMute_ = mute;
    for (const auto& s : effectSources_) {
        if (s) s->SetMute(mute);
    }
}

void AudioMgr::SetEffectVolume(float volume) {
    if (volume == effectVolume_) return;
    effectVolume_ = volume;
    for (const auto& s : effectSources_) {
        if (s) s->SetVolume(volume);
    }
}

std::shared_ptr<Resource> AudioMgr::EffectResourceOf(const engine::AudioSource* source) const {
    const auto it = effectResources_.find(source);
    return it == effectResources_.end() ? nullptr : it->second;
}

// --- Clip cache ----------------------------------------------------------------------------------

void AudioMgr::CacheAudio(const std::string& name) {
    // A name that is cached or still loading is not requested again, which keeps it to one Retain
    // per name.
    if (cachedAudios_.count(name) != 0) return;
    auto res = ResourceCache::Instance().GetResource(AUDIO_PATH + name, CacheHandler(), ResourceType::ASSET_BUNDLE, true);
    // A failure the registry reports during the request has already run the completion; keeping
    // the entry then would block caching that name for good.
    if (res->IsDone() && !res->IsSuccess()) return;
    res->Retain();
    cachedAudios_[name] = std::move(res);
}

void AudioMgr::OnCacheLoaded(const std::shared_ptr<Resource>& res) {
    if (!res || res->IsSuccess()) return;
    const std::string& path = res->ResPath();
    // Cuts off the six characters of "audio/", so "audio/hit" becomes "hit". A path no longer than
    // the prefix yields an empty name, which UncacheAudio ignores.
    UncacheAudio(path.size() > AUDIO_PATH.size() ? path.substr(AUDIO_PATH.size()) : std::string());
}

void AudioMgr::UncacheAudio(const std::string& name) {
    if (name.empty()) return;
    const auto it = cachedAudios_.find(name);
    if (it == cachedAudios_.end()) return;
    // The local pointer keeps the resource alive after the entry is erased, so IsDone and Release
    // can still be called on it.
    std::shared_ptr<Resource> res = std::move(it->second);
    cachedAudios_.erase(it);
    if (!res->IsDone()) ResourceCache::Instance().RemoveListener(AUDIO_PATH + name, CacheHandler());
    res->Release();
}

}  // namespace Framework
