// The script interface of the path helpers, the load mode and Resource, driven from real scripts
// against the real bindings.
#include <gtest/gtest.h>

#include "ResTestSupport.h"
#include "lunex/Exceptions.h"
#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"
#include "FakeWebLayer.h"
#include "ResScriptSupport.h"

namespace {

using Framework::FileUtils;
using Framework::Resource;
namespace fs = std::filesystem;

// Drives real script chunks in a fresh script state for each test and checks the outcome from both
// sides: as text read back from the script, and through C++ getters or the file system. SetUp
// builds the state on top of the base fixture and leaves short globals there, which the test
// chunks use without declaring them. The resource cache and the web layer are shared instances
// that outlive a state, so the tests that touch them reset them themselves.
class ScriptInterface : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        L = std::make_unique<lunex::LuaState>();
        restest::RegisterResourceWrappers(*L);
        L->DoString("FileUtils = Framework.FileUtils; Resource = Framework.Resource; RC = Framework.ResourceCache.Instance");
        // The push leaves the object on the Lua stack and lua_setglobal pops it, so the stack is
        // balanced again. RC:Init takes this object as its first argument.
        lunex::PushObject(L->L(), engine::SceneObject::Create("start"));
        lua_setglobal(L->L(), "startObject");
    }
    void TearDown() override {
        // The state goes before the base fixture, so whatever the scripts still hold is let go
        // while the fixture is still set up.
        L.reset();
        ResourceTest::TearDown();
    }
    // The value of a script expression, as text.
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // Only a ScriptException is turned into text; another exception type escapes and fails the
    // test. The marker for a clean run contains none of the fragments the tests look for, so a
    // chunk that unexpectedly succeeds fails both the comparisons and the searches.
    std::string ErrorOf(const std::string& chunk) {
        try {
            L->DoString(chunk);
        } catch (const lunex::ScriptException& e) {
            return e.what();
        }
        return "<no error>";
    }
    // Pushes the shared pointer itself, so the script works on the very resource the test holds
    // and can check afterwards.
    void SetGlobal(const char* name, const std::shared_ptr<Resource>& res) {
        lunex::PushShared(L->L(), res);
        lua_setglobal(L->L(), name);
    }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(ScriptInterface, FileUtilsFromScripts) {
    L->DoString("FileUtils.Instance:Init()");
    EXPECT_EQ(Eval("FileUtils.Exists"), "true");
    EXPECT_EQ(Eval("FileUtils.PackageResRootPath"), FileUtils::PackageResRootPath());
    EXPECT_EQ(Eval("FileUtils.DirectRootPath"), "Assets/GameAssets/");
    EXPECT_EQ(Eval("FileUtils.LunexScriptsBundle_64"), "luascripts/64/lunex.data");
    EXPECT_EQ(Eval("FileUtils.Extension_Texture[1]"), ".png");
    // Two layers of escaping: four backslashes here are two in the chunk and one in the Lua
    // string, so the call receives a\b.
    EXPECT_EQ(Eval("FileUtils.UnifyPath('a\\\\b')"), "a/b");
    // The extension runs from the dot to the end of the text, even across a slash.
    EXPECT_EQ(Eval("FileUtils.GetFileExtention('a.b/c')"), ".b/c");
    // The extension is matched without regard to case, and one with no asset type gives nil rather
    // than an error.
    EXPECT_EQ(Eval("FileUtils.GetAssetTypeByExtension('x.PNG')"), "Engine.Texture2D");
    EXPECT_EQ(Eval("FileUtils.GetAssetTypeByExtension('x.json')"), "nil");
    // With the path alone, .data is appended; with 2 as the second argument the file keeps its own
    // extension.
    EXPECT_EQ(Eval("FileUtils.FullPathForFile('ui/login')"), "jar:file://" + FileUtils::PackageResRootPath() + "ui/login.data");
    EXPECT_EQ(Eval("FileUtils.FullPathForFile('cfg/a.txt', 2)"), "jar:file://" + FileUtils::PackageResRootPath() + "cfg/a.txt");
    L->DoString("FileUtils.Instance:SetLocalNew('ui/a')");
    EXPECT_EQ(Eval("FileUtils.Instance:IsLocalNew('ui/a')"), "true");

    // Writable roots; the remote root keeps to the safe schemes.
    L->DoString("FileUtils.SetRemoteResRootPath('https://cdn.example.com/res')");
    // The setter adds the separator and the platform folder: .../res becomes .../res/Android/.
    EXPECT_EQ(Eval("FileUtils.RemoteResRootPath"), "https://cdn.example.com/res/Android/");
    L->DoString("FileUtils.RemoteResRootPath = 'http://cdn.example.com/'");
    // The http address is dropped silently: the assignment raises no script error and the earlier
    // value stays.
    EXPECT_EQ(Eval("FileUtils.RemoteResRootPath"), "https://cdn.example.com/res/Android/");
    L->DoString("FileUtils.LocalResRootPath = '/tmp/elsewhere/'");
    EXPECT_EQ(FileUtils::LocalResRootPath(), "/tmp/elsewhere/");
    EXPECT_NE(ErrorOf("FileUtils.DirectRootPath = 'x'"), "<no error>");

    // Files.
    const std::string base = dir.str() + "/lua";
    // The folder a does not exist yet, so the write has to create it.
    L->DoString("FileUtils.WriteFile('abc', '" + base + "/a/b.txt')");
    L->DoString("FileUtils.WriteFile('de', '" + base + "/a/b.txt', true)");
    // Three bytes written and two appended make 5; had the last argument been ignored, the file
    // would hold only the 2 of the second write.
    EXPECT_EQ(Eval("FileUtils.GetFileLength('" + base + "/a/b.txt')"), "5");
    L->DoString("FileUtils.CopyDirectory('" + base + "/a', '" + base + "/c')");
    EXPECT_TRUE(fs::exists(base + "/c/b.txt"));
    // The list names what survives, relative to the deleted folder: c stays with its content while
    // a is emptied.
    L->DoString("FileUtils.DeleteDirectory('" + base + "', false, {'/c'}, nil)");
    EXPECT_TRUE(fs::exists(base + "/c/b.txt"));
    EXPECT_FALSE(fs::exists(base + "/a/b.txt"));
    L->DoString("FileUtils.DeleteDirectory('" + base + "')");
    EXPECT_FALSE(fs::exists(base));
    // Failures that propagate become script errors; wrong argument lists are named.
    EXPECT_NE(ErrorOf("FileUtils.WriteFile('x', 'nofolder')").find("has no folder"), std::string::npos);
    EXPECT_NE(ErrorOf("FileUtils.FullPathForFile()").find("invalid arguments to method: Framework.FileUtils.FullPathForFile"),
              std::string::npos);
}

