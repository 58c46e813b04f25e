// The object model: identity, run-time types, engine liveness, ownership, equality and text.
#include "lunex/TestBindings.h"

enum class TestUnregistered { A = 1, B = 2 };
LUNEX_ENUM(TestUnregistered, "Test.Unregistered");

namespace {

using Framework::TestThing;
using Framework::Sub::TestPlain;
using lunex_test::Contains;

class ObjectTest : public lunex_test::StateTest {
protected:
    // The error a chunk raises, as the script sees it (without the host's stack trace).
    std::string ScriptError(const std::string& code) {
        return Eval<std::string>("select(2, pcall(function() " + code + " end))");
    }
};

TEST_F(ObjectTest, OneUserdataPerObjectAndRunTimeTypeMembers) {
    TestThing thing("alpha");
    Framework::TestGrandChild grand("gamma");
    SetGlobal("thing", &thing);
    // Pushed through its base type, the object still gets its run-time type's class table (the
    // nearest registered one for a type without a wrapper).
    SetGlobal("grand", static_cast<TestThing*>(&grand));
    EXPECT_EQ(Text("rawequal(thing:Self(), thing)"), "true");
    EXPECT_EQ(Text("grand:Kind()"), "child");
    EXPECT_EQ(Text("grand:Add(1, 1)"), "2");
    EXPECT_EQ(Text("getmetatable(grand) == Framework.TestChild"), "true");
    EXPECT_EQ(Text("grand"), "gamma (Framework.TestGrandChild)");
    EXPECT_EQ(Text("thing"), "alpha (Framework.TestThing)");
}

TEST_F(ObjectTest, DestroyedEngineObjectsReadAsNil) {
    TestThing a("a");
    TestThing b("b");
    TestThing live("live");
    SetGlobal("a", &a);
    SetGlobal("b", &b);
    SetGlobal("live", &live);
    a.Kill();
    b.Kill();
    // A push of a destroyed object gives nil.
    lunex::PushObject(L.L(), &a);
    EXPECT_TRUE(lua_isnil(L.L(), -1));
    lua_pop(L.L(), 1);
    // A userdata the script still holds equals nil and every other destroyed object under the
    // engine's equality, converts to no object and prints as null.
    EXPECT_EQ(Text("a == b"), "true");
    EXPECT_EQ(Text("a == live"), "false");
    EXPECT_EQ(Text("Framework.TestThing.__eq(a, nil)"), "true");
    EXPECT_EQ(Text("Framework.TestThing.__eq(live, nil)"), "false");
    EXPECT_EQ(Text("a"), "null");
    EXPECT_EQ(Text("live:Pick(a)"), "thing nil");
    // Properties report the nil object; members that need it get the engine's destroyed error.
    EXPECT_EQ(ScriptError("return a.count"), "attempt to index count on a nil value");
    EXPECT_EQ(ScriptError("a.label = 'x'"), "attempt to index label on a nil value");
    EXPECT_TRUE(Contains(ScriptError("a:Add(1, 2)"), "the Framework.TestThing object has been destroyed"));
    EXPECT_TRUE(Contains(ScriptError("Framework.Util.TestUtil.Name(a)"), "has been destroyed"));
}

TEST_F(ObjectTest, ReusedAddressIsANewObject) {
    std::optional<TestThing> slot;
    slot.emplace("old");
    SetGlobal("old", &*slot);
    slot.reset();
    slot.emplace("new");
    SetGlobal("new", &*slot);
    EXPECT_EQ(Text("rawequal(old, new)"), "false");
    EXPECT_EQ(Text("old"), "null");
    EXPECT_EQ(Text("new.name"), "new");
}

TEST_F(ObjectTest, ScriptHoldsAShareOfPlainObjects) {
    ASSERT_EQ(TestPlain::alive, 0);
    L.DoString("p = Framework.Sub.TestPlain.New(4)");
    EXPECT_EQ(TestPlain::alive, 1);
    L.DoString("p = nil");
    L.FullGC();
    EXPECT_EQ(TestPlain::alive, 0);

    // A client shared object: the script keeps it alive after the client drops it, and the same
    // object pushed again is the same userdata.
    auto shared = std::make_shared<TestPlain>(9);
    std::weak_ptr<TestPlain> weak = shared;
    lunex::PushShared(L.L(), shared);
    lua_setglobal(L.L(), "s");
    lunex::PushShared(L.L(), shared);
    lua_setglobal(L.L(), "s2");
    shared.reset();
    L.FullGC();
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(Text("rawequal(s, s2)"), "true");
    EXPECT_EQ(Eval<int>("s.value"), 9);
    L.DoString("s = nil s2 = nil");
    L.FullGC();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ObjectTest, UnownedObjectsAreNeverFreedByScripts) {
    static TestPlain singleton(5);  // lives for the process, as managers do
    lunex::PushObject(L.L(), &singleton);
    lua_setglobal(L.L(), "m");
    EXPECT_EQ(Eval<int>("m.value"), 5);
    L.DoString("m.value = 6 m = nil");
    L.FullGC();
    EXPECT_EQ(singleton.value, 6);
    // A later shared push of an object first pushed unowned lets the script hold it.
    auto owned = std::make_shared<TestPlain>(1);
    std::weak_ptr<TestPlain> weak = owned;
    lunex::PushObject(L.L(), owned.get());
    lunex::PushShared(L.L(), owned);
    lua_setglobal(L.L(), "o");
    lua_pop(L.L(), 1);
    owned.reset();
    EXPECT_FALSE(weak.expired());
    L.DoString("o = nil");
    L.FullGC();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ObjectTest, EqualityAndTextOfOtherKinds) {
    // Enumeration values of a type without a registered class still compare by type and value.
    for (auto [name, value] : {std::pair{"x", TestUnregistered::A}, {"y", TestUnregistered::A}, {"z", TestUnregistered::B}}) {
        lunex::Stack<TestUnregistered>::Push(L.L(), value);
        lua_setglobal(L.L(), name);
    }
    EXPECT_EQ(Text("x == y"), "true");
    EXPECT_EQ(Text("x == z"), "false");
    EXPECT_EQ(Text("x"), "1");
    L.DoString("p = Framework.Sub.TestPlain.New() q = Framework.Sub.TestPlain.New()");
    EXPECT_EQ(Text("p == p"), "true");
    EXPECT_EQ(Text("p == q"), "false");
    EXPECT_EQ(Text("Framework.TestColor.Green"), "Green");
    EXPECT_EQ(Text("Framework.TestColor.IntToEnum(4)"), "4");
    // The shared to-string function gives nil for values that are not client objects.
    EXPECT_EQ(Text("Framework.TestThing.__tostring({})"), "nil");
    EXPECT_EQ(ScriptError("return Framework.TestThing.__eq(p)"), "no overload for method takes '1' arguments");
}

}  // namespace
