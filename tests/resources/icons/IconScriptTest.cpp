// Scripts drive snapshots, the texture helpers, the icon caches and the culling sprite loader
// through the binding registry and the delegate factory in a real state; icon bundles come from
// the packer's library through a web layer the test drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/AssetStore.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/Screen.h"
#include "engine/ScreenBuffer.h"
#include "resources/CullingSprite.h"
#include "resources/CullingSpriteCache.h"
#include "resources/DynImageCache.h"
#include "resources/IconTestSupport.h"
#include "resources/SnapshotTaker.h"
#include "startup/GameDevice.h"
#include "support/ScriptTestSupport.h"

namespace {

// Runs scripts against snapshots, texture helpers, icon caches and the culling sprite loader, with
// C++ supplying scene objects and bundles. Captures and loads finish later, so a test starts the
// work in one chunk, steps with Frame or Pump, and checks the outcome in another; whatever must
// survive between chunks is a Lua global. Error gives an empty string for a chunk that ran
// through, so a failed Lua assert shows up as its message. The caches, the screen and the running
// flag are shared, and TearDown puts them back once the state is gone.
class IconScripts : public restest::IconBundleTest {
protected:
    void SetUp() override {
        IconBundleTest::SetUp();
        // A full snapshot takes its size from here, hence the 6 x 4 expected by the scripts.
        engine::Screen::SetResolution(6, 4);
        engine::ScreenBuffer::Reset();
        L = bindings_test::NewBoundState();
    }
    void TearDown() override {
        // Closing the state first drops the script's own references and functions before the
        // caches are asked to release what is unused.
        L.reset();
        Framework::DynImageCache::Instance().ReleaseAllUnused();
        CullingSpriteCache::Instance().ReleaseAllUnused();
        Framework::GameDevice::isRunning = false;
        engine::ScreenBuffer::Reset();
        engine::Screen::SetResolution(1280, 720);
        IconBundleTest::TearDown();
    }
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // Passing the value as a global avoids escaping it inside a chunk, and the explicit length
    // keeps it whole even with zero bytes in it.
    void SetGlobal(const char* name, const std::string& value) {
        lua_pushlstring(L->L(), value.data(), value.size());
        lua_setglobal(L->L(), name);
    }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(IconScripts, ASnapshotReachesBothCallbacksAndIsSavedAsAJpeg) {
    // The component has to be in the scene before the chunk runs, since the script asserts that
    // the singleton exists and then uses its instance.
    engine::SceneObject::Create("Start")->AddComponent<Framework::SnapshotTaker>();
    engine::ScreenBuffer::SetPixel(0, 0, {1, 1, 1, 1});
    const std::string path = (dir / "persistent/share.jpg").string();
    SetGlobal("PATH", path);
    // The two calls use different callback forms, a plain function and a function with a self
    // table. These are kept apart, so both are told; two requests of the same form would leave
    // only the later one.
    ASSERT_EQ(Error(R"(
        local ST = Framework.SnapshotTaker
        assert(Framework.SingletonScenelet_Framework_SnapshotTaker.Exists)
        local taker = ST.Instance
        order = {}
        taker:TakeSnapshot(function(tex) order[#order + 1] = 'framework'; first = tex end)
        taker:TakeSnapshot(function(self, tex) order[#order + 1] = 'script ' .. self.name; second = tex end, {name = 'panel'})
    )"), "");
    // Nothing is captured until the frame ends, so the order and the texture can be checked only
    // after this step.
    Frame();
    // The plain callback runs first, and both receive one and the same texture. Saving it also
    // destroys it, so its size has to be read before the save.
    ASSERT_EQ(Error(R"(
        assert(#order == 2 and order[1] == 'framework' and order[2] == 'script panel', table.concat(order, ','))
        assert(first == second and first.width == 6 and first.height == 4)
        Framework.TextureUtil.SaveTextureToPath(first, PATH)
    )"), "");
    engine::Texture2D back;
    ASSERT_TRUE(back.LoadImage(restest::ReadBytes(path)));
    EXPECT_EQ(back.width(), 6);
    // The threshold leaves room for JPEG loss: the single white pixel has black neighbours and
    // does not come back exactly white.
    EXPECT_GT(back.GetPixel(0, 0).r, 0.8f);
    EXPECT_NE(Error("return first.width"), "");  // destroyed by the save

    // A camera capture from scripts, and the texture helpers.
    auto* camera = engine::SceneObject::Create("Cam")->AddComponent<engine::Camera>();
    camera->SetBackgroundColor({0, 0, 1, 1});
    kivtest::SetGlobalObject(*L, "cam", camera);
    // The texture is as large as the rectangle, 3 x 2, and not as large as the screen.
    ASSERT_EQ(Error(R"(
        Framework.SnapshotTaker.Instance:CaptureCamera(cam, Engine.Rect.New(0, 0, 3, 2), function(tex) shot = tex end)
    )"), "");
    Frame();
    // Drawn at 1, 1, the 3 x 2 shot covers columns 1 to 3 and rows 1 to 2 of the 6 x 4 target, so
    // nothing is clipped. A shader nobody knows is nil, not an error.
    ASSERT_EQ(Error(R"(
        assert(shot.width == 3 and shot.height == 2)
        local big = Framework.TextureUtil.ScaleTexture(shot, 6, 4)
        assert(big.width == 6)
        Framework.TextureUtil.DrawTexture(shot, big, 1, 1)
        assert(Framework.ShaderCache.Find('No/Such') == nil)
    )"), "");
    EXPECT_NE(Error("Framework.SnapshotTaker.Instance:TakeSnapshot()")
                  .find("invalid arguments to method: Framework.SnapshotTaker.TakeSnapshot"),
              std::string::npos);
}

TEST_F(IconScripts, DynImageCacheFromScripts) {
    Serve("icons/gem", 12, 6);
    kivtest::SetGlobalObject(*L, "image", engine::SceneObject::Create("icon")->AddComponent<engine::Image>());
    // New makes a separate cache, while both routes to Instance lead to the shared one. The size
    // callback stays silent here because the bundle has not arrived yet.
    ASSERT_EQ(Error(R"(
        local C = Framework.DynImageCache
        cache = C.Instance
        assert(Framework.Singleton_Framework_DynImageCache.Exists)
        assert(Framework.Singleton_Framework_DynImageCache.Instance == cache)
        assert(C.New() ~= cache)
        sizes = {}
        cache:SetImage(image, 'icons/gem', function(w, h) sizes[#sizes + 1] = w .. 'x' .. h end)
        assert(#sizes == 0)
    )"), "");
    Pump();
    // After the clear, the second SetImage enables the image without another Pump, so the icon
    // comes from the cache. The release that follows must raise no error while the image is
    // showing that icon.
    ASSERT_EQ(Error(R"(
        assert(#sizes == 1 and sizes[1] == '12x6', tostring(sizes[1]))
        assert(image.enabled and image.sprite ~= nil)
        cache:ClearImage(image)
        assert(not image.enabled and image.sprite == nil)
        cache:SetImage(image, 'icons/gem')
        assert(image.enabled)
        cache:ReleaseAllUnused()
    )"), "");
    EXPECT_NE(Error("cache:SetImage(image)").find("invalid arguments to method: Framework.DynImageCache.SetImage"), std::string::npos);
    EXPECT_NE(Error("Framework.DynImageCache.New(1)").find("invalid arguments to ctor method: Framework.DynImageCache.New"),
              std::string::npos);
    EXPECT_NE(Error("CullingSpriteCache.New(1)").find("invalid arguments to ctor method: CullingSpriteCache.New"), std::string::npos);
    EXPECT_NE(Error("CullingSpriteCache.Instance:SetImage(1, 2, 3, 4)").find("invalid arguments to method: CullingSpriteCache.SetImage"),
              std::string::npos);
    EXPECT_EQ(Eval("Framework.Singleton_CullingSpriteCache.Instance == CullingSpriteCache.Instance"), "true");
}

TEST_F(IconScripts, CullingSpriteLoadFromScripts) {
    // TearDown sets this back to false, so it holds for this test only.
    Framework::GameDevice::isRunning = true;
    Serve("bg/hall", 40, 20);
    auto* object = engine::SceneObject::Create("Hall");
    object->AddComponent<engine::RectTransform>();
    object->AddComponent<CullingSprite>();
    kivtest::SetGlobalObject(*L, "go", object);
    // Get hands out one loader per object, however often it is called. SetImage creates the
    // culling sprite at once, but its sprite stays nil until the bundle is there.
    ASSERT_EQ(Error(R"(
        load = CullingSpriteLoad.Get(go)
        assert(CullingSpriteLoad.Get(go) == load)
        load.bgUrl = 'bg/elsewhere'   -- only the field: nothing loads
        assert(load.bgUrl == 'bg/elsewhere')
        told = {}
        local panel = {name = 'panel'}
        load:SetImage('bg/hall', function(self, w, h) told[#told + 1] = self.name .. ' ' .. w .. 'x' .. h end, panel,
                      Vector2.New(5, 0), 2)
        assert(load.cullingSprite ~= nil and load:GetSprite() == nil)
    )"), "");
    Pump();
    // Setting the path already shown does not call the new function, so told stays at one entry.
    // Going through the cache after a clear does call back, and within the call itself. The last
    // path is never served, which leaves its function waiting for the destruction below.
    ASSERT_EQ(Error(R"(
        assert(#told == 1 and told[1] == 'panel 40x20', tostring(told[1]))
        assert(load:GetSprite() ~= nil)
        load:SetImage('bg/hall', function() told[#told + 1] = 'again' end)
        assert(#told == 1)
        -- the graphic the loader hands out goes back into the cache as itself
        local seen
        CullingSpriteCache.Instance:ClearCullingSprite(load.cullingSprite)
        assert(load:GetSprite() == nil)
        CullingSpriteCache.Instance:SetImage(load.cullingSprite, 'bg/hall', function(w, h) seen = w end)
        assert(seen == 40 and load:GetSprite() ~= nil, tostring(seen))  -- cached: told at once
        -- a second path whose script function is still waiting when the object goes
        load:SetImage('bg/never', function() end, nil, Vector2.New(0, 0), 1)
    )"), "");
    EXPECT_NE(Error("load:SetImage()").find("invalid arguments to method: CullingSpriteLoad.SetImage"), std::string::npos);
    // Cleared so that the count below covers only what the destruction logs.
    log->Clear();
    engine::Object::Destroy(object);
    Frame();
    // The waiting function is reported exactly once, with the object's name in the line; the
    // finished load of bg/hall adds no line of its own.
    EXPECT_EQ(log->Errors("CullingSpriteLoad.onBGLoaded    Hall    Need lua Exec Unbind"), 1);
}

}  // namespace
