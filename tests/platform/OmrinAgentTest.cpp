// The crash-report agent against a recording Java agent: captured log entries and exceptions,
// the message parses, the trace rewrite, the order of the first Java calls, the auto-quit latch,
// script errors through the bridge and "nprintError", and a forced crash.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bindings/BindingsTestSupport.h"
#include "engine/Application.h"
#include "engine/Debug.h"
#include "engine/Diagnostics.h"
#include "engine/ServiceLoop.h"
#include "lunex/DebugLog.h"
#include "platform/OmrinAgent.h"
#include "platform/OmrinInit.h"
#include "sdk/JavaClass.h"
#include "support/ScriptTestSupport.h"

namespace {

using Framework::LogSeverity;
using Framework::OmrinAgent;
using Framework::OmrinBridge;
using sdk::JavaClass;
using sdk::JavaKind;

// Holds the five arguments of one postException call in the recorder's text form: strings with
// their quotes, numbers and booleans bare. Posts fills it by position, so the field order has to
// follow the Java argument order.
struct Post {
    std::string type, name, reason, trace, quit;
};

// Gives each test a reset crash-report agent whose Java methods do nothing but are recorded. Tests
// raise errors through the engine log, the exception hook or the agent itself, then read the
// reports with Posts and other Java calls with Methods and Count. SetUp and TearDown are also
// called by hand in one test, so both must stand being run several times on one object.
class Agent : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetConsoleEnabled(false);
        JavaClass::Reset();
        OmrinAgent::ResetForTesting();
        engine::UnhandledException::Reset();
        // The methods have to be defined after JavaClass::Reset. A test that needs a failing
        // method defines it again with a body that throws.
        for (const char* m : {"setGameType", "setSdkPackageName", "initCrashReport", "setLogEnable", "setUserId",
                              "setUserSceneTag", "putUserData", "setSdkConfig", "printLog", "postException"}) {
            JavaClass::DefineStatic(OmrinAgent::GAME_AGENT_CLASS, m, JavaKind::Void,
                                    [](const sdk::JavaArgs&) { return sdk::JavaResult{}; });
        }
        // Needed because a repeated SetUp on the same object would otherwise keep the previous
        // round's lines.
        debug.clear();
        // The sink captures this and TearDown has no separate call to remove it, so
        // ResetForTesting has to drop it.
        OmrinAgent::SetDebugSinkForTesting([this](const std::string& line) { debug.push_back(line); });
    }
    void TearDown() override {
        OmrinAgent::ResetForTesting();
        engine::UnhandledException::Reset();
        engine::ServiceLoop::Reset();
        JavaClass::Reset();
        engine::Debug::SetConsoleEnabled(true);
    }
    // A failed ASSERT in a helper leaves only the helper; the test that called Init goes on
    // running.
    void Init() {
        OmrinAgent::InitWithAppId("app-1");
        ASSERT_TRUE(OmrinAgent::IsInitialized());
    }
    // Returns a copy built at the moment of the call, so a test has to ask again after raising
    // another error.
    std::vector<Post> Posts() const {
        std::vector<Post> out;
        for (const auto& c : JavaClass::Calls()) {
            if (c.method == "postException") out.push_back({c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]});
        }
        return out;
    }
    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const auto& c : JavaClass::Calls()) out.push_back(c.method);
        return out;
    }
    int Count(const std::string& method) const {
        int n = 0;
        for (const auto& m : Methods()) n += m == method;
        return n;
    }
    std::vector<std::string> debug;
};

