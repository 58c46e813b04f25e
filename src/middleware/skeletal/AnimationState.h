// Skeletal animation as data and time: skeleton data with named clips of a duration and keyed
// events, and the animation state that plays clips on numbered tracks as frame time advances.
//
// Notifications, in the order one Update delivers them per track: the keyed events whose time
// falls in the step, lap by lap, each lap's complete at its end (a looping entry completes every
// lap, any other once, when it reaches its duration). Start is delivered by SetAnimation, at once.
// The notifications are delegates that callers subscribe to with += and -= (scripts with
// `state.Start = state.Start + f`); one that throws ends the step's remaining notifications.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/DelegateCatalogue.h"
#include "engine/Bounds.h"
#include "engine/Type.h"

namespace mw::skeletal {

// The kind of a keyed event: its name.
class EventData : public engine::Typed {
    KIV_TYPE(EventData, engine::Typed, "Skelta.EventData")

    explicit EventData(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// One keyed event of a clip: its kind, its time in the clip and the string it carries, if any.
class Event : public engine::Typed {
    KIV_TYPE(Event, engine::Typed, "Skelta.Event")

    Event(std::shared_ptr<EventData> data, float time, std::optional<std::string> text)
        : data_(std::move(data)), time_(time), text_(std::move(text)) {}
    const std::shared_ptr<EventData>& Data() const { return data_; }
    float Time() const { return time_; }
    // None when the key carries no string.
    const std::optional<std::string>& String() const { return text_; }

private:
    std::shared_ptr<EventData> data_;
    float time_;
    std::optional<std::string> text_;
};

// A named clip: its duration in seconds and its keyed events in time order.
class Animation : public engine::Typed {
    KIV_TYPE(Animation, engine::Typed, "Skelta.Animation")

    Animation(std::string name, float duration) : name_(std::move(name)), duration_(duration < 0 ? 0 : duration) {}
    const std::string& Name() const { return name_; }
    float Duration() const { return duration_; }
    // Keys an event at `time` (clamped into the clip); events of one time keep their order.
    void AddEvent(float time, const std::string& name, std::optional<std::string> text = std::nullopt);
    const std::vector<std::shared_ptr<Event>>& Events() const { return events_; }

private:
    std::string name_;
    float duration_;
    std::vector<std::shared_ptr<Event>> events_;
};

// A skeleton's clips by name and the local box its setup pose spans.
class SkeletonData : public engine::Typed {
    KIV_TYPE(SkeletonData, engine::Typed, "Skelta.SkeletonData")

    explicit SkeletonData(std::string name = {}) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    // A new clip; one of the same name is replaced.
    std::shared_ptr<Animation> AddAnimation(const std::string& name, float duration);
    // None when the skeleton has no clip of that name.
    std::shared_ptr<Animation> FindAnimation(const std::string& name) const;
    engine::Bounds bounds() const { return bounds_; }
    void SetBounds(engine::Bounds b) { bounds_ = b; }

private:
    std::string name_;
    std::map<std::string, std::shared_ptr<Animation>, std::less<>> animations_;
    engine::Bounds bounds_;
};

// A clip playing on a track: how long it has played and whether it loops.
class TrackEntry : public engine::Typed {
    KIV_TYPE(TrackEntry, engine::Typed, "Skelta.TrackEntry")

    TrackEntry(std::shared_ptr<Animation> animation, int trackIndex, bool loop)
        : animation_(std::move(animation)), trackIndex_(trackIndex), loop_(loop) {}
    const std::shared_ptr<mw::skeletal::Animation>& animation() const { return animation_; }
    int TrackIndex() const { return trackIndex_; }
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    float TrackTime() const { return trackTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale; }
    // Played at least once to its end.
    bool IsComplete() const { return trackTime_ >= animation_->Duration(); }

private:
    friend class AnimationState;
    std::shared_ptr<mw::skeletal::Animation> animation_;
    int trackIndex_;
    bool loop_;
    float trackTime_ = 0;
    float timeScale_ = 1;
};

class AnimationState : public engine::Typed {
    KIV_TYPE(AnimationState, engine::Typed, "Skelta.AnimationState")

    using TrackEntryDelegate = Delegates::Skelta_AnimationState_TrackHandler;
    using TrackEntryEventDelegate = Delegates::Skelta_AnimationState_TrackEventHandler;

    explicit AnimationState(std::shared_ptr<SkeletonData> data = nullptr) : data_(std::move(data)) {}

    const std::shared_ptr<SkeletonData>& Data() const { return data_; }
    // New data empties every track.
    void SetData(std::shared_ptr<SkeletonData> data);

    // Plays the clip named `name` of the data on the track from its start, replacing what played
    // there; the clip's start is delivered before this returns. A name the data lacks (or no
    // data) raises std::invalid_argument; a negative track, std::out_of_range.
    std::shared_ptr<TrackEntry> SetAnimation(int trackIndex, const std::string& name, bool loop);
    std::shared_ptr<TrackEntry> SetAnimation(int trackIndex, std::shared_ptr<Animation> animation, bool loop);
    // What plays on the track, or none.
    std::shared_ptr<TrackEntry> GetCurrent(int trackIndex) const;
    void ClearTrack(int trackIndex);
    void ClearTracks();

    // Advances every track by delta seconds (times its entry's time scale, times TimeScale).
    void Update(float delta);
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale; }

    TrackEntryDelegate onStart;
    TrackEntryDelegate onComplete;
    TrackEntryEventDelegate onEvent;

private:
    void Step(const std::shared_ptr<TrackEntry>& entry, float delta);

    std::shared_ptr<SkeletonData> data_;
    std::vector<std::shared_ptr<TrackEntry>> tracks_;
    float timeScale_ = 1;
};

}  // namespace mw::skeletal
