// What scripts do with delegates: `d + f`, `d - f`, `d - d2`, delegate-typed parameters, and
// event members changed through event objects.
#include "bindings/BindingsTestSupport.h"
#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"

namespace stub {

using CellUpdate = Delegates::Framework_CellUpdateDelegate;
using EnterRoom = Delegates::QuorrelMobileGaming_ZavEnterRoomComplete;

class Room : public engine::Typed {
    KIV_TYPE(Room, engine::Typed, "Test.Room")
    EnterRoom OnEnterRoomCompleteEvent;
};

// Keeps the last delegate a script passed in, so a test can examine the converted object itself,
// and returns whether it was non-empty.
struct Taker {
    static inline CellUpdate taken;
    static bool Take(const CellUpdate& d) {
        taken = d;
        return static_cast<bool>(d);
    }
};

}  // namespace stub

namespace {

using bindings_test::Contains;
using stub::CellUpdate;

// Registers into whichever module is open at the time. The caller must have opened Test first, or
// the scripts below would not find Test.Taker.
struct Test_RoomWrap {
    static void Register(lunex::LuaState& L) {
        using T = stub::Room;
        L.OpenClass(T::StaticType(), &engine::Typed::StaticType());
        L.AddFunction("New", lunex::Ctor<T>);
        // The event is bound as a variable with a getter and a setter, since `room.E = room.E + f`
        // first reads the member and then assigns to it. The name is passed to both as well, and
        // it appears in the error for a direct assignment.
        L.AddVariable("OnEnterRoomCompleteEvent",
                      lunex::EventGetter<&T::OnEnterRoomCompleteEvent, "OnEnterRoomCompleteEvent">,
                      lunex::EventSetter<&T::OnEnterRoomCompleteEvent, "OnEnterRoomCompleteEvent">);
        L.CloseClass();
        L.OpenStaticLibrary("Taker");
        L.AddFunction("Take", lunex::Fn<&stub::Taker::Take>);
        L.CloseStaticLibrary();
    }
};

class ScriptOperatorsTest : public bindings_test::BoundStateTest {
protected:
    // Two modules are opened, the unnamed outer one and Test inside it, so each needs its own
    // CloseModule before scripts run.
    ScriptOperatorsTest() {
        L.OpenModule();
        L.OpenModule("Test");
        Test_RoomWrap::Register(L);
        L.CloseModule();
        L.CloseModule();
        // Both functions append their own name and the second argument to `log`, which makes the
        // order of the calls in a chain visible.
        L.DoString(
            "log = '' "
            "f1 = function(cell, cur) log = log .. 'f1:' .. cur .. ';' end "
            "f2 = function(cell, cur) log = log .. 'f2:' .. cur .. ';' end");
    }
    // `taken` is static and would otherwise hold a delegate on a script function beyond this test.
    // This body runs before the base class is destroyed, so the delegate is let go while the
    // fixture is still whole.
    ~ScriptOperatorsTest() override { stub::Taker::taken = nullptr; }

