/*
 * Runs routines as small state machines: each Step returns a Wait, and RoutineRunner keeps it in a
 * shared RoutineState until Ready says it is over. Start runs the first step through Advance;
 * later, Resume goes through the list for one phase and advances the states that are ready. The
 * running flag tells whether a routine is still alive, while inStep marks that its own code is on
 * the stack, so Stop puts off destroying it until that code returns. Ended states stay in the list
 * until Sweep or Reset drops them.
 */
#include "engine/Routine.h"

#include <algorithm>
#include <stdexcept>

#include "engine/AsyncOperation.h"
#include "engine/Debug.h"
#include "engine/EngineTime.h"
#include "engine/RoutineRunner.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {

Wait Wait::Seconds(double seconds) {
    Wait w(Kind::Seconds);
    w.seconds_ = seconds > 0 ? seconds : 0;  // NaN too: a routine must not hang on a bad number
    return w;
}

Wait Wait::SecondsRealtime(double seconds) {
    Wait w(Kind::SecondsRealtime);
    w.seconds_ = seconds > 0 ? seconds : 0;
    return w;
}

Wait Wait::For(std::shared_ptr<AsyncOperation> operation) {
    Wait w(Kind::Operation);
    w.operation_ = std::move(operation);
    return w;
}

Wait Wait::For(const RoutineHandle& routine) {
    Wait w(Kind::Routine);
    w.routine_ = routine.state_;
    return w;
}

// Only stores the routine; Advance starts it once the wait has been returned from a step.
Wait Wait::Run(std::unique_ptr<Routine> routine) {
    Wait w(Kind::Routine);
    w.toRun_ = std::shared_ptr<Routine>(std::move(routine));
    return w;
}

Wait Wait::While(std::function<bool()> keepWaiting) {
    Wait w(Kind::Predicate);
    w.keepWaiting_ = std::move(keepWaiting);
    return w;
}

Wait Wait::Until(std::function<bool()> done) {
    // A lambda around an empty function would throw when called; a null predicate is taken by
    // Ready as a wait that is over.
    if (!done) return While(nullptr);
    return While([done = std::move(done)] { return !done(); });
}

namespace {
class FunctionRoutine final : public Routine {
public:
    explicit FunctionRoutine(std::function<Wait()> step) : step_(std::move(step)) {}
    Wait Step() override { return step_ ? step_() : Wait::Done(); }

private:
    std::function<Wait()> step_;
};
}  // namespace

std::unique_ptr<Routine> Routine::From(std::function<Wait()> step) {
    return std::make_unique<FunctionRoutine>(std::move(step));
}

bool RoutineHandle::IsRunning() const { return state_ && state_->running; }

void RoutineHandle::Stop() const {
    if (state_) detail::RoutineRunner::Get().Stop(*state_);
}

Component* RoutineHandle::Owner() const { return state_ ? state_->owner : nullptr; }

