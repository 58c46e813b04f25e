/*
 * Runs the timing, speed, mirroring and orientation of effect objects. In the player, Play leads
 * to realPlay at once or through a delayed message, Update counts the shown time, and Finish
 * reports the end to the script listener. Script calls go through one helper that catches their
 * errors, so a failing listener does not interrupt the component's own steps. The other three
 * components work on references gathered when they start, and SetField methods take template
 * values and pass unknown names to the base class.
 */
#include "presentation/EffectHelpers.h"

#include <cmath>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/UIEventUtil.h"
#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "presentation/TreeComponents.h"

namespace Kiv {

namespace {

// A reference can be present and yet no longer alive on the script side, so both are checked
// before a call.
bool Bound(const lunex::LuaBaseRef* ref) { return ref != nullptr && ref->IsAlive(); }

// A listener's call: its error is logged and the caller goes on with its own steps.
void CallWith(const lunex::LuaFunctionPtr& fn, const lunex::LuaTablePtr& table) {
    try {
        fn->Invoke<void>(table);
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
    }
}

// On a value of the wrong type the target keeps its old value and the false result tells the
// caller that the field was refused.
bool ReadNumber(const nlohmann::json& value, float& out) {
    if (!value.is_number()) return false;
    out = value.get<float>();
    return true;
}

bool ReadBool(const nlohmann::json& value, bool& out) {
    if (!value.is_boolean()) return false;
    out = value.get<bool>();
    return true;
}

}  // namespace

// --- EffectPlayer ----------------------------------------------------------------------------

EffectPlayer::EffectPlayer() {
    // Invoke and CancelInvoke address the delayed show by this name, so it has to be registered
    // before the first Play.
    RegisterMessage(kRealPlay, [this](const std::string&) { realPlay(); });
}

void EffectPlayer::Start() {
    // Hides the object for the length of the delay. Stop also cancels a pending show, so it has to
    // come before Play, which schedules the new one.
    if (DelayTime > 0) Stop();
    Play();
}

void EffectPlayer::Play() {
    if (DelayTime > 0) {
        // A second Play restarts the delay: with DelayTime 2, calls at 0 s and 1 s give one show
        // at 3 s.
        CancelInvoke(kRealPlay);
        Invoke(kRealPlay, DelayTime);
    } else {
        realPlay();
    }
}

void EffectPlayer::realPlay() {
    sceneObject().SetActive(true);
    keepduration = 0;
    isUpdateWaitFinish = true;
}

// Ends the effect without calling Finish, so the listener hears nothing. OnDisable does not report
// it either, because the object's own active flag is already off.
void EffectPlayer::Stop() {
    sceneObject().SetActive(false);
    isUpdateWaitFinish = false;
    CancelInvoke(kRealPlay);
}

void EffectPlayer::Update() {
    if (!isUpdateWaitFinish) return;
    // Tested before the frame's time is added: with Duration 1 and frames of 0.25 s the count
    // reaches 1 in the fourth update and the fifth one finishes.
    if (keepduration >= Duration) {
        keepduration = 0;
        // Hidden before Finish, so that a handler which plays the effect again is not undone by
        // this line.
        if (InActiveOnFinish) sceneObject().SetActive(false);
        Finish();
    } else {
        keepduration += engine::Time::deltaTime();
    }
}

void EffectPlayer::Finish() {
    // The count ends before the handler runs, so a handler may play the effect again, and one
    // that fails does not finish again every frame.
    isUpdateWaitFinish = false;
    if (!Bound(finishListener.get()) || !Bound(finishCallbackFunc.get())) return;
    // Local copies keep the function and the table alive during the call, as the handler may
    // replace or remove the listener.
    const lunex::LuaFunctionPtr fn = finishCallbackFunc;
    const lunex::LuaTablePtr table = finishListener;
    CallWith(fn, table);
}

void EffectPlayer::OnDisable() {
    if (!IsDisableForFinish) return;
    // Only the component or an ancestor being switched off counts, not the object itself.
    if (!sceneObject().activeSelf()) return;
    // Switches the object itself off, so it does not reappear when the ancestor is switched on
    // again.
    sceneObject().SetActive(false);
    Finish();
}

void EffectPlayer::AddFinishListener(lunex::LuaFunctionPtr handle, lunex::LuaTablePtr listener) {
    // Read before the table is moved into its member below; afterwards the parameter would be
    // empty.
    destroyFunc = Bound(listener.get()) ? listener->RawGetFunction("OnDestroy") : nullptr;
    finishListener = Bound(listener.get()) ? std::move(listener) : nullptr;
    finishCallbackFunc = std::move(handle);
}

// Also ends the count, so Update no longer hides the running effect. destroyFunc may stay set,
// because OnDestroy needs the table as well before it calls it.
void EffectPlayer::RemoveFinishListener() {
    isUpdateWaitFinish = false;
    finishCallbackFunc.reset();
    finishListener.reset();
}

bool EffectPlayer::HasFinishListener() const { return Bound(finishCallbackFunc.get()); }

void EffectPlayer::OnDestroy() {
    CancelInvoke(kRealPlay);
    if (Bound(finishListener.get()) && Bound(destroyFunc.get())) {
        const lunex::LuaFunctionPtr fn = destroyFunc;
        CallWith(fn, finishListener);
    }
    // Checked after the table's "OnDestroy" has run, which gives that function the chance to
    // remove the handler; one still bound here is logged with the object's path.
    if (HasFinishListener()) Framework::UIEventUtil::LogErrorGOPath("EffectPlayer finishCallbackFunc", &sceneObject());
    isUpdateWaitFinish = false;
    ReleaseAll();
}

void EffectPlayer::ReleaseAll() {
    destroyFunc.reset();
    finishCallbackFunc.reset();
    finishListener.reset();
}

bool EffectPlayer::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "DelayTime") return ReadNumber(value, DelayTime);
    if (name == "Duration") return ReadNumber(value, Duration);
    if (name == "InActiveOnFinish") return ReadBool(value, InActiveOnFinish);
    if (name == "IsDisableForFinish") return ReadBool(value, IsDisableForFinish);
    return Component::SetField(name, value);
}