    // Clears the log first so that each result covers one invocation. The arguments are a null
    // cell, 1 and 0, and the scripts print the second, hence "f1:1;".
    std::string Invoke(const char* global) {
        L.DoString("log = ''");
        Global<CellUpdate>(global)(nullptr, 1, 0);
        return Eval<std::string>("log");
    }
};

TEST_F(ScriptOperatorsTest, AddAndRemoveFunctionsAndDelegates) {
    L.DoString("d = Framework.CellUpdateDelegate(f1) d = d + f2 d = d + f1");
    EXPECT_EQ(Invoke("d"), "f1:1;f2:1;f1:1;");
    // Removal gives a new chain and leaves `d` alone. That is why the later subtractions below
    // start again from all three entries.
    L.DoString("e = d - f1");
    EXPECT_EQ(Invoke("e"), "f2:1;f1:1;");  // the first entry bound to f1
    // This delegate is created only for the subtraction. It removes f2 because it is bound to the
    // same function, not because it is the object that was added.
    L.DoString("g = d - Framework.CellUpdateDelegate(f2)");
    EXPECT_EQ(Invoke("g"), "f1:1;f1:1;");
    // A function that is not in the chain changes nothing.
    L.DoString("h = d - function() end");
    EXPECT_EQ(Invoke("h"), "f1:1;f2:1;f1:1;");
    EXPECT_EQ(Global<CellUpdate>("d").RuntimeType(), &CellUpdate::StaticType());

    // Operands are checked before the chain is touched: a number or a table is refused by both
    // operators with the type it got.
    EXPECT_TRUE(Contains(Error("local x = d + 5"), "function expected, got number"));
    EXPECT_TRUE(Contains(Error("local x = d - {}"), "function expected, got table"));
}

TEST_F(ScriptOperatorsTest, DelegateParametersTakeFunctionsDelegatesAndNil) {
    EXPECT_TRUE(Eval<bool>("Test.Taker.Take(f1)"));
    // The bare function was turned into a delegate of the exact parameter type on the way in.
    EXPECT_EQ(stub::Taker::taken.RuntimeType(), &CellUpdate::StaticType());
    L.DoString("d = Framework.CellUpdateDelegate(f2)");
    EXPECT_TRUE(Eval<bool>("Test.Taker.Take(d)"));
    // A delegate that already has the right type is passed through as the same object, with no new
    // wrapper around it.
    EXPECT_TRUE(stub::Taker::taken.IsSameObject(Global<CellUpdate>("d")));
    // nil is accepted and arrives as an empty delegate, so Take itself returns false instead of
    // the call failing.
    EXPECT_FALSE(Eval<bool>("Test.Taker.Take(nil)"));
    EXPECT_TRUE(Contains(Error("Test.Taker.Take(5)"), "Framework.CellUpdateDelegate expected, got number"));
    // The type must match exactly. A delegate of another type is refused although the function
    // inside it would be accepted on its own.
    EXPECT_TRUE(Contains(Error("Test.Taker.Take(Framework.CircleCellUpdate(f1))"),
                         "Framework.CellUpdateDelegate expected, got Framework.CircleCellUpdate"));
}

TEST_F(ScriptOperatorsTest, EventMembersChangeOnlyThroughEventObjects) {
    auto room = std::make_shared<stub::Room>();
    // The room is shared between C++ and Lua, so changes made by the scripts can be checked
    // directly on the C++ object. lua_setglobal pops the pushed value, which keeps the stack
    // level.
    lunex::PushShared(L.L(), room);
    lua_setglobal(L.L(), "room");
    L.DoString("entered = '' onEnter = function(result, info) entered = entered .. result .. info .. ';' end");

    std::string error = Error("room.OnEnterRoomCompleteEvent = onEnter");
    EXPECT_TRUE(Contains(error, "The event 'Test.Room.OnEnterRoomCompleteEvent' can only appear on the left hand side "
                                "of += or -= when used outside of the type 'Test.Room'"));
    EXPECT_TRUE(Contains(error, "stack traceback:"));
    // The refused assignment must leave the member untouched, not half changed.
    EXPECT_FALSE(room->OnEnterRoomCompleteEvent);

    // Lua has no += operator, so it is spelled out: reading the member gives an event object,
    // adding records the operation, and assigning the result back applies it.
    L.DoString("room.OnEnterRoomCompleteEvent = room.OnEnterRoomCompleteEvent + onEnter");
    L.DoString("room.OnEnterRoomCompleteEvent = room.OnEnterRoomCompleteEvent + onEnter");
    // Adding the same function twice makes two entries rather than one, and raising the event
    // calls it twice.
    ASSERT_EQ(room->OnEnterRoomCompleteEvent.Count(), 2u);
    room->OnEnterRoomCompleteEvent(0, "ok");
    EXPECT_EQ(Eval<std::string>("entered"), "0ok;0ok;");
    // Each subtraction takes out a single entry, so two are needed to undo the two additions.
    // After the second the member is empty again.
    L.DoString("room.OnEnterRoomCompleteEvent = room.OnEnterRoomCompleteEvent - onEnter");
    EXPECT_EQ(room->OnEnterRoomCompleteEvent.Count(), 1u);
    L.DoString("room.OnEnterRoomCompleteEvent = room.OnEnterRoomCompleteEvent - onEnter");
    EXPECT_FALSE(room->OnEnterRoomCompleteEvent);

    // The operation enumeration in the runtime's module.
    EXPECT_TRUE(Eval<bool>("lunex.EventOp.IntToEnum(1) == lunex.EventOp.Add"));
    EXPECT_TRUE(Eval<bool>("lunex.EventOp.IntToEnum(2) == lunex.EventOp.Sub"));
    EXPECT_TRUE(Contains(Error("local e = room.OnEnterRoomCompleteEvent + 1"), "function expected, got number"));
}

}  // namespace
