// Bundles with their dependencies loaded end to end through the engine's web requests, from
// scripts: from a local HTTP server in remote mode, where each bundle must match the manifest
// read from the package, and from the package folder in bundle mode.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"
#include "resources/BundleCache.h"
#include "resources/ResScriptSupport.h"
#include "resources/ResTestSupport.h"
#include "support/HttpTestServer.h"

// The test server's library is built without ThreadSanitizer, so the sanitizer cannot see the
// synchronisation inside it; none of it is the client's code.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

using namespace std::chrono_literals;
using Framework::FileUtils;
namespace fs = std::filesystem;

class RemoteLoad : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        Framework::IBundleWebLayer::SetCurrent(nullptr);
        // The build: login needs shared and common, shared needs common. Packed into the package
        // folder as the build puts it, and a copy served by the resource server.
        const fs::path src = dir / "src";
        restest::WriteText(src / "ui/login/panel.txt", "login panel");
        restest::WriteText(src / "ui/shared/frame.txt", "frame");
        restest::WriteText(src / "fx/common/glow.txt", "glow");
        restest::WriteText(src / "bundles.json", R"({"bundles": [
            {"name": "fx/common", "assets": ["fx/common"]},
            {"name": "ui/shared", "assets": ["ui/shared"], "dependencies": ["fx/common"]},
            {"name": "ui/login", "assets": ["ui/login"], "dependencies": ["ui/shared", "fx/common"]}]})");
        kivpack::BuildOptions options;
        options.src = src;
        options.out = dir / "package/Android";
        built = kivpack::BuildBundles(options);
        ASSERT_TRUE(built.ok) << built.error;
        fs::create_directories(dir / "server/res");
        fs::copy(dir / "package/Android", dir / "server/res/Android", fs::copy_options::recursive);
        fs::remove(dir / "server/res/Android/Android.data");  // the server's copy is never read

        server.set_mount_point("/res", (dir / "server/res").string());
        // Recorded before the answer goes out (the logger runs only after it is sent).
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            served.push_back(req.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port = kivtest::StartHttpServer(server, thread);
        ASSERT_GT(port, 0);

        L = std::make_unique<lunex::LuaState>();
        restest::RegisterResourceWrappers(*L);
        auto* host = engine::SceneObject::Create("start");
        lunex::PushObject(L->L(), host);
        lua_setglobal(L->L(), "startObject");
        Framework::ResourceCache::Instance().ResetForTesting();
    }
    void TearDown() override {
        L.reset();
        kivtest::StopHttpServer(server, thread);
        ResourceTest::TearDown();
    }
    // Runs frames until the script global `name` is set (real time passes for the web worker).
    bool FramesUntil(const std::string& name) {
        for (int i = 0; i < 2000; ++i) {
            Frame();
            lua_getglobal(L->L(), name.c_str());
            const bool set = !lua_isnil(L->L(), -1);
            lua_pop(L->L(), 1);
            if (set) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    std::string Eval(const std::string& expr) {
        L->DoString("__probe = tostring(" + expr + ")");
        lua_getglobal(L->L(), "__probe");
        std::string v = lua_tostring(L->L(), -1);
        lua_pop(L->L(), 1);
        return v;
    }
    int Served(const std::string& path) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(served.begin(), served.end(), path));
    }

    // The script side of a load: the manifest, then ui/login with a listener, and listeners on
    // the dependencies the registry requested for it.
    static constexpr const char* kLoad = R"(
        local rc = Framework.ResourceCache.Instance
        rc:LoadMainManifest("Android", function(ok)
            manifestOk = ok
            login = rc:GetResource("ui/login", function(res)
                loginOk = res.IsSuccess
                loginText = res:GetMainAsset() ~= nil
                order[#order + 1] = res.RealPath
            end)
            for _, dep in ipairs({"fx/common", "ui/shared"}) do
                rc:GetResource(dep, function(res) order[#order + 1] = res.RealPath end)
            end
        end)
    )";

    kivpack::BuildResult built;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<std::string> served;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(RemoteLoad, FromTheServerInRemoteMode) {
    L->DoString("order = {}; Framework.ResourceCache.Instance:Init(startObject, Framework.ResourceLoadMode.RemoteAssetBundle)");
    L->DoString("Framework.FileUtils.SetRemoteResRootPath('http://127.0.0.1:" + std::to_string(port) + "/res')");
    L->DoString(kLoad);
    ASSERT_TRUE(FramesUntil("loginOk"));
    EXPECT_EQ(Eval("manifestOk"), "true");
    EXPECT_EQ(Eval("loginOk"), "true");
    EXPECT_EQ(Eval("loginText"), "true");
    // Dependencies first (they were requested before it by the registry), each fetched once.
    EXPECT_EQ(Eval("table.concat(order, ',')"), "fx/common,ui/shared,ui/login");
    EXPECT_EQ(Served("/res/Android/fx/common.data"), 1);
    EXPECT_EQ(Served("/res/Android/ui/shared.data"), 1);
    EXPECT_EQ(Served("/res/Android/ui/login.data"), 1);
    EXPECT_EQ(Served("/res/Android/Android.data"), 0);
    EXPECT_EQ(Eval("login.RefCount"), "1");
}

TEST_F(RemoteLoad, AnAlteredBundleOnTheServerIsRefused) {
    // Rebuild ui/shared with other content under the same name and serve that instead.
    restest::WriteText(dir / "src/ui/shared/frame.txt", "altered frame");
    kivpack::BuildOptions options;
    options.src = dir / "src";
    options.out = dir / "evil/Android";
    ASSERT_TRUE(kivpack::BuildBundles(options).ok);
    fs::copy_file(dir / "evil/Android/ui/shared.data", dir / "server/res/Android/ui/shared.data",
                  fs::copy_options::overwrite_existing);

    // Any mode that reads from the remote root checks, also one past the named ones.
    const std::string modes[] = {"Framework.ResourceLoadMode.RemoteAssetBundle", "Framework.ResourceLoadMode.IntToEnum(3)"};
    int attempts = 0;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode);
        Framework::ResourceCache::Instance().ResetForTesting();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        L->DoString("loginOk = nil; order = {}; Framework.ResourceCache.Instance:Init(startObject, " + mode + ")");
        L->DoString("Framework.FileUtils.SetRemoteResRootPath('http://127.0.0.1:" + std::to_string(port) + "/res')");
        L->DoString(kLoad);
        ASSERT_TRUE(FramesUntil("loginOk"));
        EXPECT_EQ(Eval("table.concat(order, ',')"), "fx/common,ui/shared,ui/login");
        EXPECT_EQ(Eval("Framework.ResourceCache.Instance:GetResourceNoLoadIfNotExists('ui/shared').IsSuccess"), "false");
        attempts += 5;
        EXPECT_EQ(Served("/res/Android/ui/shared.data"), attempts);  // every attempt refused
        EXPECT_GE(log->Errors("differs from the manifest"), attempts);
        // A failed dependency does not fail its parent.
        EXPECT_EQ(Eval("loginOk"), "true");
    }
}

