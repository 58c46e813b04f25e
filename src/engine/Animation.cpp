/*
 * Plays named clips by moving a clock and sending the events it passes. The Play overloads enable
 * one state and rewind the others, and Update advances that state once a frame, so at most one is
 * enabled at a time. States refer to clips without owning them; clips read by SetField are kept
 * alive in ownClips_. SetField must read "clips" before "clip", because the latter looks its name
 * up among the states.
 */
#include "engine/Animation.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/SceneObject.h"
#include "engine/Time.h"

namespace engine {

Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::AddClip(AnimationClip* clip, std::string name) {
    if (clip == nullptr) return;
    if (name.empty()) name = clip->GetName();
    for (auto& s : states_) {
        if (s->name() == name) {
            // The old state is destroyed, so pointers to it from GetState or states() dangle. The
            // new one starts stopped, at time 0 and speed 1.
            s = std::make_unique<AnimationState>(std::move(name), clip);
            return;
        }
    }
    states_.push_back(std::make_unique<AnimationState>(std::move(name), clip));
}

AnimationState* Animation::GetState(std::string_view name) const {
    for (const auto& s : states_) {
        if (s->name() == name) return s.get();
    }
    return nullptr;
}

std::vector<AnimationState*> Animation::states() const {
    std::vector<AnimationState*> out;
    for (const auto& s : states_) out.push_back(s.get());
    return out;
}

// A clip added under several names yields the state that comes first in states_; null matches
// nothing, even a state without a clip.
AnimationState* Animation::StateOf(const AnimationClip* clip) const {
    for (const auto& s : states_) {
        if (clip != nullptr && s->clip() == clip) return s.get();
    }
    return nullptr;
}

bool Animation::Play() {
    AnimationState* s = StateOf(clip_.Get());
    if (s == nullptr) {
        // A default clip that was never added plays under its own name.
        if (clip_.Get() == nullptr) return false;
        // This replaces a state that already has the clip's name but holds another clip.
        AddClip(clip_.Get());
        s = StateOf(clip_.Get());
    }
    return Play(s->name());
}

bool Animation::Play(std::string_view name) {
    AnimationState* target = GetState(name);
    // Checked before anything is touched, so a failed call leaves the current state playing.
    if (target == nullptr || target->clip() == nullptr) return false;
    for (auto& s : states_) {
        if (s.get() == target) continue;
        s->enabled_ = false;
        s->time_ = 0;
    }
    target->enabled_ = true;
    // Playing the state that is already running restarts it; its speed is kept.
    target->time_ = 0;
    return true;
}

void Animation::Stop() {
    for (auto& s : states_) {
        s->enabled_ = false;
        s->time_ = 0;
    }
}

bool Animation::isPlaying() const {
    for (const auto& s : states_) {
        if (s->enabled_) return true;
    }
    return false;
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* s = GetState(name);
    return s != nullptr && s->enabled_;
}

void Animation::OnEnable() {
    // Enabling the component again starts the default clip over from 0.
    if (playAutomatically_ && clip_.Get() != nullptr) Play();
}

void Animation::Update() {
    const float dt = Time::deltaTime();
    for (const auto& s : states_) {
        if (!s->enabled_) continue;
        AnimationClip* c = s->clip();
        if (c == nullptr) {
            s->enabled_ = false;
            continue;
        }
        const float step = dt * s->speed_;
        // A zero, negative or non-finite step (paused time, speed 0 or below) sends nothing and
        // leaves the state enabled, so it goes on once the step is positive again.
        if (!std::isfinite(step) || step <= 0) return;
        const float from = s->time_;
        float to = from + step;
        // With length 1, time 0.75 and step 0.5, a clip that does not loop sends events from 0.75
        // to 1 and stops. A looping one stores 1.25: its time is not wrapped, and SendClipEvents
        // gets the raw range.
        if (!c->loop() && to >= c->length()) {
            // The end of a clip that does not loop: its events up to and at the end, then stop.
            to = c->length();
            s->enabled_ = false;
            s->time_ = 0;
        } else {
            s->time_ = to;
        }
        // Copied, and sent after the state is updated, so a receiver may change the clip's events
        // or call Play without this frame overwriting it.
        const std::vector<AnimationEvent> events = c->events();
        SendClipEvents(sceneObject(), events, c->length(), c->loop(), from, to);
        return;  // one state plays at a time
    }
}

bool Animation::SetField(std::string_view name, const nlohmann::json& value) {
    if (name == "playAutomatically") {
        if (!value.is_boolean()) return false;
        playAutomatically_ = value.get<bool>();
        return true;
    }
    if (name == "clip") {
        if (!value.is_string()) return false;
        AnimationState* s = GetState(value.get<std::string>());
        if (s == nullptr) return false;
        clip_ = Ref<AnimationClip>(s->clip());
        return true;
    }
    if (name != "clips") return Component::SetField(name, value);
    if (!value.is_array()) return false;
    for (const auto& c : value) {
        // A bad entry ends the read with false, but the entries before it stay added.
        if (!c.is_object() || !c.contains("name") || !c["name"].is_string()) return false;
        // A missing or mistyped length falls back to 1 and loop to false, whereas malformed events
        // are an error.
        auto clip = std::make_unique<AnimationClip>(c["name"].get<std::string>(),
                                                    c.contains("length") && c["length"].is_number() ? c["length"].get<float>() : 1.0f,
                                                    c.contains("loop") && c["loop"].is_boolean() && c["loop"].get<bool>());
        if (c.contains("events")) {
            if (!c["events"].is_array()) return false;
            for (const auto& e : c["events"]) {
                AnimationEvent event;
                if (!event.Read(e)) return false;
                clip->AddEvent(std::move(event));
            }
        }
        AddClip(clip.get());
        if (clip_.Get() == nullptr) clip_ = Ref<AnimationClip>(clip.get());
        // Moving the pointer does not move the clip, so the references taken just above stay
        // valid.
        ownClips_.push_back(std::move(clip));
    }
    return true;
}

}  // namespace engine
