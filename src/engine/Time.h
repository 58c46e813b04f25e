// Frame time, as the player measures it. Main thread. The player advances it each frame; tests
// control it through the player's Step(dt) and a ManualClock.
#pragma once

#include <chrono>
#include <memory>

namespace engine {

// The source of real time: seconds since an arbitrary start, never decreasing.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

class SteadyClock final : public Clock {
public:
    double Now() const override;
};

// A clock that moves only when told: tests and the player's --fast mode.
class ManualClock final : public Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double now) { now_ = now; }

private:
    double now_ = 0;
};

class Time {
public:
    // Scaled time of the current frame (fixedDeltaTime inside FixedUpdate).
    static float deltaTime();
    static float unscaledDeltaTime();
    // Scaled seconds since the start, at the start of this frame (the fixed time inside FixedUpdate).
    static double time();
    static double unscaledTime();
    static double fixedTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);  // > 0 (at least 0.0001); default 0.02
    // 1 by default; 0 freezes scaled time, fixed steps and scaled waits.
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values become 0
    // Frames begun so far (the first frame is 1).
    static int frameCount();
    // Real seconds since the player started, read from its clock now.
    static double realtimeSinceStartup();
    static bool inFixedTimeStep();

    // The clock the engine reads real time from (a SteadyClock unless set).
    static void SetClock(std::shared_ptr<Clock> clock);
    static const std::shared_ptr<Clock>& clock();

    // Back to the start: zero times, frame 0, scale 1, fixed step 0.02; keeps the clock and
    // restarts real time from its current reading.
    static void Reset();
};

}  // namespace engine
