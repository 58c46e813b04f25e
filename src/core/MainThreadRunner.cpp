/*
 * Queues actions under a lock and runs them from Update on the main thread, with one queue and one
 * mutex for each kind of action. Update takes one entry at a time, releases the lock, runs the
 * entry and logs what it throws. The delayed calls bypass the queues: each starts a routine whose
 * lambda is resumed step by step and keeps its progress in its own captures.
 */
#include "core/MainThreadRunner.h"

#include <exception>
#include <utility>

#include "core/CLogger.h"
#include "core/Callback.h"

namespace Framework {

namespace {

template <class F>
std::string NameOf(const std::string& given, const F& function) {
    return given.empty() ? detail::DemangledName(function.target_type()) : given;
}

// The text of the exception being handled; C++ exceptions carry no stack trace (a script error
// has its trace inside the message).
std::string CurrentMessage() {
    try {
        // Rethrowing with no exception in flight terminates the program, so this may be called
        // only from inside a catch block.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

void MainThreadRunner::RunOnMainThread(Action method, std::string name) {
    std::lock_guard lock(methodsLock_);
    methods_.push_back({std::move(method), std::move(name)});
}

void MainThreadRunner::RunOnMainThread(ActionWithPara action, std::any para, std::string name) {
    std::lock_guard lock(methodsWithParaLock_);
    methodsWithPara_.push_back({std::move(action), std::move(para), std::move(name)});
}

bool MainThreadRunner::TakeMethod(Posted& out) {
    // The lock covers just the move out of the queue. The mutex is not recursive, so an action
    // that posts another one would deadlock if it ran under it.
    std::lock_guard lock(methodsLock_);
    if (methods_.empty()) return false;
    out = std::move(methods_.front());
    methods_.pop_front();
    return true;
}

bool MainThreadRunner::TakeMethodWithPara(PostedWithPara& out) {
    std::lock_guard lock(methodsWithParaLock_);
    if (methodsWithPara_.empty()) return false;
    out = std::move(methodsWithPara_.front());
    methodsWithPara_.pop_front();
    return true;
}

void MainThreadRunner::Update() {
    Posted posted;
    while (TakeMethod(posted)) {
        if (!posted.method) continue;
        try {
            posted.method();
        } catch (...) {
            CLogger::LogError(CurrentMessage() + "\n" + NameOf(posted.name, posted.method) + "\n");
        }
    }
    PostedWithPara withPara;
    while (TakeMethodWithPara(withPara)) {
        if (!withPara.action) continue;
        try {
            // The argument is moved out, but the action stays intact, so NameOf can still read its
            // type after a throw.
            withPara.action(std::move(withPara.para));
        } catch (...) {
            CLogger::LogError(CurrentMessage() + "\n" + NameOf(withPara.name, withPara.action));
        }
    }
}

engine::RoutineHandle MainThreadRunner::WaitAndExecute(float delay, Action action) {
    // The first resume asks for the delay and the second runs the action; mutable lets the flag
    // survive between them.
    return StartRoutine([waited = false, delay, action = std::move(action)]() mutable -> engine::Wait {
        if (!waited) {
            waited = true;
            return engine::Wait::Seconds(delay);
        }
        if (action) action();
        return engine::Wait::Done();
    });
}

engine::RoutineHandle MainThreadRunner::WaitOneFrame(Action action) { return WaitFramesAndExecute(1, std::move(action)); }

engine::RoutineHandle MainThreadRunner::WaitFramesAndExecute(int count, Action action) {
    return StartRoutine([ends = 0, count, action = std::move(action)]() mutable -> engine::Wait {
        // With count 2 the first two resumes wait for a frame end and the third runs the action.
        if (ends < count) {
            ++ends;
            return engine::Wait::EndOfFrame();
        }
        if (action) action();
        return engine::Wait::Done();
    });
}

}  // namespace Framework
