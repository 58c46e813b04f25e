// Scripts reach the digest helpers, the unzip status, the URL image cache and the package-file
// copy through the binding registry and the delegate factory in a real state; pictures come from
// a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bindings/BindingsTestSupport.h"
#include "engine/SceneObject.h"
#include "engine/Texture.h"
#include "resources/CopyFileFromObbProcessor.h"
#include "resources/ResTestSupport.h"
#include "resources/WWWImageCache.h"
#include "support/HttpTestServer.h"

// The test server's library is built without ThreadSanitizer, which then cannot see the
// synchronisation inside it; none of it is the client's code.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }

namespace {

using namespace std::chrono_literals;
using Framework::CopyFileFromObbProcessor;
using Framework::WWWImageCache;

// Each test drives the bindings by running Lua chunks in a state of its own. A failed Lua assert
// raises an error, which Error() turns into text, so comparing its result with "" checks a whole
// chunk at once. Globals set by one chunk, or by SetGlobal(), stay visible to later chunks of the
// same test, while a chunk's locals end with it. Work that finishes over several frames is waited
// for with FramesUntil().
class ResourceHelpersScriptTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        restest::ResourceTest::SetUp();
        L = bindings_test::NewBoundState();
    }
    // MAX_CONCUR_COUNT is static and a script here lowers it to 1, so it goes back to 3, the value
    // the image cache test asserts at its start. The Lua state is released last and is still alive
    // during the base class's teardown.
    void TearDown() override {
        WWWImageCache::MAX_CONCUR_COUNT = 3;
        restest::ResourceTest::TearDown();
        L.reset();
    }
    void Run(const std::string& code) { L->DoString(code); }
    // Returns "" when the chunk ran through. Only LuaException becomes text; any other exception
    // leaves this method and fails the test.
    std::string Error(const std::string& code) {
        try {
            L->DoString(code);
            return "";
        } catch (const lunex::LuaException& e) {
            return e.what();
        }
    }
    // The expression is pasted into a chunk, so it can read only globals. Lua's tostring runs
    // first, because lua_tostring would give a null pointer for nil or a boolean.
    std::string Text(const std::string& expr) {
        L->DoString("__text = tostring(" + expr + ")");
        lua_getglobal(L->L(), "__text");
        // Copied before the pop, since Lua guarantees the pointer only while the value is on the
        // stack.
        std::string s = lua_tostring(L->L(), -1);
        lua_pop(L->L(), 1);
        return s;
    }
    // Hands over paths and URLs as values, so they need no quoting inside Lua source.
    void SetGlobal(const char* name, const std::string& value) {
        lua_pushlstring(L->L(), value.data(), value.size());
        lua_setglobal(L->L(), name);
    }
    // The condition is tested before the deadline, so one that already holds returns true without
    // running a frame. The short sleep gives the server and loading threads real time between
    // frames.
    bool FramesUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(ResourceHelpersScriptTest, DigestsOfTextsAndFilesAndTheUnzipStatus) {
    restest::WriteText(dir / "abc.txt", "abc");
    SetGlobal("FILE", (dir / "abc.txt").string());
    SetGlobal("MISSING", (dir / "none.txt").string());
    // In the raw string, \0 reaches Lua as an escape and makes a three-byte string; its digest
    // must differ from that of 'a', which shows that hashing does not stop at the zero byte.
    // Verify ignores letter case but refuses the dashed form that GetFileMD5 returns.
    EXPECT_EQ(Error(R"(
        local M = Framework.MD5Hash
        assert(M.Get('abc') == '900150983cd24fb0d6963f7d28e17f72')
        assert(M.Get('a\0b') == M.Get('a\0b') and M.Get('a\0b') ~= M.Get('a'))
        assert(M.Verify('abc', '900150983CD24FB0D6963F7D28E17F72'))
        assert(not M.Verify('abc', '90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72'))
        assert(M.GetFileMD5(FILE) == '90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72')
        assert(M.GetFileMD5_lowercase(FILE) == '900150983cd24fb0d6963f7d28e17f72')
        assert(M.GetFileMD5(MISSING) == nil)

        local S = Framework.UnzipStatus
        assert(S.Success == S.IntToEnum(3) and S.NotFound == S.IntToEnum(7))
        assert(S.Init ~= S.Processing and S.DiskFull ~= S.ThreadAbort and S.Exception ~= S.NotFound)
    )"), "");
    EXPECT_NE(Error("Framework.MD5Hash.Get({})").find("invalid arguments to method: Framework.MD5Hash.Get"),
              std::string::npos);
    // Only some error is required for the missing argument; its wording is left open.
    EXPECT_NE(Error("Framework.MD5Hash.Verify('abc')"), "");
}

// Serves one picture; the test counts what arrives.
class PictureServer {
public:
    PictureServer() {
        engine::Texture2D tex(2, 2);
        png_ = tex.EncodeToPNG();
        // The route is registered before the server starts. The handler captures this, so the
        // object must stay in place while the server runs.
        server_.Get("/img.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(png_.begin(), png_.end()), "image/png");
        });
        port_ = kivtest::StartHttpServer(server_, thread_);
    }
    // Stopping in the destructor's body comes before the members are destroyed, so png_ is still
    // there for a request being answered.
    ~PictureServer() { kivtest::StopHttpServer(server_, thread_); }
    std::string Url(const std::string& path) const { return kivtest::HttpUrl(port_, path); }

private:
    std::vector<std::uint8_t> png_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(ResourceHelpersScriptTest, ImageCacheHandlersListenersAndTheQueue) {
    PictureServer server;
    engine::SceneObject::Create("KIVStarter")->AddComponent<WWWImageCache>();
    SetGlobal("URL", server.Url("/img.png"));
    // The query makes this a different URL for the cache, while the server still matches the same
    // route by its path.
    SetGlobal("OTHER", server.Url("/img.png?second"));
    // With a limit of 1, the first URL takes the only slot and the second waits, so IsLoading is
    // true for first alone. The waiting one is then removed, and destroying its URL afterwards
    // must raise no error. cache, got and onC are globals because later chunks use them.
    ASSERT_EQ(Error(R"(
        cache = Framework.WWWImageCache.Instance
        assert(Framework.SingletonScenelet_Framework_WWWImageCache.Exists)
        assert(Framework.SingletonScenelet_Framework_WWWImageCache.Instance == cache)
        assert(Framework.WWWImageCache.MAX_CONCUR_COUNT == 3)
        Framework.WWWImageCache.MAX_CONCUR_COUNT = 1
        got = {}
        local function onA(res) got[#got + 1] = 'a' .. tostring(res ~= nil) end
        local function onB(res) got[#got + 1] = 'b' end
        first = cache:GetResource(URL, onA)
        cache:GetResource(URL, onB)
        cache:GetResource(URL, onA)
        -- the same function makes an equal handler again: its first entry goes
        cache:RemoveListener(URL, onA)
        second = cache:GetResource(OTHER)
        assert(cache:IsLoading(first) and not cache:IsLoading(second) and not cache:IsLoading(nil))
        cache:RemoveResource(second)
        cache:DestroyResource(OTHER)
        onC = Framework.WWWImageCache.LoadHandler(function(res) got[#got + 1] = 'c' end)
    )"), "");
    EXPECT_EQ(WWWImageCache::MAX_CONCUR_COUNT, 1);
    // Asks for the same URL without a handler, which gives C++ something to wait on and adds
    // nothing to got.
    auto res = WWWImageCache::Instance()->GetResource(server.Url("/img.png"));
    ASSERT_TRUE(FramesUntil([&] { return res->IsDone(); }));
    EXPECT_TRUE(res->IsSuccess()) << res->ErrorText();
    // Handlers went in as onA, onB, onA. Removing onA drops the first, leaving onB then onA, which
    // append 'b' and 'a' .. 'true'.
    EXPECT_EQ(Text("table.concat(got, ' ')"), "b atrue");

    // A finished picture answers at once, also through a handler built by its constructor.
    EXPECT_EQ(Error(R"(
        assert(cache:GetResource(URL, onC) ~= nil)
        assert(got[#got] == 'c')
        cache:DestroyUnusedResources()
        cache:DestroyResource(first)
    )"), "");

    const std::string invalid = "invalid arguments to method: Framework.WWWImageCache.";
    for (const char* code : {"cache:GetResource()", "cache:DestroyResource({})"}) {
        // The streamed text is evaluated only when the check fails, so a passing snippet runs
        // once.
        EXPECT_NE(Error(code).find(invalid), std::string::npos) << code << " -> " << Error(code);
    }
    // A handler slot holding no function is the conversion's argument error.
    EXPECT_NE(Error("cache:GetResource(URL, 12)").find("Framework.WWWImageCache.LoadHandler expected"), std::string::npos);
    EXPECT_NE(Error("cache:RemoveListener(URL, 'x')"), "");
}

TEST_F(ResourceHelpersScriptTest, PackageCopyCallsTheScriptBackWithItsTable) {
    // Not an expansion-file install: the copy ends at once and calls back.
    engine::SceneObject::Create("KIVStarter")->AddComponent<CopyFileFromObbProcessor>();
    // The second argument comes back as the callback's self, so calls goes from 0 to 1 on that
    // table. The assert follows with no frame in between, so the callback must have run before
    // StartProcess returned. A nil handler is accepted and leaves calls at 1.
    EXPECT_EQ(Error(R"(
        obb = Framework.CopyFileFromObbProcessor.Instance
        assert(Framework.SingletonScenelet_Framework_CopyFileFromObbProcessor.Instance == obb)
        local owner = {calls = 0}
        obb:StartProcess(function(self) self.calls = self.calls + 1 end, owner)
        assert(owner.calls == 1 and obb.IsProcessFinish == true)
        obb:StartProcess(nil)
        assert(obb.IsProcessFinish == true and owner.calls == 1)
        assert(tostring(obb) ~= nil)
    )"), "");
    const std::string invalid = "invalid arguments to method: Framework.CopyFileFromObbProcessor.StartProcess";
    // In turn: no handler, a number as handler, a string in the table's place, a dot call that
    // passes nil as the object, and one argument too many.
    for (const char* code : {"obb:StartProcess()", "obb:StartProcess(12)", "obb:StartProcess(print, 'x')",
                             "obb.StartProcess(nil)", "obb:StartProcess(print, {}, 3)"}) {
        EXPECT_NE(Error(code).find(invalid), std::string::npos) << code << " -> " << Error(code);
    }
    // The handler's type is no bridged delegate type: a lone function is refused.
    EXPECT_NE(Error("obb:StartProcess(print)").find("not register"), std::string::npos);
    // Scripts may read this property but not assign it.
    EXPECT_NE(Error("obb.IsProcessFinish = false"), "");
}

}  // namespace
