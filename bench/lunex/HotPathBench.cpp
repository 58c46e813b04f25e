// The script runtime's hot paths beside raw references in the same process: each benchmark runs
// the runtime's path and its reference in turns (blocks of kCalls calls each, so both see the same
// machine load) and reports both costs per call, their ratio and the allocations per call.
//
//   method      obj:Add(1, 2.5) through a generated wrapper / a plain userdata whose __index is
//               its method table and whose method checks the receiver with luaL_checkudata
//   plain       the same reference / a plain lua_CFunction called as a global
//   inherited   the same method reached one base class up / on the object's own class
//   get, set    a property through a generated getter and setter / hand-written __index and
//               __newindex
//   string      a 16-character string in and out / lua_tolstring + lua_pushlstring
//   delegate    a script function passed as a delegate argument (made and dropped) /
//               luaL_ref + luaL_unref of the function
//   beats       1,000 UpdateBeat listeners, one frame / the same handlers in one script loop
//
// Allocations: C++ heap allocations (operator new) plus the script state's own allocations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/AllocCounter.h"
#include "engine/Object.h"
#include "lunex/Delegate.h"
#include "lunex/DelegateBridge.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "lunex/Wrap.h"


namespace {

LUNEX_DELEGATE(BenchAction, "Bench.BenchAction", void(int));

class BenchThing : public engine::Object {
    KIV_TYPE(BenchThing, engine::Object, "Bench.BenchThing")
    double Add(int a, double b) { return a + b; }
    const std::string& Echo(const std::string& s) {
        last = s;
        return last;
    }
    void Take(BenchAction action) { taken += action ? 1 : 0; }
    int count = 3;
    std::string last;
    long taken = 0;
};

class BenchDerived : public BenchThing {
    KIV_TYPE(BenchDerived, BenchThing, "Bench.BenchDerived")
};

// --- raw references --------------------------------------------------------------------------

struct RawThing {
    double count = 3;
};

int RawAdd(lua_State* L) {
    luaL_checkudata(L, 1, "RawThing");
    lua_Integer a = luaL_checkinteger(L, 2);
    lua_pushnumber(L, static_cast<lua_Number>(a) + luaL_checknumber(L, 3));
    return 1;
}

int PlainAdd(lua_State* L) {
    lua_Integer a = luaL_checkinteger(L, 1);
    lua_pushnumber(L, static_cast<lua_Number>(a) + luaL_checknumber(L, 2));
    return 1;
}

int RawEcho(lua_State* L) {
    luaL_checkudata(L, 1, "RawThing");
    std::size_t n = 0;
    const char* s = luaL_checklstring(L, 2, &n);
    lua_pushlstring(L, s, n);
    return 1;
}

int RawTake(lua_State* L) {
    luaL_checkudata(L, 1, "RawThing");
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    return 0;
}

// Hand-written accessors of RawThing: a method table first, then the one property.
bool IsCountKey(lua_State* L) {
    std::size_t n = 0;
    const char* k = lua_tolstring(L, 2, &n);
    return k != nullptr && n == 5 && std::memcmp(k, "count", 5) == 0;
}

int RawIndex(lua_State* L) {
    auto* t = static_cast<RawThing*>(luaL_checkudata(L, 1, "RawProp"));
    if (IsCountKey(L)) {
        lua_pushnumber(L, t->count);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

int RawNewIndex(lua_State* L) {
    auto* t = static_cast<RawThing*>(luaL_checkudata(L, 1, "RawProp"));
    if (IsCountKey(L)) {
        t->count = luaL_checknumber(L, 3);
        return 0;
    }
    return luaL_error(L, "no such field");
}

// Counts the script state's allocations (new blocks and growth).
struct LuaAllocCounter {
    lua_Alloc inner = nullptr;
    void* innerUd = nullptr;
    std::uint64_t count = 0;
    static void* Alloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
        auto* self = static_cast<LuaAllocCounter*>(ud);
        if (nsize > 0 && (ptr == nullptr || nsize > osize)) ++self->count;
        return self->inner(self->innerUd, ptr, osize, nsize);
    }
};

LuaAllocCounter* luaAllocs = nullptr;

std::uint64_t Allocations() { return benchalloc::AllocationCount() + (luaAllocs != nullptr ? luaAllocs->count : 0); }

struct Bed {
    lunex::LuaFileLoader loader;
    lunex::LuaState L;
    BenchThing thing;
    BenchDerived derived;
    LuaAllocCounter counter;

    Bed() {
        L.AddSearchFolder(LUNEX_SCRIPT_DIR);
        L.Start();
        lua_State* s = L.L();
        counter.inner = lua_getallocf(s, &counter.innerUd);
        lua_setallocf(s, &LuaAllocCounter::Alloc, &counter);
        luaAllocs = &counter;
        lunex::DelegateTraits<BenchAction>::Create = [](const lunex::LuaFunctionPtr& fn, const lunex::LuaTablePtr&,
                                                        bool) {
            using B = lunex::ScriptBridge<BenchAction>;
            auto bridge = std::make_shared<B>(fn, nullptr);
            bridge->SetBoundMethod(reinterpret_cast<lunex::DelegateMethod>(&B::InvokeCall));
            return BenchAction::Over(bridge, bridge.get(), &B::InvokeCall);
        };
        L.OpenModule();
        L.OpenModule("Bench");
        L.OpenClass(BenchThing::StaticType(), &engine::Object::StaticType());
        L.AddFunction("Add", lunex::Fn<&BenchThing::Add>);
        L.AddFunction("Echo", lunex::Fn<&BenchThing::Echo>);
        L.AddFunction("Take", lunex::Fn<&BenchThing::Take>);
        L.AddVariable("count", lunex::Getter<&BenchThing::count>, lunex::Setter<&BenchThing::count>);
        L.CloseClass();
        L.OpenClass(BenchDerived::StaticType(), &BenchThing::StaticType());
        L.CloseClass();
        L.CloseModule();
        L.CloseModule();
        lunex::PushObject(s, &thing);
        lua_setglobal(s, "obj");
        lunex::PushObject(s, &derived);
        lua_setglobal(s, "dobj");

        // rawm: a plain userdata whose __index is its method table.
        new (lua_newuserdata(s, sizeof(RawThing))) RawThing();
        luaL_newmetatable(s, "RawThing");
        lua_newtable(s);
        lua_pushcfunction(s, &RawAdd);
        lua_setfield(s, -2, "Add");
        lua_pushcfunction(s, &RawEcho);
        lua_setfield(s, -2, "Echo");
        lua_pushcfunction(s, &RawTake);
        lua_setfield(s, -2, "Take");
        lua_setfield(s, -2, "__index");
        lua_setmetatable(s, -2);
        lua_setglobal(s, "rawm");
        // raw: hand-written __index and __newindex for its one property.
        new (lua_newuserdata(s, sizeof(RawThing))) RawThing();
        luaL_newmetatable(s, "RawProp");
        lua_newtable(s);
        lua_pushcclosure(s, &RawIndex, 1);
        lua_setfield(s, -2, "__index");
        lua_pushcfunction(s, &RawNewIndex);
        lua_setfield(s, -2, "__newindex");
        lua_setmetatable(s, -2);
        lua_setglobal(s, "raw");
        lua_pushcfunction(s, &PlainAdd);
        lua_setglobal(s, "PlainAdd");
    }

    lunex::LuaFunctionPtr Loop(const std::string& body) {
        L.DoString("function __loop(n) local obj, dobj, raw, rawm = obj, dobj, raw, rawm "
                   "local s16 = 'abcdefghijklmnop' local f = function() end local x "
                   "for i = 1, n do " +
                   body + " end return x end");
        return L.GetGlobalFunction("__loop");
    }
};

constexpr int kCalls = 1000;

struct Side {
    double seconds = 0;
    std::uint64_t allocations = 0;
    std::uint64_t calls = 0;
};

template <class F>
void Timed(Side& side, F&& f) {
    std::uint64_t a0 = Allocations();
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    side.allocations += Allocations() - a0;
    side.seconds += std::chrono::duration<double>(t1 - t0).count();
}

void Report(benchmark::State& state, const Side& ours, const Side& ref) {
    double oursNs = ours.calls ? ours.seconds * 1e9 / static_cast<double>(ours.calls) : 0;
    double refNs = ref.calls ? ref.seconds * 1e9 / static_cast<double>(ref.calls) : 0;
    state.counters["ours_ns"] = oursNs;
    state.counters["raw_ns"] = refNs;
    state.counters["ratio"] = refNs > 0 ? oursNs / refNs : 0;
    state.counters["ours_allocs"] = ours.calls ? static_cast<double>(ours.allocations) / static_cast<double>(ours.calls) : 0;
    state.counters["raw_allocs"] = ref.calls ? static_cast<double>(ref.allocations) / static_cast<double>(ref.calls) : 0;
}

// Runs two script loop bodies in turns.
void Pair(benchmark::State& state, const char* oursBody, const char* refBody) {
    Bed bed;
    lunex::LuaFunctionPtr ours = bed.Loop(oursBody);
    lunex::LuaFunctionPtr ref = bed.Loop(refBody);
    auto run = [](const lunex::LuaFunctionPtr& fn) {
        fn->BeginCall();
        fn->PushArg(kCalls);
        fn->Run();
        fn->EndCall();
    };
    for (int i = 0; i < 200; ++i) {  // warm-up, so the compiler has settled
        run(ours);
        run(ref);
    }
    Side o, r;
    for (auto _ : state) {
        Timed(o, [&] { run(ours); });
        Timed(r, [&] { run(ref); });
        bed.L.Collect();
        o.calls += kCalls;
        r.calls += kCalls;
    }
    Report(state, o, r);
    luaAllocs = nullptr;
}

void BM_Method(benchmark::State& state) { Pair(state, "x = obj:Add(1, 2.5)", "x = rawm:Add(1, 2.5)"); }
void BM_MethodPlainFunction(benchmark::State& state) { Pair(state, "x = rawm:Add(1, 2.5)", "x = PlainAdd(1, 2.5)"); }
void BM_InheritedMethod(benchmark::State& state) { Pair(state, "x = dobj:Add(1, 2.5)", "x = obj:Add(1, 2.5)"); }
void BM_PropertyGet(benchmark::State& state) { Pair(state, "x = obj.count", "x = raw.count"); }
void BM_PropertySet(benchmark::State& state) { Pair(state, "obj.count = i", "raw.count = i"); }
void BM_StringInOut(benchmark::State& state) { Pair(state, "x = obj:Echo(s16)", "x = rawm:Echo(s16)"); }
void BM_DelegateArgument(benchmark::State& state) { Pair(state, "obj:Take(f)", "rawm:Take(f)"); }

// 1,000 listeners (objects of one script class) on UpdateBeat, one frame each: the beat's Call
// as the frame looper makes it, beside one script loop over the same handlers and objects.
void BM_UpdateBeat1000(benchmark::State& state) {
    Bed bed;
    bed.L.DoString(
        "local Unit = {} Unit.__index = Unit "
        "function Unit:Tick(dt, udt) self.t = self.t + dt end "
        "units = {} "
        "for i = 1, 1000 do local u = setmetatable({t = 0}, Unit) units[i] = u UpdateBeat:Add(Unit.Tick, u) end "
        "local handlers, objs = {}, {} "
        "for i = 1, 1000 do handlers[i] = Unit.Tick objs[i] = units[i] end "
        "function __raw(dt, udt) for i = 1, #handlers do handlers[i](objs[i], dt, udt) end end "
        "function __beat(dt, udt) UpdateBeat:Call(dt, udt) end");
    lua_State* L = bed.L.L();
    auto frame = [L](const char* fn) {
        lua_getglobal(L, fn);
        lua_pushnumber(L, 0.016);
        lua_pushnumber(L, 0.016);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            lua_pop(L, 1);
            throw std::runtime_error("beat failed");
        }
    };
    for (int i = 0; i < 200; ++i) {
        frame("__beat");
        frame("__raw");
    }
    Side o, r;
    for (auto _ : state) {
        Timed(o, [&] { frame("__beat"); });
        Timed(r, [&] { frame("__raw"); });
        ++o.calls;
        ++r.calls;
    }
    Report(state, o, r);
    luaAllocs = nullptr;
}

}  // namespace

BENCHMARK(BM_Method);
BENCHMARK(BM_MethodPlainFunction);
BENCHMARK(BM_InheritedMethod);
BENCHMARK(BM_PropertyGet);
BENCHMARK(BM_PropertySet);
BENCHMARK(BM_StringInOut);
BENCHMARK(BM_DelegateArgument);
BENCHMARK(BM_UpdateBeat1000);

BENCHMARK_MAIN();
