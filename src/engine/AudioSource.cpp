/*
 * Simulates playback as a position in seconds, with no sound output. Play starts it at zero,
 * Advance moves it and wraps or stops at the clip's end, and Stop resets it. playing_ stays true
 * during a pause, so paused_ has meaning only together with it. Each source registers itself on
 * construction and unregisters on destruction.
 */
#include "engine/AudioSource.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/MediaTestControl.h"
#include "engine/SceneObject.h"

namespace engine {

AudioSource::AudioSource() { detail::AddSource(this); }
AudioSource::~AudioSource() { detail::RemoveSource(this); }

void AudioSource::SetClip(AudioClip* clip) {
    // Setting the current clip again does not interrupt playback.
    if (clip_.Get() == clip) return;
    Stop();
    clip_ = Ref<AudioClip>(clip);
}

void AudioSource::SetVolume(float volume) {
    // NaN needs its own case, since clamp would let it through.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::Play() {
    AudioClip* c = clip_.Get();
    if (c == nullptr) return;
    if (!isActiveAndEnabled()) {
        Debug::LogWarning("AudioSource on '" + sceneObject().GetName() + "' cannot play while disabled");
        return;
    }
    if (c->loadState() == AudioDataLoadState::Failed) {
        Debug::LogWarning("AudioSource on '" + sceneObject().GetName() + "': the data of clip '" + c->GetName() +
                          "' failed to load");
        return;
    }
    if (c->loadState() != AudioDataLoadState::Loaded) {
        // A source that plays streams its clip's data at once.
        c->LoadAudioData();
        while (c->loadState() == AudioDataLoadState::Loading) c->AdvanceLoad();
        // The load may have ended as Failed; the source then keeps its previous state.
        if (c->loadState() != AudioDataLoadState::Loaded) return;
    }
    // Playing again, even from a pause, restarts at zero.
    playing_ = true;
    paused_ = false;
    time_ = 0;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::SetTime(float seconds) {
    const AudioClip* c = clip_.Get();
    const double length = c != nullptr ? c->GetLength() : 0.0;
    // Without a clip the length is 0, so the position becomes 0.
    time_ = std::isnan(seconds) ? 0.0 : std::clamp(static_cast<double>(seconds), 0.0, length);
}

int AudioSource::timeSamples() const {
    const AudioClip* c = clip_.Get();
    if (c == nullptr || c->GetFrequency() <= 0) return 0;
    // A hair above the exact product so that a time set from a frame count reads that count back.
    const double frames = std::floor(time_ * c->GetFrequency() + 1e-6);
    return static_cast<int>(std::clamp(frames, 0.0, static_cast<double>(c->GetSamples())));
}

void AudioSource::SetTimeSamples(int frames) {
    const AudioClip* c = clip_.Get();
    if (c == nullptr || c->GetFrequency() <= 0) {
        time_ = 0;
        return;
    }
    time_ = static_cast<double>(std::clamp(frames, 0, c->GetSamples())) / c->GetFrequency();
}

// A step may span several loops: with a 2 s clip at 1.5 s, a step of 5 s gives 6.5, and fmod
// leaves 0.5. The small tolerance ends a clip whose summed steps fall just short of its length
// through rounding. A looping clip of zero length stops, as fmod by zero would give NaN.
void AudioSource::Advance(double seconds) {
    if (!playing_ || paused_) return;
    const AudioClip* c = clip_.Get();
    if (c == nullptr) {
        Stop();
        return;
    }
    const double length = c->GetLength();
    time_ += seconds;
    if (time_ + 1e-9 < length) return;
    if (loop_ && length > 0) {
        time_ = std::fmod(time_, length);
    } else {
        Stop();
    }
}

void AudioSource::End() {
    // A paused source is stopped too, while a stopped one keeps a position set beforehand.
    if (playing_) Stop();
}

bool AudioSource::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "loop" || name == "mute" || name == "playOnAwake") {
        // A known name with a wrong type is refused here and not passed on to Component.
        if (!value.is_boolean()) return false;
        const bool v = value.get<bool>();
        if (name == "loop") loop_ = v;
        if (name == "mute") mute_ = v;
        if (name == "playOnAwake") playOnAwake_ = v;
        return true;
    }
    if (name == "volume") {
        if (!value.is_number()) return false;
        SetVolume(value.get<float>());
        return true;
    }
    return Component::SetField(name, value);
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
