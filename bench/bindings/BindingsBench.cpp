// Invoking a two-argument delegate backed by a script function against a raw lua_pcall of the
// same function (without a message handler, and with one as the runtime's calls have, so that
// errors carry the script stack), the runtime's own protected call of it, and a full Bind of a
// fresh script state.
#include <benchmark/benchmark.h>

#include <memory>

#include "bindings/DelegateCatalogue.h"
#include "bindings/LuaBinder.h"
#include "bindings/NamedEntries.h"
#include "lunex/DebugLog.h"
#include "lunex/LuaState.h"
#include "startup/DelegateFactoryUtil.h"

namespace {

constexpr const char* kFunction = "sum = 0 f = function(a, b) sum = sum + a + b end";

void RawPcall(benchmark::State& st) {
    lunex::LuaState L;
    L.DoString(kFunction);
    lua_State* S = L.L();
    lua_getglobal(S, "f");
    const int ref = luaL_ref(S, LUA_REGISTRYINDEX);
    float a = 1, b = 2;
    for (auto _ : st) {
        lua_rawgeti(S, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(S, a);
        lua_pushnumber(S, b);
        if (lua_pcall(S, 2, 0, 0) != 0) st.SkipWithError("script error");
    }
    luaL_unref(S, LUA_REGISTRYINDEX, ref);
}
BENCHMARK(RawPcall);

void DelegateInvoke(benchmark::State& st) {
    lunex::LuaState L;
    lunex::DebugLog::SetLevel(lunex::LogLevel::Warning);
    Framework::NamedEntries::Require<void(lunex::LuaState&)>("LuaBinder", "Bind")(L);
    Framework::DelegateFactoryUtil::Init();
    L.DoString(kFunction);
    L.DoString("d = System.Action_float_float(f)");
    lua_getglobal(L.L(), "d");
    auto d = lunex::Stack<Delegates::System_Action_float_float>::Get(L.L(), -1);
    lua_pop(L.L(), 1);
    for (auto _ : st) d(1.0f, 2.0f);
    lunex::DebugLog::SetLevel(lunex::LogLevel::Info);
}
BENCHMARK(DelegateInvoke);

// The runtime's protected call of the same function, which the delegate's bridge makes.
void FunctionInvoke(benchmark::State& st) {
    lunex::LuaState L;
    L.DoString(kFunction);
    auto f = L.GetGlobalFunction("f");
    for (auto _ : st) f->Invoke<void>(1.0f, 2.0f);
}
BENCHMARK(FunctionInvoke);

void RawPcallWithHandler(benchmark::State& st) {
    lunex::LuaState L;
    L.DoString(kFunction);
    lua_State* S = L.L();
    L.DoString("h = function(e) return e end");
    lua_getglobal(S, "h");
    const int href = luaL_ref(S, LUA_REGISTRYINDEX);
    lua_getglobal(S, "f");
    const int ref = luaL_ref(S, LUA_REGISTRYINDEX);
    for (auto _ : st) {
        int base = lua_gettop(S);
        lua_rawgeti(S, LUA_REGISTRYINDEX, href);
        lua_rawgeti(S, LUA_REGISTRYINDEX, ref);
        lua_pushnumber(S, 1);
        lua_pushnumber(S, 2);
        if (lua_pcall(S, 2, LUA_MULTRET, base + 1) != 0) st.SkipWithError("script error");
        lua_settop(S, base);
    }
}
BENCHMARK(RawPcallWithHandler);

// A fresh state each time; only Bind (and, separately, the factory's Init) is timed.
void Bind(benchmark::State& st) {
    lunex::DebugLog::SetLevel(lunex::LogLevel::Warning);
    for (auto _ : st) {
        st.PauseTiming();
        {
            auto L = std::make_unique<lunex::LuaState>();
            st.ResumeTiming();
            LuaBinder::Bind(*L);
            st.PauseTiming();
        }
        st.ResumeTiming();
    }
    lunex::DebugLog::SetLevel(lunex::LogLevel::Info);
}
BENCHMARK(Bind)->Unit(benchmark::kMillisecond);

void FactoryInit(benchmark::State& st) {
    for (auto _ : st) Framework::DelegateFactoryUtil::Init();
}
BENCHMARK(FactoryInit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
