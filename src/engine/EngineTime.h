// Internal: the frame-time state that the player advances and Time reads.
#pragma once

#include <memory>

#include "engine/Time.h"

namespace engine::detail {

struct TimeState {
    std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    double startClock = clock->Now();
    double delta = 0, unscaledDelta = 0;
    double time = 0, unscaledTime = 0;
    double fixedTime = 0, fixedAccumulator = 0;
    double fixedDelta = 0.02f;
    double timeScale = 1;
    int frameCount = 0;
    long fixedSteps = 0;
    bool inFixed = false;

    void BeginFrame(double dt);
};

TimeState& T();

}  // namespace engine::detail
