// One member list registered under both conventions: plain in one state, true first in another,
// in the same process.
#include "lunex/TestBindings.h"

namespace {

using lunex_test::Contains;

// All results of an expression list, counted and joined: "n:v1,v2,...".
std::string Results(lunex::LuaState& L, const std::string& exprs) {
    // select('#') counts nil results too, which the length operator could miss. Values pass
    // through tostring first because table.concat refuses nil and booleans. No results give "0:".
    L.DoString("local function pack(...) local t = {n = select('#', ...), ...}"
               " for i = 1, t.n do t[i] = tostring(t[i]) end return t end"
               " local t = pack(" + exprs + ")"
               " __out = t.n .. ':' .. table.concat(t, ',', 1, t.n)");
    lua_getglobal(L.L(), "__out");
    // Copied into a std::string before the pop, since Lua owns the characters and may free them
    // afterwards.
    std::string out = lua_tostring(L.L(), -1);
    lua_pop(L.L(), 1);
    return out;
}

class ConventionTest : public ::testing::Test {
protected:
    ConventionTest() {
        lunex_test::RegisterAll(game);
        // Set before RegisterAll, so the module's members are registered with this convention in
        // force.
        module.SetConvention(lunex::Convention::TrueFirst);
        lunex_test::RegisterAll(module);
        for (lunex::LuaState* s : {&game, &module}) {
            lunex::PushObject(s->L(), &thing);
            lua_setglobal(s->L(), "thing");
        }
    }
    // Declared before the states and so destroyed after them; both states hold a pointer to this
    // one object.
    Framework::TestThing thing{"t"};
    lunex::LuaState game;
    lunex::LuaState module;
};

TEST_F(ConventionTest, FunctionsReturnTrueFirstOnlyInTheModuleState) {
    struct Case {
        const char* exprs;
        const char* game;
        const char* module;
    };
    // Bump's own result is a boolean, so the module returns two leading trues. In the New row,
    // type() sees the first result: the object in one state, the added true in the other.
    // select(2, ...) then finds nothing in the game state and the object in the module state.
    const Case cases[] = {
        {"thing:Log('x')", "0:", "1:true"},
        {"thing:Twice(4)", "1:8", "2:true,8"},
        {"thing:Pick('s')", "1:string s", "2:true,string s"},
        {"Framework.Util.TestUtil.MinMax({3, 1, 2}, nil, nil)", "2:1,3", "3:true,1,3"},
        {"Framework.Util.TestUtil.Bump(9, 2)", "2:true,11", "3:true,true,11"},
        {"type(Framework.Sub.TestPlain.New(5)), select(2, Framework.Sub.TestPlain.New(5))",
         "1:userdata", "2:boolean,Framework.Sub.TestPlain"},
        // Property reads, writes and metamethods keep one value either way.
        {"thing.name, thing == thing, tostring(thing) ~= nil", "3:t,true,true", "3:t,true,true"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Results(game, c.exprs), c.game) << c.exprs;
        EXPECT_EQ(Results(module, c.exprs), c.module) << c.exprs;
    }
    module.DoString("thing.count = 3");
    EXPECT_EQ(thing.count, 3);
    EXPECT_EQ(game.GetTop(), 0);
    EXPECT_EQ(module.GetTop(), 0);
}

// A failure under the true-first convention is still raised as an error, not returned as false.
// The count of 4 is the three arguments plus the object before the colon.
TEST_F(ConventionTest, FailuresStayScriptErrorsUnderTrueFirst) {
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"thing:Twice('no')", "Twice"},
        {"thing:Fail()", "thing failed"},
        {"Framework.Util.TestUtil.Divide(1, 0)", "divide by zero"},
        {"thing:Twice(1, 2, 3)", "no overload for method takes '4' arguments"},
    };
    for (const Case& c : cases) {
        for (lunex::LuaState* s : {&game, &module}) {
            std::string error = kivtest::ScriptError(*s, c.code);
            EXPECT_TRUE(Contains(error, c.error)) << c.code << ": " << error;
        }
    }
}

}  // namespace
