// Scripts reach the publisher update path's local state through the binding registry in a real
// state, on a temporary persistent root with built-in version texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bindings/BindingsTestSupport.h"
#include "engine/EngineTestSupport.h"
#include "resources/FileUtils.h"
#include "support/ScriptTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Framework::FileUtils;

// Copies the text into a byte vector as it stands, so the file holds exactly these characters,
// with no terminator or line ending added.
void Write(const fs::path& path, const std::string& text) {
    kivtest::WriteBinaryFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

class BrivexUtilsScriptTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        FileUtils::ResetForTesting();
        FileUtils::Init();
        Write(dir.path() / "package" / "Resources" / "brivex_source_version.txt", R"({"version":"2.0.0.3"})");
        L = bindings_test::NewBoundState();
    }
    // Closes the script state while the engine still stands, and clears the static FileUtils last
    // so that no path of this test's folder reaches the next one.
    void TearDown() override {
        L.reset();
        EngineTest::TearDown();
        FileUtils::ResetForTesting();
    }
    std::string Error(const std::string& code) { return kivtest::ScriptError(*L, code); }
    fs::path Res() const { return FileUtils::LocalResRootPath(); }

    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(BrivexUtilsScriptTest, VersionsFilesAndFolders) {
    Write(Res() / "stale.ab", "x");
    const std::string root = FileUtils::LocalResRootPath();
    L->DoString("root = '" + root + "'");
    EXPECT_EQ(Error(R"(
        local S = Framework.Singleton_BrivexUtils
        local u = S.Instance
        assert(S.Exists and BrivexUtils.Instance == u)
        assert(u:GetProgramVersion() == '1.0.0.0')
        assert(u:getLocalSavePath() == root)
        assert(u:GetSourceVersion() == '2.0.0.3')
        u:SaveSourceVersion('2.0.0.9')
        assert(u:GetSourceVersion() == '2.0.0.9')
        u:DeleteAllLocal(false)
        assert(u:InstallApk('/sdcard/new.apk') == false, 'no installer here')
        local d = BrivexDateImp.New()
        assert(d:GetUpdateSourceSavePath() == root:sub(1, -2))
        assert(d:GetUpdateTempPath() == root .. 'BrivexTemp')
        assert(d:GetUpdateDrovelPath() == root .. '../BrivexDrovelPath')
        assert(d:GetUserDateString() == 'BrivexDemo_ApkUpdate')
        assert(d:GetCurrentSourceVersion() == '2.0.0.3')
        assert(d:GetCurrentProgramVersion() == '1.0.0.0')
        assert(type(tostring(u)) == 'string' and type(tostring(d)) == 'string')
    )"), "");
    EXPECT_FALSE(fs::exists(Res() / "stale.ab"));
    // A call without its argument must raise an error that names the method.
    EXPECT_TRUE(bindings_test::Contains(Error("BrivexUtils.Instance:SaveSourceVersion()"), "SaveSourceVersion"));
}

}  // namespace
