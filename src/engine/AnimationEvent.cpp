/*
 * Reads animation events from JSON, keeps them sorted by time and delivers those that a stretch of
 * play passes. SendClipEvents picks the events of one step and gives each to SendAnimationEvent,
 * which offers it to the object's receivers. Events go out in list order, so the lists must
 * already be sorted, which InsertByTime sees to. Receivers run arbitrary code and may destroy the
 * object or its components during a delivery, so both senders hold Refs while they work.
 */
#include "engine/AnimationEvent.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {

bool AnimationEvent::Read(const nlohmann::json& value) {
    // Nothing is written before this check, so a refused value leaves the event as it was. The
    // later fields are optional: one that is missing or of the wrong type keeps its present value.
    if (!value.is_object() || !value.contains("functionName") || !value["functionName"].is_string()) return false;
    functionName = value["functionName"].get<std::string>();
    if (value.contains("time") && value["time"].is_number()) time = value["time"].get<float>();
    if (value.contains("stringParameter") && value["stringParameter"].is_string()) {
        stringParameter = value["stringParameter"].get<std::string>();
    }
    if (value.contains("floatParameter") && value["floatParameter"].is_number()) {
        floatParameter = value["floatParameter"].get<float>();
    }
    // Stricter than the float fields: the JSON library does not count 2.0 as an integer, so it is
    // passed over here.
    if (value.contains("intParameter") && value["intParameter"].is_number_integer()) {
        intParameter = value["intParameter"].get<int>();
    }
    return true;
}

void SendAnimationEvent(SceneObject& target, const AnimationEvent& event) {
    // One copy serves all receivers, so a change that one makes to it is seen by the next.
    auto shared = std::make_shared<AnimationEvent>(event);
    // The components are gathered before the first call, as a receiver may add or remove some. A
    // Ref whose component has gone gives null, which the cast below passes on as no receiver.
    std::vector<Ref<Component>> comps;
    for (int i = 0; i < target.componentCount(); ++i) comps.emplace_back(target.GetComponentAtIndex(i));
    bool taken = false;
    for (const auto& ref : comps) {
        auto* receiver = dynamic_cast<AnimationEventReceiver*>(ref.Get());
        if (receiver == nullptr) continue;
        // The call stands left of || so that it still runs when an earlier receiver has taken the
        // event.
        detail::SafeCall([&] { taken = receiver->ReceiveAnimationEvent(event.functionName, shared) || taken; });
    }
    if (!taken) {
        Debug::LogError("AnimationEvent '" + event.functionName + "' on object '" + target.GetName() +
                        "' has no receiver!");
    }
}

void SendClipEvents(SceneObject& target, const std::vector<AnimationEvent>& events, float length, bool loop, float from,
                    float to) {
    if (events.empty() || !(to > from) || !std::isfinite(from) || !std::isfinite(to) || !(length > 0)) return;
    const Ref<SceneObject> keep(target);
    auto send = [&](const AnimationEvent& e) {
        if (!keep) return false;  // a receiver destroyed the object at once
        SendAnimationEvent(target, e);
        return true;
    };
    if (!loop) {
        // Without this, an event placed right at the end would be lost when the step stops there:
        // with a length of 2, the step 1.5 to 2 sends the events at 1.5 and at 2.
        const bool atEnd = to >= length;
        for (const auto& e : events) {
            if (e.time >= from && (e.time < to || (atEnd && e.time <= length)) && !send(e)) return;
        }
        return;
    }
    // The loop that holds `from`, up to the one that holds `to`; a clip far shorter than the step
    // would run without end, so a step sends at most 1000 loops.
    const float firstLoop = std::floor(from / length);
    // With a length of 2 and a step from 3.5 to 4.5, firstLoop is 1. Loop 1 starts at 2 and sends
    // an event of time 1.7 (at 3.7); loop 2 starts at 4 and sends one of time 0.3 (at 4.3).
    for (float n = firstLoop; n * length < to && n < firstLoop + 1000; n += 1) {
        for (const auto& e : events) {
            const float at = n * length + e.time;
            if (at >= from && at < to && !send(e)) return;
        }
    }
}

AnimationClip::AnimationClip(std::string name, float length, bool loop) : Object(std::move(name)), loop_(loop) {
    SetLength(length);
}

// Zero, negative, infinite and NaN lengths become 1 second, so length_ stays positive and finite.
void AnimationClip::SetLength(float seconds) { length_ = std::isfinite(seconds) && seconds > 0 ? seconds : 1.0f; }

void AnimationClip::AddEvent(AnimationEvent event) { InsertByTime(events_, std::move(event)); }

void InsertByTime(std::vector<AnimationEvent>& events, AnimationEvent event) {
    // Finds the first event that is later than the new one, which needs a list that is already
    // sorted. Events of equal time therefore stay in the order they were added.
    auto at = std::upper_bound(events.begin(), events.end(), event.time,
                               [](float t, const AnimationEvent& e) { return t < e.time; });
    events.insert(at, std::move(event));
}

}  // namespace engine
