// The client's repeating timers. A handler registered with an interval in seconds is called from
// the frame update whenever more than that interval of scaled game time has passed since its last
// call (at most once a frame). Handlers may add and remove handlers, themselves included, while
// the scheduler calls them: those changes are queued and applied when the pass ends. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/Callback.h"
#include "core/ObjectPool.h"
#include "core/Singleton.h"

namespace Framework {

// A timer's handler; two handlers are the same timer when they call the same function on the
// same target (see Callback).
class ScheduleHandler : public Callback<> {
public:
    using Callback<>::Callback;
};

class SchedulerEntry : public IPoolableObject {
public:
    enum class EntryStatus : int32_t { Idle = 0, Active = 1, ToDelete = 2, ToInsert = 3 };

    float Interval() const { return interval_; }
    void SetInterval(float interval) { interval_ = interval; }
    EntryStatus Status() const { return status_; }
    void SetStatus(EntryStatus status) { status_ = status; }
    float Elapsed() const { return elapsed_; }
    void SetElapsed(float elapsed) { elapsed_ = elapsed; }
    const std::optional<ScheduleHandler>& Handler() const { return handler_; }
    void SetHandler(std::optional<ScheduleHandler> handler) { handler_ = std::move(handler); }

    // Adds dt; once the elapsed time is strictly above the interval it restarts from 0 and the
    // handler runs. Time beyond the interval is dropped, so a timer fires at most once per call.
    void Update(float dt);

    void Reset() override;

private:
    float interval_ = 0;
    EntryStatus status_ = EntryStatus::Idle;
    float elapsed_ = 0;
    std::optional<ScheduleHandler> handler_;
};

class Scheduler : public SingletonSpawningScenelet<Scheduler> {
    KIV_TYPE(Scheduler, SingletonSpawningScenelet<Scheduler>, "Framework.Scheduler")

    // Capacity of the timer-record pool, set for the record type program-wide on wake.
    static constexpr int MAX_POOL_ENTRY = 10;

    // Registers `handler` to run every `interval` seconds. A handler that is already registered
    // keeps its interval and elapsed time. During a pass the timer joins at the end of the pass
    // and is first advanced in the next one.
    void AddListener(const ScheduleHandler& handler, float interval);
    // Unregisters `handler`; during a pass at the end of the pass. An unknown handler changes
    // nothing.
    void RemoveListener(const ScheduleHandler& handler);
    // Whether `handler` is registered, counting the changes queued in the running pass.
    bool HasListener(const ScheduleHandler& handler) const;

    // One pass over the timers in registration order, skipping those removed earlier in the pass.
    // When a handler throws, the pass ends there: the timers after it wait for the next pass, the
    // queued changes are applied all the same, and the exception reaches the caller. A pass
    // started from inside a handler is refused with std::logic_error.
    void Tick(float dt);

    void Awake() override;
    // Ticks with the frame's scaled time step (0 while the time scale is 0).
    void Update() override;

private:
    using EntryStatus = SchedulerEntry::EntryStatus;

    static ObjectPool<SchedulerEntry>& Pool() { return ObjectPool<SchedulerEntry>::Instance(); }

    void EndPass();
    void SafeRemoveListener(const ScheduleHandler& handler);
    const SchedulerEntry* FindListenerInQueue(const ScheduleHandler& handler) const;
    EntryStatus GetStatusInPending(const ScheduleHandler& handler) const;

    std::vector<std::unique_ptr<SchedulerEntry>> listeners_;  // active timers in registration order
    bool isDispatching_ = false;
    std::vector<std::unique_ptr<SchedulerEntry>> pendings_;  // changes queued during a pass
};

}  // namespace Framework