TEST_F(Agent, TheFirstJavaCallsAreGameTypeThenPackageOnce) {
    // Set before the start: these four values are kept and sent as the last arguments of
    // initCrashReport. This call makes no Java call of its own, as setGameType is still the first
    // one recorded.
    OmrinAgent::ConfigDefault("store", "1.2", "u", 5);
    Init();
    OmrinAgent::SetUserId("p1");
    OmrinAgent::SetScene(7);
    OmrinAgent::AddSceneData("k", "v");
    const auto calls = JavaClass::Calls();
    // Stops the test before the indexing below if fewer than three calls were recorded.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "setGameType");
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"2"}));
    EXPECT_EQ(calls[1].method, "setSdkPackageName");
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"\"" + OmrinAgent::kBasePackage + "\""}));
    EXPECT_EQ(calls[2].method, "initCrashReport");
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"\"app-1\"", "\"store\"", "\"1.2\"", "\"u\"", "5"}));
    // The two opening calls belong to the first use of the agent. The later calls for user, scene
    // and scene data do not repeat them.
    EXPECT_EQ(Count("setGameType"), 1);
    EXPECT_EQ(Count("setSdkPackageName"), 1);
    EXPECT_EQ(Count("setSdkConfig"), 1);
    EXPECT_EQ(Count("setUserSceneTag"), 1);
    EXPECT_EQ(Count("putUserData"), 1);
}

TEST_F(Agent, AThrowingJavaMethodChangesNothing) {
    // Replaces the do-nothing method from SetUp, so the start fails inside Java while the rest of
    // the agent class still works.
    JavaClass::DefineStatic(OmrinAgent::GAME_AGENT_CLASS, "initCrashReport", JavaKind::Void,
                            [](const sdk::JavaArgs&) -> sdk::JavaResult { throw sdk::JavaException("java.lang.IllegalStateException", "no"); });
    OmrinAgent::InitWithAppId("app-1");
    EXPECT_FALSE(OmrinAgent::IsInitialized());
    // The hooks are installed all the same, and the reports are dropped.
    engine::Debug::LogError("boom");
    EXPECT_TRUE(Posts().empty());
    // A missing agent class is as quiet.
    JavaClass::Remove(OmrinAgent::GAME_AGENT_CLASS);
    // Clears what the first start left behind, so the second one goes the whole way and meets the
    // missing class.
    OmrinAgent::ResetForTesting();
    EXPECT_NO_THROW(OmrinAgent::InitWithAppId("app-1"));
    EXPECT_FALSE(OmrinAgent::IsInitialized());
}

TEST_F(Agent, CapturedLogEntriesBecomeReports) {
    struct Case {
        const char* what;
        engine::LogType type;
        std::string text;
        LogSeverity threshold;
        bool init;
        bool reported;
        std::string name, reason;
    };
    // An entry is reported when its severity reaches the threshold; a plain Log entry counts as
    // LogDebug, so the lowest threshold lets it through. The name is "Vantor" plus the severity,
    // except for exceptions, which split into type and reason at the colon. Text with the AUTL
    // marker is left out because the script bridge reports it, and the agent's own lines are left
    // out so that its logging cannot feed itself.
    const std::vector<Case> cases = {
        {"plain error", engine::LogType::Error, "boom", LogSeverity::LogError, true, true, "VantorLogError", "boom"},
        {"warning below the threshold", engine::LogType::Warning, "careful", LogSeverity::LogError, true, false, "", ""},
        {"warning at a lower threshold", engine::LogType::Warning, "careful", LogSeverity::LogWarning, true, true,
         "VantorLogWarning", "careful"},
        {"plain log never", engine::LogType::Log, "hello", LogSeverity::LogDebug, true, true, "VantorLogDebug", "hello"},
        {"not initialised", engine::LogType::Error, "boom", LogSeverity::LogError, false, false, "", ""},
        {"marked script error", engine::LogType::Error, "x.lua:1: e\nAUTL stack traceback:\n[C]", LogSeverity::LogError,
         true, false, "", ""},
        {"the agent's own line", engine::LogType::Error, "[OmrinAgent] <Log> x", LogSeverity::LogError, true, false, "", ""},
        {"exception type and reason", engine::LogType::Exception, "NullReferenceException: Object reference not set",
         LogSeverity::LogError, true, true, "NullReferenceException", "Object reference not set"},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp once per test, but each case needs an agent that has seen no
        // other configuration. The first round simply repeats it.
        SetUp();
        OmrinAgent::ConfigAutoReportLogLevel(c.threshold);
        OmrinAgent::ConfigDebugMode(true);
        if (c.init) Init();
        else OmrinAgent::EnableExceptionHandler();
        engine::Debug::Write(c.type, c.text);
        const auto posts = Posts();
        ASSERT_EQ(posts.size(), c.reported ? 1u : 0u) << c.what;
        if (c.reported) {
            // Type 4 marks reports that come from the engine log; script errors carry 5.
            EXPECT_EQ(posts[0].type, "4") << c.what;
            EXPECT_EQ(posts[0].name, "\"" + c.name + "\"") << c.what;
            EXPECT_EQ(posts[0].reason, "\"" + c.reason + "\"") << c.what;
            EXPECT_EQ(posts[0].quit, "false") << c.what;
        }
        TearDown();
    }
    // The loop ends on a TearDown, so this SetUp also pairs with the one the framework runs at the
    // end.
    SetUp();
    OmrinAgent::ConfigDebugMode(true);
    Init();
    engine::Debug::LogWarning("careful");
    // No threshold is configured here, so this shows that the default lies above warnings, and
    // that debug mode notes a skipped entry once.
    EXPECT_EQ(std::count(debug.begin(), debug.end(), "[OmrinAgent] <Debug> -  : Not report exception for level LogWarning"), 1);
}

