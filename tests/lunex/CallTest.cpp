// Protected calls from C++: typed pushes and reads, failures, nesting.
#include <functional>

#include "lunex/TestBindings.h"

namespace {

using lunex_test::Contains;

// Global because Reenter is a plain function with no other way to reach the script function it
// must call again.
lunex::LuaFunctionPtr rec;
// Stack heights noted when an inner call fails; the number of entries shows how many calls caught
// an error.
std::vector<int> innerTops;

// Called by the script function `rec`; calls `rec` again while the outer call is still running.
int Reenter(int n) {
    // Zero ends the recursion without entering the script again.
    if (n <= 0) return 0;
    try {
        return rec->Invoke<int>(n - 1);
    } catch (const lunex::ScriptException&) {
        // The exception stops here, so the script that called Reenter goes on with -100 as an
        // ordinary result.
        innerTops.push_back(lua_gettop(rec->GetL()));
        return -100;
    }
}

class CallTest : public lunex_test::StateTest {
protected:
    CallTest() {
        L.OpenModule();
        L.AddFunction("Reenter", lunex::Fn<&Reenter>);
        L.CloseModule();
    }
    // Runs before the base class is torn down, so the global pointer does not outlive the test's
    // state.
    ~CallTest() override { rec.reset(); }

    // Wraps the body in a variadic function, so a test reads its arguments from '...'. Each use
    // overwrites the global __fn.
    lunex::LuaFunctionPtr Function(const std::string& body) {
        L.DoString("__fn = function(...) " + body + " end");
        return L.GetGlobalFunction("__fn");
    }
};

TEST_F(CallTest, TypedPushesAndReads) {
    Framework::TestThing thing("t");
    auto fn = Function("local a, b, c, d = ... return a + b, a .. b, c, d:Twice(3), select('#', ...)");
    // Starts from an empty stack, so the zero expected after EndCall shows that arguments and
    // results are gone.
    L.SetTop(0);
    fn->BeginCall();
    fn->PushArgs(1, 2.5, "text", &thing);
    fn->Run();
    // The five results are 1 + 2.5, "1" .. "2.5", the text, Twice(3) and the argument count 4.
    // Each Read takes the next one, so the reads must follow the order of the return list.
    EXPECT_EQ(fn->ResultCount(), 5);
    EXPECT_EQ(fn->Read<double>(), 3.5);
    EXPECT_EQ(fn->Read<std::string>(), "12.5");
    EXPECT_EQ(fn->Read<std::string>(), "text");
    EXPECT_EQ(fn->Read<int>(), 6);
    EXPECT_EQ(fn->Read<int>(), 4);
    fn->EndCall();
    EXPECT_EQ(L.GetTop(), 0);
    // The same pointer must come back, not a copy of the object.
    EXPECT_EQ(Function("return ...")->Invoke<Framework::TestThing*>(&thing), &thing);
    EXPECT_EQ(Function("return Framework.TestColor.Blue")->Invoke<Framework::TestColor>(),
              Framework::TestColor::Blue);
    Function("done = true")->Call();
    EXPECT_TRUE(Eval<bool>("done"));
}

// An expectation that starts with '!' is the exact error text; others are compared with the
// converted result. Results are looser than arguments to bound functions: the string '12' reads as
// the int 12 here.
TEST_F(CallTest, ResultConversions) {
    struct Case {
        const char* ret;
        std::function<std::string(lunex::LuaFunction&)> read;
        const char* expect;
    };
    auto asInt = [](lunex::LuaFunction& f) { return std::to_string(f.Invoke<int>()); };
    auto asUInt = [](lunex::LuaFunction& f) { return std::to_string(f.Invoke<unsigned>()); };
    // The brackets make an empty string visible, which is what nil becomes for a plain string.
    auto asStr = [](lunex::LuaFunction& f) { return "[" + f.Invoke<std::string>() + "]"; };
    auto asOpt = [](lunex::LuaFunction& f) { return f.Invoke<std::optional<std::string>>().value_or("null"); };
    auto asBool = [](lunex::LuaFunction& f) { return std::string(f.Invoke<bool>() ? "true" : "false"); };
    auto asThing = [](lunex::LuaFunction& f) {
        auto* t = f.Invoke<Framework::TestThing*>();
        return t != nullptr ? t->GetName() : "null";
    };
    std::vector<Case> cases = {
        {"2.9", asInt, "2"},
        {"-2.9", asInt, "-2"},
        {"3e10", asInt, "2147483647"},
        {"0/0", asInt, "0"},
        {"'12'", asInt, "12"},
        {"1, 2", asInt, "1"},
        {"-5", asUInt, "0"},
        {"5e9", asUInt, "4294967295"},
        {"42", asStr, "[42]"},
        {"nil", asStr, "[]"},
        {"nil", asOpt, "null"},
        {"'s'", asOpt, "s"},
        {"false", asBool, "false"},
        {"nil", asThing, "null"},
        {"true", asStr, "!string expected, got boolean"},
        {"nil", asBool, "!boolean expected, got nil"},
        {"0", asBool, "!boolean expected, got number"},
        {"", asInt, "!number expected, got no value"},
        {"{}", asInt, "!number expected, got table"},
        {"Framework.Sub.TestPlain.New()", asThing, "!Framework.TestThing expected, got Framework.Sub.TestPlain"},
    };
    for (const Case& c : cases) {
        auto fn = Function(std::string("return ") + c.ret);
        std::string expect = c.expect;
        if (expect[0] == '!') {
            try {
                c.read(*fn);
                // Reached when the read did not throw, which is a failure for an error row.
                ADD_FAILURE() << c.ret;
            } catch (const lunex::ScriptException& e) {
                EXPECT_EQ(e.what(), expect.substr(1)) << c.ret;
            }
            // A failed conversion must still close the call, or the function would stay marked as
            // running.
            EXPECT_FALSE(fn->InCall());
        } else {
            EXPECT_EQ(c.read(*fn), expect) << c.ret;
        }
        EXPECT_EQ(L.GetTop(), 0) << c.ret;
        fn->Dispose();
    }
}

TEST_F(CallTest, ScriptErrorEndsTheCallWithTraceAndCause) {
    Framework::TestThing thing("t");
    SetGlobal("thing", &thing);
    auto fn = Function("local x = ... thing:Fail()");
    try {
        fn->Invoke<void>(1);
        FAIL();
    } catch (const lunex::ScriptException& e) {
        EXPECT_TRUE(lunex_test::StartsWith(e.what(), "thing failed"));
        EXPECT_TRUE(Contains(e.what(), "stack traceback:"));
        // Asserted, because rethrowing a null exception pointer is undefined behavior.
        ASSERT_TRUE(e.Cause());
        try {
            // Rethrowing shows that the original C++ exception type survived the trip through the
            // script.
            std::rethrow_exception(e.Cause());
        } catch (const std::runtime_error& cause) {
            EXPECT_STREQ(cause.what(), "thing failed");
        }
    }
    EXPECT_FALSE(fn->InCall());
    EXPECT_EQ(L.GetTop(), 0);
    // A plain script error has no client cause.
    try {
        Function("error('plain')")->Call();
        FAIL();
    } catch (const lunex::ScriptException& e) {
        EXPECT_TRUE(Contains(e.what(), "plain"));
        EXPECT_FALSE(e.Cause());
    }
    // The function keeps working after a failure.
    EXPECT_EQ(Function("return 7")->Invoke<int>(), 7);
}

TEST_F(CallTest, NestedCallsOfOneFunctionRestoreTheOuterPositions) {
    L.DoString("function rec(n) local inner = Reenter(n) if n == 0 then return 0 end return n * 10 + inner, 'tail' .. n end");
    rec = L.GetGlobalFunction("rec");
    L.SetTop(0);
    rec->BeginCall();
    rec->PushArg(3);
    rec->Run();
    // 3 -> 30 + (20 + (10 + 0))
    EXPECT_EQ(rec->Read<int>(), 60);
    // The inner calls also returned two results each, so reading 'tail3' shows that the outer read
    // position was put back.
    EXPECT_EQ(rec->Read<std::string>(), "tail3");
    rec->EndCall();
    EXPECT_EQ(L.GetTop(), 0);

    // An error in the innermost call ends only that call: each outer call reads its own results.
    L.DoString("function rec(n) if n == 0 then error('deep') end return n + Reenter(n) end");
    // The script defined a new function under the same name; the pointer has to be fetched again,
    // since Reenter calls through it and not by name.
    rec = L.GetGlobalFunction("rec");
    innerTops.clear();
    // rec(0) raises, Reenter(1) turns that into -100, rec(1) returns 1 - 100 = -99 and rec(2)
    // returns 2 - 99 = -97. One catch runs, hence one entry in innerTops.
    EXPECT_EQ(rec->Invoke<int>(2), 2 + 1 - 100);
    ASSERT_EQ(innerTops.size(), 1u);
    EXPECT_EQ(L.GetTop(), 0);
}

// The refusal arrives as a LuaException with a fixed text, and leaves nothing on the stack.
TEST_F(CallTest, ReleasedFunctionRefusesToBegin) {
    auto fn = Function("return 1");
    fn->Dispose();
    try {
        fn->Invoke<int>();
        FAIL();
    } catch (const lunex::LuaException& e) {
        EXPECT_STREQ(e.what(), "function disposed");
    }
    EXPECT_EQ(L.GetTop(), 0);
}

}  // namespace
