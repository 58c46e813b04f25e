/*
 * Holds one shared set of frame times and answers the static queries from it. BeginFrame turns a
 * frame's delta into scaled and unscaled totals; while inFixed is set, deltaTime and time answer
 * with the fixed step's values instead. Real time is kept apart, as the clock's current reading
 * minus startClock.
 */
#include "engine/Time.h"

#include "engine/EngineTime.h"

namespace engine {

double SteadyClock::Now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace detail {

TimeState& T() {
    static TimeState state;
    return state;
}

void TimeState::BeginFrame(double dt) {
    ++frameCount;
    unscaledDelta = dt >= 0 && dt < 1e9 ? dt : 0;  // negative, NaN or absurd deltas count as none
    // The scale is applied here, once per frame, so a later SetTimeScale changes delta only from
    // the next frame.
    delta = unscaledDelta * timeScale;
    unscaledTime += unscaledDelta;
    time += delta;
}

}  // namespace detail

using detail::T;

float Time::deltaTime() {
    auto& t = T();
    return static_cast<float>(t.inFixed ? (t.timeScale > 0 ? t.fixedDelta : 0.0) : t.delta);
}
float Time::unscaledDeltaTime() { return static_cast<float>(T().unscaledDelta); }
double Time::time() {
    auto& t = T();
    return t.inFixed ? t.fixedTime : t.time;
}
double Time::unscaledTime() { return T().unscaledTime; }
double Time::fixedTime() { return T().fixedTime; }
float Time::fixedDeltaTime() { return static_cast<float>(T().fixedDelta); }
// Zero, negative and NaN values leave the old step in place.
void Time::SetFixedDeltaTime(float seconds) {
    // Below a tenth of a millisecond a frame would drown in fixed steps.
    if (seconds > 0) T().fixedDelta = seconds < 1e-4f ? 1e-4f : seconds;
}
float Time::timeScale() { return static_cast<float>(T().timeScale); }
void Time::SetTimeScale(float scale) { T().timeScale = scale > 0 ? scale : 0; }
int Time::frameCount() { return T().frameCount; }
double Time::realtimeSinceStartup() {
    auto& t = T();
    return t.clock->Now() - t.startClock;
}
bool Time::inFixedTimeStep() { return T().inFixed; }

void Time::SetClock(std::shared_ptr<Clock> clock) {
    auto& t = T();
    if (!clock) clock = std::make_shared<SteadyClock>();
    // Keep real time continuous across the switch.
    double elapsed = t.clock->Now() - t.startClock;
    t.clock = std::move(clock);
    // With 5 s elapsed and a new clock reading 100, the start becomes 95, so real time goes on
    // from 5.
    t.startClock = t.clock->Now() - elapsed;
}

const std::shared_ptr<Clock>& Time::clock() { return T().clock; }

void Time::Reset() {
    auto& t = T();
    // Held here because the assignment below replaces the whole state, clock included.
    auto clock = t.clock;
    t = detail::TimeState{};
    t.clock = clock;
    t.startClock = clock->Now();
}

}  // namespace engine
