// Internal: the routines of every component and their resumption per frame phase.
#pragma once

#include <memory>
#include <vector>

#include "engine/Routine.h"

namespace engine::detail {

struct RoutineState {
    Component* owner = nullptr;  // null once stopped or finished
    std::shared_ptr<Routine> routine;
    Wait wait = Wait::Done();
    int yieldFrame = 0;
    long yieldFixedStep = 0;
    double resumeAt = 0;
    bool running = true;
    bool inStep = false;
    bool keepWhileInactive = false;  // delayed self-calls: they outlive deactivation
    std::vector<std::weak_ptr<RoutineState>> waiters;  // routines waiting for this one
};

class RoutineRunner {
public:
    enum class Phase { Fixed, AfterUpdate, EndOfFrame };

    static RoutineRunner& Get();

    // A routine that keeps running while inactive may also start on an inactive object.
    RoutineHandle Start(Component& owner, std::shared_ptr<Routine> routine, bool keepWhileInactive = false);
    void Stop(RoutineState& state);
    // Stops the owner's routines; `deactivating` spares those that keep running while inactive.
    void StopAll(Component& owner, bool deactivating = false);
    void Resume(Phase phase);
    void Sweep();  // drops finished routines
    void Reset();
    size_t Count() const { return all_.size(); }

private:
    void Advance(const std::shared_ptr<RoutineState>& state);
    void Finish(const std::shared_ptr<RoutineState>& state);
    bool Ready(RoutineState& state, Phase phase);

    std::vector<std::shared_ptr<RoutineState>> all_;
};

}  // namespace engine::detail
