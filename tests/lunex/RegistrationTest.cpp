// Registration: modules, classes, enumerations, static libraries, functions, variables, constants.
#include <functional>

#include "lunex/TestBindings.h"

namespace {

using Framework::TestThing;
using lunex_test::Contains;

// A raw Lua C function: it pushes its result and returns how many results it pushed. It gives 1
// where ReturnTwo gives 2, so a script call shows which of the two a name is bound to.
int ReturnOne(lua_State* L) {
    lua_pushnumber(L, 1);
    return 1;
}
int ReturnTwo(lua_State* L) {
    lua_pushnumber(L, 2);
    return 1;
}

class RegistrationTest : public lunex_test::StateTest {};

TEST_F(RegistrationTest, ModulesNestAndReuseTables) {
    EXPECT_EQ(Text("type(Framework.Sub.TestPlain)"), "table");
    EXPECT_EQ(Text("type(Framework.Util.TestUtil.Sum)"), "function");
    EXPECT_EQ(Text("type(DebugLog.Log)"), "function");
    // Registration has to leave the Lua stack balanced. A module table left behind would show up
    // here as a nonzero top.
    EXPECT_EQ(L.GetTop(), 0);

    // Reopening a module reuses its table; a class table opened as a module takes nested members.
    L.DoString("marker = Framework");
    // The unnamed OpenModule opens the global table, and the named ones nest inside it. Three
    // opens therefore need three closes before OpenDepth is back at 0.
    L.OpenModule();
    L.OpenModule("Framework");
    L.OpenModule("TestThing");
    L.AddFunction("Extra", &ReturnOne);
    L.CloseModule();
    L.CloseModule();
    L.CloseModule();
    EXPECT_EQ(L.OpenDepth(), 0u);
    EXPECT_EQ(L.GetTop(), 0);
    // The script saved `marker` before the reopening, so raw equality proves that the table was
    // reused and not replaced by a new one with the same fields.
    EXPECT_EQ(Text("rawequal(marker, Framework)"), "true");
    EXPECT_EQ(Eval<int>("Framework.TestThing.Extra()"), 1);
    EXPECT_EQ(Text("Framework.Sub.TestPlain ~= nil"), "true");
}

TEST_F(RegistrationTest, MisuseIsRefusedWithClearErrors) {
    // Pairs a sequence of registration calls with a piece of the message it must raise.
    struct Bad {
        const char* what;
        std::function<void(lunex::LuaState&)> run;
    };
    // Puts a number where a module table would go, so that opening a module of that name further
    // down has to fail.
    L.DoString("Framework.notATable = 5");
    std::vector<Bad> cases = {
        {"no module is open", [](lunex::LuaState& s) { s.OpenClass(TestThing::StaticType()); }},
        {"no module is open", [](lunex::LuaState& s) { s.OpenModule("X"); }},
        {"no module is open", [](lunex::LuaState& s) { s.AddFunction("f", &ReturnOne); }},
        {"does not match", [](lunex::LuaState& s) {
             // Opens a module but closes a class: the kind of the close is checked against the
             // innermost open, not just the depth.
             s.OpenModule();
             s.CloseClass();
         }},
    };
    for (const Bad& c : cases) {
        // A new state per case keeps them independent. The mismatch case, for instance, throws
        // with a module still open.
        lunex::LuaState fresh;
        try {
            c.run(fresh);
            ADD_FAILURE() << "no error for " << c.what;
        } catch (const lunex::LuaException& e) {
            EXPECT_TRUE(Contains(e.what(), c.what));
        }
    }
    try {
        L.OpenModule();
        L.OpenModule("Framework");
        L.OpenModule("notATable");
        FAIL();
    } catch (const lunex::LuaException& e) {
        EXPECT_STREQ(e.what(), "create table notATable fail");
    }
}

TEST_F(RegistrationTest, ClassesScriptNamesAndBaseLookups) {
    TestThing thing("t");
    Framework::TestChild child("c");
    SetGlobal("thing", &thing);
    SetGlobal("child", &child);
    // Members of the base class are found through the link.
    EXPECT_EQ(Eval<double>("child:Add(1, 2)"), 3);
    // Here the base lookup starts from the class table itself, with no object involved.
    EXPECT_EQ(Eval<double>("Framework.TestChild.Limit"), 0.5);
    L.DoString("child.count = 4");
    EXPECT_EQ(child.count, 4);
    // Explicit script name; the class table is the same one (one per type).
    L.OpenModule();
    // The global table is the open module here, so the explicit name becomes a global. The type
    // already has a class table, and that one gets the second name.
    L.OpenClass(TestThing::StaticType(), &engine::Object::StaticType(), "Singleton_Framework_TestThing");
    L.CloseClass();
    L.CloseModule();
    EXPECT_EQ(Text("rawequal(Singleton_Framework_TestThing, Framework.TestThing)"), "true");
    // A later registration of a name replaces the earlier one.
    L.OpenModule();
    // A static library is a plain table: it takes functions like a module but gets no metatable,
    // as the last check of this test shows.
    L.OpenStaticLibrary("Lib");
    L.AddFunction("f", &ReturnOne);
    L.AddFunction("f", &ReturnTwo);
    L.CloseStaticLibrary();
    L.CloseModule();
    EXPECT_EQ(Eval<int>("Lib.f()"), 2);
    EXPECT_EQ(Text("getmetatable(Lib)"), "nil");
}

TEST_F(RegistrationTest, VariablesStaticMembersAndConstants) {
    TestThing thing("t");
    SetGlobal("thing", &thing);
    // The int field drops the fraction of a script number: 2.9 is stored as 2, not rounded to 3.
    L.DoString("thing.count = 2.9 thing.label = 'hello' thing.color = Framework.TestColor.Blue");
    EXPECT_EQ(thing.count, 2);
    EXPECT_EQ(thing.label, "hello");
    EXPECT_EQ(thing.color, Framework::TestColor::Blue);
    EXPECT_EQ(Text("thing.color"), "Blue");
    EXPECT_EQ(Text("thing.name"), "t");
    // `secret` can be written but not read, so its effect is checked through `label`, where the
    // setter stores the text.
    L.DoString("thing.secret = 'shh'");
    EXPECT_EQ(thing.label, "shh");
    // Static members are fields of the class table.
    TestThing::instances = 3;
    // One write comes from C++ and the next from the script, and the other side sees both. The
    // class table therefore reaches the C++ static and holds no copy of it.
    EXPECT_EQ(Eval<int>("Framework.TestThing.instances"), 3);
    L.DoString("Framework.TestThing.instances = 8");
    EXPECT_EQ(TestThing::instances, 8);
    EXPECT_EQ(Eval<double>("thing.Limit"), 0.5);
    // Reading an unknown name on an object gives nil, while writing one raises an error, as a case
    // below checks.
    EXPECT_EQ(Text("thing.nothing"), "nil");
    // A class table takes new fields as they are; an object does not.
    L.DoString("Framework.TestThing.helper = 1");
    EXPECT_EQ(Eval<int>("thing.helper"), 1);

    // A chunk that must fail and the text its error must contain.
    struct Case {
        const char* code;
        const char* error;
    };
    // The last case bypasses normal indexing: it takes the accessor table at index 1 of the class
    // table and calls the `count` entry with nil as the object.
    for (const Case& c : std::vector<Case>{
             {"thing.name = 'x'", "property name of Framework.TestThing is read-only"},
             {"return thing.secret", "property secret of Framework.TestThing is write-only"},
             {"thing.nothing = 1", "field or property nothing does not exist in Framework.TestThing"},
             {"thing.count = 'x'", "bad value for property count (number expected, got string)"},
             {"Framework.TestThing.instances = {}", "bad value for property instances (number expected, got table)"},
             {"thing.color = 1", "Framework.TestColor expected, got number"},
             {"Framework.TestColor.Red = 1", "property Red of Framework.TestColor is read-only"},
             {"return rawget(Framework.TestThing, 1).count(nil, 'count')", "attempt to index count on a nil value"},
         }) {
        // pcall returns false and then the message, and select(2, ...) keeps the message. It is
        // matched as a substring because Lua may put a source position in front.
        std::string err = Eval<std::string>("select(2, pcall(function() " + std::string(c.code) + " end))");
        EXPECT_TRUE(Contains(err, c.error)) << c.code;
    }
}

}  // namespace
