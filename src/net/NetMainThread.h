// How the networking workers hand work to the main thread: through the client's main-thread
// runner. Post is safe from any thread; the two delayed calls are the main thread's.
#pragma once

#include <functional>

namespace Framework::NetMainThread {

// Queues `action` for the main thread's next drain. False when no runner exists (the application
// is shutting down); the action is then dropped.
bool Post(std::function<void()> action);
// Runs `action` at the end of the current frame.
void WaitOneFrame(std::function<void()> action);
// Runs `action` once `seconds` of scaled game time have passed.
void WaitAndExecute(float seconds, std::function<void()> action);

}  // namespace Framework::NetMainThread
