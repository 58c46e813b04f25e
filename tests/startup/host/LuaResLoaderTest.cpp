// The script file loader: naming rules, packed records read once per bundle, loose-text override,
// damaged packs and repeated names, and the report after "cannot open".
#include <gtest/gtest.h>

#include "core/ByteArray.h"
#include "lunex/LuaState.h"
#include "startup/LuaResLoader.h"
#include "startup/host/HostTestSupport.h"

namespace {

using Framework::LuaResLoader;
using kivtest::Pack;

class LuaResLoaderTest : public kivtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        loader = std::make_unique<LuaResLoader>();
    }
    void TearDown() override {
        loader.reset();
        engine::AssetBundle::UnloadAllAssetBundles(true);
        HostTest::TearDown();
    }
    std::string Error(const std::string& name) {
        try {
            loader->ReadFile(name);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no error>";
    }
    std::unique_ptr<LuaResLoader> loader;
};

TEST_F(LuaResLoaderTest, NamingRules) {
    struct Case {
        const char* name;
        const char* bundle;
        const char* path;
    };
    const Case cases[] = {
        {"bootstrap/starter_lua.lua", "bootstrap", "assets/gameassets/luabytes/64/bootstrap/starter_lua.lua.bytes"},
        {"logic/ui/main", "logic", "assets/gameassets/luabytes/64/logic/ui/main.lua.bytes"},
        {"framework/a", "framework", "assets/gameassets/luabytes/64/framework/a.lua.bytes"},
        {"lunex.lua", "lunex", "assets/gameassets/luabytes/64/lunex/lunex.lua.bytes"},
        {"Engine/Vector3", "lunex", "assets/gameassets/luabytes/64/lunex/Engine/Vector3.lua.bytes"},
        // The prefix test is on the text, not on a folder: "logical/x" still counts as "logic".
        {"logical/x", "logical", "assets/gameassets/luabytes/64/logical/x.lua.bytes"},
    };
    static_assert(sizeof(void*) == 8, "the paths above are those of a 64-bit process");
    for (const Case& c : cases) {
        EXPECT_EQ(LuaResLoader::GetLuaBundleName(c.name), c.bundle) << c.name;
        EXPECT_EQ(LuaResLoader::GetLuaFileResPath(c.name), c.path) << c.name;
    }
    EXPECT_THROW(LuaResLoader::GetLuaBundleName("bootstrap"), std::runtime_error);
    loader->SetBundleMode(true);
    EXPECT_EQ(Error("logic"), "script logic names no bundle folder");
}

TEST_F(LuaResLoaderTest, ReadsEveryPackOfABundleOnceThenServesFromTheMap) {
    auto bundle = MakeBundle("logic", {Pack({{"assets/gameassets/luabytes/64/logic/ui/a.lua.bytes", "return 'a'"},
                                             {"assets/gameassets/luabytes/64/logic/b.lua.bytes", "return 'b'"}}),
                                       Pack({{"c.lua.bytes", "return 'c'"}})});
    ASSERT_TRUE(bundle);
    loader->SetBundleMode(true);
    loader->AddSearchBundle("logic", bundle);

    EXPECT_EQ(Text(loader->ReadFile("logic/ui/a.lua")), "return 'a'");
    // One pass over the whole bundle: every record is in the map and the bundle is unloaded.
    EXPECT_TRUE(bundle->isUnloaded());
    EXPECT_EQ(loader->luaByteMap().size(), 3u);
    EXPECT_TRUE(loader->luaByteMap().contains("logic###c.lua.bytes"));
    // Only the file name counts, whatever folder the script is asked for under.
    EXPECT_EQ(Text(loader->ReadFile("logic/other/b")), "return 'b'");
    EXPECT_EQ(Text(loader->ReadFile("logic/c.lua")), "return 'c'");
    // A later miss finds the bundle unloaded and yields none.
    EXPECT_FALSE(loader->ReadFile("logic/missing"));
    // A bundle that was never registered holds nothing.
    EXPECT_FALSE(loader->ReadFile("framework/x"));
}