TEST_F(ScriptInterface, LoadModeEnumeration) {
    // The two values are obtained in different ways, so this needs equality by value; the next
    // check shows that unequal members do not compare equal.
    EXPECT_EQ(Eval("Framework.ResourceLoadMode.IntToEnum(2) == Framework.ResourceLoadMode.RemoteAssetBundle"), "true");
    EXPECT_EQ(Eval("Framework.ResourceLoadMode.Direct == Framework.ResourceLoadMode.AssetBundle"), "false");
}

TEST_F(ScriptInterface, ResourceFromScripts) {
    // Two retains and one release leave r at 1. The script never retains d, so its count of 1
    // comes from SetDependencies, which takes a reference on each dependency it is given.
    L->DoString(R"(
        r = Resource.New()
        r.RealPath = 'ui/a'; r.ResType = 2; r.IsDone = true
        r:SetText('hello')
        r:Retain(); r:Retain(); r:Release()
        d = Resource.New(); d.RealPath = 'fx/common'
        r:SetDependencies({d})
    )");
    EXPECT_EQ(Eval("r:GetText()"), "hello");
    EXPECT_EQ(Eval("r.IsSuccess"), "true");
    EXPECT_EQ(Eval("r.RefCount"), "1");
    EXPECT_EQ(Eval("d.RefCount"), "1");
    // A dependency is looked up by its RealPath, and the script gets back the same object it put
    // in.
    EXPECT_EQ(Eval("r:GetDependencies('fx/common') == d"), "true");
    EXPECT_EQ(Eval("r:GetDependencies().Length"), "1");
    EXPECT_EQ(Eval("r.bytesUnloaded"), "true");
    EXPECT_EQ(Eval("Resource.MAX_TRY_COUNT"), "3");
    EXPECT_EQ(Eval("r"), "Framework.Resource[ui/a,refCount=1,isDone=True]");
    // The second Destroy must change nothing: d drops from 1 to 0 once, and a repeated release
    // would take it below zero.
    L->DoString("r:Destroy(); r:Destroy()");
    EXPECT_EQ(Eval("d.RefCount"), "0");
    EXPECT_EQ(Eval("r.IsDestroy"), "true");
    EXPECT_EQ(Eval("r:GetText()"), "nil");
    EXPECT_NE(ErrorOf("r:GetAsset('a', 'Engine.Texture2D', 3)").find("invalid arguments to method: Framework.Resource.GetAsset"),
              std::string::npos);
    EXPECT_NE(ErrorOf("Resource.MAX_TRY_COUNT = 4"), "<no error>");

    // A bundle resource handed in from C++: named and main assets through the script.
    auto bundle = BundleResource("ui/login", {restest::TextAssetInput("assets/gameassets/ui/login.txt", "main"),
                                              restest::TextAssetInput("assets/gameassets/ui/other.txt", "other")});
    SetGlobal("b", bundle);
    EXPECT_EQ(Eval("b:GetMainAsset() ~= nil"), "true");
    // Assets are found by their path below assets/gameassets/, not by the full path they were
    // packed under.
    EXPECT_EQ(Eval("b:GetAsset('ui/other.txt') ~= nil"), "true");
    // An existing asset of another type is nil, just like an unknown name. Only a type name that
    // cannot be resolved is an error, as checked below.
    EXPECT_EQ(Eval("b:GetAsset('ui/other.txt', 'Engine.AudioClip') == nil"), "true");
    EXPECT_EQ(Eval("b:GetAsset('nosuch') == nil"), "true");
    EXPECT_EQ(Eval("b:GetAllAssets().Length"), "2");
    EXPECT_EQ(Eval("b.assetBundle ~= nil"), "true");
    EXPECT_NE(ErrorOf("b:GetAsset('ui/other.txt', 'No.Such.Type')").find("unknown asset type"), std::string::npos);
    // None of the lookups above took a reference, so a script that wants to keep the bundle has to
    // retain it.
    EXPECT_EQ(bundle->RefCount(), 0);
}

