// Scripts drive the rigs through the real bindings: an image borrows a rig, shows a target and
// moves the rig camera, gives the rig back and gets the pooled one again; the refused argument
// counts and a direct rig.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "presentation/ScriptFixture.h"

namespace {

using PhotoScript = presentation_test::ScriptTest;

// Runs Lua chunks against the bound photo classes and then evaluates expressions on what they left
// behind. Values needed afterwards are script globals, since locals end with their chunk, and Eval
// returns results as text. The first test uses the shared cache, while the second makes a cache of
// its own and checks that the shared one is untouched.
TEST_F(PhotoScript, AnImageBorrowsShowsAndGetsItsPooledRigBack) {
    L->DoString(R"(
        local cache = Framework.Singleton_Framework_PhotoProducerCache.Instance
        cache:SetCullingLayer(8)
        cache:SetCapacity(64, 32, 1)
        local go = Engine.SceneObject.New("portrait")
        go:AddComponent("Engine.RectTransform")
        photo = Framework.PhotoBase.Add(go)
        same = Framework.PhotoBase.Add(go) == photo
        photo:TurnOn(63.5, 32)
        rig = photo.producer
        model = Engine.SceneObject.New("model")
        photo:ShowTarget(model, true)
        photo:SetCameraPosition(0, 1, -4)
        photo:SetCameraRotation(0, 180, 0)
        photo:TurnOff()
        off = photo.IsOn
        photo:TurnOn(64, 32)
        back = photo.producer == rig
    )");
    EXPECT_EQ(Eval("same"), "true");
    EXPECT_EQ(Eval("off"), "false");
    EXPECT_EQ(Eval("back"), "true");
    // 63.5 rounds up to 64, so the first TurnOn and the later one for 64 x 32 meet the same pool
    // slot.
    EXPECT_EQ(Eval("rig.renderTexture.width .. 'x' .. rig.renderTexture.height"), "64x32");
    EXPECT_EQ(Eval("model.layer"), "8");
    EXPECT_EQ(Eval("model.transform.parent == rig.targetContainer.transform"), "true");
    EXPECT_EQ(Eval("rig.rtCamera.transform.localPosition.z"), "-4");
    // TurnOff had switched the root off; borrowing the rig again turned it back on.
    EXPECT_EQ(Eval("rig.producerContainer.activeSelf"), "true");
    EXPECT_EQ(Eval("Framework.Singleton_Framework_PhotoProducerCache.Exists"), "true");
}

TEST_F(PhotoScript, WrongArgumentCountsAndOperationsWithoutARigAreScriptErrors) {
    L->DoString(R"(
        photo = Framework.PhotoBase.Add(Engine.SceneObject.New("image"))
    )");
    // TurnOn takes no size or both sides, so a single number matches no overload.
    EXPECT_TRUE(bindings_test::Contains(Error("photo:TurnOn(1)"), "invalid arguments to method: Framework.PhotoBase.TurnOn"));
    // Five arguments are one short of the constructor used further down, which gets the sample
    // count as its sixth.
    EXPECT_TRUE(bindings_test::Contains(Error("Framework.PhotoProducer.New(8, 8, 0, 16, 0)"),
                                        "invalid arguments to ctor method: Framework.PhotoProducer.New"));
    EXPECT_TRUE(bindings_test::Contains(Error("photo:RemoveAllTargets()"), "RemoveAllTargets"));
    // The count is right here, but the object has no RectTransform; the C++ exception reaches the
    // script as an error.
    EXPECT_TRUE(bindings_test::Contains(Error("photo:TurnOn()"), "TurnOn"));

    L->DoString(R"(
        local own = Framework.PhotoProducerCache.New()
        own:SetCullingLayer(40)
        layer = own:GetCullingLayer()
        direct = Framework.PhotoProducer.New(16, 8, 256, 16, Engine.RenderTextureFormat.ARGB32, 2)
        nothing = own:Fetch(0, 8)
    )");
    EXPECT_EQ(Eval("layer"), "40");
    EXPECT_EQ(Eval("direct.rtCamera.cullingMask"), "256");
    // The null for an empty size arrives in Lua as nil, which a script can test for.
    EXPECT_EQ(Eval("nothing"), "nil");
    // The layer 40 was set on the script's own cache and must not leak into the shared one.
    EXPECT_EQ(Eval("Framework.Singleton_Framework_PhotoProducerCache.Instance:GetCullingLayer()"), "0");
    // This rig came from no cache, so nothing else gives its parts back.
    L->DoString("direct:Dispose()");
}

}  // namespace
