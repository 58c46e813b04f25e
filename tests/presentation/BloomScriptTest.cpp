// A script switches bloom on for a camera through Kiv.Bloom, sets its options and properties, and
// reads back what the frame's render did.
#include <gtest/gtest.h>

#include <string>

#include "engine/RenderLog.h"
#include "presentation/EffectsScriptFixture.h"

namespace {

using BloomScript = presentation_test::EffectsScript;

// Drives bloom from Lua through a failed and then a successful switch-on, then checks the rendered
// frame. The failure (code 3, no shader) also disables the component, so the script enables it
// again before retrying. With self-only off, the camera keeps its mask of 6.
TEST_F(BloomScript, AScriptTurnsBloomOnWithItsOwnSettings) {
    L->DoString(R"LUA(
        local go = Engine.SceneObject.New("Main")
        local camera = go:AddComponent("Engine.Camera")
        camera.cullingMask = 6
        bloom = go:AddComponent("Kiv.Bloom")
        defaults = tostring(bloom.options == 1009) .. " " .. tostring(bloom:CheckOption(Kiv.Bloom.Options.HdrAuto))
        bloom:SetShader(nil)
        failed = tostring(bloom:TurnOn()) .. " " .. bloom.errorCode .. " " .. tostring(bloom.errorCode == bloom.ErrorCode_NoShader)
        bloom.enabled = true
        bloom:SetShader("Kiv/Bloom")
        bloom.bloomSelfOnly = false
        bloom.enableMultiTapMax = false
        bloom.bloomBlurCount = 30
        bloom.blurDownSampleScale = 0.25
        on = tostring(bloom:TurnOn()) .. " " .. tostring(bloom.isRealOn) .. " " .. tostring(bloom.isSupported)
        mask = camera.cullingMask
    )LUA");
    EXPECT_EQ(Eval("defaults"), "true true");
    EXPECT_EQ(Eval("failed"), "false 3 true");
    EXPECT_EQ(Eval("on"), "true true true");
    EXPECT_EQ(Eval("mask"), "6");
    Frame();
    int blurs = 0;
    for (const auto& e : engine::RenderLog::Of(engine::RenderLogEntry::Kind::Blit)) {
        if (e.pass == 4) ++blurs;
        if (e.pass == 2) {
            // A quarter of the 1280x720 camera: 1280 * 0.25 = 320 and 720 * 0.25 = 180.
            EXPECT_NE(e.destination.find(" 320x180"), std::string::npos) << e.destination;
        }
    }
    // The requested 30 is limited to 10, with two blur passes per count. The property reads back
    // as 10 below because the limited value is stored.
    EXPECT_EQ(blurs, 20);
    EXPECT_EQ(Eval("bloom.bloomBlurCount"), "10");
    // 1009 - 625 = 384 = 256 + 128, the two option bits the script cleared.
    EXPECT_EQ(Eval("tostring(bloom.bloomSelfOnly) .. ' ' .. bloom.options"), "false 625");
}

}  // namespace
