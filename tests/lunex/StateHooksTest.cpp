// A state that reads its own scripts and reports its own errors, next to one on the process loader.
#include "lunex/TestBindings.h"

namespace {

using lunex_test::Contains;
using lunex_test::MemoryLoader;

// Both loaders know "shared/util" but return different text, so the result of a script tells which
// of them served it.
class StateHooksTest : public ::testing::Test {
protected:
    StateHooksTest() {
        processLoader.files["shared/util"] = "return 'process'";
        own["shared/util"] = "return 'own'";
        own["main.lua"] = "return 7";
        // Looks names up exactly as the state passes them and notes each request before the
        // lookup, so misses are recorded too.
        L.SetLoaderHook([this](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
            asked.push_back(name);
            auto it = own.find(name);
            if (it == own.end()) return std::nullopt;
            return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
        });
        L.SetErrorHook([this](const std::string& text) { errors.push_back(text); });
    }
    // The chunk name "test" is what later shows up as the source in error positions.
    std::optional<lunex::Value> Run(const std::string& code) { return L.DoChunk(code, "test"); }

    MemoryLoader processLoader;
    std::map<std::string, std::string> own;
    std::vector<std::string> asked;
    std::vector<std::string> errors;
    // Declared last so that it is destroyed first, while the members its hooks write to and read
    // from still exist.
    lunex::LuaState L;
};

TEST_F(StateHooksTest, ScriptsComeFromTheStateHookWhileOtherStatesKeepTheProcessLoader) {
    auto r = Run("return require('shared.util') .. dofile('main.lua')");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->AsString(), "own7");
    // require turns the dot into a slash and adds no extension, while dofile passes its name
    // through unchanged.
    EXPECT_EQ(asked, (std::vector<std::string>{"shared/util", "main.lua"}));

    // Has no hook of its own, so the same require is answered by the process loader.
    lunex::LuaState game;
    game.DoString("r = require('shared.util')");
    lua_getglobal(game.L(), "r");
    EXPECT_STREQ(lua_tostring(game.L(), -1), "process");
    lua_pop(game.L(), 1);

    EXPECT_FALSE(Run("require('absent.mod')").has_value());
    L.DoFile("main.lua");
    // DoFile throws to its caller instead of using the error hook, so the single error counted
    // below is the one from the failed require.
    EXPECT_THROW(L.DoFile("nothing.lua"), lunex::LuaException);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "module 'absent.mod' not found")) << errors[0];
    EXPECT_TRUE(Contains(errors[0], "the state's loader has no script 'absent/mod'")) << errors[0];
}

TEST_F(StateHooksTest, ChunkResultsAndErrorsReachTheCallerAndTheHook) {
    struct Case {
        const char* code;
        bool ok;
        const char* resultOrError;
    };
    // Covers several results, of which the first is kept, no result at all, a runtime error and a
    // syntax error.
    const Case cases[] = {
        {"return 'a', 'b'", true, "a"},
        {"return", true, nullptr},
        {"error('boom')", false, "\"test\"]:1: boom"},
        {"return {", false, "unexpected symbol"},
    };
    for (const Case& c : cases) {
        // Cleared per case so that the size check below counts the errors of this chunk alone.
        errors.clear();
        auto r = Run(c.code);
        EXPECT_EQ(r.has_value(), c.ok) << c.code;
        // Checked for failing chunks too: an error must not leave its message or handler on the
        // stack.
        EXPECT_EQ(L.GetTop(), 0) << c.code;
        if (c.ok) {
            EXPECT_TRUE(errors.empty()) << c.code;
            if (c.resultOrError != nullptr) {
                EXPECT_EQ(r->AsString(), c.resultOrError);
            } else {
                // A chunk that returns nothing still succeeded, so it gives a nil Value; an empty
                // optional is reserved for failure.
                EXPECT_TRUE(r->IsNil());
            }
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.code;
            EXPECT_TRUE(Contains(errors[0], c.resultOrError)) << errors[0];
        }
    }
    // A runtime error carries its stack trace.
    Run("local function f() error('deep') end f()");
    EXPECT_TRUE(Contains(errors.back(), "stack traceback:")) << errors.back();
}

TEST_F(StateHooksTest, DottedLookupAndCallsWithArgumentLists) {
    ASSERT_TRUE(Run("Common = {Inner = {Join = function(a, b, c) return a .. b .. tostring(c) end},"
                    " Fail = function() error('inside') end, NotFn = 1}")
                    .has_value());
    auto join = L.GetFunctionByPath("Common.Inner.Join");
    ASSERT_TRUE(join);
    // Lua joins the number 2 as text, but the boolean needs tostring in the script, which gives
    // "x2true".
    auto r = L.CallFunction(join, {lunex::Value("x"), lunex::Value(2), lunex::Value(true)});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->AsString(), "x2true");
    // Covers a missing last part, a value that is not a function, indexing into a number, a
    // missing root and empty parts. These lookups return null without reporting, as the error
    // count below confirms.
    for (const char* miss : {"Common.Absent", "Common.NotFn", "Common.NotFn.X", "Absent.X", "Common..Inner", "", "Common."}) {
        EXPECT_FALSE(L.GetFunctionByPath(miss)) << miss;
    }
    EXPECT_FALSE(L.CallFunction(L.GetFunctionByPath("Common.Fail"), {}).has_value());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "inside"));
    join->Dispose();
    // The call above disposed the only hold, so the reference is dead. Calling it and calling null
    // are each reported to the hook, which brings the count from 1 to 3.
    EXPECT_FALSE(L.CallFunction(join, {}).has_value());
    EXPECT_FALSE(L.CallFunction(nullptr, {}).has_value());
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(L.GetTop(), 0);
}

}  // namespace