TEST_F(RemoteLoad, FromThePackageFolderInBundleMode) {
    server.stop();
    L->DoString("order = {}; Framework.ResourceCache.Instance:Init(startObject, Framework.ResourceLoadMode.AssetBundle)");
    L->DoString(kLoad);
    ASSERT_TRUE(FramesUntil("loginOk"));
    EXPECT_EQ(Eval("manifestOk"), "true");
    EXPECT_EQ(Eval("loginOk"), "true");
    EXPECT_EQ(Eval("table.concat(order, ',')"), "fx/common,ui/shared,ui/login");
    EXPECT_EQ(Eval("Framework.FileUtils.FullPathForFile('ui/login')"),
              "jar:file://" + FileUtils::PackageResRootPath() + "ui/login.data");

    // A hot-updated copy is read from the persistent folder from the next load on.
    fs::create_directories(FileUtils::LocalResRootPath() + "ui");
    fs::copy_file(dir / "package/Android/ui/shared.data", FileUtils::LocalResRootPath() + "ui/shared.data");
    L->DoString("Framework.ResourceCache.Instance:DestroyUnusedResources()");
    L->DoString("reloaded = nil; Framework.ResourceCache.Instance:GetResource('ui/shared', function(res) reloaded = res.IsSuccess end)");
    ASSERT_TRUE(FramesUntil("reloaded"));
    EXPECT_EQ(Eval("reloaded"), "true");
}

// Bundle web requests keep the genuine files in the bundle cache; a later load of the same version
// is answered from it. The cache-or-download method keeps its downloads likewise.
TEST_F(RemoteLoad, LaterLoadsComeFromTheBundleCache) {
    auto& rc = Framework::ResourceCache::Instance();
    rc.Init(engine::SceneObject::Create("start2"), Framework::ResourceLoadMode::RemoteAssetBundle, true);
    ASSERT_TRUE(FileUtils::SetRemoteResRootPath("http://127.0.0.1:" + std::to_string(port) + "/res"));
    rc.SetIsUseVantorWebRequest(true);
    rc.LoadMainManifest("Android");
    auto load = [&](const std::string& path) {
        L->DoString("done = nil");
        rc.GetResource(path, Framework::ResourceListener::CompleteHandler(this, [this](std::shared_ptr<Framework::Resource> r) {
                           lua_pushboolean(L->L(), r->IsSuccess() ? 1 : 0);
                           lua_setglobal(L->L(), "done");
                       }));
        EXPECT_TRUE(FramesUntil("done")) << path;
        EXPECT_EQ(Eval("done"), "true") << path;
    };
    load("fx/common");
    EXPECT_EQ(Served("/res/Android/fx/common.data"), 1);
    EXPECT_TRUE(Framework::BundleCache::Instance().Find("fx/common_data", built.bundles[0].hash));
    rc.DestroyUnusedResources();
    ASSERT_FALSE(rc.GetResourceNoLoadIfNotExists("fx/common"));
    load("fx/common");
    EXPECT_EQ(Served("/res/Android/fx/common.data"), 1);

    rc.SetIsUseVantorWebRequest(false);
    rc.SetIsUseLoadFromCacheOrDownload(true);
    load("ui/shared");
    rc.DestroyUnusedResources();
    load("ui/shared");
    EXPECT_EQ(Served("/res/Android/ui/shared.data"), 1);
    Framework::BundleCache::Instance().ClearCache();
}

}  // namespace
