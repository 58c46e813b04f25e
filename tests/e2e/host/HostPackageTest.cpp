// A package built by kiv-pack ("lunex" and "bootstrap" script bundles) started by the script host
// in the stand-in engine: the bootstrap script requires a second script from its bundle, gets the
// frame beats and the scene loads, and hears of the quit once.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/AssetBundle.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "lunex/Exceptions.h"
#include "pack/Commands.h"
#include "startup/LuaClient.h"
#include "startup/LuaResLoader.h"
#include "startup/StartupTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Framework::LuaClient;

class HostPackageTest : public kivtest::StartupTest {
protected:
    void TearDown() override {
        if (host) engine::Object::DestroyImmediate(&host->sceneObject());
        loader.reset();
        engine::AssetBundle::UnloadAllAssetBundles(true);
        StartupTest::TearDown();
    }
    void Pack(const fs::path& src, const std::string& name) {
        std::ostringstream out, err;
        const fs::path bundle = Package() / "luascripts" / "64" / (name + ".data");
        ASSERT_EQ(kivpack::Main({"scripts", "--src", src.string(), "--out", bundle.string(), "--name", name}, out, err), 0)
            << err.str();
    }
    // The start-up's part: the loader in bundle mode with the two first bundles, then the host.
    void StartHost() {
        loader = std::make_unique<Framework::LuaResLoader>();
        loader->SetBundleMode(true);
        for (const char* name : {"lunex", "bootstrap"}) {
            auto bundle = engine::AssetBundle::LoadFromFile((Package() / "luascripts" / "64" / (std::string(name) + ".data")).string());
            ASSERT_TRUE(bundle) << name;
            loader->AddSearchBundle(name, bundle);
        }
        engine::SceneObject* go = engine::SceneObject::Create("KIV Start");
        engine::SceneObject::DontDestroyOnLoad(go);
        host = engine::Ref<LuaClient>(go->AddComponent<LuaClient>());
        host->Init({}, "bootstrap/starter_lua.lua");
    }
    fs::path Scripts() const { return dir.path() / "src" / "bootstrap"; }
    fs::path Trace() const { return dir.path() / "trace.txt"; }

    std::unique_ptr<Framework::LuaResLoader> loader;
    engine::Ref<LuaClient> host;
};

TEST_F(HostPackageTest, BootstrapRunsFromThePackedBundles) {
    Pack(fs::path(KIV_TEST_DATA_DIR) / ".." / "src" / "lunex" / "lua", "lunex");
    kivtest::WriteText(Scripts() / "starter_lua.lua", R"(
        local game = require 'bootstrap.game.rules'
        game.note('start ' .. game.name)
        local beats = 0
        UpdateBeat:Add(function(dt) beats = beats + 1 end)
        LateUpdateBeat:Add(function() game.note('late ' .. beats) end)
        function OnLevelWasLoaded(level) game.note('level ' .. level .. ' after ' .. beats) end
        function OnApplicationQuit() game.note('quit') end
    )");
    kivtest::WriteText(Scripts() / "game" / "rules.lua",
                       "local M = { name = 'rules' }\n"
                       "function M.note(s) local f = assert(io.open('" + Trace().string() + "', 'a')) f:write(s, '\\n') f:close() end\n"
                       "return M\n");
    Pack(Scripts(), "bootstrap");
    int level = engine::SceneManager::AddBuildScene("battle", [] {});
    StartHost();

    Frames(2);
    ASSERT_TRUE(engine::SceneManager::LoadScene(level));
    Frame();
    // Quit and the destruction that follows it.
    player->Shutdown();
    EXPECT_EQ(kivtest::ReadText(Trace()), "start rules\nlate 1\nlate 2\nlevel " + std::to_string(level) +
                                              " after 2\nlate 3\nquit\n");
    EXPECT_EQ(LuaClient::Instance(), nullptr);
}

TEST_F(HostPackageTest, AMissingBootstrapStopsTheStartWithTheLoadersReport) {
    Pack(fs::path(KIV_TEST_DATA_DIR) / ".." / "src" / "lunex" / "lua", "lunex");
    kivtest::WriteText(Scripts() / "other.lua", "return 1");
    Pack(Scripts(), "bootstrap");
    try {
        StartHost();
        ADD_FAILURE() << "the start went on";
    } catch (const lunex::LuaException& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open bootstrap/starter_lua.lua: No such file or directory"
                                         "\n\tno file in bundle : bootstrap/starter_lua.lua'");
    }
    // The runtime's own scripts came from the "lunex" bundle before the bootstrap was missed.
    EXPECT_TRUE(loader->luaByteMap().contains("lunex###lunex.lua.bytes"));
    EXPECT_TRUE(loader->luaByteMap().contains("bootstrap###other.lua.bytes"));
}

}  // namespace