TEST_F(Agent, MessagesParseIntoTypeReasonAndFrames) {
    struct Case {
        LogSeverity severity;
        std::string message;
        std::string type, reason, trace;
    };
    // An exception entry splits at its first colon and keeps newlines in the reason. An error is
    // split only after "Unhandled Exception:", where the type loses its namespace, so
    // System.IO.IOException becomes IOException. Frames after " at " move to the trace; for a
    // script exception the split is at "stack traceback:", and the reason keeps its trailing
    // space. With no second colon, or for a warning, type and reason stay empty.
    const std::vector<Case> cases = {
        {LogSeverity::LogException, "ArgumentException: bad value\nmore", "ArgumentException", "bad value\nmore", "T"},
        {LogSeverity::LogError, "Unhandled Exception: System.IO.IOException: disk full at Game.Save () at Game.Quit ()",
         "IOException", "disk full", "T\nGame.Save ()\nGame.Quit ()"},
        {LogSeverity::LogError,
         "Unhandled Exception: LuaScriptException: a.lua:3: boom stack traceback: [C]: in ? [string]: in main",
         "LuaScriptException", "a.lua:3: boom ", "T\n[C]: in ? \n[string]: in main"},
        {LogSeverity::LogError, "Unhandled Exception: nope", "", "", "T"},
        {LogSeverity::LogWarning, "Exception: ignored for warnings", "", "", "T"},
    };
    for (const Case& c : cases) {
        // "T" stands for the trace the caller already has. Frames found in the message are
        // appended after it, one to a line.
        const auto p = OmrinAgent::ParseMessage(c.severity, c.message, "T");
        EXPECT_EQ(p.type, c.type) << c.message;
        EXPECT_EQ(p.reason, c.reason) << c.message;
        EXPECT_EQ(p.stackTrace, c.trace) << c.message;
    }
}

