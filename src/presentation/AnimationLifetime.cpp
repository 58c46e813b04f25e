/*
 * Components that control when animations start, restart and end. One stops its animation and
 * pauses the particles of its tree, then starts them after a random delay; one destroys its object
 * after a set duration; one replays the current clip when its object is enabled again.
 */
#include "presentation/AnimationLifetime.h"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "core/SceneNodeUtil.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "presentation/TreeComponents.h"

namespace Framework {

AnimationRandomDelay_ForArtist::AnimationRandomDelay_ForArtist() {
    // Ties the name to the method, so that the Invoke in Start can reach it.
    RegisterMessage(kDelayOver, [this](const std::string&) { OnDelayOver(); });
}

void AnimationRandomDelay_ForArtist::Start() {
    _animation = engine::Ref<engine::Animation>(GetComponent<engine::Animation>());
    _allParticle.clear();
    Kiv::CollectInTree(transform(), true, _allParticle);
    if (auto* a = _animation.Get()) a->Stop();
    for (const auto& p : _allParticle) {
        if (auto* ps = p.Get()) ps->Pause(false);
    }
    // Drops a call still pending from an earlier Start, so only the new delay counts.
    CancelInvoke(kDelayOver);
    Invoke(kDelayOver, engine::Random::Range(0.0f, 1.0f));
}

void AnimationRandomDelay_ForArtist::OnDelayOver() {
    if (auto* a = _animation.Get()) a->Play();
    // Start looks the animation up again, so the reference is not needed after playing.
    _animation.Reset();
    for (const auto& p : _allParticle) {
        if (auto* ps = p.Get()) ps->Play(false);
    }
}

AutoDestroyDuration* AutoDestroyDuration::Get(engine::SceneObject* go) {
    return SceneNodeUtil::AddComponentOnce<AutoDestroyDuration>(go);
}

void AutoDestroyDuration::Start() { _startTime = engine::Time::time(); }

void AutoDestroyDuration::Update() {
    // With a start at 10 and a duration of 2.5, the object goes in the first update at 12.5 or
    // later.
    if (engine::Time::time() >= _startTime + _duration) SceneNodeUtil::Destroy(&sceneObject());
}

bool AutoDestroyDuration::SetField(std::string_view name, const nlohmann::json& value) {
    if (name != "_duration") return Component::SetField(name, value);
    // A value that is not a number is refused and the former duration stays.
    if (!value.is_number()) return false;
    _duration = value.get<float>();
    return true;
}

}  // namespace Framework

void EnableRestartAnimation_ForArtist::OnEnable() {
    if (isInstantiate_ || !isOnDisable_) return;
    // Cleared before the checks below, so an attempt that stops early is not repeated on the next
    // enable unless the flag is set again.
    isOnDisable_ = false;
    engine::Animator* animator = animators_.Get();
    if (animator == nullptr) return;
    const engine::SceneObject& go = animator->sceneObject();
    if (!go.activeSelf() || !go.activeInHierarchy()) return;
    const auto clips = animator->GetCurrentAnimatorClipInfo(0);
    if (clips.empty() || clips.front().clipName.empty()) return;
    // Restarts the first clip of layer 0 from time 0, addressed by the clip's name.
    animator->Play(clips.front().clipName, 0, 0);
    if (!animator->isInitialized()) return;
    // Shows the first pose in this frame; a failing evaluation only costs that.
    try {
        animator->Update(0);
    } catch (const std::exception&) {
    }
}

bool EnableRestartAnimation_ForArtist::SetObjectField(std::string_view name, engine::SceneObject& target) {
    if (name != "animators") return Component::SetObjectField(name, target);
    auto* animator = target.GetComponent<engine::Animator>();
    // Without an Animator on the target, the earlier reference is kept.
    if (animator == nullptr) return false;
    animators_ = engine::Ref<engine::Animator>(animator);
    return true;
}
