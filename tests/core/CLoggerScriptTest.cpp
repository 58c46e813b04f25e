// Scripts reach the logger through its real wrapper in a real script state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CLoggerWrap.h"
#include "core/LoggerTestSupport.h"
#include "lunex/LuaState.h"
#include "support/ScriptTestSupport.h"

using Framework::CLogger;

// Gives each test a new script state in which the logger and its severity values are registered
// under Framework. The logger's flags and recorders are static, so what a script changes is
// visible to the C++ checks afterwards.
class CLoggerScriptTest : public kivtest::LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        CLogger::Init();
        kivtest::RegisterInFramework(L, &Framework_CLoggerWrap::Register,
                                        &Framework_LogSeverityWrap::Register);
    }
    // Runs the code and returns its error text, empty when it ran to the end. A failed assert
    // inside the script shows up here too.
    std::string Error(const std::string& code) { return kivtest::ScriptError(L, code); }
    lunex::LuaState L;
};

TEST_F(CLoggerScriptTest, LevelsFlagsAndAnyValueAsMessage) {
    // Inside the script, L is the logger table and not the C++ state of the same name.
    ASSERT_EQ(Error(R"(
        local L = Framework.CLogger
        L.Log("plain")
        L.Log("red", "#ff0000")
        L.Log(nil)
        L.Log(12)
        L.ForceLog("forced")
        L.LogWarn("careful")
        L.LogError("broken")
        L.LogResource("bundle")
        L.LogTimeStamp("boot")
        assert(L.enableLog == true and L.isDebugBuild == true)
        L.enableLog = false
        L.Log("hidden")
        assert(L.generalRecorder ~= nil and L.resRecorder ~= nil)
        assert(tostring(L.New()) ~= nil)
    )"), "");
    // The script's assignment reached the static C++ flag, which is why "hidden" is missing from
    // the lines below.
    EXPECT_FALSE(CLogger::enableLog);
    // Nil is logged as "null" and a number as its text; forced lines carry the same tag as
    // ordinary ones.
    EXPECT_EQ(GeneralLines("[INFO："), (std::vector<std::string>{"plain", "red", "null", "12", "forced"}));
    EXPECT_EQ(GeneralLines("[WARN："), std::vector<std::string>{"careful"});
    // Errors reach the file through the engine hook, which puts a newline between the message and
    // its stack trace, here empty.
    EXPECT_EQ(GeneralLines("[ERROR："), std::vector<std::string>{"broken\n"});
    EXPECT_EQ(log->Count(engine::LogType::Log, "<color=#ff0000>red</color>"), 1);
    EXPECT_EQ(log->Count(engine::LogType::Log, "<color=#ffffff>forced</color>"), 1);
    EXPECT_EQ(kivtest::LinesWithTag(kivtest::ReadFile(Persistent("resource.log")), "[INFO："),
              std::vector<std::string>{"bundle"});
}

TEST_F(CLoggerScriptTest, WrongArgumentsAreScriptErrors) {
    struct Case {
        const char* code;
        const char* error;
    };
    // Two kinds of message occur: Log and ForceLog name the method, whatever the wrong count or
    // type, while LogWarn and SetWebLogUrl report the number of arguments.
    const std::vector<Case> cases = {
        {"Framework.CLogger.Log()", "invalid arguments to method: Framework.CLogger.Log"},
        {"Framework.CLogger.Log('a', 'b', 'c')", "invalid arguments to method: Framework.CLogger.Log"},
        {"Framework.CLogger.ForceLog('a', {})", "invalid arguments to method: Framework.CLogger.ForceLog"},
        {"Framework.CLogger.LogWarn()", "no overload for method takes '0' arguments"},
        {"Framework.CLogger.SetWebLogUrl()", "no overload for method takes '0' arguments"},
    };
    for (const auto& c : cases) {
        const std::string error = Error(c.code);
        // A search instead of an exact comparison leaves room for text that the script state puts
        // around the message.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " -> " << error;
    }
}

TEST_F(CLoggerScriptTest, LogSeverityValues) {
    ASSERT_EQ(Error(R"(
        local S = Framework.LogSeverity
        assert(S.IntToEnum(5) == S.LogError)
        assert(S.LogException ~= S.LogError)
        assert(S.IntToEnum(0) == S.Log)
    )"), "");
}
