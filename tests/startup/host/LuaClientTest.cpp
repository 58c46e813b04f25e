// The script host over loose scripts: the start sequence, the C modules, scene loads, quit and
// destruction, and the failures that stop Init.
#include <gtest/gtest.h>

#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "lunex/Delegate.h"
#include "lunex/Exceptions.h"
#include "startup/LuaClient.h"
#include "startup/LuaResLoader.h"
#include "startup/host/HostTestSupport.h"

namespace {

using Framework::LuaClient;

// Starts a LuaClient on loose script files and follows it through a trace file. The note script
// opens, appends and closes on each call, so every line is on disk even after the script state has
// gone.
class LuaClientTest : public kivtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        loader = std::make_unique<Framework::LuaResLoader>();
        scripts = dir.path() / "scripts";
        trace = dir.path() / "trace.txt";
        // The scripts note what reaches them in a file, which outlives the state.
        kivtest::WriteText(scripts / "bootstrap" / "note.lua",
                           "return function(s) local f = assert(io.open('" + trace.string() +
                               "', 'a')) f:write(s, '\\n') f:close() end\n");
    }
    void TearDown() override {
        // The Ref tests false once its object is destroyed, so tests that shut the player down or
        // destroy the host themselves skip this. The host goes before the loader, the reverse of
        // their creation.
        if (host) engine::Object::DestroyImmediate(&host->sceneObject());
        loader.reset();
        HostTest::TearDown();
    }
    // Writes the bootstrap script, then runs Init with the runtime's own folder ahead of the
    // test's scripts. Init errors are not caught here, so a broken bootstrap fails the calling
    // test.
    void Start(const std::string& bootstrap) {
        kivtest::WriteText(scripts / "bootstrap" / "starter_lua.lua", bootstrap);
        engine::SceneObject* go = engine::SceneObject::Create("Start");
        // The tests load scenes afterwards, and a scene load would otherwise destroy the host's
        // object.
        engine::SceneObject::DontDestroyOnLoad(go);
        host = engine::Ref<LuaClient>(go->AddComponent<LuaClient>());
        host->Init({kivtest::RuntimeFolder(), scripts.string()}, "bootstrap/starter_lua.lua");
    }
    std::string Trace() const { return kivtest::ReadText(trace); }

    std::unique_ptr<Framework::LuaResLoader> loader;
    std::filesystem::path scripts, trace;
    engine::Ref<LuaClient> host;
};

TEST_F(LuaClientTest, StartsTheStateOpensTheModulesAndForwardsSceneLoads) {
    int level = engine::SceneManager::AddBuildScene("level", [] {});
    Start(R"(
        local note = require 'bootstrap.note'
        -- The C modules are there; the JSON codec is required without a file.
        assert(pb and protobuf_c and struct and lpeg)
        -- Every script-visible class was bound before the bootstrap ran.
        assert(Framework.CLogger.LogError)
        assert(require('cjson').encode({1}) == '[1]')
        assert(select(2, require('cjson.safe').decode('{')) ~= nil)
        assert(coroutine.start and coroutine.wait)
        note('start')
        UpdateBeat:Add(function() note('update') end)
        function OnLevelWasLoaded(level) note('level ' .. level) end
        function OnApplicationQuit() note('quit') end
    )");
    EXPECT_EQ(LuaClient::Instance(), host.Get());
    EXPECT_EQ(&LuaClient::GetMainState(), host->luaState());
    EXPECT_EQ(host->startMainLuaFilePath(), "bootstrap/starter_lua.lua");
    ASSERT_NE(host->GetLooper(), nullptr);
    // The looper sits on the host's own scene object, so both are destroyed together.
    EXPECT_EQ(&host->GetLooper()->sceneObject(), &host->sceneObject());
    Frames(2);
    ASSERT_TRUE(engine::SceneManager::LoadScene(level));
    Frame();
    // Two frames give two updates; in the third, the level callback comes before that frame's
    // update.
    EXPECT_EQ(Trace(), "start\nupdate\nupdate\nlevel " + std::to_string(level) + "\nupdate\n");

    // Quit, then the engine's destruction: the scripts hear of it once, the state goes once.
    player->Shutdown();
    EXPECT_EQ(Trace(), "start\nupdate\nupdate\nlevel " + std::to_string(level) + "\nupdate\nquit\n");
    EXPECT_EQ(LuaClient::Instance(), nullptr);
    // Once the state is gone the accessor throws, so no caller gets a reference to a disposed
    // state.
    EXPECT_THROW(LuaClient::GetMainState(), lunex::NullReferenceError);
}

