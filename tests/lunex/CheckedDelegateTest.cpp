// Callback arguments read with their set/add/remove operation; callbacks that report, not throw.
#include "lunex/CheckedDelegate.h"

#include "lunex/TestBindings.h"

namespace {

using lunex_test::Contains;

// The text name given here is what the log line shows when a callback is called after its state
// has closed.
LUNEX_DELEGATE(TextCompare, "Test.TextCompare", int(std::string_view, std::string_view));

// Outlives a single test, so the fixture's destructor empties it while the state still exists.
TextCompare taken;
int takenOp = -1;

// Take(callback): keeps the callback and its operation; returns the operation.
int TakeBody(lua_State* L) {
    // Fills taken and returns the operation in one step; if the argument is refused, takenOp keeps
    // its earlier value.
    takenOp = static_cast<int>(lunex::CheckDelegate<TextCompare>(L, 1, taken));
    lua_pushinteger(L, takenOp);
    return 1;
}

class CheckedDelegateTest : public lunex_test::StateTest {
protected:
    CheckedDelegateTest() {
        L.OpenModule();
        L.AddFunction("Take", lunex::detail::Guarded<&TakeBody>);
        L.CloseModule();
        L.SetErrorHook([this](const std::string& text) { errors.push_back(text); });
        L.DoString("cmp = function(a, b) if a == 'boom' then error('bad compare') end"
                   " return #a - #b end");
    }
    ~CheckedDelegateTest() override { taken = TextCompare(); }
    // Returns the bridge behind the callback, or null when the script passed nil.
    lunex::DelegateBridge* Take(const std::string& arg) {
        L.DoString("Take(" + arg + ")");
        return taken.Target();
    }
    std::vector<std::string> errors;
};

TEST_F(CheckedDelegateTest, OperationsAndOneCallbackPerFunction) {
    struct Case {
        const char* arg;
        int op;
        bool set;
    };
    // A bare function or nil gives 0, '+=' gives 1, and the other operators here, even 'x', give
    // 2. A pair with nil keeps its operation but has no callback.
    const Case cases[] = {
        {"cmp", 0, true}, {"{'+=', cmp}", 1, true}, {"{'-=', cmp}", 2, true},
        {"{'x', cmp}", 2, true}, {"nil", 0, false}, {"{'+=', nil}", 1, false},
    };
    lunex::DelegateBridge* first = Take("cmp");
    ASSERT_NE(first, nullptr);
    // The nil rows empty taken; without this copy nothing here would hold the first bridge for the
    // later comparisons.
    const TextCompare keep = taken;  // the bridge lives while a copy of its callback does
    for (const Case& c : cases) {
        lunex::DelegateBridge* bridge = Take(c.arg);
        EXPECT_EQ(takenOp, c.op) << c.arg;
        EXPECT_EQ(bridge, c.set ? first : nullptr) << c.arg;
        EXPECT_EQ(L.GetTop(), 0) << c.arg;
    }
    // Bridges are matched by function identity, so a new function gets another bridge.
    EXPECT_NE(Take("function() return 0 end"), first);
    // A callback handed back to a script comes back as itself.
    Take("cmp");
    lunex::Stack<TextCompare>::Push(L.L(), taken);
    lua_setglobal(L.L(), "held");
    EXPECT_EQ(Take("held"), first);

    for (const char* bad : {"5", "'text'", "true", "{'+=', 5}", "Framework.TestThing"}) {
        EXPECT_TRUE(Contains(Error(std::string("Take(") + bad + ")"), "expect valid Delegate")) << bad;
        EXPECT_EQ(L.GetTop(), 0) << bad;
    }
}

// The result is #a - #b, so "abcd" and "a" give 4 - 1 = 3. A script error or a result of the wrong
// type gives 0 and adds one report to errors.
TEST_F(CheckedDelegateTest, CallsReturnTheResultAndReportErrorsToTheHook) {
    Take("cmp");
    EXPECT_EQ(taken("abcd", "a"), 3);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(taken("boom", "a"), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "bad compare")) << errors[0];
    EXPECT_TRUE(Contains(errors[0], "stack traceback:")) << errors[0];
    Take("function() return 'not a number' end");
    EXPECT_EQ(taken("a", "b"), 0);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(L.GetTop(), 0);
}

TEST_F(CheckedDelegateTest, ACallbackOfAClosedStateReadsAsReleased) {
    lunex_test::LogCapture log;
    Take("cmp");
    lunex::DelegateBridge* bridge = taken.Target();
    ASSERT_TRUE(bridge->GetFunction()->IsAlive());
    L.Dispose();
    EXPECT_FALSE(bridge->GetFunction()->IsAlive());
    // With the state closed the call still returns 0, but the report goes to the log and not to
    // the error hook.
    EXPECT_EQ(taken("abc", ""), 0);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(Contains(log.lines[0], "Test.TextCompare")) << log.lines[0];
}

}  // namespace
