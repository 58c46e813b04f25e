// Animation events and clips. A clip carries events at times into it; when an animator or a
// legacy animation plays past one, the event goes by its function name to the components of the
// animated object that take that function (AnimationEventReceiver), in component order, as one
// shared record. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Object.h"

namespace engine {

class SceneObject;

class AnimationEvent : public Typed {
    KIV_TYPE(AnimationEvent, Typed, "Engine.AnimationEvent")

    std::string functionName;
    float time = 0;  // seconds into the clip
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    Ref<Object> objectReferenceParameter;

    // {"functionName", "time", "stringParameter", "floatParameter", "intParameter"}; false when
    // the value is no object or has no function name.
    bool Read(const nlohmann::json& value);
};

// Implemented by components that take animation events: true when the component handles
// `functionName` (and has handled the event).
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual bool ReceiveAnimationEvent(std::string_view functionName, const std::shared_ptr<AnimationEvent>& event) = 0;
};

// Hands the event to every receiver on the object, in component order; an exception from one is
// logged and the next still gets it. No receiver: an error line naming the function and object.
void SendAnimationEvent(SceneObject& target, const AnimationEvent& event);

// Sends, in time order, the events of a clip `length` seconds long that a play passes from `from`
// to `to` seconds since it began: those in [from, to) of the repeating clip when it loops;
// otherwise those in [from, to), and those at the end itself once `to` reaches it.
void SendClipEvents(SceneObject& target, const std::vector<AnimationEvent>& events, float length, bool loop, float from,
                    float to);

class AnimationClip : public Object {
    KIV_TYPE(AnimationClip, Object, "Engine.AnimationClip")

    AnimationClip() = default;
    explicit AnimationClip(std::string name, float length = 1, bool loop = false);

    float length() const { return length_; }
    void SetLength(float seconds);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    // Kept in time order.
    void AddEvent(AnimationEvent event);
    const std::vector<AnimationEvent>& events() const { return events_; }

private:
    float length_ = 1;
    bool loop_ = false;
    std::vector<AnimationEvent> events_;
};

// Inserts by time, after the events of the same time.
void InsertByTime(std::vector<AnimationEvent>& events, AnimationEvent event);

}  // namespace engine
