/*
 * Keeps one playing state per animator, moves a clock through it, logs the calls made on it and
 * sends the clip events the clock passes. The controller holds states and events in lists searched
 * by name. The animator stores only the state's name and looks it up at each use, so a name that
 * no longer matches counts as no state. Both Update forms lead to Advance, where events go out;
 * Play moves the clock without sending any. The clock runs on past the state's length, and
 * SendClipEvents does the looping.
 */
#include "engine/Animator.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/Time.h"

namespace engine {

namespace {
// %g keeps log entries short and easy to compare: 1 is written as "1" and 0.5 as "0.5".
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}
}  // namespace

void RuntimeAnimatorController::AddState(std::string name, float length, std::string clip) {
    // The copy must be taken before `name` is moved away below.
    if (clip.empty()) clip = name;
    // A length that is not positive and finite becomes 1, as GetCurrentAnimatorStateInfo divides
    // by it.
    states_.push_back({std::move(name), std::move(clip), std::isfinite(length) && length > 0 ? length : 1.0f});
}

const RuntimeAnimatorController::State* RuntimeAnimatorController::Find(std::string_view name) const {
    // The first of several equal names wins. The pointer leads into states_, so it must not be
    // kept across an AddState, which may move the elements.
    for (const auto& s : states_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

void RuntimeAnimatorController::AddClipEvent(const std::string& clip, AnimationEvent event) {
    // Events belong to the clip, not to a state: two states that play the same clip share one
    // list.
    for (auto& [name, events] : clipEvents_) {
        if (name == clip) return InsertByTime(events, std::move(event));
    }
    clipEvents_.emplace_back(clip, std::vector<AnimationEvent>{});
    InsertByTime(clipEvents_.back().second, std::move(event));
}

const std::vector<AnimationEvent>& RuntimeAnimatorController::ClipEvents(std::string_view clip) const {
    // A shared empty list, so that the function can return a reference when the clip has no
    // events.
    static const std::vector<AnimationEvent> none;
    for (const auto& [name, events] : clipEvents_) {
        if (name == clip) return events;
    }
    return none;
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller) {
    controller_ = Ref<RuntimeAnimatorController>(controller);
    // Cleared first, so a null controller or one without states leaves nothing playing. Speed and
    // triggers are kept.
    state_.clear();
    time_ = 0;
    if (controller != nullptr && !controller->states().empty()) state_ = controller->states().front().name;
}

bool Animator::isInitialized() const { return controller_.IsAlive() && isActiveAndEnabled(); }

bool Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    // Logged before any check, so refused calls show up in the log too.
    calls_.push_back("Play(" + stateName + "," + std::to_string(layer) + "," + Num(normalizedTime) + ")");
    // A negative layer, which is the default, is let through and means layer 0.
    if (layer > 0) return false;
    const RuntimeAnimatorController* c = controller_.Get();
    const auto* s = c != nullptr ? c->Find(stateName) : nullptr;
    if (s == nullptr) return false;
    // Playing the current state again with a negative time leaves its clock alone; a change of
    // state starts from 0. A normalizedTime of 1.5 in a state 2 seconds long sets the clock to 3.
    if (state_ != stateName) time_ = 0;
    state_ = stateName;
    if (normalizedTime >= 0 && std::isfinite(normalizedTime)) time_ = normalizedTime * s->length;
    return true;
}

void Animator::Update(float deltaTime) {
    calls_.push_back("Update(" + Num(deltaTime) + ")");
    if (updateFails_) throw std::runtime_error("Animator.Update failed (test switch)");
    // A step of 0 is logged but goes no further.
    if (std::isfinite(deltaTime) && deltaTime > 0) Advance(deltaTime * speed_);
}

void Animator::Update() {
    // The frame's own advance is not a call anyone made: it stays out of the log.
    const float dt = Time::deltaTime();
    if (std::isfinite(dt) && dt > 0) Advance(dt * speed_);
}

void Animator::Advance(float seconds) {
    // Checked again because the speed is now included: a speed of 0 or below holds the state still
    // instead of running it backwards.
    if (!std::isfinite(seconds) || seconds <= 0) return;
    const float from = time_;
    // The clock moves before the events go out, so a receiver that calls Play has the last word on
    // time_.
    time_ += seconds;
    const RuntimeAnimatorController* c = controller_.Get();
    const auto* s = c != nullptr ? c->Find(state_) : nullptr;
    if (s == nullptr) return;
    // Copied: a receiver may change the controller.
    const std::vector<AnimationEvent> events = c->ClipEvents(s->clip);
    SendClipEvents(sceneObject(), events, s->length, true, from, time_);
}

void Animator::SetTrigger(const std::string& name) {
    calls_.push_back("SetTrigger(" + name + ")");
    triggers_.insert(name);
}

void Animator::ResetTrigger(const std::string& name) {
    calls_.push_back("ResetTrigger(" + name + ")");
    triggers_.erase(name);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    const RuntimeAnimatorController* c = controller_.Get();
    const auto* s = layer == 0 && c != nullptr ? c->Find(state_) : nullptr;
    if (s == nullptr) return info;
    info.name = s->name;
    info.length = s->length;
    // Whole loops are counted in: 3 seconds into a state of 2 seconds gives 1.5.
    info.normalizedTime = time_ / s->length;
    return info;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
    const RuntimeAnimatorController* c = controller_.Get();
    const auto* s = layer == 0 && c != nullptr ? c->Find(state_) : nullptr;
    if (s == nullptr) return {};
    return {AnimatorClipInfo{s->clip, 1}};
}

bool Animator::SetField(std::string_view name, const nlohmann::json& value) {
    if (name != "states") return Component::SetField(name, value);
    if (!value.is_array()) return false;
    // The new controller is built to the side, so a bad entry returns false and leaves the present
    // one playing.
    auto own = std::make_unique<RuntimeAnimatorController>();
    for (const auto& s : value) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return false;
        const float length = s.contains("length") && s["length"].is_number() ? s["length"].get<float>() : 1.0f;
        const std::string clip = s.contains("clip") && s["clip"].is_string() ? s["clip"].get<std::string>() : "";
        own->AddState(s["name"].get<std::string>(), length, clip);
        if (s.contains("events")) {
            if (!s["events"].is_array()) return false;
            for (const auto& e : s["events"]) {
                AnimationEvent event;
                if (!event.Read(e)) return false;
                // Uses the clip name that AddState settled on, which is the state's name when the
                // entry gives no clip.
                own->AddClipEvent(own->states().back().clip, std::move(event));
            }
        }
    }
    // The animator owns this controller, while controller_ only refers to it. The assignment frees
    // the previous own controller, so the next call must follow to point controller_ at the new
    // one.
    ownController_ = std::move(own);
    SetRuntimeAnimatorController(ownController_.get());
    return true;
}

}  // namespace engine
