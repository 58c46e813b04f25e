// Scripts reach the skeletal characters through the real bindings: a character's notifications
// reach a script listener with its table, the last registration wins, scripts subscribe to the
// animation state themselves, and the override renderer's copy takes script values (matrices too).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "presentation/ScriptFixture.h"
#include "presentation/SkeltaActionEventHandler.h"
#include "presentation/SkeltaOverrideRenderer.h"

namespace {

// Drives the skeletal character, its action listener and its override renderer from script code,
// through the registered bindings. The fixture's script builds the character once per test and
// leaves it in script globals. Later chunks act on those globals, and the C++ side advances frames
// and reads results back as text. Variables declared local in a chunk are gone for later chunks,
// so what a test checks afterwards has to be global.
class SkeltaScript : public presentation_test::ScriptTest {
protected:
    void SetUp() override {
        // The base call creates the script state, so it has to come before the first chunk.
        ScriptTest::SetUp();
        // A character with a clip keyed twice, one key without a string.
        L->DoString(R"(
            data = Skelta.SkeletonData.New("hero")
            local attack = data:AddAnimation("attack", 0.1)
            attack:AddEvent(0.05, "hit")
            attack:AddEvent(0.05, "sound", "slash")
            data:SetBounds(Vector3.New(0, 1, 0), Vector3.New(2, 4, 0))
            hero = Engine.SceneObject.New("hero")
            skeleton = hero:AddComponent("Skelta.Runtime.SkeletonAnimation")
            skeleton.skeletonData = data
            heard = {}
        )");
    }
    void TearDown() override {
        // Script assignments reach the C++ static strings, which outlive the script state, so they
        // are restored here for the next test.
        Kiv::SkeltaActionEventHandler::ACTIONSTART = "actionStart";
        Kiv::SkeltaOverrideRenderer::dissolveRangePropName = "_DissolveRange";
        ScriptTest::TearDown();
    }
};

TEST_F(SkeltaScript, ACharactersNotificationsReachTheLastScriptListenerWithItsTable) {
    // The first handler has no table and is replaced by the second, whose table arrives as self.
    // The counting function is kept in one local, because unsubscribing must pass the same
    // function value that was added.
    L->DoString(R"(
        handler = hero:AddComponent("Kiv.SkeltaActionEventHandler")
        handler:AddActionEventListener(function(a, e, p) heard[#heard + 1] = "typed " .. e end)
        local owner = {name = "panel"}
        handler:AddActionEventListener(function(self, a, e, p)
            heard[#heard + 1] = self.name .. ":" .. a .. "/" .. e .. "/" .. p
        end, owner)
        Kiv.SkeltaActionEventHandler.ACTIONSTART = "go"
        -- the platform's own subscription, beside the component's
        starts = 0
        local count = function(entry) starts = starts + 1 end
        skeleton.AnimationState.Start = skeleton.AnimationState.Start + count
        unsubscribe = function() skeleton.AnimationState.Start = skeleton.AnimationState.Start - count end
        updates = 0
        skeleton.UpdateLocal = skeleton.UpdateLocal + function(s) if s == skeleton then updates = updates + 1 end end
    )");
    // Starts the listener before the first animation is set; otherwise that start would go
    // unheard. It also accounts for one of the updates counted below.
    Frame();
    // No time passes between the two calls, so the first entry is replaced before it reaches a
    // key. It adds a start, but no keyed event and no completion.
    L->DoString(R"(
        entry = skeleton.AnimationState:SetAnimation(0, "attack", false)
        unsubscribe()
        skeleton.AnimationState:SetAnimation(0, "attack", false)
    )");
    Frames(10, 0.02);
    EXPECT_EQ(Eval("table.concat(heard, ',')"),
              "panel:attack/go/,panel:attack/go/,panel:attack/hit/,panel:attack/sound/slash,"
              "panel:attack/actionComplete/");
    // The script's own subscription was removed between the two starts, while the listener heard
    // both.
    EXPECT_EQ(Eval("starts"), "1");
    // One single frame plus ten more give 11 updates.
    EXPECT_EQ(Eval("updates"), "11");
    // The script still holds the first entry, which stays readable after a second one took its
    // place.
    EXPECT_EQ(Eval("entry.Animation.Name .. ' ' .. entry.TrackIndex .. ' ' .. tostring(entry.Loop)"), "attack 0 false");
    EXPECT_EQ(Eval("Kiv.SkeltaActionEventHandler.ACTIONCOMPLETE"), "actionComplete");
    EXPECT_TRUE(bindings_test::Contains(Error("handler:AddActionEventListener()"),
                                        "invalid arguments to method: Kiv.SkeltaActionEventHandler.AddActionEventListener"));
    // An unknown animation name raises a script error that mentions the name.
    EXPECT_TRUE(bindings_test::Contains(Error("skeleton.AnimationState:SetAnimation(0, 'fly', true)"), "fly"));
}

TEST_F(SkeltaScript, TheOverrideRendererTakesScriptValuesOnItsCopy) {
    // No frame runs in this test, so the explicit mesh update builds the mesh and assigns the
    // atlas material. It has to come before the first read. The three values read before the first
    // setter show the original, without a copy.
    L->DoString(R"(
        atlas = Engine.Material.New("Skelta/Skeleton")
        atlas:SetFloat("_Fade", 0.5)
        atlas:SetMatrix("_Bend", Engine.Matrix4x4.TRS(Vector3.up, Quaternion.identity, Vector3.one))
        skeleton:SetAtlasMaterial(atlas)
        skeleton.OnRebuild = skeleton.OnRebuild + function(r) rebuilt = r end
        skeleton:LateUpdateMesh()
        over = hero:AddComponent("Kiv.SkeltaOverrideRenderer")
        before = over:GetFloat("_Fade")
        bentBefore = over:GetMatrix("_Bend").m13
        copied = over.hasInstanceMaterial
        over:SetFloat("_Fade", 0.25)
        over:SetMatrix("_Bend", Engine.Matrix4x4.zero)
        over:EnableKeyword("DISSOLVE_ON", true)
        hero.transform.position = Vector3.New(0, 10, 0)
        over:UpdateWorldRangeY()
        range = over.instanceMaterial:GetVector(Kiv.SkeltaOverrideRenderer.dissolveRangePropName)
    )");
    EXPECT_EQ(Eval("rebuilt == skeleton"), "true");
    // The matrix moves by one unit up, and m13 holds the y part of a translation, hence 1.
    EXPECT_EQ(Eval("before .. ' ' .. bentBefore"), "0.5 1");
    EXPECT_EQ(Eval("copied"), "false");
    EXPECT_EQ(Eval("over.hasInstanceMaterial"), "true");
    EXPECT_EQ(Eval("over:GetFloat('_Fade') .. ' ' .. atlas:GetFloat('_Fade')"), "0.25 0.5");
    EXPECT_EQ(Eval("over:IsKeywordEnabled('DISSOLVE_ON')"), "true");
    EXPECT_EQ(Eval("over:GetMatrix('_Bend') == Engine.Matrix4x4.zero and atlas:GetMatrix('_Bend').m13 == 1"), "true");
    // The position is 10 and the mesh top lies at 1 + 4 / 2 = 3 above it, so the range is 10 to
    // 13.
    EXPECT_EQ(Eval("range.x .. ' ' .. range.y"), "10 13");
    EXPECT_EQ(Eval("over.theRenderer == hero:GetComponent('Engine.MeshRenderer')"), "true");

    L->DoString("bare = Engine.SceneObject.New('bare'):AddComponent('Kiv.SkeltaOverrideRenderer')");
    EXPECT_EQ(Eval("bare:GetMaterial()"), "false");
    struct Case {
        const char* code;
        const char* error;
    };
    // The first two calls fail because the object has no renderer. The third has one but passes a
    // vector where a matrix is required, so its error names the expected type.
    for (const Case& c : {Case{"bare:SetFloat('_Fade', 1)", "SetFloat"},
                          Case{"bare:SetMatrix('_Bend', Engine.Matrix4x4.identity)", "SetMatrix: the object has no renderer"},
                          Case{"over:SetMatrix('_Bend', Vector4.New(1, 0, 0, 0))", "Engine.Matrix4x4"}}) {
        // The second run of the chunk only happens when the check fails, to show the full error
        // text.
        EXPECT_TRUE(bindings_test::Contains(Error(c.code), c.error)) << c.code << ": " << Error(c.code);
    }
}

}  // namespace
