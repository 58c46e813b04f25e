// Reading 2,000 scripts out of four packed script bundles on first use: the first read in a
// bundle decodes its whole pack once and unloads the bundle; every later read is a map look-up.
// Reported: scripts per second, and the decode passes per bundle (must stay 1).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/AssetBundle.h"
#include "lunex/LuaState.h"
#include "pack/ScriptPack.h"
#include "startup/LuaResLoader.h"

namespace {

namespace fs = std::filesystem;

// Four bundles of 500 give the 2,000 scripts.
constexpr int kPerBundle = 500;
const char* const kBundles[] = {"bootstrap", "framework", "logic", "lunex"};

struct Packs {
    fs::path dir;
    std::vector<std::string> names;  // script names as scripts ask for them
    // The process id keeps runs at the same time apart. The folder is cleared first because an
    // earlier process with the same id may have left files behind.
    Packs() {
        dir = fs::temp_directory_path() / ("kiv-pack-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        for (const char* bundle : kBundles) {
            fs::path src = dir / "src" / bundle;
            for (int i = 0; i < kPerBundle; ++i) {
                std::string file = "m" + std::to_string(i);
                fs::create_directories(src / ("g" + std::to_string(i % 10)));
                // The temporary stream closes the file at the end of the statement, before
                // BuildScriptBundle reads the folder. The comment of 600 letters gives each script
                // some bulk to decode.
                std::ofstream(src / ("g" + std::to_string(i % 10)) / (file + ".lua"))
                    << "local M = {}\nfunction M.value() return " << i << " end\n"
                    << "-- " << std::string(600, 'x') << "\nreturn M\n";
                // All four bundles hold the same relative paths, so the bundle name has to tell
                // them apart: script 123 is logic/g3/m123 in logic. Only lunex scripts are asked
                // for without a prefix, as g3/m123.
                const std::string prefix = std::string(bundle) == "lunex" ? "" : std::string(bundle) + "/";
                names.push_back(prefix + "g" + std::to_string(i % 10) + "/" + file);
            }
            kivpack::ScriptPackOptions options;
            options.src = src;
            options.out = dir / (std::string(bundle) + ".data");
            options.bundleName = bundle;
            if (!kivpack::BuildScriptBundle(options).ok) throw std::runtime_error("packing failed");
        }
    }
    ~Packs() { fs::remove_all(dir); }
    // Opens all four bundles anew for the given loader, so each iteration starts with nothing
    // decoded. The caller unloads them before the next call.
    void Register(Framework::LuaResLoader& loader) const {
        loader.SetBundleMode(true);
        for (const char* bundle : kBundles) {
            loader.AddSearchBundle(bundle, engine::AssetBundle::LoadFromFile((dir / (std::string(bundle) + ".data")).string()));
        }
    }
};

// Packing happens once, on the first call. Both benchmarks call this before their loop, so it is
// not timed.
const Packs& Shared() {
    static Packs packs;
    return packs;
}

void BM_ReadScriptsFromPacks(benchmark::State& state) {
    const Packs& packs = Shared();
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The loader keeps the scripts it has decoded, so a used one would answer from its map and
        // skip the decoding.
        auto loader = std::make_unique<Framework::LuaResLoader>();
        packs.Register(*loader);
        state.ResumeTiming();
        for (const std::string& name : packs.names) {
            auto script = loader->ReadFile(name);
            bytes += script ? script->size() : 0;
        }
        state.PauseTiming();
        // One pass per bundle: every bundle was read once and unloaded, every script is kept.
        bool whole = loader->luaByteMap().size() == packs.names.size();
        for (const auto& [name, bundle] : loader->SearchBundles()) whole = whole && bundle && bundle->isUnloaded();
        loader.reset();
        engine::AssetBundle::UnloadAllAssetBundles(true);
        if (!whole) {
            state.SkipWithError("a bundle was not read in one pass or scripts are missing");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * packs.names.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadScriptsFromPacks)->Unit(benchmark::kMillisecond);

void BM_RequireScriptsFromPacks(benchmark::State& state) {
    const Packs& packs = Shared();
    // Calling value() on each module makes sure that it was run and returned its table. The
    // numbers 0 to 499 add up to 124,750 per bundle, so the chunk returns 499,000.
    std::string chunk = "local n = 0\nfor _, name in ipairs(names) do n = n + require(name).value() end\nreturn n";
    for (auto _ : state) {
        state.PauseTiming();
        auto loader = std::make_unique<Framework::LuaResLoader>();
        packs.Register(*loader);
        auto L = std::make_unique<lunex::LuaState>();
        lua_State* l = L->L();
        lua_newtable(l);
        for (std::size_t i = 0; i < packs.names.size(); ++i) {
            std::string dotted = packs.names[i];
            // Turns the path into the dotted form used with require: logic/g3/m123 becomes
            // logic.g3.m123.
            for (char& c : dotted) c = c == '/' ? '.' : c;
            lua_pushstring(l, dotted.c_str());
            // Lua arrays start at 1, hence i + 1. The call pops the string and leaves the table on
            // top for the next round, until lua_setglobal takes the table too.
            lua_rawseti(l, -2, static_cast<int>(i + 1));
        }
        lua_setglobal(l, "names");
        state.ResumeTiming();
        // The timed part covers finding and decoding the scripts as well as compiling and running
        // them, unlike the benchmark above, which only reads their bytes.
        L->DoString(chunk);
        state.PauseTiming();
        // The Lua state goes first, while the loader still exists, and the bundles are unloaded
        // after both are gone.
        L.reset();
        loader.reset();
        engine::AssetBundle::UnloadAllAssetBundles(true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * packs.names.size()));
}
BENCHMARK(BM_RequireScriptsFromPacks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
