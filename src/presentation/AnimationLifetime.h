// Artist behaviours around animation playback and object lifetime:
// - AnimationRandomDelay_ForArtist holds its object's legacy animation and particle systems at
//   start and lets them play after a random delay of up to a second;
// - EnableRestartAnimation_ForArtist replays an animator's current clip from its start each time
//   its object is enabled again (never on the first enable);
// - AutoDestroyDuration destroys its object a set time after it started.
// Main thread only; times are scaled game time.
#pragma once

#include <string_view>
#include <vector>

#include "engine/Animation.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"

namespace Framework {

class AnimationRandomDelay_ForArtist : public engine::Component {
    KIV_TYPE(AnimationRandomDelay_ForArtist, engine::Component, "Framework.AnimationRandomDelay_ForArtist")

    static constexpr const char* kDelayOver = "OnDelayOver";

    AnimationRandomDelay_ForArtist();

    void Start() override;
    // The delayed start: the default clip and every particle system play.
    void OnDelayOver();

private:
    engine::Ref<engine::Animation> _animation;
    std::vector<engine::Ref<engine::ParticleSystem>> _allParticle;
};

class AutoDestroyDuration : public engine::Component {
    KIV_TYPE(AutoDestroyDuration, engine::Component, "Framework.AutoDestroyDuration")

    static AutoDestroyDuration* Get(engine::SceneObject* go);

    // Seconds after start; read each frame, so a later value still counts from the start.
    void SetDuration(float seconds) { _duration = seconds; }

    void Start() override;
    void Update() override;
    // "_duration" (seconds) from a template.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    double _startTime = 0;
    float _duration = 0.01f;
};

}  // namespace Framework

class EnableRestartAnimation_ForArtist : public engine::Component {
    KIV_TYPE(EnableRestartAnimation_ForArtist, engine::Component, "EnableRestartAnimation_ForArtist")

    // One animator despite the name.
    engine::Animator* animators() const { return animators_.Get(); }
    void SetAnimators(engine::Animator* animator) { animators_ = engine::Ref<engine::Animator>(animator); }
    bool isInstantiate() const { return isInstantiate_; }
    bool isOnDisable() const { return isOnDisable_; }

    void Start() override { isInstantiate_ = false; }
    void OnEnable() override;
    void OnDisable() override { isOnDisable_ = true; }
    // "animators": {"path": ...} names the object whose animator it restarts.
    bool SetObjectField(std::string_view name, engine::SceneObject& target) override;

private:
    engine::Ref<engine::Animator> animators_;
    bool isInstantiate_ = true;
    bool isOnDisable_ = false;
};
