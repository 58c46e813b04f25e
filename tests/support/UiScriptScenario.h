// UiScenario with a script state: the full script interface bound as the script host binds it,
// with the test-input module (Engine.TestInput) on, and globals for the script:
//   canvas                 the scenario's canvas object (parent new UI objects under it)
//   Step(frames)           runs that many frames (1 when left out)
//   StepUntilIdle()        runs frames until every queued input event has taken effect
// so one chunk can build controls, queue input and check the results frame by frame:
//   kivtest::UiScriptScenario ui;
//   EXPECT_EQ(ui.Run("Engine.TestInput.Tap(Vector2.New(640, 360)) StepUntilIdle()"), "");
// Link kiv_bindings and kiv_startup. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "bindings/NamedEntries.h"
#include "lunex/DebugLog.h"
#include "lunex/Exceptions.h"
#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"
#include "startup/DelegateFactoryUtil.h"
#include "support/UiScenario.h"

namespace kivtest {

class UiScriptScenario : public UiScenario {
public:
    explicit UiScriptScenario(int width = 1280, int height = 720) : UiScenario(width, height) {
        engine::InputInjector::SetTestInputEnabled(true);
        state_ = std::make_unique<lunex::LuaState>();
        state_->AddSearchFolder(std::string(KIV_TEST_DATA_DIR) + "/../src/lunex/lua");
        lunex::DebugLog::SetSink([](lunex::LogLevel, std::string_view) {});  // the binder's cost line
        Framework::NamedEntries::Require<void(lunex::LuaState&)>("LuaBinder", "Bind")(*state_);
        Framework::DelegateFactoryUtil::Init();
        lunex::DebugLog::SetSink(nullptr);
        state_->Start();
        lua_State* L = state_->L();
        lunex::PushObject(L, canvasObject);
        lua_setglobal(L, "canvas");
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &StepFromScript, 1);
        lua_setglobal(L, "Step");
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &StepUntilIdleFromScript, 1);
        lua_setglobal(L, "StepUntilIdle");
    }
    ~UiScriptScenario() {
        state_.reset();
        engine::InputInjector::SetTestInputEnabled(false);
    }

    lunex::LuaState& state() { return *state_; }
    // Runs a chunk; the error text, or "" when it ran.
    std::string Run(const std::string& code) {
        try {
            state_->DoString(code);
            return "";
        } catch (const lunex::LuaException& e) {
            return e.what();
        }
    }

private:
    static int StepFromScript(lua_State* L) {
        auto* self = static_cast<UiScriptScenario*>(lua_touserdata(L, lua_upvalueindex(1)));
        const int frames = lua_isnumber(L, 1) ? static_cast<int>(lua_tointeger(L, 1)) : 1;
        self->Step(frames);
        return 0;
    }
    static int StepUntilIdleFromScript(lua_State* L) {
        static_cast<UiScriptScenario*>(lua_touserdata(L, lua_upvalueindex(1)))->StepUntilIdle();
        return 0;
    }

    std::unique_ptr<lunex::LuaState> state_;
};

}  // namespace kivtest
