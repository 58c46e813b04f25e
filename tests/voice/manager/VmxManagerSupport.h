// The voice-chat manager on a frame-stepped engine: the stand-in voice library on a manual clock,
// its Java part installed, a script state whose functions the manager's fields hold, and the
// library's call log.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "lunex/LuaState.h"
#include "resources/FileUtils.h"
#include "support/ScriptTestSupport.h"
#include "voice/VmxManager.h"
#include "voice/VoiceTestSupport.h"

namespace kivtest {

class VmxManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        StartVoiceStandIns();
        Framework::FileUtils::SetLocalTempResRootPath(dir.str() + "/local/Temp/");
        // Every script function notes its call in `log`.
        L.DoString(R"LUA(
            log = {}
            local function note(...)
                local parts = {}
                for i = 1, select('#', ...) do
                    local v = select(i, ...)
                    parts[#parts + 1] = type(v) == 'userdata' and 'list' or tostring(v)
                end
                log[#log + 1] = table.concat(parts, ',')
            end
            function call(name) return function(...) note(name, ...) end end
        )LUA");
        manager = engine::SceneObject::Create("Start")->AddComponent<VmxManager>();
        Frame();
    }
    void TearDown() override {
        VmxTest_WaitTransfers(10000);
        EngineTest::TearDown();
        StopVoiceStandIns();
    }

    // A script function that notes its arguments after `name`.
    lunex::LuaFunctionPtr Noting(const std::string& name) {
        L.DoString("__fn = call('" + name + "')");
        return L.GetGlobalFunction("__fn");
    }
    // The notes since the last read, joined by " | ".
    std::string Log() {
        const std::string text = ScriptText(L, "table.concat(log, ' | ')");
        L.DoString("log = {}");
        return text;
    }
    // Starts the SDK and lets the library report the start.
    void StartSdk() {
        ASSERT_TRUE(manager->SDKInitVmx("1400", "alice"));
        Frame();
    }
    // Frames until the library's transfers have ended and their completions were delivered.
    void Settle(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            ASSERT_EQ(VmxTest_WaitTransfers(10000), 1);
            Frame();
        }
    }
    // The comma-separated arguments of the last logged call of `entry`.
    static std::vector<std::string> LastArgs(const std::string& entry) {
        for (int i = VmxTest_CallCount() - 1; i >= 0; --i) {
            const std::string line = VmxTest_Call(i);
            if (line.rfind(entry + "(", 0) != 0) continue;
            std::vector<std::string> args;
            std::stringstream in(line.substr(entry.size() + 1, line.size() - entry.size() - 2));
            for (std::string a; std::getline(in, a, ',');) args.push_back(a.substr(a.front() == ' ' ? 1 : 0));
            return args;
        }
        return {};
    }
    int Lines(engine::LogType type, const std::string& part) const { return log->Count(type, part); }

    lunex::LuaState L;
    VmxManager* manager = nullptr;
};

}  // namespace kivtest
