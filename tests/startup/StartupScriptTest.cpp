// Scripts reach local storage and the platform constants through their real wrappers.
#include <gtest/gtest.h>

#include <string>

#include "core/LoggerTestSupport.h"
#include "lunex/LuaState.h"
#include "startup/LocalStorage.h"
#include "startup/LocalStorageWrap.h"
#include "startup/OSDef.h"
#include "startup/OSDefWrap.h"
#include "support/ScriptTestSupport.h"

// Gives each test a new script state with the storage and platform wrappers registered. The C++
// objects behind them are shared by the process, so what a script changes there outlives the
// state.
class StartupScriptTest : public kivtest::LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        kivtest::RegisterInFramework(L, &Singleton_Framework_LocalStorageWrap::Register,
                                        &Framework_LocalStorageWrap::Register,
                                        &Framework_OSDefWrap::Register);
    }
    void TearDown() override {
        // RunOS and isEditor are statics that a script can assign; without this reset, later tests
        // would see the values from OSDefFromScripts.
        Framework::OSDef::RunOS = Framework::OSDef::Android;
        Framework::OSDef::isEditor = false;
        LoggerTest::TearDown();
    }
    // Gives the error text of a script run, or an empty string when it ran through, so a failed
    // assert inside a script shows up in the comparison with "".
    std::string Error(const std::string& code) { return kivtest::ScriptError(L, code); }
    lunex::LuaState L;
};

TEST_F(StartupScriptTest, LocalStorageFromScripts) {
    ASSERT_EQ(Error(R"(
        local s = Framework.LocalStorage.Instance
        assert(Framework.LocalStorage.Exists)
        assert(s:GetInt("coins", 5) == 5)
        s:SetInt("coins", 40)
        s:SetString("name", "Ari")
        s:SetFloat("volume", 0.5)
        assert(s:HasKey("coins"))
        assert(s:GetString("name", "") == "Ari")
        assert(s:GetFloat("volume", 1) == 0.5)
        s:DeleteKey("name")
        assert(not s:HasKey("name"))
        s:Save()
        assert(Framework.Singleton_Framework_LocalStorage.Instance == s)
    )"), "");
    // Reading the file again shows that the script's Save reached it: 40 comes back, not the
    // default 0.
    engine::PlayerPrefs::Reload();
    EXPECT_EQ(Framework::LocalStorage::Instance().GetInt("coins", 0), 40);
    // The colon call passes the instance as well, so GetInt('coins') counts as two arguments; the
    // missing default makes it match no overload.
    EXPECT_NE(Error("Framework.LocalStorage.Instance:GetInt('coins')").find("no overload for method takes '2' arguments"),
              std::string::npos);
}

TEST_F(StartupScriptTest, OSDefFromScripts) {
    ASSERT_EQ(Error(R"(
        local o = Framework.OSDef
        assert(o.RunOS == "Android" and o.IOS == "IOS" and o.Win32 == "Win32")
        assert(o.is64Cpu == true)
        assert(o.isEditor == false)
        o.RunOS = o.IOS
        o.isEditor = true
    )"), "");
    // The script's assignments must arrive in the C++ statics, not just in the script's own table.
    EXPECT_EQ(Framework::OSDef::RunOS, "IOS");
    EXPECT_TRUE(Framework::OSDef::isEditor);
    // IOS can be read from scripts but not assigned, unlike RunOS.
    EXPECT_NE(Error("Framework.OSDef.IOS = 'x'"), "");
}
