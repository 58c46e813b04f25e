// Scripts set the scene fog through Framework.FogSetter and read it back from the engine's render
// settings, against the real bindings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "engine/RenderSettings.h"
#include "support/ScriptTestSupport.h"

namespace {

class FogScript : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        L.reset();
        EngineTest::TearDown();
    }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(FogScript, AScriptSetsFogAndReadsItBackThroughTheRenderSettings) {
    L->DoString(R"LUA(
        Framework.FogSetter.SetFog(2, "#FF000080", 0.03, 99)
        local s = Engine.RenderSettings
        local c = s.fogColor
        fog = string.format("%s %s %.2f %d %d %d %.3f", tostring(s.fog), tostring(s.fogMode == Engine.FogMode.Exponential),
                            s.fogDensity, c.r * 255, c.g * 255, c.b * 255, c.a)
        Framework.FogSetter.SetFog(0, "", 0, 0)
        off = tostring(s.fog) .. " " .. tostring(s.fogMode == Engine.FogMode.Exponential)
    )LUA");
    EXPECT_EQ(kivtest::ScriptText(*L, "fog"), "true true 0.03 255 0 0 0.502");
    EXPECT_EQ(kivtest::ScriptText(*L, "off"), "false true");
    EXPECT_NE(kivtest::ScriptError(*L, "Framework.FogSetter.SetFog(1, 'red', 2)").find("no overload for method takes '3' arguments"),
              std::string::npos);
}

}  // namespace
