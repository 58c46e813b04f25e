// Whether the application runs and is in front, and the client's last duties at quit: every
// game-server connection is closed and local storage is saved. The start-up adds it first among
// its managers. isRunning is also read by worker threads.
#pragma once

#include <atomic>
#include <functional>

#include "engine/Component.h"

namespace Framework {

class GameDevice : public engine::Component {
    KIV_TYPE(GameDevice, engine::Component, "Framework.GameDevice")

    // Sequentially consistent: every access is a full barrier.
    static inline std::atomic<bool> isRunning{false};
    static inline std::atomic<bool> isFront{false};

    // How quit closes the game-server connections: the socket manager registers its Dispose here
    // (it sits above this library). The hook throws when it fails; without a hook the quit logs a
    // warning. Either way local storage is still saved.
    using SocketDisposer = std::function<void()>;
    static void SetSocketDisposer(SocketDisposer disposer);

    void Awake() override;
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;
};

}  // namespace Framework
