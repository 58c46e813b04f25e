// Scripts reach the version manager through the binding registry in a real state, on a player
// driven frame by frame, with a real content server for the manifest routine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bindings/BindingsTestSupport.h"
#include "core/MainThreadRunner.h"
#include "engine/EngineTestSupport.h"
#include "resources/FileUtils.h"
#include "support/ContentServer.h"
#include "update/VersionMgr.h"

// Needs C linkage because the ThreadSanitizer runtime finds it by name; it keeps races reported
// inside the HTTP library from failing the run.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

namespace fs = std::filesystem;
using Framework::FileUtils;
using Framework::HotUpdate::VersionMgr;

void Write(const fs::path& path, const std::string& text) {
    kivtest::WriteBinaryFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Tests the singleton VersionMgr from scripts. The server member exists for all tests but is
// started only by the one that needs it.
class VersionMgrScriptTest : public kivtest::EngineTest {
protected:
    // FileUtils and VersionMgr keep their state for the whole process, so both are reset before
    // use. The packaged version 1.2.5 must be on disk before a script reads localVersion, as that
    // read loads it.
    void SetUp() override {
        EngineTest::SetUp();
        Framework::MainThreadRunner::ResetQuittingForTesting();
        FileUtils::ResetForTesting();
        FileUtils::Init();
        VersionMgr::Instance().ResetForTesting();
        Write(dir.path() / "package" / "Resources" / "version.txt", R"({"version":"1.2.5"})");
        L = bindings_test::NewBoundState();
        Run("vm = Framework.HotUpdate.VersionMgr.Instance");
    }
    // The engine ends before the Lua state here, so a routine that still holds script callbacks
    // can let go of them while the state lives.
    void TearDown() override {
        EngineTest::TearDown();
        L.reset();
        server.Stop();
        VersionMgr::Instance().ResetForTesting();
        FileUtils::ResetForTesting();
    }
    void Run(const std::string& code) { L->DoString(code); }
    // Returns the message of a Lua error, or an empty text when the code ran through. Other
    // exceptions are not caught and fail the test.
    std::string Error(const std::string& code) {
        try {
            L->DoString(code);
            return "";
        } catch (const lunex::LuaException& e) {
            return e.what();
        }
    }
    fs::path Res() const { return FileUtils::LocalResRootPath(); }

    kivtest::ContentServer server;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(VersionMgrScriptTest, PropertiesAndLocalState) {
    // The order of the checks matters: localVersionName is still empty at first, and the read of
    // localVersion after it triggers the load. With no remote record fetched, nothing counts as
    // outdated.
    EXPECT_EQ(Error(R"(
        assert(Framework.Singleton_Framework_HotUpdate_VersionMgr.Exists)
        assert(vm.localVersionName == '', vm.localVersionName)
        assert(vm.localVersion == '1.2.5', vm.localVersion)   -- loaded on first use
        assert(vm:LoadLocalVersionCode() == true)
        assert(vm.localCacheVerCode == nil)
        assert(vm.remoteVerCode ~= nil)
        assert(vm.IsClientNew == true and vm.IsPackageNew == true and vm.IsNeedHotUpdate == false)
        assert(vm.projectManifestInfo ~= nil)
    )"), "");
    Write(Res() / "ui" / "main.ab", "x");
    EXPECT_EQ(Error(R"(
        assert(vm:IsLocalCacheFile('ui/main.ab') == true)
        assert(vm:IsLocalCacheFile('ui/other.ab') == false)
        vm:DeleteAllLocal()
        assert(vm:IsLocalCacheFile('ui/main.ab') == false)
        vm:DeleteAllLocal(false)
    )"), "");
    // The folder itself must be gone after the second delete, not just its files.
    EXPECT_FALSE(fs::exists(Res()));
    EXPECT_TRUE(bindings_test::Contains(Error("vm:DeleteAllLocal('yes', 2)"),
                                        "invalid arguments to method: Framework.HotUpdate.VersionMgr.DeleteAllLocal"));
    // loginUrl and force are never assigned, so this also checks their defaults in a new record.
    EXPECT_EQ(Error(R"(
        local r = Framework.HotUpdate.ResponseVersionManifestData.New()
        r.version = '2.0.0'  r.zoneId = 4  r.review = true
        assert(r.version == '2.0.0' and r.zoneId == 4 and r.review and r.loginUrl == '' and r.force == 0)
    )"), "");
}

TEST_F(VersionMgrScriptTest, AManifestRoutineCallsBack) {
    ASSERT_TRUE(server.Start());
    server.SetFile("/v.manifest", R"({"version":"1.2.7","zoneId":9,"loginUrl":"https://login"})");
    Run("url = '" + server.Url("/v.manifest") + "'  missing = '" + server.Url("/none.manifest") + "'");
    // The local version is loaded first, as the remote one is compared with it. Two requests then
    // run side by side: one finds its manifest, the other asks for a file the server does not have
    // and therefore passes nil as its success function.
    Run(R"(
        assert(vm:LoadLocalVersionCode())
        got, failed = nil, nil
        co = vm:LoadRemoteVersionCode(url, function(text) failed = text end,
                                      function(record) got = record end)
        vm:RequestRemoteVersionCode(missing, function(text) failed = text end, nil)
    )");
    // The answers come over a real connection, so the limit is 30 seconds of clock time and not a
    // number of frames. The short sleep keeps the loop from spinning.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        L->DoString("__done = got ~= nil and failed ~= nil");
        lua_getglobal(L->L(), "__done");
        done = lua_toboolean(L->L(), -1) != 0;
        // Takes the value off the stack again; otherwise each round would leave one more entry
        // there.
        lua_pop(L->L(), 1);
    }
    ASSERT_TRUE(done);
    // The remote 1.2.7 is newer than the local 1.2.5, so a hot update is needed. Both failure
    // functions write to failed, and the 404 shows that the text came from the missing manifest.
    EXPECT_EQ(Error(R"(
        assert(got.version == '1.2.7' and got.zoneId == 9 and got.loginUrl == 'https://login')
        assert(failed:find('404'), failed)
        assert(vm.IsNeedHotUpdate == true)
        assert(vm.localCacheVerCode ~= nil)
    )"), "");
}

}  // namespace
