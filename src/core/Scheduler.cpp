/*
 * Runs repeating timers by walking listeners_ once per Tick and letting each record add up time
 * and call its handler. While a pass runs, isDispatching_ diverts additions and removals into
 * pendings_, and EndPass replays them in the order they were asked for. Records are taken from a
 * shared pool and handed back to it once removed.
 */
#include "core/Scheduler.h"

#include <algorithm>
#include <stdexcept>

#include "engine/Time.h"

namespace Framework {

void SchedulerEntry::Update(float dt) {
    elapsed_ += dt;
    // With interval 0.5 and steps of 0.25, the second step reaches 0.5 and does not fire; the
    // third reaches 0.75 and does, dropping the extra 0.25.
    if (interval_ < elapsed_) {
        // Cleared before the call, so a handler that throws still starts a new interval.
        elapsed_ = 0;
        if (handler_) (*handler_)();
    }
}

void SchedulerEntry::Reset() {
    interval_ = 0;
    status_ = EntryStatus::Idle;
    elapsed_ = 0;
    handler_.reset();
}

void Scheduler::Awake() {
    // The base throws for a second instance, so the pool is not touched in that case.
    SingletonSpawningScenelet<Scheduler>::Awake();
    Pool().SetCapacity(MAX_POOL_ENTRY);
}

void Scheduler::Update() { Tick(engine::Time::deltaTime()); }

void Scheduler::AddListener(const ScheduleHandler& handler, float interval) {
    // Keeps one record per handler, which SafeRemoveListener relies on: it stops at the first
    // match.
    if (HasListener(handler)) return;
    std::unique_ptr<SchedulerEntry> entry = Pool().GetObject();
    entry->SetHandler(handler);
    entry->SetElapsed(0);
    entry->SetInterval(interval);
    // Tick rereads the list size at each step, so a timer appended directly would already be
    // advanced in the running pass.
    if (isDispatching_) {
        entry->SetStatus(EntryStatus::ToInsert);
        pendings_.push_back(std::move(entry));
    } else {
        entry->SetStatus(EntryStatus::Active);
        listeners_.push_back(std::move(entry));
    }
}

void Scheduler::RemoveListener(const ScheduleHandler& handler) {
    if (!isDispatching_) {
        SafeRemoveListener(handler);
        return;
    }
    // Queued without a lookup; if the handler is unknown, the replay finds nothing to remove.
    std::unique_ptr<SchedulerEntry> entry = Pool().GetObject();
    entry->SetStatus(EntryStatus::ToDelete);
    entry->SetHandler(handler);
    pendings_.push_back(std::move(entry));
}

bool Scheduler::HasListener(const ScheduleHandler& handler) const {
    const bool found = FindListenerInQueue(handler) != nullptr;
    if (!isDispatching_) return found;
    int n = 0;
    for (const auto& entry : pendings_) {
        if (entry->Handler() != handler) continue;
        // For a registered handler, a queued removal gives -1 and so false, and adding it again
        // gives 0 and so true.
        if (entry->Status() == EntryStatus::ToInsert) n = std::min(n + 1, 1);
        if (entry->Status() == EntryStatus::ToDelete) n = std::max(n - 1, -1);
    }
    return (found && n >= 0) || n > 0;
}

void Scheduler::Tick(float dt) {
    // A nested pass would apply the queued changes under the outer one, freeing the record whose
    // handler is running.
    if (isDispatching_) throw std::logic_error("Scheduler::Tick: called from inside a timer handler");
    isDispatching_ = true;
    try {
        for (size_t i = 0; i < listeners_.size(); ++i) {
            SchedulerEntry& entry = *listeners_[i];
            // The latest queued change decides, so a timer removed and added again in this pass is
            // still advanced.
            if (GetStatusInPending(*entry.Handler()) != EntryStatus::ToDelete) entry.Update(dt);
        }
    } catch (...) {
        // Left in the dispatching state, the scheduler would queue every later change for ever.
        EndPass();
        throw;
    }
    EndPass();
}

void Scheduler::EndPass() {
    isDispatching_ = false;
    const size_t count = pendings_.size();
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<SchedulerEntry>& entry = pendings_[i];
        if (entry->Status() == EntryStatus::ToInsert) {
            entry->SetStatus(EntryStatus::Active);
            listeners_.push_back(std::move(entry));
        } else if (entry->Status() == EntryStatus::ToDelete) {
            // The handler belongs to the queued record, so that record may be disposed of only
            // after the search.
            SafeRemoveListener(*entry->Handler());
            Pool().DisposeObject(std::move(entry));
        }
    }
    pendings_.clear();
}

void Scheduler::SafeRemoveListener(const ScheduleHandler& handler) {
    for (size_t i = listeners_.size(); i-- > 0;) {
        if (listeners_[i]->Handler() == handler) {
            // Moved out first, because erase would destroy the record instead of letting it return
            // to the pool.
            std::unique_ptr<SchedulerEntry> entry = std::move(listeners_[i]);
            listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
            Pool().DisposeObject(std::move(entry));
            return;
        }
    }
}

const SchedulerEntry* Scheduler::FindListenerInQueue(const ScheduleHandler& handler) const {
    for (const auto& entry : listeners_) {
        if (entry->Handler() == handler) return entry.get();
    }
    return nullptr;
}

Scheduler::EntryStatus Scheduler::GetStatusInPending(const ScheduleHandler& handler) const {
    // Searches from the newest change back; Idle means that none is queued for the handler.
    for (size_t i = pendings_.size(); i-- > 0;) {
        const SchedulerEntry& entry = *pendings_[i];
        if (entry.Handler() != handler) continue;
        if (entry.Status() == EntryStatus::ToInsert || entry.Status() == EntryStatus::ToDelete) return entry.Status();
    }
    return EntryStatus::Idle;
}

}  // namespace Framework
