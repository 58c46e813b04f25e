// The script callback holders: LuaHandlerEntry, LuaMsgHandler, and the named look-ups the host
// relies on.
#include <cstdint>
#include <vector>

#include "bindings/BindingsTestSupport.h"
#include "startup/LuaHandlerEntry.h"
#include "startup/LuaMsgHandler.h"

namespace {

using bindings_test::Contains;

// The recorder joins its arguments with commas into the global `got`, so one string comparison
// checks the number, order and values of what a holder passed. A table shows as its `name` field,
// or as the word table when it has none.
class HoldersTest : public bindings_test::BoundStateTest {
protected:
    HoldersTest() {
        // The loop runs to select('#', ...) rather than to the length of a packed table, so a nil
        // argument still takes its place in the text instead of ending the list.
        L.DoString(
            "obj = {name = 'obj'} got = '' "
            "record = function(...) local parts = {} for i = 1, select('#', ...) do local v = select(i, ...) "
            "parts[i] = type(v) == 'table' and (v.name or 'table') or tostring(v) end got = table.concat(parts, ',') end");
        record = L.GetGlobalFunction("record");
        obj = L.GetGlobalTable("obj");
    }
    std::string Got() { return Eval<std::string>("got"); }
    lunex::LuaFunctionPtr record;
    lunex::LuaTablePtr obj;
};

TEST_F(HoldersTest, HandlerEntryPassesItsTableFirst) {
    // With a null table nothing is put in front of the arguments: the script sees two values here,
    // and three once `obj` is given.
    Framework::LuaHandlerEntry plain(record, nullptr);
    plain.Call(1, "b");
    EXPECT_EQ(Got(), "1,b");
    Framework::LuaHandlerEntry withTable(record, obj);
    withTable.Call(1, "b");
    EXPECT_EQ(Got(), "obj,1,b");
    withTable.Call();
    EXPECT_EQ(Got(), "obj");
    plain.Call(1, 2, 3, 4, true);
    EXPECT_EQ(Got(), "1,2,3,4,true");

    // The table does not make up for the absent function. Call throws here, whereas LuaMsgHandler
    // in the same state drops the message without an error.
    Framework::LuaHandlerEntry none(nullptr, obj);
    EXPECT_THROW(none.Call(1), lunex::NullReferenceError);
    Framework::LuaHandlerEntry failing(Function("error('handler failed')"), nullptr);
    try {
        failing.Call(1);
        FAIL();
    } catch (const lunex::ScriptException& e) {
        EXPECT_TRUE(Contains(e.what(), "handler failed"));
    }
    // The throwing calls must leave the Lua stack as they found it. A value left behind by an
    // error path would show up here as a top above 0.
    EXPECT_EQ(L.GetTop(), 0);
}

TEST_F(HoldersTest, MessageHandlerHandsEveryMessageToItsFunction) {
    Framework::LuaMsgHandler handler(record, nullptr);
    const std::vector<std::uint8_t> body = {'a', 0, 'b'};
    handler.Handle(-3, 70000, 255, body, 200, 10);
    // The length is given because the body holds a zero byte, at which a plain C string would end.
    // The parts are 3 + 6 + 4 + 4 + 4 + 2 = 23 characters, commas included.
    EXPECT_EQ(Got(), std::string("-3,70000,255,a\0b,200,10", 23));
    // The body keeps its bytes, zero included.
    L.DoString("bodyOf = function(_, _, _, b) seen = b end");
    Framework::LuaMsgHandler bodies(L.GetGlobalFunction("bodyOf"), nullptr);
    bodies.Handle(0, 1, 2, body, 0, 0);
    EXPECT_EQ(Eval<int>("#seen"), 3);
    // The doubled backslash leaves \0 for Lua to read, which is its own escape for a zero byte.
    // The comparison thus covers all three bytes, not just the length.
    EXPECT_TRUE(Eval<bool>("seen == 'a\\0b'"));
    // An empty body and no body both arrive as "".
    bodies.Handle(0, 1, 2, std::vector<std::uint8_t>{}, 0, 0);
    EXPECT_TRUE(Eval<bool>("seen == ''"));
    bodies.Handle(0, 1, 2, {}, 0, 0);
    EXPECT_TRUE(Eval<bool>("seen == ''"));

    Framework::LuaMsgHandler withTable(record, obj);
    withTable.Handle(5, 1, 2, {}, 3, 4);
    // The empty body still takes its argument position, which shows as two commas in a row between
    // 2 and 3.
    EXPECT_EQ(Got(), "obj,5,1,2,,3,4");

    Framework::LuaMsgHandler dropping(nullptr, obj);
    L.DoString("got = 'unchanged'");
    // A handler without a function ignores the message even though it has a table, so the marker
    // text set just before must survive.
    dropping.Handle(5, 1, 2, {}, 3, 4);
    EXPECT_EQ(Got(), "unchanged");

    Framework::LuaMsgHandler failing(Function("error('consumer failed')"), nullptr);
    EXPECT_THROW(failing.Handle(0, 0, 0, {}, 0, 0), lunex::ScriptException);
    EXPECT_EQ(L.GetTop(), 0);
}

TEST(NamedEntriesTest, MissingEntryIsAClearFailure) {
    // A look-up matches the signature as well as the two names. The same LuaBinder.Bind asked for
    // with an int parameter gives null rather than a pointer that would be called wrongly.
    EXPECT_NE(Framework::NamedEntries::Find<void(lunex::LuaState&)>("LuaBinder", "Bind"), nullptr);
    EXPECT_EQ(Framework::NamedEntries::Find<void(int)>("LuaBinder", "Bind"), nullptr);  // other parameters
    try {
        // Require throws where Find returns null, and the message carries both names so that a
        // failed look-up can be traced.
        Framework::NamedEntries::Require<void()>("LuaBinder", "Rebind");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(Contains(e.what(), "cannot find LuaBinder.Rebind"));
    }
}

}  // namespace
