// The hand-over point from worker threads to the main thread. Any thread posts an action; the
// main thread runs every posted action in its next frame update, in posting order (actions of one
// thread in the order it posted them, of different threads in the order they took the lock).
// The component also offers delayed calls for main-thread code: after seconds of scaled game
// time, at the end of the current frame and after a number of frame ends.
//
// The start-up creates the runner on the main thread before any worker thread exists; workers
// only read an existing Instance().
#pragma once

#include <any>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "core/Singleton.h"
#include "engine/Routine.h"

namespace Framework {

class MainThreadRunner : public SingletonSpawningScenelet<MainThreadRunner> {
    KIV_TYPE(MainThreadRunner, SingletonSpawningScenelet<MainThreadRunner>, "Framework.MainThreadRunner")

    using Action = std::function<void()>;
    using ActionWithPara = std::function<void(std::any para)>;

    // Any thread. `name` names the function behind the action in the log line of a failure; when
    // empty, the action's C++ type is named instead. An empty action is skipped when its turn
    // comes.
    void RunOnMainThread(Action method, std::string name = {});
    // Any thread; `action` runs with `para`. Queued apart from the plain actions: the actions with
    // an argument run after them in each frame.
    void RunOnMainThread(ActionWithPara action, std::any para, std::string name = {});

    // Main thread. Each starts a routine on the runner and returns its handle; an exception from
    // `action` ends that routine and is logged by the engine's routine runner.
    // Runs `action` once `delay` seconds of scaled game time have passed.
    engine::RoutineHandle WaitAndExecute(float delay, Action action);
    // Runs `action` at the end of the current frame.
    engine::RoutineHandle WaitOneFrame(Action action);
    // Runs `action` at the count-th frame end from now; at once (before returning) when count <= 0.
    engine::RoutineHandle WaitFramesAndExecute(int count, Action action);

    // The per-frame drain: every plain action, then every action with an argument, each run
    // outside the lock. A throwing action is logged as an error and the drain goes on. An action
    // posted while a phase runs (by another thread or by an action of that phase) runs in the
    // same phase; a plain action posted from the second phase waits for the next frame.
    void Update() override;

private:
    struct Posted {
        Action method;
        std::string name;
    };
    struct PostedWithPara {
        ActionWithPara action;
        std::any para;
        std::string name;
    };

    bool TakeMethod(Posted& out);
    bool TakeMethodWithPara(PostedWithPara& out);

    std::mutex methodsLock_;
    std::deque<Posted> methods_;
    std::mutex methodsWithParaLock_;  // guards the actions with an argument and their arguments
    std::deque<PostedWithPara> methodsWithPara_;
};

}  // namespace Framework
