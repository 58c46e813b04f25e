// Routines: resumable work that runs on a component, one step at a time. A routine's Step() runs
// up to its next wait and returns it; the first step runs at once when the routine starts, later
// steps when the wait is over. Routines stop when they return Wait::Done(), when stopped, when
// their component is destroyed and when its scene object is deactivated.
//
// Resume points within a frame: FixedUpdate waits after each fixed step; NextFrame, Seconds,
// SecondsRealtime, For (operations and routines) and predicate waits after Update, never in the
// frame that yielded them; EndOfFrame waits at the end of the frame.
#pragma once

#include <functional>
#include <memory>

#include "engine/Type.h"

namespace engine {

class AsyncOperation;
class Component;
class Routine;
class RoutineHandle;

namespace detail {
struct RoutineState;
class RoutineRunner;
}

class Wait {
public:
    enum class Kind { Done, NextFrame, EndOfFrame, Seconds, SecondsRealtime, FixedUpdate, Operation, Predicate, Routine };

    static Wait Done() { return Wait(Kind::Done); }
    static Wait NextFrame() { return Wait(Kind::NextFrame); }
    static Wait EndOfFrame() { return Wait(Kind::EndOfFrame); }
    // Scaled game time: a time scale of 0 holds the routine.
    static Wait Seconds(double seconds);
    static Wait SecondsRealtime(double seconds);
    static Wait FixedUpdate() { return Wait(Kind::FixedUpdate); }
    // Until the operation is done (a null operation counts as done).
    static Wait For(std::shared_ptr<AsyncOperation> operation);
    // Until the routine behind the handle has finished or was stopped.
    static Wait For(const RoutineHandle& routine);
    // Starts `routine` on the same component (its first step at once) and waits for it.
    static Wait Run(std::unique_ptr<Routine> routine);
    // Checked once a frame after Update: keeps waiting while `keepWaiting` answers true.
    static Wait While(std::function<bool()> keepWaiting);
    // Keeps waiting until `done` answers true.
    static Wait Until(std::function<bool()> done);

    Kind kind() const { return kind_; }
    double seconds() const { return seconds_; }

private:
    friend class detail::RoutineRunner;
    explicit Wait(Kind kind) : kind_(kind) {}

    Kind kind_;
    double seconds_ = 0;
    std::shared_ptr<AsyncOperation> operation_;
    std::function<bool()> keepWaiting_;
    std::shared_ptr<detail::RoutineState> routine_;
    std::shared_ptr<Routine> toRun_;
};

class Routine {
public:
    virtual ~Routine() = default;
    // Runs to the next wait. An exception ends the routine and is logged.
    virtual Wait Step() = 0;

    // A routine made of a callable that is called once per step.
    static std::unique_ptr<Routine> From(std::function<Wait()> step);
};

// Handle to a started routine; tests false once the routine has finished or was stopped. Copies
// refer to the same routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    // Stops the routine (same as the owner's StopRoutine). Nothing when it is not running.
    void Stop() const;
    // The component the routine runs on; null once stopped.
    Component* Owner() const;
    bool operator==(const RoutineHandle& other) const { return state_ == other.state_; }

private:
    friend class detail::RoutineRunner;
    friend class Wait;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::RoutineState> state_;
};

// A routine handed to scripts before it runs (Framework.Resource's GetAssetAsync, for one): a
// component's StartRoutine or a script routine's wait runs it, once. Shared between its holders.
class ScriptRoutine : public Typed {
    KIV_TYPE(ScriptRoutine, Typed, "Engine.Routine")

    explicit ScriptRoutine(std::unique_ptr<Routine> routine) : routine_(std::move(routine)) {}

    // The routine to run; throws std::logic_error once it was taken (a routine runs once).
    std::unique_ptr<Routine> Take();
    // Whether it was started; whether it is still running.
    bool started() const { return routine_ == nullptr; }
    bool isRunning() const { return handle_.IsRunning(); }
    // Set by whoever started it.
    void SetHandle(RoutineHandle handle) { handle_ = std::move(handle); }
    const RoutineHandle& handle() const { return handle_; }

private:
    std::unique_ptr<Routine> routine_;
    RoutineHandle handle_;
};

}  // namespace engine
