/*
 * Plays clips by time: each Update moves the track entries forward and tells subscribers which
 * keyed events and clip ends the step passed. SkeletonData finds a clip by name, SetAnimation
 * wraps it in a fresh TrackEntry in the track's slot, and Step compares the entry's time before
 * and after the move with the clip's event times. Step relies on the time order that AddEvent
 * keeps. Slots may be null, for a track never used or cleared.
 */
#include "middleware/skeletal/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mw::skeletal {

void Animation::AddEvent(float time, const std::string& name, std::optional<std::string> text) {
    // An event asked for at 5 on a clip of 2 seconds is keyed at 2, so playback can still reach
    // it.
    const float at = std::clamp(time, 0.0f, duration_);
    auto e = std::make_shared<Event>(std::make_shared<EventData>(name), at, std::move(text));
    auto pos = std::upper_bound(events_.begin(), events_.end(), at,
                                [](float t, const std::shared_ptr<Event>& x) { return t < x->Time(); });
    events_.insert(pos, std::move(e));
}

std::shared_ptr<Animation> SkeletonData::AddAnimation(const std::string& name, float duration) {
    auto a = std::make_shared<Animation>(name, duration);
    // Entries already playing a replaced clip keep the old one alive through their own pointer.
    animations_[name] = a;
    return a;
}

std::shared_ptr<Animation> SkeletonData::FindAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second;
}

void AnimationState::SetData(std::shared_ptr<SkeletonData> data) {
    data_ = std::move(data);
    tracks_.clear();
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int trackIndex, const std::string& name, bool loop) {
    std::shared_ptr<Animation> animation = data_ ? data_->FindAnimation(name) : nullptr;
    if (!animation) throw std::invalid_argument("Animation not found: " + name);
    return SetAnimation(trackIndex, std::move(animation), loop);
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int trackIndex, std::shared_ptr<Animation> animation,
                                                         bool loop) {
    if (trackIndex < 0) throw std::out_of_range("track index must be 0 or more");
    if (!animation) throw std::invalid_argument("no animation to play");
    // Starting track 3 on an empty state makes slots 0 to 2 null, which is why readers test each
    // entry.
    if (static_cast<std::size_t>(trackIndex) >= tracks_.size()) tracks_.resize(trackIndex + 1);
    auto entry = std::make_shared<TrackEntry>(std::move(animation), trackIndex, loop);
    // Stored before the start is told, so a handler that calls GetCurrent finds the new entry.
    tracks_[trackIndex] = entry;
    if (onStart) onStart(entry);
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int trackIndex) const {
    if (trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= tracks_.size()) return nullptr;
    return tracks_[trackIndex];
}

void AnimationState::ClearTrack(int trackIndex) {
    if (trackIndex >= 0 && static_cast<std::size_t>(trackIndex) < tracks_.size()) tracks_[trackIndex].reset();
}

void AnimationState::ClearTracks() { tracks_.clear(); }

void AnimationState::Update(float delta) {
    // A notification may change the tracks; step what played when the update began.
    const std::vector<std::shared_ptr<TrackEntry>> playing = tracks_;
    for (const auto& entry : playing) {
        // An entry that an earlier track's handler clears or replaces still gets this step; its
        // replacement first moves in the next Update.
        if (entry) Step(entry, delta * timeScale_ * entry->timeScale_);
    }
}

void AnimationState::Step(const std::shared_ptr<TrackEntry>& entry, float delta) {
    // The negated test also turns away NaN; a zero or negative scale therefore holds the entry
    // still and never rewinds it.
    if (!(delta > 0)) return;
    const float before = entry->trackTime_;
    const float after = before + delta;
    // Stored before any handler runs, so handlers read the time after the step.
    entry->trackTime_ = after;
    const float duration = entry->animation_->Duration();
    const auto& events = entry->animation_->Events();
    if (duration <= 0) {
        // A clip without length ends at its first step (every step, looping).
        if (before == 0 || entry->loop_) {
            for (const auto& e : events) {
                if (before == 0 && onEvent) onEvent(entry, e);
            }
            if (onComplete) onComplete(entry);
        }
        return;
    }
    if (!entry->loop_) {
        // Time keeps growing past the end, and this stops a second complete.
        if (before >= duration) return;
        for (const auto& e : events) {
            // The step excludes its start and includes its end, so an event on a boundary between
            // two steps fires once.
            const bool inStep = (e->Time() > before || (before == 0 && e->Time() == 0)) && e->Time() <= after;
            if (inStep && onEvent) onEvent(entry, e);
        }
        if (after >= duration && onComplete) onComplete(entry);
        return;
    }
    // Lap by lap: the lap's events in the step, then its end when the step reaches it. An event
    // keyed at the clip's start belongs to the lap it opens.
    const auto firstLap = static_cast<long>(std::floor(before / duration));
    const auto lastLap = static_cast<long>(std::floor(after / duration));
    // With duration 1 and a step from 0.8 to 2.1, laps 0 to 2 are visited: lap 0 gives events
    // after 0.8 and its complete, lap 1 everything, lap 2 events up to 0.1.
    for (long lap = firstLap; lap <= lastLap; ++lap) {
        const float lapStart = static_cast<float>(lap) * duration;
        for (const auto& e : events) {
            const float t = lapStart + e->Time();
            const bool inStep = t > before && t <= after;
            // The strict lower bound would otherwise miss an event at time 0 on the very first
            // step.
            const bool atVeryStart = before == 0 && lap == 0 && e->Time() == 0;
            if ((inStep || atVeryStart) && onEvent) onEvent(entry, e);
        }
        const float lapEnd = lapStart + duration;
        if (lapEnd > before && lapEnd <= after && onComplete) onComplete(entry);
    }
}

}  // namespace mw::skeletal