namespace detail {

RoutineRunner& RoutineRunner::Get() {
    static RoutineRunner runner;
    return runner;
}

RoutineHandle RoutineRunner::Start(Component& owner, std::shared_ptr<Routine> routine, bool keepWhileInactive) {
    if (!routine) return {};
    if (owner.dying_ || owner.IsDestroyed() || owner.owner_ == nullptr) {
        Debug::LogError("Cannot start a routine on a destroyed component");
        return {};
    }
    if (!keepWhileInactive && !owner.owner_->activeInHierarchy()) {
        Debug::LogError("Routine couldn't be started because the scene object '" + owner.owner_->GetName() +
                        "' is inactive!");
        return {};
    }
    auto state = std::make_shared<RoutineState>();
    state->owner = &owner;
    state->routine = std::move(routine);
    state->keepWhileInactive = keepWhileInactive;
    // Count and list entry come before the first step, because that step may already finish the
    // routine, which lowers the count, or stop it through StopAll, which relies on both.
    ++owner.routineCount_;
    all_.push_back(state);
    Advance(state);
    return RoutineHandle(state);
}

// Waiting parents are not advanced here, unlike in Finish; they continue when Ready next finds
// running false.
void RoutineRunner::Stop(RoutineState& s) {
    if (!s.running) return;
    s.running = false;
    if (s.owner != nullptr) --s.owner->routineCount_;
    s.owner = nullptr;
    if (!s.inStep) {  // else dropped once its step (or wait test) returns
        s.wait = Wait::Done();
        s.routine.reset();
    }
}

void RoutineRunner::StopAll(Component& owner, bool deactivating) {
    if (owner.routineCount_ == 0) return;
    // Works on a copy: Stop can destroy a routine, and its destructor could start others and so
    // change all_.
    auto snapshot = all_;
    for (auto& s : snapshot) {
        if (s->owner == &owner && !(deactivating && s->keepWhileInactive)) Stop(*s);
    }
}

void RoutineRunner::Advance(const std::shared_ptr<RoutineState>& s) {
    if (!s->running || s->inStep) return;
    Wait next = Wait::Done();
    bool failed = false;
    s->inStep = true;
    try {
        next = s->routine->Step();
    } catch (const std::exception& e) {
        Debug::LogException(e);
        failed = true;
    } catch (...) {
        Debug::LogException("unknown exception in a routine");
        failed = true;
    }
    s->inStep = false;
    if (!s->running) {  // stopped during its own step
        s->wait = Wait::Done();
        s->routine.reset();
        return;
    }
    // An exception ends the routine just as Done does, so parents waiting for it continue and do
    // not see the error.
    if (failed || next.kind() == Wait::Kind::Done) {
        Finish(s);
        return;
    }

    auto& t = T();
    s->wait = std::move(next);
    // These stamps let Ready hold a wait back until a later frame or fixed step. With time() at
    // 12, Seconds(2.5) sets resumeAt to 14.5; Seconds(0) is due at once but still waits for the
    // next frame.
    s->yieldFrame = t.frameCount;
    s->yieldFixedStep = t.fixedSteps;
    switch (s->wait.kind()) {
        case Wait::Kind::Seconds: s->resumeAt = Time::time() + s->wait.seconds(); break;
        case Wait::Kind::SecondsRealtime: s->resumeAt = Time::realtimeSinceStartup() + s->wait.seconds(); break;
        case Wait::Kind::Routine:
            if (s->wait.toRun_) {
                auto child = std::move(s->wait.toRun_);
                s->wait.toRun_.reset();
                // The child's first step runs inside this call. If it ends the child at once, no
                // waiter is added below and Ready resumes this routine in a later frame; the same
                // happens when Start refuses and returns an empty handle.
                RoutineHandle h = Start(*s->owner, std::move(child));
                if (!s->running) return;  // the child stopped its parent
                s->wait.routine_ = h.state_;
            }
            // The child gets only a weak reference back, since the parent's wait already holds the
            // child; two strong ones would keep each other alive.
            if (s->wait.routine_ && s->wait.routine_->running) s->wait.routine_->waiters.push_back(s);
            break;
        default: break;
    }
}

void RoutineRunner::Finish(const std::shared_ptr<RoutineState>& s) {
    s->running = false;
    if (s->owner != nullptr) --s->owner->routineCount_;
    s->owner = nullptr;
    s->wait = Wait::Done();
    s->routine.reset();
    // A parent that yielded in an earlier frame continues at once; one that yielded this frame
    // continues with the next frame's routines.
    auto waiters = std::move(s->waiters);
    s->waiters.clear();
    for (auto& weak : waiters) {
        auto parent = weak.lock();
        if (!parent || !parent->running || parent->inStep) continue;
        if (parent->wait.kind() != Wait::Kind::Routine || parent->wait.routine_ != s) continue;
        // A parent that yielded in frame 10 runs here if the child ends in frame 12; if the child
        // also ends in frame 10, Ready resumes the parent in frame 11. Should the parent end in
        // this step, a nested Finish handles its own waiters.
        if (T().frameCount > parent->yieldFrame) Advance(parent);
    }
}

bool RoutineRunner::Ready(RoutineState& s, Phase phase) {
    const Wait::Kind kind = s.wait.kind();
    auto& t = T();
    switch (phase) {
        case Phase::Fixed: return kind == Wait::Kind::FixedUpdate && t.fixedSteps > s.yieldFixedStep;
        // A routine that yields this during Update resumes at the end of the same frame, so
        // yieldFrame is not looked at.
        case Phase::EndOfFrame: return kind == Wait::Kind::EndOfFrame;
        case Phase::AfterUpdate: break;
    }
    if (t.frameCount <= s.yieldFrame) return false;
    switch (kind) {
        case Wait::Kind::NextFrame: return true;
        case Wait::Kind::Seconds: return Time::time() >= s.resumeAt;
        case Wait::Kind::SecondsRealtime: return Time::realtimeSinceStartup() >= s.resumeAt;
        case Wait::Kind::Operation: return !s.wait.operation_ || s.wait.operation_->isDone();
        case Wait::Kind::Routine: return !s.wait.routine_ || !s.wait.routine_->running;
        case Wait::Kind::Predicate: {
            if (!s.wait.keepWaiting_) return true;
            s.inStep = true;  // the predicate is the routine's code: it may stop the routine
            bool keep = true;
            try {
                keep = s.wait.keepWaiting_();
            } catch (const std::exception& e) {
                Debug::LogException(e);
                keep = true;
                if (s.running) Stop(s);
            } catch (...) {
                Debug::LogException("unknown exception in a routine's wait");
                keep = true;
                if (s.running) Stop(s);
            }
            s.inStep = false;
            if (!s.running) {
                s.wait = Wait::Done();
                s.routine.reset();
                return false;
            }
            return !keep;
        }
        default: return false;
    }
}

void RoutineRunner::Resume(Phase phase) {
    // Taken before the loop, so routines started by these steps are appended but not visited in
    // this pass. The loop uses an index because appending may move the vector's storage.
    const size_t n = all_.size();
    for (size_t i = 0; i < n; ++i) {
        std::shared_ptr<RoutineState> s = all_[i];
        if (!s->running || s->inStep) continue;
        if (Ready(*s, phase)) Advance(s);
    }
}

void RoutineRunner::Sweep() {
    std::erase_if(all_, [](const auto& s) { return !s->running && !s->inStep; });
}

void RoutineRunner::Reset() {
    // The list is emptied first, so that destructors run by Stop cannot change the one being
    // walked.
    auto all = std::move(all_);
    all_.clear();
    for (auto& s : all) Stop(*s);
}

}  // namespace detail
std::unique_ptr<Routine> ScriptRoutine::Take() {
    if (!routine_) throw std::logic_error("the routine has already been started; a routine runs once");
    // Moving leaves routine_ null, which is what started() reports and what makes a second call
    // throw.
    return std::move(routine_);
}

}  // namespace engine
