// Script call costs of generated wrapper functions against a hand-written lua_CFunction, a
// property read, and the registration of 7,700 members into nested modules.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Object.h"
#include "lunex/FileLoader.h"
#include "lunex/LuaState.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"

namespace {

// Times crossings between Lua and C++. The loop benchmarks go through RunLoop, which builds a
// Fixture: it registers this class in a module, publishes one instance as the global obj and
// compiles a Lua loop around the given body, then calls that loop once per iteration. BM_EmptyLoop
// runs the same loop without touching the object, so its time is the share the others also
// contain. The remaining benchmarks build their own states, to time registration and the passing
// of Vector3 values.
class BenchThing : public engine::Object {
    KIV_TYPE(BenchThing, engine::Object, "Bench.BenchThing")
    double Add(int a, double b) { return a + b; }
    int count = 3;
};

// What a careful hand-written binding does for the same method: count check, receiver check,
// argument checks with truncation, call, push.
int AddByHand(lua_State* L) {
    // The receiver counts as an argument, so obj:AddByHand(1, 2.5) arrives with 3. luaL_error does
    // not return; the return only satisfies the compiler.
    if (lua_gettop(L) != 3) return luaL_error(L, "no overload for method takes '%d' arguments", lua_gettop(L));
    lunex::detail::ObjectUd* ud = lunex::detail::ToObjectUd(L, 1);
    // Must precede the static_cast below, which checks nothing at run time.
    if (ud == nullptr || !ud->handle.type->IsA(BenchThing::StaticType())) return luaL_argerror(L, 1, "BenchThing expected");
    auto* self = static_cast<BenchThing*>(ud->handle.Get());
    // The script's userdata can outlast the C++ object, so a handle of the right type may still
    // yield null.
    if (self == nullptr) return luaL_error(L, "object destroyed");
    // Comparing the type itself rejects numeric strings such as "1", which lua_isnumber would
    // accept.
    if (lua_type(L, 2) != LUA_TNUMBER) return luaL_argerror(L, 2, "number expected");
    if (lua_type(L, 3) != LUA_TNUMBER) return luaL_argerror(L, 3, "number expected");
    lua_Number a = lua_tonumber(L, 2);
    // Converting an out-of-range double to int is undefined, so the limits are tested first: 3e9
    // becomes 2147483647, 2.9 becomes 2. NaN fails both comparisons and is caught by a != a,
    // giving 0.
    int ia = a >= 2147483647.0 ? 2147483647 : a <= -2147483648.0 ? -2147483647 - 1 : a != a ? 0 : static_cast<int>(a);
    lua_pushnumber(L, self->Add(ia, lua_tonumber(L, 3)));
    return 1;
}

struct Bench_BenchThingWrap {
    static void Register(lunex::LuaState& L) {
        L.OpenClass(BenchThing::StaticType(), &engine::Object::StaticType());
        L.AddFunction("Add", lunex::Fn<&BenchThing::Add>);
        L.AddFunction("AddByHand", &AddByHand);
        L.AddVariable("count", lunex::Getter<&BenchThing::count>, lunex::Setter<&BenchThing::count>);
        L.CloseClass();
    }
};

// Members are destroyed in reverse order, so loop goes before the Lua state it came from; keep L
// first.
struct Fixture {
    lunex::LuaState L;
    BenchThing thing;
    lunex::LuaFunctionPtr loop;
    explicit Fixture(const char* body) {
        L.OpenModule();
        L.OpenModule("Bench");
        Bench_BenchThingWrap::Register(L);
        L.CloseModule();
        L.CloseModule();
        lunex::PushObject(L.L(), &thing);
        lua_setglobal(L.L(), "obj");
        // The local obj shadows the global, so the body pays no global lookup on each turn. The
        // body must assign x, which is the loop's result.
        L.DoString(std::string("function loop(n) local obj = obj local x for i = 1, n do ") + body + " end return x end");
        loop = L.GetGlobalFunction("loop");
    }
};

// Spreads the single entry from C++ into Lua over many script calls, so it hardly weighs on the
// cost per call.
constexpr int kCallsPerIteration = 1000;

void RunLoop(benchmark::State& state, const char* body) {
    Fixture f(body);
    for (auto _ : state) {
        f.loop->BeginCall();
        f.loop->PushArg(kCallsPerIteration);
        f.loop->Run();
        // The result is read before EndCall finishes the call.
        benchmark::DoNotOptimize(f.loop->Read<double>());
        f.loop->EndCall();
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void BM_GeneratedMethodAdd(benchmark::State& state) { RunLoop(state, "x = obj:Add(1, 2.5)"); }
void BM_HandWrittenMethodAdd(benchmark::State& state) { RunLoop(state, "x = obj:AddByHand(1, 2.5)"); }
void BM_PropertyRead(benchmark::State& state) { RunLoop(state, "x = obj.count"); }
void BM_EmptyLoop(benchmark::State& state) { RunLoop(state, "x = i"); }

int Noop(lua_State*) { return 0; }

// 7,700 members: 70 classes of 110 members (80 functions, 30 variables) in 10 modules nested two
// deep, the shape of the client's registry.
void BM_Register7700Members(benchmark::State& state) {
    struct FakeType {
        engine::TypeInfo info;
    };
    // Static because the library may run this function several times while choosing an iteration
    // count; the types are built once and shared.
    static std::vector<std::unique_ptr<engine::TypeInfo>> types;
    if (types.empty()) {
        for (int c = 0; c < 70; ++c) {
            // Class 13 becomes "Bench.M1.C13", matching the module it is registered in below.
            types.push_back(std::make_unique<engine::TypeInfo>("Bench.M" + std::to_string(c / 7) + ".C" + std::to_string(c),
                                                               &engine::Typed::StaticType(), nullptr));
        }
    }
    std::vector<std::string> names;
    for (int m = 0; m < 110; ++m) names.push_back("Member" + std::to_string(m));
    std::vector<std::string> modules;
    for (int m = 0; m < 10; ++m) modules.push_back("M" + std::to_string(m));
    std::size_t members = 0;
    for (auto _ : state) {
        // Creating the state, and destroying it at the end, stay outside the measured time.
        state.PauseTiming();
        auto L = std::make_unique<lunex::LuaState>();
        state.ResumeTiming();
        L->OpenModule();
        L->OpenModule("Bench");
        for (int m = 0; m < 10; ++m) {
            L->OpenModule(modules[m]);
            // Seven classes per module: m = 3 covers classes 21 to 27.
            for (int c = m * 7; c < m * 7 + 7; ++c) {
                L->OpenClass(*types[c], &engine::Typed::StaticType());
                for (int k = 0; k < 80; ++k) L->AddFunction(names[k].c_str(), &Noop);
                for (int k = 80; k < 110; ++k) L->AddVariable(names[k].c_str(), &Noop, &Noop);
                L->CloseClass();
                members += 110;
            }
            L->CloseModule();
        }
        L->CloseModule();
        L->CloseModule();
        state.PauseTiming();
        L.reset();
        state.ResumeTiming();
    }
    state.counters["members"] = static_cast<double>(members) / static_cast<double>(state.iterations());
}

// --- Value types -----------------------------------------------------------------------------

engine::Vector3 ScaleVector(engine::Vector3 v, float s) { return v * s; }

struct StartedState {
    lunex::LuaFileLoader loader;
    lunex::LuaState L;
    StartedState() {
        L.AddSearchFolder(LUNEX_SCRIPT_DIR);
        L.Start();
        L.OpenModule();
        L.AddFunction("ScaleVector", lunex::Fn<&ScaleVector>);
        L.CloseModule();
    }
};

// One crossing each way from C++: push a client Vector3 as a script value, read it back.
void BM_Vector3PushAndRead(benchmark::State& state) {
    StartedState s;
    lua_State* L = s.L.L();
    engine::Vector3 v{1, 2, 3};
    // With the collector stopped, memory only grows, so the difference from before counts
    // everything the pushes allocated.
    lua_gc(L, LUA_GCSTOP, 0);
    std::size_t before = s.L.MemoryBytes();
    std::size_t pushes = 0;
    for (auto _ : state) {
        lunex::Stack<engine::Vector3>::Push(L, v);
        v = lunex::Stack<engine::Vector3>::Get(L, -1);
        lua_pop(L, 1);
        benchmark::DoNotOptimize(v);
        // Taken once, at the 100,000th push; shorter runs report no such counter. Growth of
        // 4,800,000 bytes would read as 48. Collection then resumes, so longer runs do not pile up
        // garbage.
        if (++pushes == 100000) {
            state.counters["bytes_per_push"] = static_cast<double>(s.L.MemoryBytes() - before) / 100000.0;
            lua_gc(L, LUA_GCRESTART, 0);
        }
    }
    lua_gc(L, LUA_GCRESTART, 0);
}

// A script call that reads a Vector3 argument and returns a new one.
void BM_Vector3ThroughBoundCall(benchmark::State& state) {
    StartedState s;
    // v is created once outside the loop, so each turn makes only the result vector. x.x is 2
    // here, and n must be at least 1 or x stays nil.
    s.L.DoString("function loop(n) local v = Vector3.New(1, 2, 3) local x for i = 1, n do x = ScaleVector(v, 2) end return x.x end");
    lunex::LuaFunctionPtr loop = s.L.GetGlobalFunction("loop");
    for (auto _ : state) benchmark::DoNotOptimize(loop->Invoke<double>(kCallsPerIteration));
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

}  // namespace

BENCHMARK(BM_EmptyLoop);
BENCHMARK(BM_GeneratedMethodAdd);
BENCHMARK(BM_HandWrittenMethodAdd);
BENCHMARK(BM_PropertyRead);
BENCHMARK(BM_Register7700Members)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vector3PushAndRead);
BENCHMARK(BM_Vector3ThroughBoundCall);

BENCHMARK_MAIN();
