// The binding registry: the delegate constructors' forms and errors, class tables as modules, the
// registered wrappers, the cost line and what a failing Bind leaves.
#include <charconv>

#include "bindings/BindingsTestSupport.h"
#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"

namespace {

using bindings_test::Contains;
using CellUpdate = Delegates::Framework_CellUpdateDelegate;

class BinderTest : public bindings_test::BoundStateTest {};

TEST_F(BinderTest, ConstructorForms) {
    L.DoString("log = '' t = {name = 't'} f = function(a, b, c) log = log .. tostring(type(a) == 'table' and a.name or a) .. ',' .. tostring(b) .. ';' end");
    L.DoString("plain = Framework.CellUpdateDelegate(f) withT = Framework.CellUpdateDelegate(f, t) extra = Framework.CellUpdateDelegate(f, t, 99)");
    Global<CellUpdate>("plain")(nullptr, 5, 6);
    Global<CellUpdate>("withT")(nullptr, 5, 6);
    Global<CellUpdate>("extra")(nullptr, 7, 8);
    EXPECT_EQ(Eval<std::string>("log"), "nil,5;t,nil;t,nil;");
    // Two constructions from one function share a bridge; nil gives the shared empty delegate.
    L.DoString("again = Framework.CellUpdateDelegate(f)");
    EXPECT_EQ(Global<CellUpdate>("again").Target(), Global<CellUpdate>("plain").Target());
    EXPECT_TRUE(Eval<bool>("rawequal(Framework.CellUpdateDelegate(nil), Framework.CellUpdateDelegate(nil))"));
    EXPECT_EQ(Eval<std::string>("tostring(plain)"), "Framework.CellUpdateDelegate");

    struct Case {
        const char* code;
        const char* error;
    };
    for (const Case& c : {Case{"Framework.CellUpdateDelegate()", "bad argument #1"},
                          Case{"Framework.CellUpdateDelegate()", "function expected, got no value"},
                          Case{"Framework.CellUpdateDelegate(5)", "function expected, got number"},
                          Case{"Framework.CellUpdateDelegate(f, 5)", "bad argument #2"},
                          Case{"Framework.CellUpdateDelegate(f, 5)", "table expected, got number"}}) {
        EXPECT_TRUE(Contains(Error(c.code), c.error)) << c.code;
    }
    EXPECT_EQ(L.GetTop(), 0);
}

TEST_F(BinderTest, RegisteredWrappersAndModules) {
    for (const char* path : {"DebugLog", "Framework.CLogger", "Framework.LocalStorage", "Framework.OSDef",
                             "Framework.LogSeverity", "Framework.HttpConnection", "Framework.LanguageMgr",
                             "Kiv.CSGameUtils", "System.IO.SearchOption", "lunex.EventOp",
                             "Framework.ResourceListener", "Halvane.HRobot.HRobotEngine",
                             "com.quorrel.tessaly", "ZorvatMobile.ZorvatMobileVersionCallBack", "Engine.AI.NavMesh"}) {
        EXPECT_EQ(Eval<std::string>("type(" + std::string(path) + ")"), "table") << path;
    }
    // The wrappers' own behaviour: a method, an enumeration.
    EXPECT_EQ(Eval<std::string>("Framework.OSDef.Android"), "Android");
    EXPECT_EQ(Eval<std::string>("tostring(lunex.EventOp.Sub)"), "Sub");
}

TEST(BinderModuleTest, ClassTablesAreOpenedAsModules) {
    lunex::LuaFileLoader loader;
    lunex::LuaState L;
    // A class registered first, as wrappers do in the listed order, keeps its table when the
    // binder later opens it as a module (VirtualJoystick, Framework.CircleLoopTransition,
    // Framework.UIMirror, Kiv.Bloom), its delegate tables and enumerations inside it.
    {
        bindings_test::LogCapture quiet;
        bindings_test::BindState(L);
    }
    L.DoString(
        "assert(VirtualJoystick.AddDownListener ~= nil) "
        "assert(type(rawget(VirtualJoystick, 'JoystickHandlerEntry').JoystickHandler) == 'function') "
        "assert(Framework.CircleLoopTransition.Transition ~= nil) "
        "assert(type(rawget(Framework.CircleLoopTransition, 'OnTransitionHandler')) == 'function') "
        "assert(type(rawget(Framework.CircleLoopTransition, 'OnFinishHandler')) == 'function') "
        "assert(type(rawget(Halvane.HRobot.HRobotEngine, 'HRobotURLCallback')) == 'function') "
        "assert(type(rawget(Kiv.Bloom, 'TurnOn')) == 'function' and Kiv.Bloom.Options.HdrAuto ~= nil) "
        // The real mirror class: its table holds its functions and its enumeration.
        "assert(type(rawget(Framework.UIMirror, 'Get')) == 'function' and Framework.UIMirror.MirrorType.Quarter ~= nil)");
}

TEST(BinderModuleTest, CostLineOncePerBindAfterTheGlobalModuleCloses) {
    lunex::LuaFileLoader loader;
    for (int run = 0; run < 2; ++run) {  // a second state registers the same function objects again
        lunex::LuaState L;
        std::vector<std::string> lines;
        std::size_t depthAtLog = 99;
        lunex::DebugLog::SetSink([&](lunex::LogLevel, std::string_view line) {
            lines.emplace_back(line);
            depthAtLog = L.OpenDepth();
        });
        bindings_test::BindState(L);
        lunex::DebugLog::SetSink(nullptr);
        ASSERT_EQ(lines.size(), 1u);
        const std::string prefix = "Register lua type cost time: ";
        ASSERT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
        float seconds = -1;
        const std::string number = lines[0].substr(prefix.size());
        auto r = std::from_chars(number.data(), number.data() + number.size(), seconds);
        EXPECT_EQ(r.ptr, number.data() + number.size()) << number;
        EXPECT_GE(seconds, 0.0f);
        EXPECT_EQ(depthAtLog, 0u);
        EXPECT_EQ(L.OpenDepth(), 0u);
    }
}

TEST(BinderModuleTest, FailureLeavesBindWhereItWas) {
    lunex::LuaFileLoader loader;
    lunex::LuaState L;
    L.DoString("Framework = 5");
    bindings_test::LogCapture log;
    try {
        bindings_test::BindState(L);
        FAIL() << "Bind went through";
    } catch (const lunex::LuaException& e) {
        EXPECT_STREQ(e.what(), "create table Framework fail");
    }
    EXPECT_TRUE(log.lines.empty());  // no cost line
    L.SetTop(0);
    L.DoString("assert(type(DebugLog) == 'table')");  // what came before stays
}

}  // namespace
