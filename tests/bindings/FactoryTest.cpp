// The delegate factory: shared bridges, the mend for one function used for two types, removal
// from chains with the deferred release, the run-time-type path and its errors.
#include "bindings/BindingsTestSupport.h"
#include "bindings/DelegateFactory.h"

namespace {

using bindings_test::Contains;
using Framework::DelegateFactoryUtil;
using HttpCb = Delegates::Framework_HttpConnCallback;
using CellUpdate = Delegates::Framework_CellUpdateDelegate;

LUNEX_DELEGATE(ScheduleHandler, "Framework.ScheduleHandler", void());

class FactoryTest : public bindings_test::BoundStateTest {
protected:
    lunex::LuaFunctionPtr Recorder(const std::string& tag) {
        L.DoString("log = log or '' rec_" + tag + " = function(self, ...) log = log .. '" + tag +
                   "' .. (type(self) == 'table' and self.name or tostring(self)) .. ';' end");
        return L.GetGlobalFunction("rec_" + tag);
    }
    std::string Log() { return Eval<std::string>("log"); }
};

TEST_F(FactoryTest, BridgesAreSharedPerFunctionTableAndType) {
    auto fn = Function("");
    L.DoString("t1 = {} t2 = {}");
    auto t1 = L.GetGlobalTable("t1");
    auto t2 = L.GetGlobalTable("t2");
    lunex::LuaTablePtr none;
    auto plain = [&] { return DelegateFactoryUtil::CreateDelegate<HttpCb>(fn); };
    auto with = [&](const lunex::LuaTablePtr& self) { return DelegateFactoryUtil::CreateDelegate<HttpCb>(fn, self); };
    HttpCb a = plain();
    HttpCb b = plain();
    EXPECT_FALSE(a.IsSameObject(b));
    EXPECT_TRUE(a == b);  // one bridge, one method
    EXPECT_EQ(a.Target(), b.Target());

    HttpCb withT1 = with(t1);
    HttpCb withNone = with(none);
    EXPECT_NE(withT1.Target(), a.Target());
    EXPECT_NE(with(t2).Target(), withT1.Target());
    EXPECT_EQ(with(t1).Target(), withT1.Target());
    EXPECT_NE(withNone.Target(), a.Target());  // CallWithSelf with no table is not the plain bridge
    EXPECT_EQ(with(none).Target(), withNone.Target());

    // Once nothing refers to a bridge, the next request makes a new one.
    std::weak_ptr<void> first = a.Entries().front().target;
    a = nullptr;
    b = nullptr;
    EXPECT_TRUE(first.expired());
    HttpCb again = plain();
    EXPECT_FALSE(again.Target()->IsAbsent());
    EXPECT_EQ(plain().Target(), again.Target());
}

TEST_F(FactoryTest, OneFunctionForTwoTypesGetsABridgeThatFitsEach) {
    // The same function as the parameterless action and as a two-argument callback: each type
    // gets its own bridge, whichever request comes first and whatever the collector did.
    L.DoString("calls = 0 f = function(...) calls = calls + select('#', ...) end");
    auto fn = L.GetGlobalFunction("f");
    auto action = DelegateFactoryUtil::CreateDelegate<Delegates::System_Action>(fn);
    auto finish = DelegateFactoryUtil::CreateDelegate<Delegates::Framework_CircleLoopTransition_OnFinishHandler>(fn);
    auto http = DelegateFactoryUtil::CreateDelegate<HttpCb>(fn);
    EXPECT_NE(static_cast<const void*>(action.Target()), static_cast<const void*>(finish.Target()));
    EXPECT_EQ(finish.RuntimeType(), &Delegates::Framework_CircleLoopTransition_OnFinishHandler::StaticType());
    action();
    finish();
    http(true, "x");
    EXPECT_EQ(Eval<int>("calls"), 2);
    // Sharing stays within one type.
    EXPECT_EQ(DelegateFactoryUtil::CreateDelegate<HttpCb>(fn).Target(), http.Target());
}

TEST_F(FactoryTest, TypeOutsideTheCatalogueIsRefused) {
    try {
        DelegateFactoryUtil::CreateDelegate(ScheduleHandler::StaticType(), Function(""));
        FAIL();
    } catch (const lunex::LuaException& e) {
        EXPECT_STREQ(e.what(), "Delegate Framework.ScheduleHandler not register");
    }
    // Absent and released functions give the empty default, even for the run-time path.
    auto fn = Function("");
    fn->Dispose();
    auto empty = DelegateFactoryUtil::CreateDelegate<CellUpdate>(fn);
    EXPECT_TRUE(empty.IsSameObject(DelegateFactory::Framework_CellUpdateDelegate(nullptr, nullptr, false)));
}

TEST_F(FactoryTest, RegisterTwiceKeepsTheSameEntriesAndHooks) {
    auto before = DelegateFactory::RegisteredTypes();
    ASSERT_EQ(before.size(), 128u);
    auto hook = lunex::DelegateTraits<CellUpdate>::Create;
    DelegateFactory::Register();
    EXPECT_EQ(DelegateFactory::RegisteredTypes(), before);
    EXPECT_EQ(lunex::DelegateTraits<CellUpdate>::Create, hook);
    EXPECT_EQ(lunex::TypeTraits<CellUpdate>::Check, &DelegateFactory::Check_Framework_CellUpdateDelegate);
    EXPECT_EQ(lunex::StackTraits<CellUpdate>::Push, &DelegateFactory::Push_Framework_CellUpdateDelegate);
    // The push of no delegate is nil.
    DelegateFactory::Push_Framework_CellUpdateDelegate(L.L(), CellUpdate());
    EXPECT_TRUE(lua_isnil(L.L(), -1));
    lua_pop(L.L(), 1);
}

TEST_F(FactoryTest, RemoveByFunctionTakesTheFirstEntryAndReleasesOneHold) {
    auto fn = Recorder("f");
    Recorder("g");
    L.DoString("chain = Framework.HttpConnCallback(rec_f) + rec_g + rec_f");
    HttpCb chain = Global<HttpCb>("chain");
    const int holds = fn->Holds();
    HttpCb rest = DelegateFactoryUtil::RemoveDelegate(chain, fn);
    ASSERT_EQ(rest.Count(), 2u);
    EXPECT_EQ(fn->Holds(), holds);  // released at the collection step, not before
    L.Collect();
    EXPECT_EQ(fn->Holds(), holds - 1);
    L.DoString("log = ''");
    rest(true, "m");
    EXPECT_EQ(Log(), "gtrue;ftrue;");
    // Nothing matches: the chain comes back as it is and nothing is released.
    auto stranger = Recorder("s");
    EXPECT_TRUE(DelegateFactoryUtil::RemoveDelegate(rest, stranger).IsSameObject(rest));
    EXPECT_EQ(L.PendingReleases(), 0u);
    // The last entry out leaves no delegate.
    L.DoString("single = Framework.HttpConnCallback(rec_s)");
    EXPECT_FALSE(DelegateFactoryUtil::RemoveDelegate(Global<HttpCb>("single"), stranger));
}

TEST_F(FactoryTest, RemoveByFunctionTakesWhicheverBridgeComesFirst) {
    auto fn = Recorder("f");
    L.DoString("obj = {name = 'obj'}");
    auto table = L.GetGlobalTable("obj");
    L.DoString("a = Framework.HttpConnCallback(rec_f, obj) b = Framework.HttpConnCallback(rec_f)");
    HttpCb chain = Global<HttpCb>("a") + Global<HttpCb>("b");
    const int tableHolds = table->Holds();
    const int holds = fn->Holds();
    HttpCb rest = DelegateFactoryUtil::RemoveDelegate(chain, fn);
    L.Collect();
    EXPECT_EQ(fn->Holds(), holds - 1);
    EXPECT_EQ(table->Holds(), tableHolds);  // only the function is released
    L.DoString("log = ''");
    rest(true, "m");
    EXPECT_EQ(Log(), "ftrue;");  // the entry with the table went first
}

TEST_F(FactoryTest, RemoveByDelegateMatchesEqualBridgesAndReleasesFunctionAndTable) {
    auto fn = Recorder("f");
    L.DoString("obj = {name = 'obj'}");
    auto table = L.GetGlobalTable("obj");
    L.DoString("a = Framework.HttpConnCallback(rec_f) b = Framework.HttpConnCallback(rec_f, obj)");
    HttpCb chain = Global<HttpCb>("a") + Global<HttpCb>("b");

    // A bridge that is another object but equal (same function, same table).
    auto equal = DelegateFactory::Framework_HttpConnCallback(fn, table, true);
    ASSERT_NE(equal.Target(), chain.Entries()[1].bridge);
    const int fnHolds = fn->Holds();
    const int tableHolds = table->Holds();
    HttpCb rest = DelegateFactoryUtil::RemoveDelegate(chain, equal);
    ASSERT_EQ(rest.Count(), 1u);
    L.Collect();
    EXPECT_EQ(fn->Holds(), fnHolds - 1);
    EXPECT_EQ(table->Holds(), tableHolds - 1);
    L.DoString("log = ''");
    rest(true, "m");
    EXPECT_EQ(Log(), "ftrue;");

    // A delegate not made from a script function is removed plainly, releasing nothing.
    int hits = 0;
    HttpCb native = [&](bool, std::string_view) { ++hits; };
    HttpCb back = DelegateFactoryUtil::RemoveDelegate(rest + native, native);
    EXPECT_TRUE(back == rest);
    EXPECT_EQ(L.PendingReleases(), 0u);
}

TEST_F(FactoryTest, FunctionAddedTwiceKeepsWorkingAfterOneRemoval) {
    L.DoString("n = 0 f = function() n = n + 1 end");
    L.DoString("d = Framework.HttpConnCallback(f) d = d + f");
    L.DoString("d = d - f");
    L.Collect();
    auto d = Global<HttpCb>("d");
    ASSERT_EQ(d.Count(), 1u);
    d(true, "");
    EXPECT_EQ(Eval<int>("n"), 1);
    L.DoString("d = d - f");
    L.Collect();
    EXPECT_TRUE(Eval<bool>("d == nil"));
}

// A script error in an inner invocation of the same function ends only that invocation.
lunex::LuaFunctionPtr nestedFn;
std::string innerOutcome;
int Nest(int depth) {
    auto d = DelegateFactoryUtil::CreateDelegate<Delegates::Tweening_Core_Getter_int>(nestedFn);
    (void)depth;
    try {
        return d();
    } catch (const lunex::ScriptException& e) {
        innerOutcome = e.what();
        return -1;
    }
}

TEST_F(FactoryTest, NestedInvocationsOfOneFunction) {
    L.OpenModule();
    L.AddFunction("Nest", lunex::Fn<&Nest>);
    L.CloseModule();
    L.DoString("depth = 0 g = function() depth = depth + 1 if depth == 2 then error('inner') end return Nest(depth) * 10 + 7 end");
    nestedFn = L.GetGlobalFunction("g");
    auto outer = DelegateFactoryUtil::CreateDelegate<Delegates::Tweening_Core_Getter_int>(nestedFn);
    EXPECT_EQ(outer(), -10 + 7);
    EXPECT_TRUE(Contains(innerOutcome, "inner"));
    EXPECT_EQ(L.GetTop(), 0);
    nestedFn.reset();
}

}  // namespace
