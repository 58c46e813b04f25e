// The image loaders as scripts use them, over icon bundles written by the packer's library: the
// overloads by argument count, the two listener kinds and the unbind lines.
#include <gtest/gtest.h>

#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/Image.h"
#include "resources/DynImageCache.h"
#include "resources/IconTestSupport.h"
#include "resources/WWWImageCache.h"
#include "startup/GameDevice.h"
#include "support/ScriptTestSupport.h"
#include "ui/widgets/ImageLoaders.h"
#include "ui/widgets/WidgetTypes.h"

namespace {

// Drives the image loaders from Lua against a bound state, with one host-side Image exposed to the
// scripts as the global go. Scripts attach listeners and start requests, Pump or Frames on the
// host side lets loads and destruction proceed, and the results are read back through script
// asserts, the Image itself and the error log. The icon cache is a singleton and the running flag
// is static, so TearDown clears both for the next test.
class LoaderScripts : public restest::IconBundleTest {
protected:
    void SetUp() override {
        IconBundleTest::SetUp();
        Kiv::RegisterWidgetTypes();
        L = bindings_test::NewBoundState();
        image = engine::SceneObject::Create("bg")->AddComponent<engine::Image>();
        kivtest::SetGlobalObject(*L, "go", &image->sceneObject());
    }
    void TearDown() override {
        // The Lua state goes before the icon cache is emptied and reset, and the base fixture is
        // torn down last.
        L.reset();
        Framework::GameDevice::isRunning = false;
        Framework::DynImageCache::Instance().ReleaseAllUnused();
        Framework::DynImageCache::Instance().ResetForTesting();
        IconBundleTest::TearDown();
    }
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }

    std::unique_ptr<lunex::LuaState> L;
    engine::Image* image = nullptr;
};

// The second SetImage replaces the path before anything has loaded, so both listeners report 32x4,
// the size of icons/b, and icons/a never shows. A function passed alone receives just the size;
// one passed with a table receives that table as self first, which is where 'panel' comes from.
TEST_F(LoaderScripts, ListenersOfBothKindsHearTheLastPathHostFirst) {
    Serve("icons/a", 16, 8);
    Serve("icons/b", 32, 4);
    ASSERT_EQ(Error(R"(
        calls = {}
        bg = Framework.ImageBigBG.Get(go)
        assert(Framework.ImageBigBG.Get(go) == bg and bg.image ~= nil)
        bg:SetImage('icons/a', function(w, h) calls[#calls + 1] = 'host ' .. w .. 'x' .. h end)
        bg:SetImage('icons/b', function(self, w, h) calls[#calls + 1] = self.name .. ' ' .. w .. 'x' .. h end, {name = 'panel'})
        assert(bg.bgUrl == 'icons/b')
        local ok, err = pcall(bg.SetImage, bg, 'icons/c', 1, 2, 3)
        assert(not ok and tostring(err):find('invalid arguments to method: Framework.ImageBigBG.SetImage', 1, true), tostring(err))
        -- Writing the path only remembers it: a request for it is then a no-op.
        local iconObject = Engine.SceneObject.New('icon')
        iconObject:AddComponent('Engine.UI.Image')
        icon = Framework.ImageDynIcon.Get(iconObject)
        icon.bgUrl = 'icons/a'
        icon:SetImage('icons/a', function() calls[#calls + 1] = 'never' end)
    )"), "");
    Pump();
    // Besides the order, this proves that the icon's 'never' listener stayed silent, since its
    // path had already been written to bgUrl.
    EXPECT_EQ(Error(R"(assert(table.concat(calls, ',') == 'host 32x4,panel 32x4', table.concat(calls, ',')))"), "");
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->rect().width, 32);
    EXPECT_EQ(log->Errors(), 0);
}

TEST_F(LoaderScripts, DestroyingWithAScriptListenerStillBoundLogsTheUnbindLine) {
    Serve("icons/a", 16, 8);
    // Web pictures go through a cache that is a component, so it has to be in the scene before the
    // script asks for one.
    engine::SceneObject::Create("KIVStarter")->AddComponent<Framework::WWWImageCache>();
    Framework::GameDevice::isRunning = true;  // the unbind lines are written only in a running game
    ASSERT_EQ(Error(R"(
        Framework.ImageBigBG.Get(go):SetImage('icons/a', function() end, nil)
        Engine.SceneObject.New('www'):AddComponent('Engine.UI.Image')
        www = Framework.ImageWWW.Get(Engine.SceneObject.Find('www'))
        www:SetImage('http://127.0.0.1:1/unreachable.png', function() end)
    )"), "");
    Pump();  // the background fires and lets its function go
    // Nothing serves icons/never, so this listener is still bound when its loader is destroyed.
    // The web loader is in the same position because its address cannot be reached.
    ASSERT_EQ(Error(R"(
        Engine.SceneObject.New('img'):AddComponent('Engine.UI.Image')
        waiting = Framework.ImageDynIcon.Get(Engine.SceneObject.Find('img'))
        waiting:SetImage('icons/never', function() end, {})
        Engine.Object.Destroy(Framework.ImageBigBG.Get(go))
        Engine.Object.Destroy(waiting)
        Engine.Object.Destroy(www)
    )"), "");
    // Frames run between the Destroy calls and the log checks so that the destruction has taken
    // effect.
    Frames(2);
    EXPECT_EQ(log->Errors("ImageBigBG.onBGLoadedHandler"), 0) << "its listener had fired";
    EXPECT_EQ(log->Errors("ImageDynIcon.onBGLoadedHandler"), 1);
    EXPECT_EQ(log->Errors("ImageWWW.onBGLoaded"), 1);
}

}  // namespace
