/*
 * Checks how LanguageMgr turns asset paths into "language/<name>/<path>" and back, using a map
 * text whose lines read "path:name|name". Some tests hand the text straight to OnLoaded; others
 * call Init from Lua, which asks the registry for the file and answers a Lua handler once the load
 * completes. FakeRegistry decides when that happens: at once for a loaded path, otherwise in
 * Finish(). LanguageMgr is a singleton, so SetUp empties its map and resets the language before
 * each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lunex/LuaState.h"
#include "startup/LanguageMgr.h"
#include "startup/LanguageMgrWrap.h"
#include "startup/StartupTestSupport.h"

using Framework::LanguageMgr;

namespace {

// A stand-in for the resource registry's text loads: files answer at once once "loaded", or
// stay pending until Finish().
struct FakeRegistry {
    // A path without an entry here completes as a failed load with empty text.
    std::map<std::string, std::string> files;
    std::map<std::string, bool> loaded;
    std::vector<std::pair<std::string, std::function<void(bool, const std::string&)>>> pending;
    int requests = 0;

    // The installed function keeps a pointer to this object, so it has to be removed before the
    // registry goes away; TearDown does so.
    void Install() {
        LanguageMgr::SetTextResourceRequest([this](const std::string& path, std::function<void(bool, const std::string&)> done) {
            ++requests;
            if (loaded[path]) {
                auto it = files.find(path);
                done(it != files.end(), it != files.end() ? it->second : std::string());
            } else {
                pending.emplace_back(path, std::move(done));
            }
        });
    }
    void Finish() {
        // The list is moved out first, so a callback that requests another file adds to the new
        // pending list and not to the one being walked. The clear() is needed because a moved-from
        // vector has no specified contents.
        auto list = std::move(pending);
        pending.clear();
        for (auto& [path, done] : list) {
            // Set before the callback, so a repeated request from inside it is answered at once.
            loaded[path] = true;
            auto it = files.find(path);
            done(it != files.end(), it != files.end() ? it->second : std::string());
        }
    }
};

class LanguageMgrTest : public kivtest::StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        // A failed load leaves an empty map, which clears what an earlier test put into the
        // singleton.
        mgr().OnLoaded(false, {});
        mgr().SetCurLanguageTypeName("zh");
        registry.Install();
        L = std::make_unique<lunex::LuaState>();
        L->OpenModule();
        L->OpenModule("Framework");
        Framework_Singleton_Framework_LanguageMgrWrap::Register(*L);
        Framework_LanguageMgrWrap::Register(*L);
        Framework_EGameLanguageTypeWrap::Register(*L);
        L->CloseModule();
        L->CloseModule();
    }
    void TearDown() override {
        // Goes first, while the registry that the function points to still exists.
        LanguageMgr::SetTextResourceRequest(nullptr);
        L.reset();
        StartupTest::TearDown();
    }
    static LanguageMgr& mgr() { return LanguageMgr::Instance(); }
    // Takes any Lua expression, not just a name: "#calls" works too. The result is its tostring
    // text, so numbers and booleans are compared as strings.
    std::string Global(const char* name) {
        L->DoString(std::string("__probe = tostring(") + name + ")");
        lua_getglobal(L->L(), "__probe");
        // Copied before the pop, since Lua guarantees the pointer only while the value is on the
        // stack.
        std::string v = lua_tostring(L->L(), -1);
        lua_pop(L->L(), 1);
        return v;
    }

    FakeRegistry registry;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(LanguageMgrTest, MapFileBothWays) {
    // Line breaks may be \r\n, \r or \n, and the last line needs none. The first colon ends the
    // path, so "ui/e.png:ko||jp:x" gives the names ko and "jp:x", with the empty part dropped.
    // Spaces are kept, which is why " ui/f.png" matches only with its space and the language "ko
    // ".
    mgr().OnLoaded(true,
                   "ui/a.png:ko|tw\r\n"
                   "ui/b.png:\r"
                   "ui/c.png:|\n"
                   "ui/d.png:ko\n"
                   "ui/d.png:jp\n"  // a later line replaces the earlier list
                   "ui/e.png:ko||jp:x\n"
                   " ui/f.png:ko \n"
                   "ui/g.png:ko");
    struct Case {
        const char* lang;
        const char* path;
        const char* mapped;
    };
    const Case cases[] = {
        {"ko", "ui/a.png", "language/ko/ui/a.png"},
        {"tw", "ui/a.png", "language/tw/ui/a.png"},
        {"zh", "ui/a.png", "ui/a.png"},
        {"KO", "ui/a.png", "ui/a.png"},
        {"ko", "ui/b.png", "ui/b.png"},
        {"ko", "ui/c.png", "ui/c.png"},
        {"ko", "ui/d.png", "ui/d.png"},
        {"jp", "ui/d.png", "language/jp/ui/d.png"},
        {"ko", "ui/e.png", "language/ko/ui/e.png"},
        {"jp:x", "ui/e.png", "language/jp:x/ui/e.png"},
        {"jp", "ui/e.png", "ui/e.png"},
        {"ko ", " ui/f.png", "language/ko / ui/f.png"},
        {"ko", "ui/f.png", "ui/f.png"},
        {"ko", "ui/g.png", "language/ko/ui/g.png"},
        {"ko", "ui/unlisted.png", "ui/unlisted.png"},
    };
    for (const Case& c : cases) {
        mgr().SetCurLanguageTypeName(c.lang);
        const std::string mapped = mgr().GetGameAssetPathCurLanguage(c.path);
        EXPECT_EQ(mapped, c.mapped) << c.lang << " " << c.path;
        // A path that was not mapped has no language folder to strip.
        if (mapped != c.path) {
            EXPECT_EQ(mgr().GetResPathByRealPath(mapped), c.path) << mapped;
        }
    }
    // A path listed without languages still has an entry, with an empty list.
    ASSERT_NE(mgr().LanguagesOf("ui/c.png"), nullptr);
    EXPECT_TRUE(mgr().LanguagesOf("ui/c.png")->empty());
    // Naming the language directly skips the map: even an unlisted path gets the folder.
    EXPECT_EQ(mgr().GetGameAssetPathWithLanguageTypeName("xm", "ui/unlisted.png"), "language/xm/ui/unlisted.png");
}

// The reverse works on the text alone, as the map is empty here. It needs "language/" at the very
// start and a further slash after the name: "language/ko/" becomes empty, while "language/ko"
// stays whole.
TEST_F(LanguageMgrTest, ReverseMappingStripsOnlyTheLanguageFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"language/ko/ui/a.png", "ui/a.png"},
        {"language/ko/", ""},
        {"language/ko", "language/ko"},
        {"language/", "language/"},
        {"languages/ko/ui/a.png", "languages/ko/ui/a.png"},
        {"ui/languages/a.png", "ui/languages/a.png"},
        {"languageko/ui/a.png", "languageko/ui/a.png"},
        {"ui/a.png", "ui/a.png"},
        {"", ""},
    };
    for (const auto& [real, res] : cases) EXPECT_EQ(mgr().GetResPathByRealPath(real), res) << real;
}

TEST_F(LanguageMgrTest, LinesWithoutColonAreSkippedAndTheRestLoads) {
    mgr().OnLoaded(true, "ui/a.png:ko\n\nno colon here\nui/b.png:ko\n");
    mgr().SetCurLanguageTypeName("ko");
    EXPECT_EQ(mgr().GetGameAssetPathCurLanguage("ui/a.png"), "language/ko/ui/a.png");
    EXPECT_EQ(mgr().GetGameAssetPathCurLanguage("ui/b.png"), "language/ko/ui/b.png");
    // Empty lines count towards the line number: the text without a colon comes third, after the
    // empty second line.
    EXPECT_EQ(log->Count(engine::LogType::Warning, "line 3"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Warning), 1) << "an empty line is no warning";
}

TEST_F(LanguageMgrTest, InitAnswersOnceWithTableOrWithoutAndAFailedLoadEmptiesTheMap) {
    registry.files["lang_asset_config.txt"] = "ui/a.png:ko";
    L->DoString(R"(
        calls = {}
        target = { tag = "t" }
        local mgr = Framework.LanguageMgr.Instance
        mgr:Init("lang_asset_config.txt", function(self, ok) calls[#calls + 1] = self.tag .. ":" .. tostring(ok) end, target)
    )");
    // The file is not loaded yet, so the request waits in pending and the handler has not run.
    EXPECT_EQ(Global("#calls"), "0");
    registry.Finish();
    EXPECT_EQ(Global("calls[1]"), "t:true");
    // Completes a load by hand with no new Init; the handler was dropped after its first answer
    // and must not run again.
    mgr().OnLoaded(true, "ui/a.png:ko");
    EXPECT_EQ(Global("#calls"), "1") << "each Init answers at most once";

    // The file is loaded now: a second Init is answered before it returns, here without a table.
    L->DoString(R"(
        local mgr = Framework.LanguageMgr.Instance
        mgr:Init("lang_asset_config.txt", function(ok) calls[#calls + 1] = "plain:" .. tostring(ok) end, nil)
        afterInit = #calls
        mgr:SetCurLanguageTypeName("ko")
        mapped = mgr:GetGameAssetPathCurLanguage("ui/a.png")
    )");
    // The script read #calls right after Init, so 2 means that the handler ran inside the call.
    EXPECT_EQ(Global("afterInit"), "2");
    EXPECT_EQ(Global("calls[2]"), "plain:true");
    EXPECT_EQ(Global("mapped"), "language/ko/ui/a.png");
    // The same path was requested twice: Init asks the registry every time.
    EXPECT_EQ(registry.requests, 2);

    // A missing map file: false, and every path maps to itself.
    L->DoString(R"(
        Framework.LanguageMgr.Instance:Init("missing.txt", function(ok) calls[#calls + 1] = "missing:" .. tostring(ok) end, nil)
    )");
    registry.Finish();
    EXPECT_EQ(Global("calls[3]"), "missing:false");
    // The language is still ko and this path was mapped a moment ago, so only the emptied map
    // explains the answer.
    EXPECT_EQ(mgr().GetGameAssetPathCurLanguage("ui/a.png"), "ui/a.png");
}

TEST_F(LanguageMgrTest, ScriptErrors) {
    // A null asset path is an argument error; a handler's error reaches whoever completed the load.
    EXPECT_THROW(L->DoString("Framework.LanguageMgr.Instance:GetGameAssetPathCurLanguage(nil)"), lunex::ScriptException);
    // The empty file exists, so the load succeeds and the error can only come from the handler. It
    // travels through the registry's callback and out of Finish().
    registry.files["m.txt"] = "";
    L->DoString(R"(Framework.LanguageMgr.Instance:Init("m.txt", function(ok) error("handler failed") end, nil))");
    EXPECT_THROW(registry.Finish(), lunex::ScriptException);
    EXPECT_EQ(Global("Framework.EGameLanguageType.IntToEnum(4) == Framework.EGameLanguageType.jp"), "true");
}

TEST_F(LanguageMgrTest, WithoutARegistryInitAnswersFalse) {
    // Replaces the function that SetUp installed. Init then logs an error and answers false before
    // it returns, so a script is not left waiting.
    LanguageMgr::SetTextResourceRequest(nullptr);
    L->DoString(R"(Framework.LanguageMgr.Instance:Init("x.txt", function(ok) answer = ok end, nil))");
    EXPECT_EQ(Global("answer"), "false");
    EXPECT_EQ(log->Count(engine::LogType::Error, "no resource registry"), 1);
}

TEST(LanguageNames, ProxyListsTheNamesInValueOrder) {
    EXPECT_EQ(Framework::LocalGameConfigLanguageProxyRT::GetGameConfigLanguageTypeNames(),
              (std::vector<std::string>{"zh", "ko", "tw", "xm", "jp"}));
    // Accepts a name in its exact case or a number: the list counts from 0, so "3" is xm, and "TW"
    // gives no value.
    EXPECT_EQ(Framework::ParseLanguageType("tw"), Framework::EGameLanguageType::tw);
    EXPECT_EQ(Framework::ParseLanguageType("3"), Framework::EGameLanguageType::xm);
    EXPECT_EQ(Framework::ParseLanguageType("TW"), std::nullopt);
}

}  // namespace
