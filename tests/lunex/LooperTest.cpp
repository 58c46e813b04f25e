// The per-frame looper and the wait helpers, on the stand-in engine's frame loop.
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "lunex/FrameLooper.h"
#include "lunex/TestBindings.h"
#include "lunex/Waits.h"

namespace {

using lunex_test::Contains;

// Gives scripts the engine's frame number; the fixture binds it as Frame so that log entries can
// say when a routine resumed.
int FrameCount() { return engine::Time::frameCount(); }

// Drives a script state through an engine frame loop stepped by hand. Tests start the state,
// attach a looper, advance frames and then read two records: the script's log table and the errors
// the engine logged.
class LooperTest : public ::testing::Test {
protected:
    LooperTest() : clock(std::make_shared<engine::ManualClock>()), player(clock) {
        // Some tests provoke errors on purpose, so the console is silenced here and switched on
        // again in the destructor.
        engine::Debug::SetConsoleEnabled(false);
        // The handler captures this, so the destructor has to remove it before the errors list
        // goes away.
        handler = engine::Application::AddLogHandler([this](const std::string& message, const std::string&,
                                                            engine::LogType type) {
            if (type == engine::LogType::Exception || type == engine::LogType::Error) errors.push_back(message);
        });
        loader.AddSearchPath(lunex_test::RuntimeScriptFolder() + "/?.lua");
        L.OpenModule();
        L.AddFunction("Frame", lunex::Fn<&FrameCount>);
        L.CloseModule();
        host = engine::SceneObject::Create("lua");
    }
    ~LooperTest() override {
        engine::Application::RemoveLogHandler(handler);
        engine::Debug::SetConsoleEnabled(true);
    }

    // The component gets its state before any frame is stepped. The pointer is not owning: the
    // host object holds the component.
    lunex::FrameLooper* AddLooper() {
        auto* looper = host->AddComponent<lunex::FrameLooper>();
        looper->SetState(&L);
        return looper;
    }
    // The default step of 0.125 s is exact in binary, so sums of frames reach their limits without
    // rounding and print cleanly.
    void Frames(int n, double dt = 0.125) {
        for (int i = 0; i < n; ++i) player.Step(dt);
    }
    // Needs a global table named log, which the test script sets up first.
    std::string JoinLog() {
        L.DoString("__joined = table.concat(log, ';')");
        lua_getglobal(L.L(), "__joined");
        std::string s = lua_tostring(L.L(), -1);
        lua_pop(L.L(), 1);
        return s;
    }

