// Scripts reach the main-thread runner through the binding registry and the delegate factory in a
// real state, on a player driven frame by frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/BindingsTestSupport.h"
#include "core/MainThreadRunner.h"
#include "engine/EngineTestSupport.h"
#include "engine/Time.h"

namespace {

using Framework::MainThreadRunner;

class RunnerScriptTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MainThreadRunner::ResetQuittingForTesting();
        L = bindings_test::NewBoundState();
        Run("events = {}  runner = Framework.MainThreadRunner.Instance");
    }
    void TearDown() override {
        // The player's end drops queued actions and routines, which give their script holds back
        // to the state.
        EngineTest::TearDown();
        L.reset();
    }
    void Run(const std::string& code) { L->DoString(code); }
    std::string Error(const std::string& code) {
        try {
            L->DoString(code);
            return "";
        } catch (const lunex::LuaException& e) {
            return e.what();
        }
    }
    // The script's events list joined by spaces.
    std::string Events() {
        L->DoString("__events = table.concat(events, ' ')");
        lua_getglobal(L->L(), "__events");
        std::string s = lua_tostring(L->L(), -1);
        lua_pop(L->L(), 1);
        return s;
    }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(RunnerScriptTest, PostedFunctionsRunInTheNextFrameUpdate) {
    Run(R"(
        local box = {n = 7}
        runner:RunOnMainThread(function(v) events[#events + 1] = 'para:' .. tostring(v == box) .. v.n end, box)
        runner:RunOnMainThread(function() events[#events + 1] = 'plain' end)
        runner:RunOnMainThread(nil)
        runner:RunOnMainThread(function(v) events[#events + 1] = 'nil-para:' .. tostring(v) end, nil)
        runner:RunOnMainThread(function()
            events[#events + 1] = 'outer'
            runner:RunOnMainThread(function() events[#events + 1] = 'inner' end)
        end)
    )");
    EXPECT_EQ(Events(), "");
    Frame();
    // Plain actions first (one posted by a plain action joins the same phase), then those with a
    // value, which arrives as the very same table.
    EXPECT_EQ(Events(), "plain outer inner para:true7 nil-para:nil");
    EXPECT_EQ(log->Count(engine::LogType::Error), 0);
}

TEST_F(RunnerScriptTest, AFailingScriptActionIsLoggedAndTheNextStillRuns) {
    Run(R"(
        runner:RunOnMainThread(function() error('plain broke') end)
        runner:RunOnMainThread(function() events[#events + 1] = 'after' end)
        runner:RunOnMainThread(function(v) error('para broke ' .. v) end, 'x')
        runner:RunOnMainThread(function(v) events[#events + 1] = 'after ' .. v end, 'y')
    )");
    Frame();
    EXPECT_EQ(Events(), "after after y");
    std::vector<std::string> errors;
    for (const auto& e : log->Entries()) {
        if (e.type == engine::LogType::Error) errors.push_back(e.message);
    }
    ASSERT_EQ(errors.size(), 2u);
    // The script's message, then where the failing function was defined.
    EXPECT_NE(errors[0].find("plain broke"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("\nlua function [string"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("para broke x"), std::string::npos) << errors[1];
    EXPECT_NE(errors[1].find("\nlua function [string"), std::string::npos) << errors[1];
}

TEST_F(RunnerScriptTest, WrongArgumentCountsAreScriptErrors) {
    const char* const message = "invalid arguments to method: Framework.MainThreadRunner.RunOnMainThread";
    for (const char* code : {"runner:RunOnMainThread()", "runner:RunOnMainThread(print, 1, 2)",
                             "runner.RunOnMainThread(print)", "Framework.MainThreadRunner.RunOnMainThread()"}) {
        EXPECT_NE(Error(code).find(message), std::string::npos) << code;
    }
    // A value that is no function fails in its conversion, naming the delegate type.
    EXPECT_NE(Error("runner:RunOnMainThread(12)"), "");
    EXPECT_NE(Error("runner:WaitOneFrame()"), "");
    EXPECT_NE(Error("runner:WaitFramesAndExecute('x', print)"), "");
}

TEST_F(RunnerScriptTest, DelayedCallsCountFramesAndScaledTime) {
    Run(R"(
        local function mark(name) return function() events[#events + 1] = name .. '@' .. Engine.Time.frameCount end end
        local h = runner:WaitFramesAndExecute(0, mark('zero'))
        assert(h ~= nil)
        assert(runner:WaitOneFrame(mark('oneframe')) ~= nil)
        runner:WaitFramesAndExecute(2.9, mark('two'))
        runner:WaitAndExecute(0.5, mark('half'))
    )");
    // Zero frames: run inside the call.
    EXPECT_EQ(Events(), "zero@0");
    Frame(0.2);
    Frame(0.2);
    EXPECT_EQ(Events(), "zero@0 oneframe@1 two@2");
    engine::Time::SetTimeScale(0);
    Frames(3, 0.2);
    EXPECT_EQ(Events(), "zero@0 oneframe@1 two@2");
    engine::Time::SetTimeScale(1);
    Frame(0.2);
    EXPECT_EQ(Events(), "zero@0 oneframe@1 two@2 half@6");
}

TEST_F(RunnerScriptTest, TheSingletonBaseGivesTheOneRunner) {
    Run(R"(
        local base = SingletonSpawningScenelet_Framework_MainThreadRunner
        assert(base.Exists == true)
        assert(base.Instance == runner)
        assert(Framework.MainThreadRunner.Instance == runner)
        assert(tostring(runner) ~= nil)
    )");
    EXPECT_EQ(Error("assert(runner == Framework.MainThreadRunner.Instance)"), "");
}

}  // namespace