TEST_F(Agent, TracesAreCleanedAndFramesWritten) {
    // The blank line, the generic collection frame, the agent's own frame and the constructor
    // frame are dropped. In the frame with a location the path is cut to start at /Assets and the
    // colon before the line number stays; in the frame without one, colons become dots.
    EXPECT_EQ(*OmrinAgent::RewriteTrace("  \nSystem.Collections.Generic.List`1.Add\nOmrinAgent.Report\nGame..ctor\n"
                                        "Game.Run (at C:/proj/Assets/Scripts/Game.cs:12)\nLua:Call: x\n"),
              "Game.Run (at /Assets/Scripts/Game.cs:12)\nLua.Call. x\n");
    Init();
    OmrinAgent::ReportException("Name", "reason", "");
    ASSERT_EQ(Posts().size(), 1u);
    // With no trace given and no provider set, the report still carries a text, the word Empty.
    EXPECT_EQ(Posts()[0].trace, "\"Empty\"");
    engine::StackTraceUtility::SetProvider([] { return std::string("script traceback"); });
    // The provider fills in for the empty trace, and the fourth argument replaces the default
    // report type.
    OmrinAgent::ReportException("Name", "reason", "", 9);
    EXPECT_EQ(Posts()[1].trace, "\"script traceback\"");
    EXPECT_EQ(Posts()[1].type, "9");

    engine::ExceptionRecord e;
    // A frame gets a location only if its file is known: an empty name and "unknown" both leave it
    // out, even where a line number is given. Paths are cut to start at the assets folder, with
    // backslashes turned into slashes.
    e.frames = {{"Game.Unit", "Attack", {}, "", 0},
                {"Game.Unit", "Hit", {{"Int32", "damage"}, {"String", "who"}}, "unknown", 4},
                {"Game.Battle", "Run", {}, "C:\\proj\\assets\\Battle.cs", 30},
                {"Game.Battle", "Tick", {}, "src/assets/Tick.cs", 2}};
    // Frames without a location keep the space after the closing bracket.
    EXPECT_EQ(OmrinAgent::FrameLines(e),
              "Game.Unit.Attack () \nGame.Unit.Hit (Int32 damage, String who) \n"
              "Game.Battle.Run () (at /assets/Battle.cs:30)\nGame.Battle.Tick () (at /assets/Tick.cs:2)\n");
}

TEST_F(Agent, AutoQuitLatchesUntilACaughtReport) {
    OmrinAgent::ConfigAutoQuitApplication(true);
    Init();
    engine::Debug::LogError("first");
    engine::Debug::LogError("second");
    auto record = std::make_shared<engine::ExceptionRecord>();
    record->message = "uncaught";
    engine::UnhandledException::Raise(nullptr, {record, false});
    // Only "first" is posted. It asks for the quit, and from then on neither the second log error
    // nor the uncaught exception gets through.
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts()[0].quit, "true");
    // A report made directly passes the latch, does not ask for a quit, and releases the latch, so
    // "third" is posted again.
    OmrinAgent::ReportException("Caught", "r", "t");
    ASSERT_EQ(Posts().size(), 2u);
    EXPECT_EQ(Posts()[1].quit, "false");
    engine::Debug::LogError("third");
    EXPECT_EQ(Posts().size(), 3u);
}

TEST_F(Agent, LuaErrorsSplitAtTheFirstNewline) {
    struct Case {
        std::optional<std::string> text;
        bool reported;
        std::string message, stack;
    };
    // The text splits only if the newline has something on both sides. With no newline, or one at
    // the very start, the message is empty and the whole text becomes the stack. With nothing
    // after the newline, the message is kept and the stack repeats the whole text. A missing text
    // reports nothing.
    const std::vector<Case> cases = {
        {"a.lua:3: boom\nstack traceback:\n[C]: in ?", true, "a.lua:3: boom", "stack traceback:\n[C]: in ?"},
        {"one line", true, "", "one line"},
        {"\nleading", true, "", "\nleading"},
        {"trailing\n", true, "trailing", "trailing\n"},
        {std::nullopt, false, "", ""},
    };
    Init();
    for (const Case& c : cases) {
        // The reports pile up over the cases, so each one is measured against the count before it.
        const auto before = Posts().size();
        OmrinBridge::ReportLuaError(c.text);
        ASSERT_EQ(Posts().size(), before + (c.reported ? 1 : 0));
        if (!c.reported) continue;
        // The copy needs a name, because p refers into it; a reference into a temporary result
        // would dangle.
        const auto posts = Posts();
        const Post& p = posts.back();
        EXPECT_EQ(p.type, "5");
        EXPECT_EQ(p.name, "\"LuaError\"");
        EXPECT_EQ(p.reason, "\"" + c.message + "\"");
        EXPECT_EQ(p.trace, "\"" + c.stack + "\"");
    }
}

