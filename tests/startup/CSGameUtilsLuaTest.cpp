// The game utilities as scripts see them: real scripts against the real wrappers in a real state.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/AssetStore.h"
#include "engine/Texture.h"
#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"
#include "startup/CSGameUtils.h"
#include "startup/CSGameUtilsWrap.h"
#include "startup/GameConstParser.h"
#include "startup/StartupTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace {

class CSGameUtilsLuaTest : public kivtest::StartupTest {
protected:
    // The base fixture is set up first. Each OpenModule needs its own CloseModule: the call
    // without a name opens the root, and System and IO are nested, so they are closed one after
    // the other before the root is.
    void SetUp() override {
        StartupTest::SetUp();
        L = std::make_unique<lunex::LuaState>();
        L->OpenModule();
        L->OpenModule("Framework");
        Framework_EGameConfigUrlTypeWrap::Register(*L);
        Framework_GameConfigBranchTypeWrap::Register(*L);
        Framework_EGameLanguageTypeWrap::Register(*L);
        L->CloseModule();
        L->OpenModule("Kiv");
        Kiv_CSGameUtilsWrap::Register(*L);
        L->CloseModule();
        L->OpenModule("System");
        L->OpenModule("IO");
        System_IO_SearchOptionWrap::Register(*L);
        L->CloseModule();
        L->CloseModule();
        L->CloseModule();
    }
    // The script state goes first, while the engine objects its handles point to still exist. The
    // assets follow, and the base fixture comes last.
    void TearDown() override {
        L.reset();
        engine::AssetStore::DestroyAll();
        StartupTest::TearDown();
    }
    // Gives the value of a script expression as text, so a comparison made inside the script
    // arrives here as "true" or "false".
    std::string Lua(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    // A new run of the client: the parser reads the package and the local file again.
    static void Restart() { Framework::GameConstParser::Instance().ReLoadFile(); }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(CSGameUtilsLuaTest, BuildSettingsAndALanguageChangeThatSurvivesARestart) {
    BuildKind(false, false);  // release
    // The language list has an empty entry between two bars, which is kept: zh, ko, an empty one
    // and jp make the length of 4 checked below.
    WriteInner("gameConfigUrlType=2;gameConfigBranchName=release/month-1;gameConfigLanguageType=ko;"
               "gameConfigSupportLanguageType=zh|ko||jp;gameOpenHotUpdate=False;nativeVersionCode=7;");
    // The settings are read when the parser loads, so the text just written has no effect until
    // this call.
    Restart();
    EXPECT_EQ(Lua("Kiv.CSGameUtils.GetCurrentBranchName()"), "release/month-1");
    EXPECT_EQ(Lua("Kiv.CSGameUtils.GetCurrentBranchName() == Framework.GameConfigBranchType.ReleaseMonth1"), "true");
    // The 2 in the settings text has to arrive in the script as the same enum member that the
    // wrapper registered.
    EXPECT_EQ(Lua("Kiv.CSGameUtils.GetGameConfigUrlType() == Framework.EGameConfigUrlType.Dis"), "true");
    EXPECT_EQ(Lua("Kiv.CSGameUtils.GetGameIsOpenHotUpdate()"), "false");
    EXPECT_EQ(Lua("Kiv.CSGameUtils.GetGameLanguageType() == Framework.EGameLanguageType.ko"), "true");
    L->DoString("langs = Kiv.CSGameUtils.GetGameSupportLanguageType()");
    EXPECT_EQ(Lua("langs.Length"), "4");
    // The returned array counts from 0 as in C#, not from 1 as a Lua table does, so index 1 is the
    // second entry.
    EXPECT_EQ(Lua("langs[1] .. '/' .. langs[2] .. '/' .. langs[3]"), "ko//jp");

    L->DoString("Kiv.CSGameUtils.SetGameLanguageType('jp')");
    // The reload throws away what the parser held in memory, so jp can come back just from the
    // local file.
    Restart();
    EXPECT_EQ(Lua("Kiv.CSGameUtils.GetGameLanguageType() == Framework.EGameLanguageType.jp"), "true");
    EXPECT_EQ(Lua("Kiv.CSGameUtils.GetCurrentBranchName()"), "release/month-1");

    // A package with another native version replaces the local copy, and its language with it.
    WriteInner("gameConfigLanguageType=tw;nativeVersionCode=8;");
    // The version goes from 7 to 8. That difference is what makes the package win over the stored
    // jp.
    Restart();
    EXPECT_EQ(Lua("Kiv.CSGameUtils.GetGameLanguageType() == Framework.EGameLanguageType.tw"), "true");

    // A language text that names no member is a script error.
    L->DoString("Kiv.CSGameUtils.SetGameLanguageType('klingon')");
    // The setter takes the text as it comes. The error appears when the getter has to turn it into
    // an enum member, and the message must contain the offending text.
    try {
        L->DoString("Kiv.CSGameUtils.GetGameLanguageType()");
        FAIL() << "no script error";
    } catch (const lunex::ScriptException& e) {
        EXPECT_NE(std::string(e.what()).find("klingon"), std::string::npos) << e.what();
    }
}

TEST_F(CSGameUtilsLuaTest, SaveTextureToPathWritesAPngWithTheSamePixels) {
    // The store owns the texture, and `tex` is a handle that turns false once the texture is
    // destroyed.
    auto tex = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(4, 3));
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 3; ++y) tex->SetPixel(x, y, engine::Color{x / 3.0f, y / 2.0f, 0.5f, 1});
    }
    // Copied beforehand, because saving with the last argument true destroys the texture.
    const std::vector<std::uint8_t> pixels = tex->GetRawTextureData();
    lunex::PushObject(L->L(), tex.Get());
    lua_setglobal(L->L(), "tex");
    const std::string path = (dir.path() / "shot.png").string();
    // Rotation has to come before saving for the same reason: afterwards the script's `tex` no
    // longer stands for a texture.
    L->DoString("rotated = Kiv.CSGameUtils.RotateTexture(tex)\n"
                "Kiv.CSGameUtils.SaveTextureToPath(tex, '" + path + "', 1, 100, true)");
    engine::Texture2D back;
    const std::string file = kivtest::ReadText(path);
    ASSERT_TRUE(back.LoadImage(std::vector<std::uint8_t>(file.begin(), file.end())));
    EXPECT_EQ(back.width(), 4);
    EXPECT_EQ(back.GetRawTextureData(), pixels);
    ASSERT_FALSE(tex) << "destroyed as asked";
    // A destroyed object reads as "null", which differs from the "nil" of a variable that was
    // never set.
    EXPECT_EQ(Lua("tex"), "null") << "the script's handle reads as destroyed";
    EXPECT_NE(Lua("rotated"), "nil");
    lua_getglobal(L->L(), "rotated");
    engine::Texture2D* rotated = lunex::Stack<engine::Texture2D*>::Get(L->L(), -1);
    // Popping just drops the stack entry. The global still refers to the rotated texture, so the
    // pointer stays usable.
    lua_pop(L->L(), 1);
    ASSERT_NE(rotated, nullptr);
    EXPECT_EQ(rotated->width(), 3);
    // Source pixel (x, y) moves to (y, width - 1 - x), so (0, 0) of the 4 wide source lands on (0,
    // 3). The reloaded image stands in for the source, which is gone.
    EXPECT_EQ(rotated->GetPixel(0, 3), back.GetPixel(0, 0));
}

