#include "net/NetMainThread.h"

#include <utility>

#include "core/MainThreadRunner.h"

namespace Framework::NetMainThread {

bool Post(std::function<void()> action) {
    // Worker threads only read a runner that exists: the start-up creates it on the main thread
    // before any connection, and the connections' threads end before it goes.
    if (!MainThreadRunner::Exists()) return false;
    MainThreadRunner* runner = MainThreadRunner::Instance();
    if (runner == nullptr) return false;
    runner->RunOnMainThread(std::move(action), "SocketClient");
    return true;
}

void WaitOneFrame(std::function<void()> action) {
    if (MainThreadRunner* runner = MainThreadRunner::Instance()) runner->WaitOneFrame(std::move(action));
}

void WaitAndExecute(float seconds, std::function<void()> action) {
    if (MainThreadRunner* runner = MainThreadRunner::Instance()) runner->WaitAndExecute(seconds, std::move(action));
}

}  // namespace Framework::NetMainThread
