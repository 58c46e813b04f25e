/*
 * Plays one external file at a time, with fullName_ as the mark of what is current from the Play
 * call until Stop. Play records the path and starts a load routine, the routine hands its clip to
 * StartPlaying, and Update polls the source each frame until it falls silent. The end of a file
 * and an explicit Stop share the same clean-up, which also gives the background music its volume
 * back.
 */
#include "audio/OuterAudioMgr.h"

#include <memory>
#include <utility>

#include "audio/AudioMgr.h"
#include "core/CLogger.h"
#include "engine/AudioClipRequest.h"
#include "resources/FileUtils.h"

namespace Framework {

namespace {

constexpr const char* kObjectName = "OuterMusic";

// One file's load: the request, then the clip handed over when the file is still the current one.
class LoadRoutine : public engine::Routine {
public:
    LoadRoutine(OuterAudioMgr& mgr, std::string name, std::function<void(engine::AudioClip*)> done)
        : mgr_(&mgr), name_(std::move(name)), done_(std::move(done)) {}

    // Runs twice: the first call sends the request and waits for it, the second finds request_ set
    // and deals with the outcome.
    engine::Wait Step() override {
        if (!request_) {
            request_ = engine::AudioClipRequest::Get(FileUtils::OUTER_FILE_SYMBOL() + name_);
            return engine::Wait::For(request_->SendWebRequest());
        }
        if (!request_->error().empty()) {
            CLogger::LogError("Cannot load audio:" + name_ + ",error=" + request_->error());
        } else if (mgr_->fullName() == name_) {
            done_(request_->GetContent());
        }
        request_->Dispose();
        return engine::Wait::Done();
    }

private:
    OuterAudioMgr* mgr_;  // the component the routine runs on: it outlives the routine
    std::string name_;
    std::function<void(engine::AudioClip*)> done_;
    std::shared_ptr<engine::AudioClipRequest> request_;
};

}  // namespace

void OuterAudioMgr::Awake() {
    SingletonScenelet::Awake();
    source_ = engine::Ref<engine::AudioSource>(NewChildAudioSource(*this, kObjectName));
}

void OuterAudioMgr::Play(const std::string& name, FinishHandler callback) {
    if (fullName_ == name) return;
    onPlayFinish_ = std::move(callback);
    LoadAndPlay(name);
}

void OuterAudioMgr::Play(const std::string& name, lunex::LuaFunctionPtr fn, lunex::LuaTablePtr target) {
    if (fullName_ == name) return;
    luaHandler_ = std::move(fn);
    luaHandlerTarget_ = std::move(target);
    LoadAndPlay(name);
}

void OuterAudioMgr::LoadAndPlay(const std::string& name) {
    fullName_ = name;
    audioClip_.Reset();
    if (source_) source_->Stop();
    // An earlier file's load still under way drops its result when it ends.
    StartRoutine(std::make_unique<LoadRoutine>(*this, name, [this](engine::AudioClip* clip) {
        audioClip_ = engine::Ref<engine::AudioClip>(clip);
        if (audioClip_) StartPlaying();
    }));
}

void OuterAudioMgr::StartPlaying() {
    if (!source_) return;
    source_->Stop();
    source_->SetClip(audioClip_.Get());
    source_->SetLoop(false);
    source_->Play();
    source_->SetVolume(1.0f);
    AudioMgr* audio = AudioMgr::Instance();
    if (audio == nullptr) return;
    // The volume is noted only when none is held. If file B replaces file A while the background
    // is already lowered from 0.8, BgVolume() now reads LOW_BG_VOLUME, and noting it again would
    // lose the 0.8.
    if (!loweredFrom_) loweredFrom_ = audio->BgVolume();
    audio->SetBgVolume(AudioMgr::LOW_BG_VOLUME);
}

void OuterAudioMgr::Update() {
    // A missing clip means that nothing is loaded yet, so the silent source during a load is not
    // taken for the end of the file.
    if (!audioClip_ || !source_ || source_->isPlaying()) return;
    const std::string path = fullName_.value_or("");
    FinishHandler typed = onPlayFinish_;
    lunex::LuaFunctionPtr fn = luaHandler_;
    lunex::LuaTablePtr target = luaHandlerTarget_;
    // Stop clears the path and the callbacks, hence the copies above. It runs before the calls so
    // that a callback can start the next file without having it wiped afterwards.
    Stop();
    if (typed) typed(path);
    if (fn && fn->IsAlive()) {
        if (target && target->IsAlive()) {
            fn->Invoke<void>(target, path);
        } else {
            fn->Invoke<void>(path);
        }
    }
}

void OuterAudioMgr::Stop() {
    if (fullName_) {
        audioClip_.Reset();
        if (source_) source_->Stop();
        fullName_.reset();
        onPlayFinish_ = FinishHandler();
        luaHandler_.reset();
        luaHandlerTarget_.reset();
    }
    RestoreBackground();
}

void OuterAudioMgr::RestoreBackground() {
    if (!loweredFrom_) return;
    const float before = *loweredFrom_;
    // The note is dropped even when the audio manager is gone, so the next file records a fresh
    // volume.
    loweredFrom_.reset();
    AudioMgr* audio = AudioMgr::Instance();
    // A volume the user chose while the file played stays.
    if (audio != nullptr && audio->BgVolume() == AudioMgr::LOW_BG_VOLUME) audio->SetBgVolume(before);
}

void OuterAudioMgr::SetIsMute(bool mute) {
    if (mute == isMute_) return;
    isMute_ = mute;
    if (source_) source_->SetMute(mute);
}

}  // namespace Framework