    // The order of these members matters: the player is built from the clock, and the state is
    // destroyed before the loader and the player.
    std::shared_ptr<engine::ManualClock> clock;
    engine::Player player;
    lunex::LuaFileLoader loader;
    lunex::LuaState L;
    engine::SceneObject* host = nullptr;
    engine::Application::HandlerId handler = 0;
    std::vector<std::string> errors;
};

TEST_F(LooperTest, BeatsRunEveryFrameAndCollectAfterUpdate) {
    L.Start();
    // Both ways of adding a listener are covered: plain functions, and a method with its object,
    // which arrives as self.
    L.DoString(
        "log = {} "
        "UpdateBeat:Add(function(dt, udt) log[#log + 1] = 'u' .. dt .. '/' .. udt end) "
        "LateUpdateBeat:Add(function() log[#log + 1] = 'l' end) "
        "local fixed = {n = 0} "
        "function fixed:Tick(dt) self.n = self.n + 1 log[#log + 1] = 'f' .. dt end "
        "FixedUpdateBeat:Add(fixed.Tick, fixed)");
    AddLooper();
    engine::Time::SetFixedDeltaTime(0.0625f);
    engine::Time::SetTimeScale(0.5f);
    Frames(1);  // the looper starts in this frame: its beats from here on
    // At half speed a 0.125 s frame advances scaled time by 0.0625 s, exactly one fixed step. The
    // fixed beat therefore fires once, before update, and the update beat gets the scaled time
    // followed by the unscaled one.
    EXPECT_EQ(JoinLog(), "f0.0625;u0.0625/0.125;l");
    EXPECT_TRUE(errors.empty());

    // A reference given up during the frame is released after the update beat.
    L.DoString("function f() end");
    lunex::LuaFunctionPtr f = L.GetGlobalFunction("f");
    L.DeferRelease(f);
    // Deferring does not release at once, so the function can still be used for the rest of the
    // frame.
    EXPECT_TRUE(f->IsAlive());
    Frames(1);
    EXPECT_FALSE(f->IsAlive());
}

TEST_F(LooperTest, MissingBeatTableIsAnErrorAndTheLooperGoes) {
    lunex_test::MemoryLoader memory;
    // UpdateBeat is left out, while the other two beat tables exist.
    memory.files["lunex.lua"] = "LateUpdateBeat = {} FixedUpdateBeat = {}";
    L.Start();
    // An engine reference tests false once its component is destroyed; a raw pointer could not be
    // asked.
    engine::Ref<lunex::FrameLooper> looper = AddLooper();
    Frames(2);
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(Contains(errors.front(), "Lua table UpdateBeat not exists"));
    EXPECT_FALSE(looper);
}

TEST_F(LooperTest, ScriptErrorInABeatSurfacesFromThatFrame) {
    L.Start();
    L.DoString(
        "count = 0 "
        "UpdateBeat:Add(function() count = count + 1 if count == 2 then error('beat broke') end end)");
    AddLooper();
    Frames(3);
    // Of three frames just the second fails, so one error is logged and the counter still reaches
    // 3.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "beat broke"));
    lua_getglobal(L.L(), "count");
    EXPECT_EQ(lua_tonumber(L.L(), -1), 3);  // the next frames go on
    lua_pop(L.L(), 1);
}

// A listener's error ends the call; it is raised once the event is consistent again: listeners
// removed during that call are gone and the ones behind the failing listener run at the next call.
TEST_F(LooperTest, ListenerErrorIsRaisedAfterTheEventIsConsistent) {
    L.Start();
    // The listener b removes a, which has already run, and then fails, so c is skipped in that
    // call. Error level 0 keeps the position out of the message. The recorded state must show two
    // listeners by both counts and a depth of 0, and the next call then runs b and c.
    L.DoString(
        "log = {} "
        "local e = lunex.Event.New('test') "
        "local function a() log[#log + 1] = 'a' end "
        "local function c() log[#log + 1] = 'c' end "
        "local broken = true "
        "local function b() log[#log + 1] = 'b' e:Remove(a) if broken then broken = false error('b broke', 0) end end "
        "e:Add(a) e:Add(b) e:Add(c) "
        "local ok, err = pcall(e.Call, e) "
        "log[#log + 1] = tostring(ok) .. ':' .. err .. ':' .. e:Count() .. ':' .. e.count .. ':' .. e.depth "
        "e:Call() "
        "ev = e");
    EXPECT_EQ(JoinLog(), "a;b;false:b broke:2:2:0;b;c");
    // Every argument count reaches the listeners as given, trailing nils included.
    L.DoString(
        "log = {} "
        "local obj = {} "
        "ev:Clear() "
        "ev:Add(function(...) local a, b = ... log[#log + 1] = select('#', ...) .. '=' .. tostring(a) .. ',' .. tostring(b) end) "
        "ev:Add(function(self, ...) log[#log + 1] = tostring(self == obj) .. select('#', ...) end, obj) "
        "ev:Call() ev:Call(1) ev:Call(1, 2) ev:Call(1, nil) ev:Call(1, 2, 3) ev:Call(nil, nil, nil, nil)");
    // Each call logs the plain listener, then the one with an object, whose count leaves out self.
    // Call(1, nil) must count 2, which a plain length of the arguments could miss.
    EXPECT_EQ(JoinLog(), "0=nil,nil;true0;1=1,nil;true1;2=1,2;true2;2=1,nil;true2;3=1,2;true3;4=nil,nil;true4");
}

TEST_F(LooperTest, RoutinesResumeOnTheirFrames) {
    L.Start();
    // Called after Start and given the looper whose frames will resume the waiting routines.
    lunex::RegisterWaits(L, *AddLooper());
    L.DoString(
        "log = {} "
        "co = coroutine.start(function(a) "
        "  log[#log + 1] = a .. Frame() "
        "  coroutine.wait(0.5)    log[#log + 1] = 'seconds' .. Frame() "
        "  coroutine.endofframe() log[#log + 1] = 'end' .. Frame() "
        "  coroutine.fixedstep()  log[#log + 1] = 'fixed' .. Frame() "
        "  coroutine.step()       log[#log + 1] = 'next' .. Frame() "
        "end, 'start')");
    Frames(8);  // frames of 0.125 s: scaled time reaches 0.5 in frame 4
    // The routine runs at once up to its first wait, in frame 0. The end-of-frame wait finishes
    // within frame 4, the fixed step comes in frame 5 and the plain step in frame 6, so the last
    // two frames must add nothing.
    EXPECT_EQ(JoinLog(), "start0;seconds4;end4;fixed5;next6");
    EXPECT_TRUE(errors.empty());
}

TEST_F(LooperTest, FrozenTimeHoldsScaledWaitsAndStopDropsAWait) {
    L.Start();
    lunex::RegisterWaits(L, *AddLooper());
    engine::Time::SetTimeScale(0);
    L.DoString(
        "log = {} "
        "coroutine.start(function() coroutine.wait(0.1) log[#log + 1] = 'scaled' end) "
        "coroutine.start(function() coroutine.step() log[#log + 1] = 'frame' end) "
        "stopped = coroutine.start(function() coroutine.step() log[#log + 1] = 'stopped' end) "
        "coroutine.stop(stopped)");
    // With a time scale of 0, no number of frames completes the 0.1 s wait, while a frame step
    // needs no scaled time and resumes. The stopped routine never logs, since its pending wait was
    // dropped.
    Frames(50);
    EXPECT_EQ(JoinLog(), "frame");
    engine::Time::SetTimeScale(1);
    // Two frames add 0.25 s of scaled time, more than the 0.1 s that was still outstanding.
    Frames(2);
    EXPECT_EQ(JoinLog(), "frame;scaled");
}

TEST_F(LooperTest, RoutineErrorsAreReportedAndWaitsNeedARoutine) {
    L.Start();
    lunex::RegisterWaits(L, *AddLooper());
    // The step moves the error into a later frame, where no host call is waiting to receive it, so
    // it has to appear in the engine log.
    L.DoString("coroutine.start(function() coroutine.step() error('routine broke') end)");
    Frames(2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "routine broke"));
    try {
        // The main chunk is not a routine and cannot be suspended, so the wait raises an error,
        // which DoString passes to the host.
        L.DoString("coroutine.wait(1)");
        FAIL();
    } catch (const lunex::ScriptException& e) {
        EXPECT_TRUE(Contains(e.what(), "coroutine.wait can only be called inside a routine"));
    }
}

}  // namespace
