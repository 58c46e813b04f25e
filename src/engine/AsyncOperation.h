// Base of every asynchronous engine operation (bundle loads, asset requests, web requests, scene
// loads). Callers poll isDone/progress, wait for it in a routine (Wait::For) or subscribe to the
// completion. Held by std::shared_ptr: whoever started the operation and whoever waits for it share
// it. Main thread only; a worker thread that finishes the work hands the completion to the main
// thread (engine::ServiceLoop::Post) and Complete() runs there.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Type.h"

namespace engine {

class AsyncOperation : public Typed, public std::enable_shared_from_this<AsyncOperation> {
    KIV_TYPE(AsyncOperation, Typed, "Engine.AsyncOperation")

    AsyncOperation() = default;
    ~AsyncOperation() override = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    bool isDone() const { return done_; }
    // 0..1; 1 once done.
    float progress() const { return done_ ? 1.0f : progress_; }
    int priority() const { return priority_; }
    void SetPriority(int priority) { priority_ = priority; }
    // A scene load stops at 0.9 until this is true, then activates the scene; other operations
    // ignore it. True unless set.
    bool allowSceneActivation() const { return allowSceneActivation_; }
    void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }

    using CompletedHandler = std::function<void(AsyncOperation&)>;
    // Runs `handler` once, when the operation completes; at once when it already has.
    void OnCompleted(CompletedHandler handler);

protected:
    // For the operation's implementation.
    void SetProgress(float progress) { progress_ = progress < 0 ? 0 : (progress > 1 ? 1 : progress); }
    // Marks the operation done and runs the completion handlers in subscription order. Only the
    // first call counts.
    void Complete();

private:
    bool done_ = false;
    float progress_ = 0;
    int priority_ = 0;
    bool allowSceneActivation_ = true;
    std::vector<CompletedHandler> completed_;
};

}  // namespace engine
