// Delegate values (invocation lists, combine and remove) and the script bridge: how each argument
// kind reaches the script, how results come back, and what a failure leaves behind.
#include <functional>
#include <limits>

#include "lunex/DelegateBridge.h"
#include "lunex/TestBindings.h"

namespace {

using lunex_test::Contains;

// The two action types share the signature void(int) on purpose: the value tests use them to show
// that Cast and Combine go by delegate type, not by signature. The other types each put one
// argument list or one result type through the script bridge.
LUNEX_DELEGATE(IntAction, "Test.IntAction", void(int));
LUNEX_DELEGATE(OtherIntAction, "Test.OtherIntAction", void(int));
LUNEX_DELEGATE(IntFunc, "Test.IntFunc", int(int));
// Ten parameters, one delegate. The string view appears twice so that one call can carry both real
// text and a null view.
LUNEX_DELEGATE(Kinds, "Test.Kinds",
               std::string(float, std::uint32_t, char16_t, std::string_view, std::string_view,
                           Framework::TestThing*, std::int64_t, Framework::TestColor, const lunex::Value&,
                           const lunex::ArrayPtr<std::string>&));
LUNEX_DELEGATE(Pair, "Test.Pair", std::string(int, std::string_view));
LUNEX_DELEGATE(CharFunc, "Test.CharFunc", char16_t());
LUNEX_DELEGATE(FloatFunc, "Test.FloatFunc", float());
LUNEX_DELEGATE(RectFunc, "Test.RectFunc", engine::Rect());
LUNEX_DELEGATE(ColorEnumFunc, "Test.ColorEnumFunc", Framework::TestColor());
LUNEX_DELEGATE(ThingFunc, "Test.ThingFunc", Framework::TestThing*());
LUNEX_DELEGATE(PlainArg, "Test.PlainArg", void(const std::shared_ptr<Framework::Sub::TestPlain>&));

// A delegate over a new bridge, as the factory builds them.
template <class D>
D OverScript(lunex::LuaFunctionPtr fn, lunex::LuaTablePtr self = nullptr, bool withSelf = false) {
    using B = lunex::ScriptBridge<D>;
    // The table is dropped unless withSelf is set, so a self passed without the flag has no
    // effect.
    auto bridge = std::make_shared<B>(std::move(fn), withSelf ? std::move(self) : nullptr);
    // The flag, not the table, picks the entry point. A null self with withSelf set still goes
    // through InvokeCallWithSelf, and the script then gets nil in first place instead of shifted
    // arguments.
    auto method = withSelf ? &B::InvokeCallWithSelf : &B::InvokeCall;
    // The cast gives both entry points one common member-pointer type. Such a pointer may be
    // stored and compared, but has to be cast back to its real type before it is called through.
    bridge->SetBoundMethod(reinterpret_cast<lunex::DelegateMethod>(method));
    // The raw pointer adds no ownership; the shared pointer beside it is what can keep the bridge
    // alive after this function returns.
    return D::Over(bridge, bridge.get(), method);
}

class DelegateTest : public lunex_test::StateTest {
protected:
    // Compiles the body as a vararg function and returns a handle to it. The body reads its
    // arguments from "..." and needs its own return to give a result. Each call overwrites the
    // global __fn, so an earlier function is then reachable through its handle, not by name.
    lunex::LuaFunctionPtr Function(const std::string& body) {
        // The spaces around the body keep its last word from running into "end".
        L.DoString("__fn = function(...) " + body + " end");
        return L.GetGlobalFunction("__fn");
    }
};

TEST(DelegateValueTest, CombineRemoveAndInvoke) {
    std::vector<std::string> calls;
    IntFunc a = [&](int v) { calls.push_back("a" + std::to_string(v)); return 1; };
    IntFunc b = [&](int v) { calls.push_back("b" + std::to_string(v)); return 2; };
    IntFunc chain = a + b + a;
    EXPECT_EQ(chain.Count(), 3u);
    EXPECT_EQ(chain(7), 1);  // the last entry's result
    // Entries run in the order they were added, and an entry added twice runs twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7", "a7"}));

    // One occurrence goes, the last one; a run of entries goes as a whole.
    calls.clear();
    (chain - a)(1);
    // The list a, b, a loses its third entry, so a and b remain in their old order.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
    // The run b, a matches at the second entry of a, b, a, which leaves the first a alone.
    EXPECT_EQ((chain - (b + a)).Count(), 1u);
    // Both entries are in the chain, but b stands between them, so nothing is removed.
    EXPECT_EQ((chain - (a + a)).Count(), 3u);  // not a run of chain
    IntFunc stranger = [](int) { return 0; };
    EXPECT_TRUE((chain - stranger) == chain);

    // Empty means none.
    IntFunc none = a - a;
    EXPECT_FALSE(none);
    // An empty delegate has no result to give, so the call throws instead of returning a default
    // value.
    EXPECT_THROW(none(1), lunex::NullReferenceError);
    EXPECT_TRUE(none + b == b);

    // Copies are equal; two delegates from equal lambdas are not.
    IntFunc copy = a;
    EXPECT_TRUE(copy == a);
    auto lambda = [](int) { return 0; };
    // Each construction wraps its own copy of the lambda, so equality follows the wrapped object
    // and not the code it runs.
    EXPECT_FALSE(IntFunc(lambda) == IntFunc(lambda));

    // Distinct types stay distinct, even with one signature.
    IntAction ia = [](int) {};
    EXPECT_THROW(OtherIntAction::Cast(ia), lunex::LuaException);
    // Combine on the base class takes any two delegates, so the mismatch can only be found at run
    // time.
    EXPECT_THROW(lunex::DelegateBase::Combine(ia, OtherIntAction([](int) {})), lunex::LuaException);
    // An empty base delegate has no type to conflict with, so the cast gives an empty delegate and
    // does not throw.
    EXPECT_FALSE(OtherIntAction::Cast(lunex::DelegateBase()));
}

TEST(DelegateValueTest, EntryMayReplaceTheDelegateWhileItRuns) {
    IntAction holder;
    int later = 0;
    // The first entry clears the very variable being invoked. The running call must therefore hold
    // on to its list by itself, or the second entry would be lost or read after it is freed.
    holder = IntAction([&](int) { holder = nullptr; }) + IntAction([&](int v) { later = v; });
    holder(5);
    EXPECT_EQ(later, 5);
    // The assignment made during the call still holds afterwards: the invocation does not write
    // its list back.
    EXPECT_FALSE(holder);
}

TEST_F(DelegateTest, ArgumentsReachTheScriptByKind) {
    // The write to arr[0] comes before the formatting so that the caller can look for it later.
    // Arrays are indexed from zero here, so arr[1] is 'two'. The final select counts the
    // arguments, nils included, and must give 10.
    auto fn = Function(
        "local f, u, c, s, n, obj, big, col, any, arr = ... "
        "arr[0] = 'written' "
        "return string.format('%.17g|%.0f|%d|%s|%s|%s|%s|%s|%s|%s|%d', f, u, c, s, tostring(n), tostring(obj), "
        "tostring(big), tostring(col), type(any), arr[1], select('#', ...))");
    Kinds d = OverScript<Kinds>(fn);
    auto arr = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"one", "two"});
    // The values sit where a careless conversion would show: 0.1f widens to 0.10000000149011612,
    // 3000000000 does not fit a signed 32-bit integer, and 1 << 60 has to print all its digits.
    // The default-built string view has a null data pointer and arrives as nil, not as an empty
    // string.
    std::string out = d(0.1f, 3000000000u, u'A', "text", std::string_view(), nullptr, std::int64_t(1) << 60,
                        Framework::TestColor::Blue, lunex::Value(true), arr);
    EXPECT_EQ(out, "0.10000000149011612|3000000000|65|text|nil|nil|1152921504606846976|Blue|boolean|two|10");
    EXPECT_EQ((*arr)[0], "written");  // the caller's array, not a copy
    EXPECT_EQ(L.GetTop(), 0);

    // A destroyed engine object arrives as nil; a live one as itself.
    Framework::TestThing thing("t");
    auto who = Function("local _, _, _, _, _, obj = ... return tostring(obj)");
    Kinds w = OverScript<Kinds>(who);
    // The lambda passes the same pointer both times, so a different answer can come only from the
    // object's state.
    auto call = [&] { return w(0, 0, 0, "", "", &thing, 0, Framework::TestColor::Red, lunex::Value(), nullptr); };
    EXPECT_EQ(call(), "t (Framework.TestThing)");
    // The C++ object stays on the stack after Kill, so the pointer itself remains valid to pass.
    thing.Kill();
    EXPECT_EQ(call(), "nil");
}

