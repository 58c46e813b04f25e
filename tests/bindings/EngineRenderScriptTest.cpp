// Rendering as scripts drive it: render targets, a camera render, blits through a material into a
// temporary, read back through the test-render module.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/BindingsTestSupport.h"
#include "engine/AssetStore.h"
#include "engine/Player.h"
#include "engine/RenderTexture.h"
#include "engine/SystemInfo.h"
#include "engine/Time.h"

namespace {

// Turns the test-render module on before the state is bound.
struct TestRenderOn {
    // The switch is read while the engine is bound, so turning it on after the state exists would
    // leave Engine.TestRender nil in that state.
    TestRenderOn() { engine::RenderTestControl::SetScriptControlEnabled(true); }
    // The switch is global to the process; left on, it would make the module appear in states
    // bound by later tests.
    ~TestRenderOn() { engine::RenderTestControl::SetScriptControlEnabled(false); }
};

// Fixture for scripts that render. The order of the bases matters: TestRenderOn is listed first,
// so it is constructed before BoundStateTest makes the state and destroyed after that state is
// gone. Swapping them would bind the state with the test-render module still off.
class EngineRenderScript : private TestRenderOn, public bindings_test::BoundStateTest {
protected:
    // The body of a destructor runs before members and bases are destroyed, so the assets go while
    // the player and the Lua state still exist.
    ~EngineRenderScript() override { engine::AssetStore::DestroyAll(); }
    // Has to stay above player, whose initializer uses it; members are initialized in the order of
    // declaration.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    // These tests never step the player: the camera renders because the script calls Render, not
    // because a frame passes.
    engine::Player player{clock};
};

// Splits on newlines. A newline at the very end adds no empty last entry, an empty text gives an
// empty vector, and blank lines in between are kept, so the line count can be compared exactly.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(EngineRenderScript, AScriptRendersACameraIntoATargetAndBlitsItIntoATemporary) {
    // Names without local stay behind as globals for the checks below. The camera is disabled, so
    // only the explicit Render draws, and a culling mask of 0 leaves nothing but the red
    // background. Changing _Spread to 9 after the blit tests that the recorded blit keeps its own
    // values. The tag is read before the temporary is released, the live count after it.
    ASSERT_EQ(Error(R"LUA(
        local rt = Engine.RenderTexture.New(64, 32, 24, Engine.RenderTextureFormat.ARGB32)
        rt.name = "Portrait"
        rt.filterMode = Engine.FilterMode.Point
        created = rt:IsCreated()
        local cam = Engine.SceneObject.New("RigCamera"):AddComponent("Engine.Camera")
        cam.targetTexture = rt
        cam.clearFlags = Engine.CameraClearFlags.SolidColor
        cam.backgroundColor = Color.New(1, 0, 0, 1)
        cam.cullingMask = 0
        cam.enabled = false
        cam:Render()
        local mat = Engine.Material.New("Hidden/Blur")
        mat.name = "Blur"
        mat:SetFloat("_Spread", 1.5)
        tmp = Engine.RenderTexture.GetTemporary(32, 16)
        Engine.Graphics.Blit(rt, tmp, mat, 2)
        mat:SetFloat("_Spread", 9)
        tag = Engine.TestRender.TagOf(tmp)
        Engine.RenderTexture.ReleaseTemporary(tmp)
        live = Engine.TestRender.liveTemporaries
        log = Engine.TestRender.log
        json = Engine.TestRender.json
        blits = Engine.TestRender.Count("blit")
    )LUA"),
              "");
    // Taken straight after New: a render texture is not created by its constructor alone.
    EXPECT_FALSE(Eval<bool>("created"));
    // Tags build on each other: the render marks the target camera:RigCamera, and the blit with
    // pass 2 puts its own pass in front of the source's tag.
    EXPECT_EQ(Eval<std::string>("tag"), "pass 2 of camera:RigCamera");
    EXPECT_EQ(Eval<int>("live"), 0);
    EXPECT_EQ(Eval<int>("blits"), 1);
    const auto lines = Lines(Eval<std::string>("log"));
    // Stops the test on a wrong count, because the iterator range and the indices up to 8 below
    // would otherwise run past the end.
    ASSERT_EQ(lines.size(), 9u) << Eval<std::string>("log");
    // The range is half open and covers entries 1 to 6; entry 0 is only counted. The target goes
    // back to the screen after the camera has finished, before the temporary is requested.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 7),
              (std::vector<std::string>{"camera-begin RigCamera -> Portrait", "target Portrait", "camera-end RigCamera",
                                        "target screen", "temporary-get TempBuffer 1 32x16", "target TempBuffer 1 32x16"}));
    // The blit keeps the material as it was at the call: the spread of 1.5, the source as main texture.
    EXPECT_TRUE(bindings_test::Contains(lines[7], "blit Portrait -> TempBuffer 1 32x16 material Blur pass 2 "));
    EXPECT_TRUE(bindings_test::Contains(lines[7], R"("_Spread":1.5)"));
    // The script never sets _MainTex; the blit supplies it from its source, together with the tag
    // the source carried at that moment.
    EXPECT_TRUE(bindings_test::Contains(lines[7], R"("_MainTex":{"tag":"camera:RigCamera","texture":"Portrait"})"));
    EXPECT_EQ(lines[8], "temporary-release TempBuffer 1 32x16");
    EXPECT_TRUE(bindings_test::Contains(Eval<std::string>("json"), R"("kind":"blit")"));
    // The camera filled its target, and the blit carried the pixels into the temporary.
    auto* tmp = Global<engine::RenderTexture*>("tmp");
    // The script's handle still leads to the texture after ReleaseTemporary, which the pixel check
    // depends on.
    ASSERT_NE(tmp, nullptr);
    // The temporary is 32 by 16, so (31, 15) is the last pixel in both directions and shows that
    // the blit reached the far corner.
    EXPECT_EQ(tmp->pixels().Get(31, 15), (engine::Color{1, 0, 0, 1}));
}

