/*
 * Owns the engine's life cycle and frame loop. Construction resets the global state, Run repeats
 * Step until a quit request or a limit, and Shutdown then ends the session. Step(dt) does the work
 * of a frame in a fixed order; Step() only measures the delta for it. Quit requests and limits are
 * checked between frames, so a frame that has begun runs to its end.
 */
#include "engine/Player.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "engine/ApplicationState.h"
#include "engine/Debug.h"
#include "engine/EngineTime.h"
#include "engine/Input.h"
#include "engine/MediaTestControl.h"
#include "engine/PlayerPrefs.h"
#include "engine/RenderPhase.h"
#include "engine/RoutineRunner.h"
#include "engine/ServiceLoop.h"
#include "engine/WebRequest.h"
#include "engine/World.h"
#include "engine/gui/Gui.h"
#include "engine/ui/CanvasUpdate.h"

namespace engine {

using detail::RoutineRunner;
using detail::World;

namespace {
Player* current = nullptr;
// Global because a signal handler has no player at hand; Run reads and clears it.
std::atomic<bool> signalQuit{false};
std::vector<std::function<void()>>& ShutdownHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
static_assert(std::atomic<bool>::is_always_lock_free, "the signal flag must be lock-free");

// A stall (debugger, suspended process) must not turn into a burst of fixed steps.
constexpr double kMaxFrameDelta = 1.0 / 3.0;
// How long one simulated frame waits at most for local file reads (a stuck disk must not hang it).
constexpr double kLocalFileWaitSeconds = 5.0;
// Absorbs rounding, so an accumulator a hair below fixedDelta still gets its step in this frame
// instead of the next.
constexpr double kEpsilon = 1e-9;
}  // namespace

Player::Player(std::shared_ptr<Clock> clock) {
    // Checked before anything is reset, so a refused second player leaves the running one's state
    // untouched.
    if (current != nullptr) throw std::logic_error("only one engine::Player may exist at a time");
    current = this;
    clock_ = clock ? std::move(clock) : std::make_shared<SteadyClock>();
    World::Get().Reset();
    CanvasUpdate::Reset();
    detail::ResetRendering();
    Input::Reset();
    GuiTestControl::Reset();
    Time::SetClock(clock_);
    Time::Reset();
    detail::ClearQuitRequest();
    lastFrameClock_ = clock_->Now();
}

Player::~Player() {
    // Done while current is still set, so teardown callbacks can reach Player::Current().
    World::Get().Reset();  // every object destroyed, with OnDisable/OnDestroy
    detail::ResetRendering();
    Input::Reset();
    current = nullptr;
}

Player* Player::Current() { return current; }

void Player::Step(double dt) {
    auto& t = detail::T();
    auto& w = World::Get();
    auto& routines = RoutineRunner::Get();

    t.BeginFrame(dt);
    detail::BeginRenderFrame(Time::frameCount());
    w.ProcessSceneLoads();
    // The frame's input is fixed before anything of the frame runs.
    Input::BeginFrame(Time::frameCount());
    w.RunStarts();

    t.fixedAccumulator += t.delta;
    // With fixedDelta 0.02 and 0.05 accumulated, this runs two steps and carries 0.01 into the
    // next frame. A fixedDelta of zero or less would never use up the accumulator, so it runs no
    // steps.
    while (t.fixedDelta > 0 && t.fixedAccumulator + kEpsilon >= t.fixedDelta) {
        t.fixedAccumulator -= t.fixedDelta;
        t.fixedTime += t.fixedDelta;
        t.inFixed = true;
        w.RunFixedUpdate();
        ++t.fixedSteps;
        routines.Resume(RoutineRunner::Phase::Fixed);
        t.inFixed = false;
    }
    // A step taken through kEpsilon can leave a tiny negative remainder.
    if (t.fixedAccumulator < 0) t.fixedAccumulator = 0;

    detail::SafeCall([] { ServiceLoop::Tick(); });
    detail::SafeCall([&t] { detail::AdvanceMedia(t.unscaledDelta, t.delta); });

    w.RunUpdate();
    routines.Resume(RoutineRunner::Phase::AfterUpdate);
    detail::SafeCall([] { ServiceLoop::TickAfterUpdate(); });
    w.RunLateUpdate();
    // The user-interface phase: canvases, layouts, meshes (engine/ui/CanvasUpdate.h).
    detail::SafeCall([] { CanvasUpdate::Run(); });
    // The render phase: every enabled camera by depth (engine/RenderPhase.h).
    detail::RunRenderPhase();
    // The immediate-mode interface pass (engine/gui/Gui.h).
    GUI::BeginPass();
    w.RunGUI();
    GUI::EndPass();

    routines.Resume(RoutineRunner::Phase::EndOfFrame);
    w.RunDestroys();
    routines.Sweep();
    detail::EndRenderFrame(Time::frameCount());
}

void Player::Step() {
    double now = clock_->Now();
    double dt = now - lastFrameClock_;
    lastFrameClock_ = now;
    // The clock may have been set back. Time cut off by either bound is lost, not carried over,
    // since lastFrameClock_ has already moved on: a 10 s stall becomes one frame of about 0.333 s.
    if (dt < 0) dt = 0;
    if (dt > kMaxFrameDelta) dt = kMaxFrameDelta;
    Step(dt);
}

int Player::Run() { return Run(RunLimits{}); }

int Player::Run(const RunLimits& limits) {
    std::shared_ptr<ManualClock> simulated;
    if (limits.fast) {
        simulated = std::make_shared<ManualClock>();
        // Starts at the old clock's reading, so time goes on without a jump.
        simulated->Set(clock_->Now());
        clock_ = simulated;
        Time::SetClock(clock_);
        lastFrameClock_ = clock_->Now();
    }
    using RealClock = std::chrono::steady_clock;
    auto deadline = RealClock::now();
    long frames = 0;
    while (true) {
        // The exchange clears the flag, so one signal causes one quit and does not end a later Run
        // as well.
        if (signalQuit.exchange(false)) Application::Quit(0);
        if (Application::quitRequested()) break;
        if (limits.maxFrames >= 0 && frames >= limits.maxFrames) break;
        // The tolerance avoids an extra frame when, say, sixty frames of 1/60 s add up to just
        // under 1.
        if (limits.maxSeconds >= 0 && Time::unscaledTime() + 1e-6 >= limits.maxSeconds) break;

        const int fps = Application::targetFrameRate();
        const double frame = 1.0 / (fps > 0 ? fps : 60);
        if (simulated) {
            // Local reads count as instant on the simulated clock: a run replays frame for frame.
            WebRequest::WaitForLocalFiles(kLocalFileWaitSeconds);
            simulated->Advance(frame);
            // Keeps a later Step() from counting this frame's time again.
            lastFrameClock_ = simulated->Now();
            // Passes the length directly, so the cap in Step() does not apply: a target rate of 2
            // gives frames of 0.5 s.
            Step(frame);
        } else {
            std::this_thread::sleep_until(deadline);
            Step();
            const auto now = RealClock::now();
            deadline += std::chrono::duration_cast<RealClock::duration>(std::chrono::duration<double>(frame));
            // At 60 fps a 25 ms frame is about 8 ms late, so the deadline stays and the next frame
            // starts at once to catch up. A 50 ms frame is about 33 ms late, more than one frame,
            // so the schedule restarts from now instead of rushing through the backlog.
            if (now - deadline > std::chrono::duration<double>(frame)) deadline = now;  // fell behind
        }
        ++frames;
        if (limits.afterFrame) detail::SafeCall([&] { limits.afterFrame(frames); });
    }
    if (limits.beforeShutdown) detail::SafeCall([&] { limits.beforeShutdown(); });
    Shutdown();
    return Application::exitCode();
}

void Player::Pause(bool paused) {
    World::Get().ForEachAwakeActive([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Player::Focus(bool focused) {
    World::Get().ForEachAwakeActive([focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Player::Shutdown() {
    if (shutDown_) return;
    // Set before the callbacks, so a Shutdown called from one of them returns at once.
    shutDown_ = true;
    auto& w = World::Get();
    w.ForEachAwakeActive([](Component& c) { c.OnApplicationQuit(); });
    // After the quit callbacks, so preferences they change are saved too.
    PlayerPrefs::Save();
    w.DestroyAll();
    RoutineRunner::Get().Sweep();
    // Moved out so that each hook runs once; a hook that calls AtShutdown adds to the list for the
    // next quit sequence, not to the one being walked.
    auto hooks = std::move(ShutdownHooks());
    ShutdownHooks().clear();
    for (auto& hook : hooks) detail::SafeCall(hook);
}

void Player::AtShutdown(std::function<void()> fn) {
    if (fn) ShutdownHooks().push_back(std::move(fn));
}

// Only stores to a lock-free atomic, as little else is allowed in a signal handler; Run does the
// actual quitting.
void Player::RequestQuitFromSignal() { signalQuit.store(true); }

}  // namespace engine