TEST_F(DelegateTest, SharedObjectsStayAliveWhileTheScriptHoldsThem) {
    // A baseline, so that objects from elsewhere do not disturb the count.
    int before = Framework::Sub::TestPlain::alive;
    auto keep = Function("kept = ...");
    PlainArg d = OverScript<PlainArg>(keep);
    {
        // The C++ owner ends with this block. From then on the script global kept is what holds
        // the object.
        auto plain = std::make_shared<Framework::Sub::TestPlain>(42);
        d(plain);
    }
    EXPECT_EQ(Eval<int>("kept.value"), 42);
    L.DoString("kept = nil");
    // Clearing the global only makes the object unreachable; the collection is what drops the
    // script's share.
    L.FullGC();
    EXPECT_EQ(Framework::Sub::TestPlain::alive, before);
}

TEST_F(DelegateTest, CallWithSelfPassesTheTableFirst) {
    L.DoString("obj = {tag = 'obj'}");
    // The count at the end tells a nil argument from an absent one: "1,x,nil,2" has no third
    // argument, while "nil,1,x,3" has a nil in first place.
    auto fn = Function("local a, b, c = ... return tostring(type(a) == 'table' and a.tag or a) .. ',' .. tostring(b) .. ',' .. tostring(c) .. ',' .. select('#', ...)");
    auto table = L.GetGlobalTable("obj");
    EXPECT_EQ(OverScript<Pair>(fn)(1, "x"), "1,x,nil,2");
    EXPECT_EQ(OverScript<Pair>(fn, table, true)(1, "x"), "obj,1,x,3");
    EXPECT_EQ(OverScript<Pair>(fn, nullptr, true)(1, "x"), "nil,1,x,3");
    // A released table is passed as nil.
    auto released = L.GetGlobalTable("obj");
    Pair withTable = OverScript<Pair>(fn, released, true);
    released->Dispose();
    released->Dispose();
    table.reset();
    // The table was still held when the delegate was built, so its state is looked at when the
    // call is made. The self slot stays, and the count is still 3.
    EXPECT_EQ(withTable(2, "y"), "nil,2,y,3");
}

