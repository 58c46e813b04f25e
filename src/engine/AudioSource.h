// Audio sources: a component that plays a clip. Nothing sounds; playback is a position that
// advances with the unscaled frame time. A one-shot stops at its clip's end, a looping source wraps.
// Disabling the source (or deactivating its object) stops it; enabling it plays its clip when
// playOnAwake is set. Main thread only.
#pragma once

#include "engine/AudioClip.h"
#include "engine/AudioMixer.h"
#include "engine/Component.h"

namespace engine {

class AudioSource : public Component {
    KIV_TYPE(AudioSource, Component, "Engine.AudioSource")

    AudioSource();
    ~AudioSource() override;

    AudioClip* clip() const { return clip_.Get(); }
    // A new clip stops the source.
    void SetClip(AudioClip* clip);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    // 0..1.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    bool mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool value) { playOnAwake_ = value; }
    AudioMixerGroup* outputAudioMixerGroup() const { return output_.Get(); }
    void SetOutputAudioMixerGroup(AudioMixerGroup* group) { output_ = Ref<AudioMixerGroup>(group); }

    // From the start of the clip. Nothing without a clip or on a disabled source (a warning), or
    // when the clip's data failed to load; clip data not loaded yet is loaded at once.
    void Play();
    // Stops and goes back to the start.
    void Stop();
    // Keeps the position; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Playing and not paused.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }

    // Seconds into the clip.
    float time() const { return static_cast<float>(time_); }
    void SetTime(float seconds);
    // Frames into the clip: the time at the clip's rate, rounded down; 0 without a clip.
    int timeSamples() const;
    // Clamped to the clip's frames, like SetTime.
    void SetTimeSamples(int frames);

    // The frame step: `seconds` of playback pass.
    void Advance(double seconds);
    // Jumps to the clip's end: the source stops.
    void End();

    // "loop", "mute", "playOnAwake" (booleans), "volume" (number); the rest goes to Component.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<AudioClip> clip_;
    Ref<AudioMixerGroup> output_;
    bool loop_ = false;
    float volume_ = 1.0f;
    bool mute_ = false;
    bool playOnAwake_ = true;
    bool playing_ = false;
    bool paused_ = false;
    double time_ = 0;
};

}  // namespace engine
