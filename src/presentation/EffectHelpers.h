// Components on visual-effect objects:
// - EffectPlayer shows its object for Duration seconds after DelayTime, hides it at the end and
//   tells a script listener table when it has finished (the finish handler) or is destroyed (the
//   table's "OnDestroy");
// - EffectAccelerator sets the play speed of every particle system, animator and legacy
//   animation of the effect's active tree at once;
// - EffectMirror mirrors the effect by a negative depth scale and/or a half turn;
// - EffectParentNode keeps its node pitched like a unit's transform, mirrored when asked.
// Main thread only; times are scaled game time.
#pragma once

#include <string_view>
#include <vector>

#include "engine/Animation.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/ParticleSystem.h"
#include "engine/Transform.h"
#include "lunex/LuaRef.h"

namespace Kiv {

class EffectPlayer : public engine::Component {
    KIV_TYPE(EffectPlayer, engine::Component, "Kiv.EffectPlayer")

    static constexpr const char* kRealPlay = "realPlay";

    EffectPlayer();

    float DelayTime = 0;
    float Duration = 1;
    bool InActiveOnFinish = true;
    bool IsDisableForFinish = false;
    float keepduration = 0;
    bool isUpdateWaitFinish = false;

    // Shows the effect, after DelayTime when that is positive (one pending show at a time).
    void Play();
    // Shows it now and starts counting toward the end.
    void realPlay();
    // Hides it and cancels a pending show.
    void Stop();
    // The finish handler and the listener table, whose "OnDestroy" function runs when the
    // component goes; without a table nothing is stored but the handler, and nothing is called.
    void AddFinishListener(lunex::LuaFunctionPtr handle, lunex::LuaTablePtr listener);
    void RemoveFinishListener();
    bool HasFinishListener() const;

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    // "DelayTime", "Duration" (numbers), "InActiveOnFinish", "IsDisableForFinish" (bools).
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    void Finish();
    void ReleaseAll();

    lunex::LuaFunctionPtr finishCallbackFunc;
    lunex::LuaFunctionPtr destroyFunc;
    lunex::LuaTablePtr finishListener;
};

class EffectAccelerator : public engine::Component {
    KIV_TYPE(EffectAccelerator, engine::Component, "Kiv.EffectAccelerator")

    // Before the component has started, the parts are gathered first.
    void SetPlaySpeed(float playSpeed);
    void Start() override { Gather(); }

private:
    void Gather();

    bool gathered_ = false;
    std::vector<engine::Ref<engine::ParticleSystem>> particleSystems;
    std::vector<engine::Ref<engine::Animator>> animators;
    std::vector<engine::Ref<engine::Animation>> animations;
};

class EffectMirror : public engine::Component {
    KIV_TYPE(EffectMirror, engine::Component, "Kiv.EffectMirror")

    bool IsRotationY = false;
    bool IsScaleZ = false;

    // Does nothing before the component has started.
    void TheMirror(bool isMirror);
    void Start() override { MyTransform = engine::Ref<engine::Transform>(transform()); }
    // "IsRotationY" and "IsScaleZ" (bools) from a template.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    engine::Ref<engine::Transform> MyTransform;
};

class EffectParentNode : public engine::Component {
    KIV_TYPE(EffectParentNode, engine::Component, "Kiv.EffectParentNode")

    engine::Transform* UnitGOTr() const { return unit_.Get(); }
    void SetUnitGOTr(engine::Transform* unit) { unit_ = engine::Ref<engine::Transform>(unit); }
    bool IsMirror = false;

    void Start() override { _tr = engine::Ref<engine::Transform>(transform()); }
    void Update() override;

private:
    engine::Ref<engine::Transform> unit_;
    engine::Ref<engine::Transform> _tr;
};

}  // namespace Kiv
