// Scripts set the scene fog through Framework.FogSetter and read it back from the engine's render
// settings, against the real bindings.
#include <gtest/gtest.h>

#include <string>

#include "presentation/ScriptFixture.h"

namespace {

using FogScript = presentation_test::ScriptTest;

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
    EXPECT_EQ(Eval("fog"), "true true 0.03 255 0 0 0.502");
    EXPECT_EQ(Eval("off"), "false true");
    EXPECT_NE(Error("Framework.FogSetter.SetFog(1, 'red', 2)").find("no overload for method takes '3' arguments"), std::string::npos);
}

}  // namespace