TEST_F(DelegateTest, ResultsTheBridgeConverts) {
    struct Case {
        // A Lua expression placed after "return "; an empty one makes the function return no value
        // at all, which differs from returning nil.
        const char* ret;
        // Builds a delegate with the result type under test, calls it and renders the result as
        // text, so that one table can hold all result types.
        std::function<std::string(const lunex::LuaFunctionPtr&)> read;
        const char* expect;  // "!" + the error text, "#" + a null-reference failure
    };
    auto asChar = [](const lunex::LuaFunctionPtr& f) { return std::to_string(int(OverScript<CharFunc>(f)())); };
    auto asFloat = [](const lunex::LuaFunctionPtr& f) {
        // A double beyond float range, such as 1e300, becomes infinity, which gets its own text
        // here.
        float v = OverScript<FloatFunc>(f)();
        return v == std::numeric_limits<float>::infinity() ? std::string("inf") : std::to_string(v);
    };
    auto asRect = [](const lunex::LuaFunctionPtr& f) { return std::to_string(OverScript<RectFunc>(f)().width); };
    auto asEnum = [](const lunex::LuaFunctionPtr& f) { return std::to_string(int(OverScript<ColorEnumFunc>(f)())); };
    auto asThing = [](const lunex::LuaFunctionPtr& f) {
        auto* t = OverScript<ThingFunc>(f)();
        return t != nullptr ? t->GetName() : std::string("null");
    };
    // Nil and a missing result part ways: for the enum, nil is a null-reference failure while no
    // value is a type error. An object pointer accepts nil as null. For characters, 65.9 loses its
    // fraction, and 65536 + 66 keeps 66.
    std::vector<Case> cases = {
        {"65.9", asChar, "65"},
        {"65536 + 66", asChar, "66"},  // the low 16 bits
        {"'67'", asChar, "67"},
        {"0.5", asFloat, "0.500000"},
        {"1e300", asFloat, "inf"},
        {"Framework.TestColor.Blue", asEnum, "5"},
        {"nil", asThing, "null"},
        {"true", asChar, "!number expected, got boolean"},
        {"", asFloat, "!number expected, got no value"},
        {"nil", asRect, "#"},
        {"nil", asEnum, "#"},
        {"5", asEnum, "!Framework.TestColor expected, got number"},
        {"", asEnum, "!Framework.TestColor expected, got no value"},
        {"'x'", asRect, "!Engine.Rect expected, got string"},
    };
    for (const Case& c : cases) {
        auto fn = Function(std::string("return ") + c.ret);
        std::string expect = c.expect;
        if (expect[0] == '!') {
            try {
                c.read(fn);
                // Reached when the read did not throw; it records the failure and lets the
                // remaining cases run.
                ADD_FAILURE() << c.ret;
            } catch (const lunex::ScriptException& e) {
                // The whole text is compared, so a script position in front of the message would
                // fail the case.
                EXPECT_EQ(e.what(), expect.substr(1)) << c.ret;
            }
        } else if (expect[0] == '#') {
            EXPECT_THROW(c.read(fn), lunex::NullReferenceError) << c.ret;
        } else {
            EXPECT_EQ(c.read(fn), expect) << c.ret;
        }
        // Checked after failures too: a conversion error must still end the call and clear the
        // stack, or the next case would start from a bad state.
        EXPECT_FALSE(fn->InCall()) << c.ret;
        EXPECT_EQ(L.GetTop(), 0) << c.ret;
    }
    // After a failed read the same delegate works again.
    L.DoString("nextRect = nil");
    // The global is looked up at each call, so one delegate can first fail on nil and later
    // succeed.
    auto rect = Function("return nextRect");
    RectFunc r = OverScript<RectFunc>(rect);
    EXPECT_THROW(r(), lunex::NullReferenceError);
    // PushRecord leaves the record on the stack, and lua_setglobal takes it off again.
    lunex::PushRecord(L.L(), engine::Rect{1, 2, 3, 4});
    lua_setglobal(L.L(), "nextRect");
    EXPECT_EQ(r().height, 4);
}

