// The engine's own per-frame service step. Engine services that finish work on the main thread
// (asset bundle loads, web requests, decoders) register a ticker here or post a job from a worker
// thread; the player runs `Tick()` once per frame, before the components' updates. Tests that
// have no player call `Tick()` themselves.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class ServiceLoop {
public:
    using TickerId = int;

    // Main thread. The ticker runs once per Tick() until removed; it may remove itself.
    static TickerId AddTicker(std::function<void()> tick);
    static void RemoveTicker(TickerId id);
    // Main thread. Like AddTicker, for services that work on the frame's results: the ticker runs
    // once per TickAfterUpdate(), which the player calls after the components' Update (tweens).
    static TickerId AddAfterUpdateTicker(std::function<void()> tick);
    // True while a ticker of either kind with this id is registered.
    static bool HasTicker(TickerId id);

    // Any thread. The job runs on the main thread during the next Tick(), in posting order.
    static void Post(std::function<void()> job);

    // Main thread, once per frame: posted jobs first, then every ticker.
    static void Tick();
    // Main thread, once per frame after Update: every after-update ticker.
    static void TickAfterUpdate();

    // Drops every ticker and pending job (between tests).
    static void Reset();
};

}  // namespace engine