TEST_F(EngineRenderScript, CamerasMaterialsAndTheDeviceFromScripts) {
    // Each group of conditions is folded into one global, so a failure below names the group but
    // not the condition. CopyFrom takes over the camera's settings but not its hideFlags. A
    // material made from another carries its queue, integers, matrices and texture offset and
    // scale, yet stays a separate object. A matrix that was never set reads as identity, and the
    // translation of 7 along z arrives in m23.
    ASSERT_EQ(Error(R"LUA(
        local a = Engine.SceneObject.New("A"):AddComponent("Engine.Camera")
        local b = Engine.SceneObject.New("B"):AddComponent("Engine.Camera")
        a.depth = 3
        a.cullingMask = 8
        a.allowHDR = false
        a.useOcclusionCulling = false
        a.depthTextureMode = Engine.DepthTextureMode.Depth
        a.rect = Engine.Rect.New(0, 0, 0.5, 1)
        a.hideFlags = Engine.HideFlags.HideAndDontSave
        b:CopyFrom(a)
        copied = b.depth == 3 and b.cullingMask == 8 and not b.allowHDR and not b.useOcclusionCulling
            and b.depthTextureMode == Engine.DepthTextureMode.Depth and b.rect.width == 0.5
            and b.hideFlags == Engine.HideFlags.None
        hidden = a.hideFlags == Engine.HideFlags.HideAndDontSave
        current = Engine.Camera.current == nil

        local shader = Engine.Shader.Find("no such shader")
        local m = Engine.Material.New("Kiv/Tint")
        m.renderQueue = 3001
        m:SetInt("_Steps", 4)
        m.mainTextureOffset = Vector2.New(0.25, 0)
        m.mainTextureScale = Vector2.New(2, 2)
        m:SetMatrix("_Warp", Engine.Matrix4x4.TRS(Vector3.New(0, 0, 7), Quaternion.identity, Vector3.one))
        local copy = Engine.Material.New(m)
        materials = copy.renderQueue == 3001 and copy:GetInt("_Steps") == 4 and copy.mainTextureOffset.x == 0.25
            and copy:GetTextureScale("_MainTex").y == 2 and copy ~= m and shader == nil
            and copy:GetMatrix("_Warp").m23 == 7 and m:GetMatrix("_Unset") == Engine.Matrix4x4.identity

        Engine.TestRender.SetImageEffectsSupported(false)
        Engine.TestRender.SetFormatSupported(Engine.RenderTextureFormat.ARGBHalf, false)
        Engine.TestRender.SetShaderLevel(50)
        device = not Engine.SystemInfo.supportsImageEffects
            and not Engine.SystemInfo.SupportsRenderTextureFormat(Engine.RenderTextureFormat.ARGBHalf)
            and Engine.SystemInfo.SupportsRenderTextureFormat(Engine.RenderTextureFormat.Depth)
            and Engine.SystemInfo.graphicsShaderLevel == 50 and not Engine.SystemInfo.supportsComputeShaders
    )LUA"),
              "");
    EXPECT_TRUE(Eval<bool>("copied"));
    EXPECT_TRUE(Eval<bool>("hidden"));
    EXPECT_TRUE(Eval<bool>("current"));
    EXPECT_TRUE(Eval<bool>("materials"));
    EXPECT_TRUE(Eval<bool>("device"));
    struct Case {
        const char* code;
        const char* error;
    };
    // A zero width and a width of 100000 lie on either side of the accepted 1 to 16384. The last
    // case calls CopyFrom with a dot and passes the camera itself, so the nil is the argument and
    // not the receiver.
    for (const Case& c : {Case{"Engine.RenderTexture.New(0, 4, 0)", "the size must be 1 to 16384, not 0x4"},
                          Case{"Engine.RenderTexture.GetTemporary(8, 100000)", "the size must be 1 to 16384"},
                          Case{"Engine.Graphics.Blit(1)", "invalid arguments to method: Engine.Graphics.Blit"},
                          Case{"Engine.Camera.CopyFrom(Engine.SceneObject.New():AddComponent('Engine.Camera'), nil)",
                               "the camera is nil"}}) {
        EXPECT_TRUE(bindings_test::Contains(Error(c.code), c.error)) << c.code;
    }
}

// A plain TEST without the fixture, so nothing turns the switch on before the state is bound.
// Checking that Engine.Graphics exists rules out that the module is missing merely because the
// binding failed as a whole.
TEST(EngineRenderScriptModule, TheTestRenderModuleIsLeftOutUnlessTurnedOn) {
    auto L = bindings_test::NewBoundState();
    L->DoString("absent = Engine.TestRender == nil and Engine.Graphics ~= nil");
    lua_getglobal(L->L(), "absent");
    // If the chunk had failed, absent would be nil, which converts to false, so the test fails in
    // that case too.
    EXPECT_TRUE(lua_toboolean(L->L(), -1));
    // Takes off the value that lua_getglobal pushed, leaving the stack balanced.
    lua_pop(L->L(), 1);
}

}  // namespace