TEST_F(DelegateTest, FailuresReachTheInvoker) {
    Framework::TestThing thing("t");
    SetGlobal("thing", &thing);
    // The value 0 takes the failing path into C++; any other number is doubled.
    IntFunc d = OverScript<IntFunc>(Function("local v = ... if v == 0 then thing:Fail() end return v * 2"));
    EXPECT_EQ(d(4), 8);
    try {
        d(0);
        FAIL();
    } catch (const lunex::ScriptException& e) {
        EXPECT_TRUE(Contains(e.what(), "thing failed"));
        // The C++ exception thrown inside the bound method travels along as the cause, beside the
        // message text.
        EXPECT_TRUE(e.Cause());
    }
    EXPECT_EQ(L.GetTop(), 0);
    // The failed call leaves the same delegate usable: 5 gives 10.
    EXPECT_EQ(d(5), 10);

    // A released function refuses to begin; a disposed bridge fails before anything is pushed.
    auto fn = Function("return 1");
    IntFunc released = OverScript<IntFunc>(fn);
    fn->Dispose();
    fn->Dispose();
    EXPECT_THROW(released(1), lunex::LuaException);
    IntFunc disposed = OverScript<IntFunc>(Function("return 1"));
    // Here the function handle is left alone and the bridge itself is disposed, which gives a
    // different error type from a released function.
    disposed.Target()->Dispose();
    EXPECT_THROW(disposed(1), lunex::NullReferenceError);
    EXPECT_EQ(L.GetTop(), 0);
}

}  // namespace
