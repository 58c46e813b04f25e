/*
 * Turns elapsed fixed steps into a linear value for the handlers, ending on end_ itself.
 */
#include "ui/lists/CircleLoopTransition.h"

#include "engine/Time.h"

namespace Framework {

void CircleLoopTransition::Transition(float begin, float end, float time) {
    begin_ = begin;
    end_ = end;
    time_ = time;
    curTime_ = 0;
    stop_ = false;
}

void CircleLoopTransition::Kill(bool complete) {
    if (!stop_) {
        stop_ = true;
        if (complete && OnTransition) OnTransition(end_);
        if (OnFinish) OnFinish();
    }
    // Set again because a handler above may have called Transition, which clears the flag.
    stop_ = true;
}

void CircleLoopTransition::FixedUpdate() {
    if (stop_) return;
    curTime_ += engine::Time::fixedDeltaTime();
    // Ending here comes before the division below, so a time of 0 never divides.
    if (curTime_ > time_) {
        stop_ = true;
        if (OnTransition) OnTransition(end_);
        if (OnFinish) OnFinish();
        return;
    }
    if (OnTransition) OnTransition(begin_ + curTime_ * (end_ - begin_) / time_);
}

}  // namespace Framework
