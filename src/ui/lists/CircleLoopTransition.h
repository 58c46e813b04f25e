// A linear turn for the wheel list: moves a value from begin to end over a time in fixed steps,
// reporting each step's value and, when done or killed, a finish. Sits on the wheel's object; the
// wheel sets both handlers when it is initialised. Main thread only.
#pragma once

#include "bindings/DelegateCatalogue.h"
#include "engine/Component.h"

namespace Framework {

class CircleLoopTransition : public engine::Component {
    KIV_TYPE(CircleLoopTransition, engine::Component, "Framework.CircleLoopTransition")

    using OnTransitionHandler = Delegates::Framework_CircleLoopTransition_OnTransitionHandler;
    using OnFinishHandler = Delegates::Framework_CircleLoopTransition_OnFinishHandler;

    OnTransitionHandler OnTransition;
    OnFinishHandler OnFinish;

    // Starts (or restarts) a move; a time of 0 or less ends at the first fixed step.
    void Transition(float begin, float end, float time);
    // While running: the end value first when complete, then the finish. Always stops.
    void Kill(bool complete);
    bool IsRunning() const { return !stop_; }

    void Awake() override { stop_ = true; }
    void FixedUpdate() override;

private:
    float begin_ = 0;
    float end_ = 0;
    float time_ = 0;
    float curTime_ = 0;
    bool stop_ = true;
};

}  // namespace Framework