TEST_F(ScriptInterface, ResourceCacheFromScripts) {
    auto web = std::make_shared<restest::FakeWebLayer>();
    Framework::IBundleWebLayer::SetCurrent(web);
    // RC refers to this same instance, so resetting it here also gives the script a cache without
    // state from earlier tests.
    Framework::ResourceCache::Instance().ResetForTesting();
    L->DoString("RC:Init(startObject, Framework.ResourceLoadMode.AssetBundle)");
    EXPECT_EQ(Eval("RC.resLoadMode == Framework.ResourceLoadMode.AssetBundle"), "true");
    // The fake layer answers by address, so the body is filed under the full path that the cache
    // works out for ui/a.
    web->bodies[FileUtils::FullPathForFile("ui/a")] =
        restest::ReadBytes(MakeBundle("ui/a.data", {restest::TextAssetInput("assets/gameassets/ui/a.txt", "a")}));
    // Three listeners wait for one path: f with an owner that arrives as self, g without one, and
    // h, which is removed again before anything has loaded.
    L->DoString(R"(
        calls = {}
        owner = {name = "owner"}
        local function f(self, res) calls[#calls + 1] = self.name .. ":" .. res.RealPath end
        local function g(res) calls[#calls + 1] = "plain:" .. tostring(res.IsSuccess) end
        local function h(res) calls[#calls + 1] = "removed" end
        a = RC:GetResource("ui/a", f, owner, 0, false)
        RC:GetResource("ui/a", g)
        RC:GetResource("ui/a", h, nil, 0)
        RC:RemoveListener("ui/a", h)
    )");
    // Each round steps a frame and then completes the open requests, so a request started in one
    // frame has its answer ready for the next.
    for (int i = 0; i < 4; ++i) {
        Frame();
        web->FinishAll();
    }
    // The listeners run in the order they were added, each exactly once, and the removed one
    // leaves no trace.
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "owner:ui/a,plain:true");
    EXPECT_EQ(Eval("RC:GetResourceNoLoadIfNotExists('ui/a') == a"), "true");
    // Asking for an unknown path this way starts no load, which is why the cache is still idle on
    // the next check.
    EXPECT_EQ(Eval("RC:GetResourceNoLoadIfNotExists('ui/none')"), "nil");
    EXPECT_EQ(Eval("RC:IsInLoading()"), "false");
    // The script variable a does not count as a use. Nothing retained the resource, so it is
    // destroyed although the script still refers to it.
    L->DoString("RC:DestroyUnusedResources()");
    EXPECT_EQ(Eval("a.IsDestroy"), "true");

    // Settings and the bundle cache's figures.
    L->DoString("RC.VantorCachingExpirationDelayInDays = 2; RC.VantorCachingMaximumStorageSpaceInMb = 100");
    // Days and hours are two views of one setting: 2 days read back as 48 hours.
    EXPECT_EQ(Eval("RC.VantorCachingExpirationDelayInHours"), "48");
    EXPECT_EQ(Eval("RC.VantorCachingMaximumStorageSpaceInMb"), "100");
    EXPECT_EQ(Eval("RC.VantorCachingUsedSpaceInMb"), "0");
    EXPECT_NE(ErrorOf("RC.VantorCachingMaximumStorageSpaceInMb = 4096").find("0 to 2047"), std::string::npos);
    L->DoString("RC.isLuaBundle = true");
    EXPECT_TRUE(Framework::ResourceCache::Instance().isLuaBundle());
    // The flag lives in the shared cache, so it is put back for the tests that follow.
    L->DoString("RC.isLuaBundle = false");

    // Bad calls become script errors.
    // The error names the call and the argument, not only the argument.
    EXPECT_NE(ErrorOf("RC:GetResource(nil, function() end)").find("ResourceCache.GetResource: the resource path (resPath) is missing"),
              std::string::npos);
    EXPECT_NE(ErrorOf("RC:GetResource('ui/a', 5)").find("function expected, got number"), std::string::npos);
    // The third argument is the owner, a table or nil in the calls above; a string there matches
    // no accepted form.
    EXPECT_NE(ErrorOf("RC:GetResource('ui/a', function() end, 'x', 0)")
                  .find("invalid arguments to method: Framework.ResourceCache.GetResource"),
              std::string::npos);
    Framework::BundleCache::Instance().ResetSettings();
    Framework::IBundleWebLayer::SetCurrent(nullptr);
}

TEST_F(ScriptInterface, DirectModeNeedsNoManifest) {
    Framework::ResourceCache::Instance().ResetForTesting();
    L->DoString("RC:Init(startObject, Framework.ResourceLoadMode.Direct)");
    // The answer is read with no frame in between, so in this mode the callback runs inside the
    // call. It reports success although no manifest gets set.
    L->DoString("RC:LoadMainManifest('Android', function(self, ok) answer = self.tag .. tostring(ok) end, {tag = 'direct:'})");
    EXPECT_EQ(Eval("answer"), "direct:true");
    EXPECT_FALSE(Framework::AssetBundleDependency::Instance().MainManifest());
}

}  // namespace
