/*
 * Tracks whether the application runs and is in front, and carries out the shutdown work. Awake
 * raises both flags, pause events update only the front flag, and quit lowers the running flag
 * before it calls the registered socket hook and then saves local storage. The hook is shared
 * state behind a mutex.
 */
#include "startup/GameDevice.h"

#include <exception>
#include <stdexcept>
#include <mutex>
#include <string>

#include "core/CLogger.h"
#include "startup/LocalStorage.h"

namespace Framework {

namespace {
std::mutex disposerMutex;
// Callers hold disposerMutex while they use the returned reference. The function-local static is
// built on first use, so registration doesn't depend on the order of static initialization.
GameDevice::SocketDisposer& Disposer() {
    static GameDevice::SocketDisposer disposer;
    return disposer;
}
}  // namespace

void GameDevice::SetSocketDisposer(SocketDisposer disposer) {
    std::lock_guard lock(disposerMutex);
    Disposer() = std::move(disposer);
}

void GameDevice::Awake() {
    CLogger::ForceLog("Start App", "#00ff00");
    isFront = true;
    isRunning = true;
}

void GameDevice::OnApplicationPause(bool pause) {
    // Pause events before Awake or after quit leave isFront as it was.
    if (!isRunning) return;
    isFront = !pause;
    CLogger::Log(std::string("GameDevice isFront = ") + (isFront ? "True" : "False"));
}

void GameDevice::OnApplicationQuit() {
    isRunning = false;
    CLogger::Log("Quit App!", "#00ff00");
    // Closing the connections and saving are guarded apart: a missing or failing socket manager
    // must not cost the player's saved settings.
    SocketDisposer disposer;
    {
        // The hook is copied under the lock but called after its release, so a hook that calls
        // SetSocketDisposer doesn't deadlock.
        std::lock_guard lock(disposerMutex);
        disposer = Disposer();
    }
    try {
        if (!disposer) throw std::runtime_error("SocketMgr is not available: no connection was closed");
        disposer();
    } catch (const std::exception& e) {
        CLogger::LogWarn(e.what());
    } catch (...) {
        CLogger::LogWarn("SocketMgr.Dispose failed");
    }
    try {
        LocalStorage::Instance().Save();
    } catch (const std::exception& e) {
        CLogger::LogWarn(e.what());
    }
}

void GameDevice::OnDestroy() { CLogger::Log("Destroy App!", "#00ff00"); }

}  // namespace Framework
