// Counted references to script functions and tables: sharing, holds and deferred release.
#include "lunex/TestBindings.h"

namespace {

std::vector<lunex::LuaFunctionPtr> kept;
void Keep(lunex::LuaFunctionPtr f) { kept.push_back(std::move(f)); }

class RefTest : public lunex_test::StateTest {
protected:
    RefTest() {
        kept.clear();
        L.OpenModule();
        L.AddFunction("Keep", lunex::Fn<&Keep>);
        L.CloseModule();
        // `weak` sees whether the script value is still referenced from anywhere.
        L.DoString("weak = setmetatable({}, {__mode = 'v'}) function f() return 1 end weak.f = f t = {} weak.t = t");
    }
    ~RefTest() override { kept.clear(); }

    // Drops the script's own references, collects, and tells whether the value survived.
    bool Survives(const char* name) {
        L.DoString(std::string(name) + " = nil");
        L.FullGC();
        return Eval<bool>(std::string("weak.") + name + " ~= nil");
    }
};

TEST_F(RefTest, OneObjectPerValueEachConversionTakesAHold) {
    lunex::LuaFunctionPtr a = L.GetGlobalFunction("f");
    lunex::LuaFunctionPtr b = L.GetGlobalFunction("f");
    L.DoString("Keep(f) Keep(f)");
    EXPECT_EQ(a, b);
    EXPECT_EQ(kept[0], a);
    EXPECT_EQ(a->Holds(), 4);
    EXPECT_TRUE(lunex::RefEquals(a.get(), kept[1].get()));
    EXPECT_FALSE(lunex::RefEquals(a.get(), L.GetGlobalTable("t").get()));
    EXPECT_EQ(a->GetLuaState(), &L);
    EXPECT_GT(a->GetReference(), 0);

    // Dispose drops one hold now; the value goes with the last one.
    for (int i = 0; i < 3; ++i) a->Dispose();
    EXPECT_TRUE(a->IsAlive());
    a->Dispose();
    EXPECT_FALSE(a->IsAlive());
    EXPECT_EQ(a->GetReference(), 0);
    a->Dispose();  // nothing left to drop
    EXPECT_FALSE(Survives("f"));
    a->Push();
    EXPECT_TRUE(lua_isnil(L.L(), -1));
    L.SetTop(0);
}

TEST_F(RefTest, DeferredReleaseWaitsForCollectAndTheLastHold) {
    lunex::LuaTablePtr t = L.GetGlobalTable("t");
    lunex::LuaTablePtr again = L.GetGlobalTable("t");
    L.DeferRelease(t);
    EXPECT_TRUE(t->IsAlive());
    L.Collect();
    EXPECT_TRUE(t->IsAlive());  // one hold left
    L.DeferRelease(t);
    EXPECT_EQ(L.PendingReleases(), 1u);
    EXPECT_TRUE(Survives("t"));
    L.Collect();
    EXPECT_FALSE(t->IsAlive());
    L.FullGC();
    EXPECT_FALSE(Survives("t"));
    // Released references are ignored by a later deferral.
    L.DeferRelease(t);
    L.DeferRelease(nullptr);
    EXPECT_EQ(L.PendingReleases(), 0u);
    t->Push();
    EXPECT_TRUE(lua_isnil(L.L(), -1));
    L.SetTop(0);
}

TEST_F(RefTest, ObjectDroppedWhileHoldingReleasesAtCollect) {
    lunex::LuaFunctionPtr f = L.GetGlobalFunction("f");
    int number = f->GetReference();
    f.reset();
    EXPECT_TRUE(Survives("f"));  // kept until the collection step
    L.Collect();
    EXPECT_FALSE(Survives("f"));

    // Converted again before Collect, the value is taken over by a new object and stays.
    L.DoString("function g() end weak.g = g");
    lunex::LuaFunctionPtr g = L.GetGlobalFunction("g");
    number = g->GetReference();
    g.reset();
    lunex::LuaFunctionPtr g2 = L.GetGlobalFunction("g");
    EXPECT_EQ(g2->GetReference(), number);
    L.Collect();
    EXPECT_TRUE(g2->IsAlive());
    EXPECT_TRUE(Survives("g"));
}

TEST_F(RefTest, DisposedStateLeavesDeadReferences) {
    lunex::LuaFunctionPtr f;
    {
        lunex::LuaState other;
        other.DoString("function h() end");
        f = other.GetGlobalFunction("h");
        other.DeferRelease(f);
    }
    EXPECT_FALSE(f->IsAlive());
    EXPECT_EQ(f->GetLuaState(), nullptr);
    f->Dispose();
    EXPECT_THROW(f->BeginCall(), lunex::LuaException);
}

}  // namespace
