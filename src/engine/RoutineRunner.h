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
    std::vector<std::weak_ptr<RoutineState>> waiters;  // routines waiting for this one
};

class RoutineRunner {
public:
    enum class Phase { Fixed, AfterUpdate, EndOfFrame };

    static RoutineRunner& Get();

    RoutineHandle Start(Component& owner, std::shared_ptr<Routine> routine);
    void Stop(RoutineState& state);
    void StopAll(Component& owner);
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