TEST_F(CSGameUtilsLuaTest, FilesTextAndNames) {
    kivtest::WriteText(dir.path() / "d" / "a.txt", "a");
    kivtest::WriteText(dir.path() / "d" / "s" / "b.txt", "b");
    const std::string d = (dir.path() / "d").string();
    // The paths are pasted into single-quoted Lua strings, so a quote or a backslash in them would
    // break the script. The copy is made last, otherwise c.txt would be counted in `all` and
    // `walk`.
    L->DoString("top = Kiv.CSGameUtils.GetFilesNameInDir('" + d + "', '*.txt', System.IO.SearchOption.TopDirectoryOnly)\n"
                "all = Kiv.CSGameUtils.GetFilesNameInDir('" + d + "', '*.txt', System.IO.SearchOption.AllDirectories)\n"
                "none = Kiv.CSGameUtils.GetFilesNameInDir('" + d + "/missing', '*', System.IO.SearchOption.AllDirectories)\n"
                "walk = Kiv.CSGameUtils.GetAllFilesRecursivelyWithExtensions('" + d + "', {'.txt'})\n"
                "Kiv.CSGameUtils.CopyFile('" + d + "/a.txt', '" + d + "/copy', 'c.txt')");
    EXPECT_EQ(Lua("top.Length"), "1");
    EXPECT_EQ(Lua("all.Length"), "2");
    // Index 1 is the second file: the one in the top folder comes before the one in its subfolder.
    EXPECT_EQ(Lua("all[1]"), d + "/s/b.txt");
    // A folder that does not exist gives nil and not an empty array, so scripts have to test for
    // it before they use Length.
    EXPECT_EQ(Lua("none"), "nil");
    EXPECT_EQ(Lua("walk.Length"), "2");
    EXPECT_EQ(kivtest::ReadText(dir.path() / "d" / "copy" / "c.txt"), "a");

    // The byte array passes from one wrapper to another through the script, so the conversion of
    // arrays is checked along with the coding.
    EXPECT_EQ(Lua("Kiv.CSGameUtils.ToBase64String(Kiv.CSGameUtils.UTF8GetBytes('foobar'))"), "Zm9vYmFy");
    EXPECT_EQ(Lua("Kiv.CSGameUtils.UTF8GetString(Kiv.CSGameUtils.FromBase64String('Zm9vYmFy'))"), "foobar");
    EXPECT_THROW(L->DoString("Kiv.CSGameUtils.FromBase64String('not base64')"), lunex::ScriptException);
    EXPECT_EQ(Lua("Kiv.CSGameUtils.DNSToIp('127.0.0.1')"), "127.0.0.1");
    EXPECT_EQ(Lua("Kiv.CSGameUtils.LanguageAssetsChecklistFile"), "lang_asset_config.txt");
    EXPECT_EQ(Lua("Kiv.CSGameUtils.AtlasSourceImageTextDir"), "imagetext/");
    EXPECT_EQ(Lua("Framework.GameConfigBranchType.TwMonth"), "tw/month");
    EXPECT_NE(Lua("Framework.GameConfigBranchType.New()"), "nil");
    EXPECT_EQ(Lua("Framework.EGameConfigUrlType.IntToEnum(6) == Framework.EGameConfigUrlType.DisQWFormalPre"), "true");
    // The wrapper checks the number of arguments: one too many is a script error and is not
    // ignored.
    EXPECT_THROW(L->DoString("Kiv.CSGameUtils.GetCurrentBranchName(1)"), lunex::ScriptException);
}

}  // namespace
