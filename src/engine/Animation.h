// The legacy animation component: named clips, each with a state (speed, time, playing). Play()
// plays the default clip from its start, Play(name) a named one; one state plays at a time.
// Each frame the playing state moves by the scaled frame time times its speed and sends the
// clip's events it passes to the object's receivers (engine/AnimationEvent.h); a clip that does
// not loop stops at its end. Nothing is animated. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AnimationEvent.h"
#include "engine/Component.h"

namespace engine {

class AnimationState {
public:
    AnimationState(std::string name, AnimationClip* clip) : name_(std::move(name)), clip_(clip) {}

    const std::string& name() const { return name_; }
    AnimationClip* clip() const { return clip_.Get(); }
    float speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s; }
    // Seconds since the state began playing.
    float time() const { return time_; }
    void SetTime(float t) { time_ = t; }
    float length() const { return clip_ ? clip_->length() : 0; }
    bool enabled() const { return enabled_; }

private:
    friend class Animation;
    std::string name_;
    Ref<AnimationClip> clip_;
    float speed_ = 1;
    float time_ = 0;
    bool enabled_ = false;  // playing
};

class Animation : public Component {
    KIV_TYPE(Animation, Component, "Engine.Animation")

    Animation();
    ~Animation() override;

    // The default clip (Play() plays it); null when none is set.
    AnimationClip* clip() const { return clip_.Get(); }
    void SetClip(AnimationClip* clip) { clip_ = Ref<AnimationClip>(clip); }
    // Plays the default clip when the component is enabled.
    bool playAutomatically() const { return playAutomatically_; }
    void SetPlayAutomatically(bool v) { playAutomatically_ = v; }

    // Adds a clip under `name` (its own name when empty), replacing a state of that name.
    void AddClip(AnimationClip* clip, std::string name = {});
    int GetClipCount() const { return static_cast<int>(states_.size()); }
    // The state of the named clip, or null.
    AnimationState* GetState(std::string_view name) const;
    std::vector<AnimationState*> states() const;

    // False when there is no default clip or no state of that name.
    bool Play();
    bool Play(std::string_view name);
    // Stops every state and rewinds it.
    void Stop();
    bool isPlaying() const;
    bool IsPlaying(std::string_view name) const;

    void OnEnable() override;
    void Update() override;
    // "clips": [{"name", "length", "loop", "events": [AnimationEvent...]}...] (the first becomes
    // the default clip), "clip": the default clip's name, "playAutomatically": bool.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    AnimationState* StateOf(const AnimationClip* clip) const;

    Ref<AnimationClip> clip_;
    bool playAutomatically_ = true;
    std::vector<std::unique_ptr<AnimationState>> states_;
    std::vector<std::unique_ptr<AnimationClip>> ownClips_;
};

}  // namespace engine