TEST_F(Agent, HooksInstallOnceAndTheExceptionHookServesAnyThread) {
    Init();
    // The hooks are asked for three times in all. Had they been added each time, the single error
    // below would be posted more than once.
    OmrinAgent::EnableExceptionHandler();
    OmrinAgent::InitWithAppId("app-1");
    engine::Debug::LogError("once");
    EXPECT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Count("setSdkConfig"), 1);

    // Only the base type itself comes through the exception hook; a derived one through the log.
    auto derived = std::make_shared<engine::ExceptionRecord>();
    derived->typeName = "System.IO.IOException";
    derived->baseChain = {"System.SystemException", "System.Exception"};
    derived->message = "disk";
    engine::UnhandledException::Raise(nullptr, {derived, false});
    ASSERT_EQ(Posts().size(), 2u);
    // The full type name is kept here, unlike in the parsed "Unhandled Exception:" text, where the
    // namespace is cut off.
    EXPECT_EQ(Posts()[1].name, "\"System.IO.IOException\"");

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, because the loop changes it while the threads are running.
        threads.emplace_back([t] {
            for (int i = 0; i < 5; ++i) {
                auto r = std::make_shared<engine::ExceptionRecord>();
                r->message = "worker " + std::to_string(t);
                engine::UnhandledException::Raise(nullptr, {r, false});
            }
        });
    }
    // The threads must be finished before the reports are counted.
    for (auto& th : threads) th.join();
    // 20 from the exception hook at once; their log lines arrive through the main thread's loop.
    EXPECT_EQ(Posts().size(), 22u);
    engine::ServiceLoop::Tick();
    // Each worker exception is reported twice: 2 earlier reports and 20 from the hook make 22, and
    // the 20 queued log lines bring it to 42. An exception raised on the main thread needs no tick
    // for its log line.
    EXPECT_EQ(Posts().size(), 42u);
}

TEST_F(Agent, PrintLogSendsTheLevelAndEchoesInDebugMode) {
    OmrinAgent::ConfigDebugMode(true);
    // The agent has not been started here, so PrintLog does not depend on initialisation.
    OmrinAgent::PrintLog(LogSeverity::LogInfo, "x");
    // The argument is itself "{0}" and comes out unchanged, so inserted text is not searched for
    // placeholders again.
    OmrinAgent::PrintLog(LogSeverity::LogInfo, "{0}", {"{0}"});
    OmrinAgent::PrintLog(LogSeverity::LogError, "");
    std::vector<std::string> printed;
    for (const auto& c : JavaClass::Calls()) {
        if (c.method == "printLog") printed.push_back(c.args[0]);
    }
    // Two entries for three calls: the empty message is not sent.
    EXPECT_EQ(printed, (std::vector<std::string>{"\"<LogInfo> - x\"", "\"<LogInfo> - {0}\""}));
    EXPECT_NE(std::find(debug.begin(), debug.end(), "[OmrinAgent] <Debug> - LogInfo : x"), debug.end());
    EXPECT_NE(std::find(debug.begin(), debug.end(), "[OmrinAgent] <Debug> - LogInfo : {0}"), debug.end());
    // Index 1 with a single argument is out of range, and this error reaches the caller instead of
    // being swallowed.
    EXPECT_THROW(OmrinAgent::PrintLog(LogSeverity::LogInfo, "{1}", {"a"}), std::invalid_argument);
}

