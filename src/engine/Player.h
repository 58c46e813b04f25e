// The headless player: owns the frame loop. Step(dt) runs one frame:
//   1. time advances (frameCount, deltaTime, time), requested scene loads happen, the frame's
//      input is applied (engine/Input.h);
//   2. Start of every component enabled since the last frame;
//   3. fixed steps for the accumulated scaled time (FixedUpdate, then FixedUpdate waits);
//   4. engine services (ServiceLoop::Tick), then audio and video playback (MediaTestControl.h);
//   5. Update, then the routines waiting for the next frame, seconds, operations and predicates,
//      then the after-update services (ServiceLoop::TickAfterUpdate: tweens);
//   6. LateUpdate, then the user-interface phase (canvases, layouts, meshes; ui/CanvasUpdate.h),
//      then the render phase (every enabled camera by depth; RenderPhase.h), then the
//      immediate-mode interface pass (gui/Gui.h);
//   7. end of frame: EndOfFrame waits, then the destroys requested during the frame, then the
//      report of render temporaries still held.
// The render log (RenderLog.h) starts empty with each frame.
// One player exists at a time; it resets the engine's global state when it is created and when
// it is destroyed (every object destroyed). Main thread.
#pragma once

#include <functional>
#include <memory>

#include "engine/Time.h"

namespace engine {

class Player {
public:
    // `clock`: where real time comes from (a SteadyClock when null).
    explicit Player(std::shared_ptr<Clock> clock = nullptr);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player* Current();

    // One frame with the given unscaled delta in seconds.
    void Step(double dt);
    // One frame with the real time since the previous frame as delta.
    void Step();

    struct RunLimits {
        long maxFrames = -1;      // stop after this many frames (-1: no limit)
        double maxSeconds = -1;   // stop after this much unscaled time (-1: no limit)
        bool fast = false;        // no pacing: frames back to back, each 1/target frame rate long,
                                  // on a simulated clock; each waits for local file reads
        std::function<void(long frame)> afterFrame;  // after each frame (counted from 1)
        std::function<void()> beforeShutdown;        // after the last frame, before the quit sequence
    };
    // Runs frames paced at the target frame rate until a quit request, a signal request
    // (RequestQuitFromSignal) or a limit, then shuts down. Returns the exit code of the quit.
    int Run(const RunLimits& limits);
    int Run();  // no limits, paced in real time

    // Raises OnApplicationPause / OnApplicationFocus to every awake component on an active object.
    void Pause(bool paused);
    void Focus(bool focused);

    // The quit sequence: OnApplicationQuit to every awake component on an active object, player
    // preferences saved, then every object destroyed (OnDisable, OnDestroy). Runs once.
    void Shutdown();
    bool isShutDown() const { return shutDown_; }
    // Runs fn once, at the end of the next quit sequence that any player runs: for services that
    // live for the process and release native resources when the engine shuts down. Kept across
    // players. Main thread.
    static void AtShutdown(std::function<void()> fn);

    // Async-signal-safe: asks the running loop to quit after the current frame.
    static void RequestQuitFromSignal();

private:
    std::shared_ptr<Clock> clock_;
    double lastFrameClock_ = 0;
    bool shutDown_ = false;
};

}  // namespace engine