// --- EffectAccelerator -----------------------------------------------------------------------

void EffectAccelerator::Gather() {
    particleSystems.clear();
    animators.clear();
    animations.clear();
    CollectInTree(transform(), false, particleSystems);
    CollectInTree(transform(), false, animators);
    CollectInTree(transform(), false, animations);
    gathered_ = true;
}

void EffectAccelerator::SetPlaySpeed(float playSpeed) {
    if (!gathered_) Gather();
    for (const auto& p : particleSystems) {
        if (auto* ps = p.Get()) ps->main().SetSimulationSpeed(playSpeed);
    }
    for (const auto& a : animators) {
        if (auto* animator = a.Get()) animator->SetSpeed(playSpeed);
    }
    for (const auto& a : animations) {
        if (auto* animation = a.Get()) {
            for (engine::AnimationState* s : animation->states()) s->SetSpeed(playSpeed);
        }
    }
}

// --- EffectMirror ----------------------------------------------------------------------------

void EffectMirror::TheMirror(bool isMirror) {
    engine::Transform* t = MyTransform.Get();
    if (t == nullptr) return;
    if (IsScaleZ) {
        engine::Vector3 s = t->localScale();
        // The sign is set from the absolute value, so repeated calls do not flip it back: a depth
        // scale of 2 stays at -2 while mirrored and returns to 2.
        s.z = isMirror ? -std::fabs(s.z) : std::fabs(s.z);
        t->SetLocalScale(s);
    }
    // Replaces all three angles, so a tilt the node had about x or z is lost.
    if (IsRotationY) t->SetLocalEulerAngles(isMirror ? engine::Vector3{0, 180, 0} : engine::Vector3{0, 0, 0});
}

bool EffectMirror::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "IsRotationY") return ReadBool(value, IsRotationY);
    if (name == "IsScaleZ") return ReadBool(value, IsScaleZ);
    return Component::SetField(name, value);
}

// --- EffectParentNode ------------------------------------------------------------------------

void EffectParentNode::Update() {
    engine::Transform* unit = unit_.Get();
    engine::Transform* tr = _tr.Get();
    if (unit == nullptr || tr == nullptr) return;
    // Follows the unit's pitch each frame and keeps the node's own roll. A pitch of 30 gives (30,
    // 180, z) when mirrored and (-30, 0, z) otherwise; the half turn reverses the pitch direction,
    // hence the opposite signs.
    const float x = unit->localEulerAngles().x;
    const float z = tr->localEulerAngles().z;
    tr->SetLocalEulerAngles(IsMirror ? engine::Vector3{x, 180, z} : engine::Vector3{-x, 0, z});
}

}  // namespace Kiv