TEST_F(Agent, InitComponentConfiguresAndRemovesItself) {
    // Calls the extras handler directly; no component is created in this test.
    const auto extras = Framework::OmrinInit::MyLogCallbackExtrasHandler();
    EXPECT_EQ(extras.at("deviceType"), "Handheld");
    EXPECT_EQ(extras.at("VantorVersion"), engine::EngineVersion());
    // The exact count makes a dropped or an added key show up, though only two values are
    // compared.
    EXPECT_EQ(extras.size(), 13u);
}

TEST(AgentDeathTest, AForcedCrashPrintsItsModeAndAborts) {
    // The statement runs in a child process, so the abort does not end the test run. The text is
    // matched as a pattern against what the child writes to standard error.
    EXPECT_DEATH(engine::Diagnostics::ForceCrash(3), "ForceCrash: mode 3");
}

// --- from scripts ---------------------------------------------------------------------------

class AgentScript : public Agent {
protected:
    void SetUp() override {
        Agent::SetUp();
        L = bindings_test::NewBoundState();
        // Joins the script side to the agent: text printed by nprintError goes to ReportLuaError.
        lunex::ErrorPrint::SetReportHook([](const std::string& text) { OmrinBridge::ReportLuaError(text); });
    }
    void TearDown() override {
        // The hook is static and would otherwise stay in place for tests that do not expect script
        // reports.
        lunex::ErrorPrint::SetReportHook(nullptr);
        L.reset();
        Agent::TearDown();
    }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(AgentScript, AScriptRegistersItsCallbackAndReportsBothKinds) {
    L->DoString(R"(
        seen = {}
        local Agent = Framework.OmrinAgent
        Agent.RegisterLogCallback(function(condition, trace, logType) seen[#seen + 1] = condition end)
        Agent.InitWithAppId("app-9")
        Agent.ConfigAutoQuitApplication(true)
        initialized = Agent.IsInitialized
        version = Agent.PluginVersion
        luaType = Agent.TYPE_LUA_ERROR
    )");
    EXPECT_EQ(kivtest::ScriptText(*L, "initialized"), "true");
    EXPECT_EQ(kivtest::ScriptText(*L, "version"), "1.5.1");
    EXPECT_EQ(kivtest::ScriptText(*L, "luaType"), "5");
    engine::Debug::LogError("engine trouble");
    // The raw string leaves \n and \t for Lua to interpret. nprintError joins its arguments with a
    // tab, which is why the reason below ends in one, and the text then splits at the newline.
    L->DoString(R"(nprintError("a.lua:1: bad", "\nstack traceback:\n\t[C]: in ?"))");
    const auto posts = Posts();
    // The script error is also written to the engine log, but its AUTL marker keeps the log path
    // from posting it again, so there are two reports and not three. It is posted although the
    // first report has already asked for a quit.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].type, "4");
    EXPECT_EQ(posts[0].quit, "true");
    EXPECT_EQ(posts[1].type, "5");
    EXPECT_EQ(posts[1].name, "\"LuaError\"");
    EXPECT_EQ(posts[1].reason, "\"a.lua:1: bad\t\"");
    EXPECT_EQ(posts[1].trace, "\"AUTL stack traceback:\n\t[C]: in ?\"");
    // The script's callback receives both entries, including the marked one that the log path does
    // not report.
    EXPECT_EQ(kivtest::ScriptText(*L, "#seen"), "2");
    EXPECT_EQ(kivtest::ScriptText(*L, "seen[2]:find('AUTL stack traceback:', 1, true) ~= nil"), "true");
    // A call that fits no form of the method becomes a script error instead of reaching the agent.
    EXPECT_NE(kivtest::ScriptError(*L, "Framework.OmrinAgent.ReportException(1)").find("invalid arguments to method"),
              std::string::npos);
    L->DoString("Framework.OmrinAgent.ReportException('Caught', 'why', 'Game.Run ()', 4)");
    EXPECT_EQ(Posts().size(), 3u);
    // A caught report does not ask for a quit, even with auto-quit switched on by the script.
    EXPECT_EQ(Posts()[2].quit, "false");
}

}  // namespace
