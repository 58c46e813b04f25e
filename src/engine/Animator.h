// The animator stand-in: a controller lists states (each plays one clip of a length); an animator
// plays one state on layer 0, advances it with Update(dt) (or each frame with the game clock),
// keeps triggers, and logs every call that changes it, so tests can read what a component asked
// of it. Nothing is animated, but the events of the playing clip go to the object's receivers as
// the state passes them (engine/AnimationEvent.h; clips loop). Main thread only.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/AnimationEvent.h"
#include "engine/Component.h"

namespace engine {

// A set of states; the first one is the default state.
class RuntimeAnimatorController : public Object {
    KIV_TYPE(RuntimeAnimatorController, Object, "Engine.RuntimeAnimatorController")

    struct State {
        std::string name;
        std::string clip;   // the clip the state plays (its name when not given)
        float length = 1;   // seconds
    };
    void AddState(std::string name, float length = 1, std::string clip = {});
    const std::vector<State>& states() const { return states_; }
    const State* Find(std::string_view name) const;
    // Events of the clip named `clip`, kept in time order.
    void AddClipEvent(const std::string& clip, AnimationEvent event);
    const std::vector<AnimationEvent>& ClipEvents(std::string_view clip) const;

private:
    std::vector<State> states_;
    std::vector<std::pair<std::string, std::vector<AnimationEvent>>> clipEvents_;
};

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0;
    float length = 0;
};

struct AnimatorClipInfo {
    std::string clipName;
    float weight = 1;
};

class Animator : public Component {
    KIV_TYPE(Animator, Component, "Engine.Animator")

    RuntimeAnimatorController* runtimeAnimatorController() const { return controller_.Get(); }
    // Starts the controller's default state.
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    // A controller is set and the animator is active and enabled.
    bool isInitialized() const;
    float speed() const { return speed_; }
    void SetSpeed(float s) { speed_ = s; }

    // Plays the state on layer 0 (other layers are refused: false) from `normalizedTime` (negative:
    // go on from where the state is). False when no such state exists.
    bool Play(const std::string& stateName, int layer = -1, float normalizedTime = -1);
    // Advances the playing state by `deltaTime` seconds (0 evaluates without moving), times the
    // speed. While SetUpdateFailsForTesting is on, it logs the call and throws std::runtime_error.
    void Update(float deltaTime);
    void SetUpdateFailsForTesting(bool fails) { updateFails_ = fails; }
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetTrigger(const std::string& name) const { return triggers_.count(name) != 0; }

    // Layer 0 only; an empty state and no clips for other layers or without a playing state.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;

    // Every call in order: "Play(name,layer,time)", "Update(dt)", "SetTrigger(name)",
    // "ResetTrigger(name)".
    const std::vector<std::string>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    // Advances with the scaled frame time.
    void Update() override;
    // "states": [{"name", "length", "clip", "events": [AnimationEvent...]}...] gives the animator a
    // controller of its own.
    bool SetField(std::string_view name, const nlohmann::json& value) override;

private:
    void Advance(float seconds);

    Ref<RuntimeAnimatorController> controller_;
    std::unique_ptr<RuntimeAnimatorController> ownController_;
    std::string state_;
    float time_ = 0;  // seconds into the state
    float speed_ = 1;
    std::set<std::string> triggers_;
    std::vector<std::string> calls_;
    bool updateFails_ = false;
};

}  // namespace engine