TEST_F(LuaClientTest, WithoutTheOptionalGlobalsNothingIsCalledOrLogged) {
    int level = engine::SceneManager::AddBuildScene("level", [] {});
    Start("require('bootstrap.note')('start')");
    ASSERT_TRUE(engine::SceneManager::LoadScene(level));
    Frames(2);
    // Drops the entries from start and scene load, so the empty-log check below covers the
    // destruction alone.
    log->Clear();
    engine::Object::DestroyImmediate(&host->sceneObject());
    EXPECT_FALSE(host);
    EXPECT_EQ(LuaClient::Instance(), nullptr);
    EXPECT_EQ(Trace(), "start\n");
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty log.
    EXPECT_TRUE(log->Entries().empty()) << log->Entries().front().message;
}

TEST_F(LuaClientTest, SceneLoadsDropTheDelegateMapEntriesOfCollectedDelegates) {
    int level = engine::SceneManager::AddBuildScene("level", [] {});
    // kept is a global and survives the collection, while the five locals in the loop become
    // garbage.
    Start(R"(
        kept = Framework.ResourceListener.CompleteHandler(function() end)
        for i = 1, 5 do local gone = Framework.ResourceListener.CompleteHandler(function() end) end
        collectgarbage() collectgarbage()
    )");
    // One kept delegate and five collected ones make 6 entries: collecting a delegate does not
    // remove its entry. The scene load prunes the five dead ones and leaves 1.
    lunex::BridgeRegistry& bridges = lunex::BridgeRegistry::Of(host->luaState()->L());
    EXPECT_EQ(bridges.Size(), 6u) << "the collected delegates' entries wait for a prune";
    ASSERT_TRUE(engine::SceneManager::LoadScene(level));
    Frame();
    EXPECT_EQ(bridges.Size(), 1u);
}

TEST_F(LuaClientTest, ScriptErrorsInTheLaterCallsAreLoggedAndTheStateStillGoes) {
    int level = engine::SceneManager::AddBuildScene("level", [] {});
    Start(R"(
        function OnLevelWasLoaded() error('level failed') end
        function OnApplicationQuit() error('quit failed') end
    )");
    ASSERT_TRUE(engine::SceneManager::LoadScene(level));
    Frame();
    // A script error in the level callback ends as a log entry and does not leave Frame as an
    // exception.
    EXPECT_EQ(log->Count(engine::LogType::Error, "level failed"), 1);
    player->Shutdown();
    EXPECT_EQ(log->Count(engine::LogType::Error, "quit failed"), 1);
    // The failing quit function must not keep the host from giving up its state.
    EXPECT_EQ(LuaClient::Instance(), nullptr);
}

// Each case gets a new host, because one whose state exists refuses a second Init. The host of the
// last case is kept for the checks after the loop.
TEST_F(LuaClientTest, FailuresStopInit) {
    struct Case {
        std::vector<std::string> folders;
        std::string bootstrap;  // written when not empty
        std::string message;
    };
    // The first case fails on the folder list itself, the second on a bootstrap that is not in the
    // one folder searched. The third defines OnLevelWasLoaded before it raises its error, which
    // the end of the test relies on.
    const Case cases[] = {
        {{"relative/dir"}, "", "relative/dir is not a full path"},
        {{kivtest::RuntimeFolder()}, "",
         "cannot open bootstrap/starter_lua.lua: No such file or directory\n\tno file '" + kivtest::RuntimeFolder() +
             "/bootstrap/starter_lua.lua'"},
        {{kivtest::RuntimeFolder(), scripts.string()},
         "function OnLevelWasLoaded() require('bootstrap.note')('level') end error('broken bootstrap')",
         "broken bootstrap"},
    };
    for (const Case& c : cases) {
        if (!c.bootstrap.empty()) kivtest::WriteText(scripts / "bootstrap" / "starter_lua.lua", c.bootstrap);
        if (host) engine::Object::DestroyImmediate(&host->sceneObject());
        host = engine::Ref<LuaClient>(engine::SceneObject::Create("Start")->AddComponent<LuaClient>());
        try {
            host->Init(c.folders, "bootstrap/starter_lua.lua");
            // Reached only when Init returns normally; otherwise a case that raises no error would
            // pass unnoticed.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const lunex::LuaException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // No restart on a host whose state exists.
    EXPECT_THROW(host->Init({}, "bootstrap/starter_lua.lua"), lunex::LuaException);
    // A failed Init takes no scene-loaded subscription and no level function.
    engine::SceneObject::DontDestroyOnLoad(&host->sceneObject());
    int level = engine::SceneManager::AddBuildScene("level", [] {});
    ASSERT_TRUE(engine::SceneManager::LoadScene(level));
    Frame();
    // Calls the handler directly, since the scene load above only proves that no subscription
    // fires. The script's level function would have created the trace file through note, so its
    // absence shows that neither way reached the function.
    host->OnLevelLoaded(level);
    EXPECT_FALSE(std::filesystem::exists(trace));
}

}  // namespace
