// Scripts take over a camera's post-render step through PostEffectComponent and open a popup with
// a blurred background through Kiv.BlurEffectRawImage, against the real wrappers; what the frames
// rendered is read back from the render log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/RenderLog.h"
#include "engine/Screen.h"
#include "presentation/EffectsScriptFixture.h"

namespace {

using engine::RenderLog;
using Kind = engine::RenderLogEntry::Kind;

// Each test runs a script chunk, steps frames and then reads the outcome twice: from the render
// log through Blits(), and from the script's own globals through Eval(). The chunks share one
// script state, so what a later chunk or an Eval() needs (post, owner, image, blur, notice) is a
// global, while locals end with their chunk. The base SetUp has to come first, as it resets the
// render state and adds the shaders the effects look up.
class EffectsScript : public presentation_test::EffectsScript {
protected:
    void SetUp() override {
        presentation_test::EffectsScript::SetUp();
        // The popup test's texture size derives from this resolution: 1280x720 divided by 4 is
        // 320x180.
        engine::Screen::SetResolution(1280, 720);
    }
    // The blits of the frame, as "<material>:<pass> -> <destination>".
    static std::vector<std::string> Blits() {
        std::vector<std::string> out;
        for (const auto& e : RenderLog::Of(Kind::Blit)) {
            out.push_back(e.material + ":" + std::to_string(e.pass) + " -> " + e.destination);
        }
        return out;
    }
};

TEST_F(EffectsScript, APostEffectHandlerBlitsThroughItsOwnMaterialUntilItIsDropped) {
    // The material's name is set because Blits() prints it. The owner table comes back as the
    // handler's first argument, ahead of the two images, and a nil destination stands for the
    // screen.
    L->DoString(R"LUA(
        local go = Engine.SceneObject.New("Main")
        go:AddComponent("Engine.Camera")
        post = go:AddComponent("PostEffectComponent")
        tint = Engine.Material.New("Kiv/Tint")
        tint.name = "tint"
        owner = {calls = 0}
        post:RegisterOnRenderImage(function(self, source, destination)
            self.calls = self.calls + 1
            self.got = tostring(source ~= nil) .. " " .. tostring(destination == nil)
            Engine.Graphics.Blit(source, destination, tint, 0)
        end, owner)
    )LUA");
    Frame();
    EXPECT_EQ(Eval("owner.calls .. ' ' .. owner.got"), "1 true true") << "the table first, then the images";
    EXPECT_EQ(Blits(), (std::vector<std::string>{"tint:0 -> screen"}));

    // A handler that does nothing leaves the image unwritten; without one it is copied through.
    L->DoString("post:RegisterOnRenderImage(function() end)");
    // Registering again replaces the earlier handler instead of adding to it: no tint blit
    // appears, and owner.calls is still 1 at the end.
    Frame();
    EXPECT_TRUE(Blits().empty());
    L->DoString("post:Unregister()");
    Frame();
    ASSERT_EQ(Blits().size(), 1u);
    // Only the ending is pinned, since the copy's material name does not matter here. The suffix
    // is 13 characters long, so it must start at size - 13; with an empty material name both sides
    // are 0.
    EXPECT_EQ(Blits()[0].rfind(":-1 -> screen"), Blits()[0].size() - 13) << Blits()[0];
    EXPECT_EQ(Eval("owner.calls"), "1");
    EXPECT_EQ(Eval("post == post and tostring(post):find('PostEffectComponent') ~= nil"), "true");
}

TEST_F(EffectsScript, AScriptOpensAPopupWithABlurredBackground) {
    // The tagged camera and the layers are built before the blur component, whose uiCamera is
    // already read in this same chunk. The settings string is also taken before TintAmt changes,
    // so it holds the values from waking.
    L->DoString(R"LUA(
        local function element(name, parent)
            local o = Engine.SceneObject.New(name)
            if parent then o.transform:SetParent(parent.transform, false) end
            local r = o:AddComponent("Engine.RectTransform")
            r.anchorMin = Vector2.New(0, 0)
            r.anchorMax = Vector2.New(1, 1)
            return o
        end
        local uiCamera = Engine.SceneObject.New("UICamera")
        uiCamera.tag = "UICamera"
        camera = uiCamera:AddComponent("Engine.Camera")
        local root = element("UIROOT")
        root:AddComponent("Engine.Canvas")
        local layers = {}
        for _, name in ipairs({"POPUP", "POPUPTOP", "NOTIFY", "NOTIFYTOP", "TOP"}) do layers[name] = element(name, root) end
        notice = element("notice", layers.NOTIFY)

        local bg = element("background", layers.POPUP)
        image = bg:AddComponent("Engine.UI.RawImage")
        blur = bg:AddComponent("Kiv.BlurEffectRawImage")
        element("window", layers.POPUP)
        settings = table.concat({tostring(blur.uiCamera == camera), blur.ToRTSizePer, blur.ToBlurSpread,
                                 blur.TintAmt, blur.Toiterations, tostring(blur.Color.a)}, " ")
        blur.TintAmt = 0.5
    )LUA");
    EXPECT_EQ(Eval("settings"), "true 4 -1 0.25 3 1");
    EXPECT_EQ(Eval("blur.TintAmt"), "0.5");
    // Several frames pass so that the image is shown to wait for the notice to go, not merely for
    // a frame or two.
    Frames(3);
    EXPECT_EQ(Eval("image.enabled"), "false") << "the notification above holds it";
    // Deactivating the notice is enough to release the image on the next frame; it need not be
    // destroyed.
    L->DoString("notice:SetActive(false)");
    Frame();
    EXPECT_EQ(Eval("image.enabled"), "true");
    EXPECT_EQ(Eval("image.texture.width .. 'x' .. image.texture.height"), "320x180");
    // The shared tint material took the settings the raw image had when it woke.
    EXPECT_EQ(Eval("image.material:GetFloat('_TintAmt')"), "0.25");
}

}  // namespace
