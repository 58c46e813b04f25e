// C++ exceptions inside bound calls become script errors; the throw operation; the last error.
#include "lunex/TestBindings.h"

namespace {

using Framework::Sub::TestPlain;
using lunex_test::Contains;

struct Thrower {
    // Arguments with destructors are alive when each of these throws: they must be destroyed
    // before the script error is raised.
    static void Runtime(std::shared_ptr<TestPlain> keep, const std::string& text, std::vector<std::string> list) {
        (void)keep;
        (void)list;
        throw std::runtime_error("runtime: " + text);
    }
    static int Logic(int) { throw std::logic_error("logic"); }
    static int Odd(int) { throw 42; }
};

lunex::LuaState* current = nullptr;
void Raise(const std::string& text) { lunex::Throw(current->L(), "raised " + text); }

class ErrorTest : public lunex_test::StateTest {
protected:
    ErrorTest() {
        current = &L;
        L.OpenModule();
        L.OpenStaticLibrary("Boom");
        L.AddFunction("Runtime", lunex::Fn<&Thrower::Runtime>);
        L.AddFunction("Logic", lunex::Fn<&Thrower::Logic>);
        L.AddFunction("Odd", lunex::Fn<&Thrower::Odd>);
        L.AddFunction("Raise", lunex::Fn<&Raise>);
        L.CloseStaticLibrary();
        L.CloseModule();
    }
    std::string ScriptError(const std::string& call) {
        return Eval<std::string>("select(2, pcall(function() " + call + " end))");
    }
};

TEST_F(ErrorTest, ExceptionsBecomeScriptErrorsAndLeakNothing) {
    struct Case {
        const char* call;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {"Boom.Runtime(Framework.Sub.TestPlain.New(), 'x', {'a', 'b'})", "runtime: x"},
             {"Boom.Logic(1)", "logic"},
             {"Boom.Odd(1)", "unknown C++ exception"},
             {"Framework.Util.TestUtil.Divide(1, 0)", "divide by zero"},
         }) {
        EXPECT_EQ(ScriptError(c.call), c.message) << c.call;
    }
    // Many failing calls: the stack does not grow and every argument's destructor ran.
    L.DoString(
        "for i = 1, 2000 do pcall(Boom.Runtime, Framework.Sub.TestPlain.New(i), 'x', {'y'}) "
        "pcall(Boom.Logic, 1) pcall(Boom.Runtime, nil, 5) end");
    L.FullGC();
    EXPECT_EQ(TestPlain::alive, 0);
    EXPECT_EQ(L.GetTop(), 0);
    // Errors inside a coroutine end it with the message.
    EXPECT_EQ(Eval<std::string>("select(2, coroutine.resume(coroutine.create(function() Boom.Logic(1) end)))"),
              "logic");
}

TEST_F(ErrorTest, ThrowAppendsTheStackTrace) {
    L.DoString("function outer() Boom.Raise('it') end");
    std::string err = ScriptError("outer()");
    EXPECT_TRUE(lunex_test::StartsWith(err, "raised it\nstack traceback:")) << err;
    EXPECT_TRUE(Contains(err, "in function 'outer'")) << err;
    // Errors of the count check and conversions are raised as they are.
    EXPECT_EQ(ScriptError("Boom.Logic()"), "no overload for method takes '0' arguments");
}

TEST_F(ErrorTest, TheLastErrorIsKeptForTheHost) {
    EXPECT_FALSE(L.LastError());
    ScriptError("Boom.Logic(1)");
    ASSERT_TRUE(L.LastError());
    EXPECT_EQ(L.LastErrorMessage(), "logic");
    EXPECT_THROW(std::rethrow_exception(L.LastError()), std::logic_error);
    // Reaching the host through a protected call, the error carries that exception as its cause.
    try {
        L.DoString("Boom.Runtime(nil, 'host', {})");
        FAIL();
    } catch (const lunex::ScriptException& e) {
        EXPECT_TRUE(lunex_test::StartsWith(e.what(), "runtime: host"));
        EXPECT_THROW(std::rethrow_exception(e.Cause()), std::runtime_error);
    }
}

}  // namespace