TEST_F(LuaResLoaderTest, LooseTextOverridesTheBundle) {
    kivtest::WriteText(dir.path() / "loose" / "bootstrap" / "starter_lua.lua", "return 'loose'");
    auto bundle = MakeBundle("bootstrap", {Pack({{"starter_lua.lua.bytes", "return 'packed'"},
                                                 {"other.lua.bytes", "return 'other'"}})});
    loader->AddSearchPath((dir.path() / "loose").string() + "/?.lua");
    loader->AddSearchBundle("bootstrap", bundle);

    // Neither switch: loose files only.
    EXPECT_EQ(Text(loader->ReadFile("bootstrap/starter_lua.lua")), "return 'loose'");
    EXPECT_FALSE(loader->ReadFile("bootstrap/other.lua"));
    // Loose text first, then the packs, even with the bundle flag off.
    loader->beUseOutText = true;
    EXPECT_EQ(Text(loader->ReadFile("bootstrap/starter_lua.lua")), "return 'loose'");
    EXPECT_EQ(Text(loader->ReadFile("bootstrap/other.lua")), "return 'other'");
    EXPECT_FALSE(loader->ReadFile("logic/none.lua"));
    // Bundle flag alone: the packs win.
    loader->beUseOutText = false;
    loader->SetBundleMode(true);
    EXPECT_EQ(Text(loader->ReadFile("bootstrap/starter_lua.lua")), "return 'packed'");
}

TEST_F(LuaResLoaderTest, DamagedPacksFailWithTheByteArrayMessage) {
    kivtest::Bytes truncated = Pack({{"first.lua.bytes", "return 1"}, {"second.lua.bytes", "return 2"}});
    truncated.resize(truncated.size() - 3);
    struct Case {
        const char* name;
        kivtest::Bytes pack;
        const char* message;
    };
    const Case cases[] = {
        {"content", truncated, "ReadBytes[0]读取数据失败，读取数据超出字节流范围"},
        {"empty", {}, "ReadString[0]读取数据失败，读取数据超出字节流范围"},
        {"path", {9, 0, 'a', 'b'}, "ReadString[0]读取数据失败，读取数据超出字节流范围"},
        {"length", {1, 0, 'a', 0, 0}, "ReadBytes[0]读取数据失败，读取数据超出字节流范围"},
    };
    loader->SetBundleMode(true);
    for (const Case& c : cases) {
        auto bundle = MakeBundle(c.name, {c.pack});
        ASSERT_TRUE(bundle);
        loader->AddSearchBundle("logic", bundle);
        EXPECT_EQ(Error(std::string("logic/x")), c.message) << c.name;
        bundle->Unload(true);
    }
    // The records read before the damage stay.
    EXPECT_EQ(Text(loader->ReadFile("logic/first")), "return 1");
}

TEST_F(LuaResLoaderTest, ARepeatedFileNameNamesTheBundleAndTheFile) {
    auto bundle = MakeBundle("logic", {Pack({{"logic/ui/main.lua.bytes", "return 'ui'"}}),
                                       Pack({{"logic/battle/main.lua.bytes", "return 'battle'"}})});
    loader->SetBundleMode(true);
    loader->AddSearchBundle("logic", bundle);
    const std::string expected =
        "script bundle logic holds a second script named main.lua.bytes (logic/battle/main.lua.bytes)";
    EXPECT_EQ(Error("logic/x"), expected);
    // The first record was kept and the bundle stays loaded, so each later miss fails the same way.
    EXPECT_EQ(Text(loader->ReadFile("logic/ui/main")), "return 'ui'");
    EXPECT_FALSE(bundle->isUnloaded());
    EXPECT_EQ(Error("logic/y"), "script bundle logic holds a second script named main.lua.bytes (logic/ui/main.lua.bytes)");
}

TEST_F(LuaResLoaderTest, TheStateReadsThroughTheLoaderAndReportsWhereItLooked) {
    auto bundle = MakeBundle("logic", {Pack({{"main.lua.bytes", "local m = require 'logic.util' return m.twice(21)"},
                                             {"util.lua.bytes", "return { twice = function(x) return 2 * x end }"}})});
    loader->SetBundleMode(true);
    loader->AddSearchBundle("logic", bundle);
    lunex::LuaState L;
    L.AddSearchFolder(dir.str() + "/a");
    L.AddSearchFolder(dir.str() + "/b\\");
    L.DoString("assert(dofile('logic/main.lua') == 42)");
    try {
        L.DoFile("bootstrap/starter_lua.lua");
        ADD_FAILURE() << "no error";
    } catch (const lunex::LuaException& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open bootstrap/starter_lua.lua: No such file or directory"
                                         "\n\tno file '" + dir.str() + "/a/bootstrap/starter_lua.lua'"
                                         "\n\tno file '" + dir.str() + "/b/bootstrap/starter_lua.lua'"
                                         "\n\tno file in bundle : bootstrap/starter_lua.lua'");
    }
    EXPECT_EQ(loader->FindFileError("/abs/x.lua"), "/abs/x.lua");
}

}  // namespace
