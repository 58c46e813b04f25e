// The resource registry: requests for bundles already loaded (answered inside GetResource), and
// whole loads of small bundles with dependencies from the package folder over the engine's web
// requests, reported as bundles per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/Application.h"
#include "engine/AssetStore.h"
#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "engine/ServiceLoop.h"
#include "engine/Time.h"
#include "pack/BundleBuilder.h"
#include "resources/AssetBundleDependency.h"
#include "resources/BundleWebLayer.h"
#include "resources/FileUtils.h"
#include "resources/ResourceCache.h"

namespace {

namespace fs = std::filesystem;
using Framework::ResourceCache;
using Handler = Framework::ResourceListener::CompleteHandler;

// The number of requests in one timed iteration, not of bundles: the 200 ui bundles and the shared
// ones are asked for repeatedly.
constexpr int kLoaded = 1000;
constexpr int kBundles = 200;
constexpr int kShared = 10;  // every bundle depends on one of these

// A package of kBundles small bundles, each depending on one of kShared shared bundles, with its
// manifest, built once for the run.
const fs::path& Package() {
    static const fs::path dir = [] {
        std::string root = (fs::temp_directory_path() / "kiv-registry-bench-XXXXXX").string();
        if (mkdtemp(root.data()) == nullptr) std::abort();
        const fs::path src = fs::path(root) / "src";
        // The bundle map is put together as JSON text by hand. Each shared entry can end in a
        // comma because the ui entries follow it; among those, only the last one leaves the comma
        // out.
        std::string map = R"({"bundles": [)";
        for (int s = 0; s < kShared; ++s) {
            fs::create_directories(src / ("shared/s" + std::to_string(s)));
            // The stream is a temporary, so the file is flushed and closed at the end of the
            // statement. The same holds for the other files written here, bundles.json included,
            // which must be complete before BuildBundles reads them.
            std::ofstream(src / ("shared/s" + std::to_string(s) + "/a.txt")) << "shared " << s;
            map += R"({"name": "shared/s)" + std::to_string(s) + R"(", "assets": ["shared/s)" + std::to_string(s) + R"("]},)";
        }
        for (int i = 0; i < kBundles; ++i) {
            const std::string name = "ui/b" + std::to_string(i);
            fs::create_directories(src / name);
            std::ofstream(src / name / "panel.txt") << "panel " << i;
            // For i = 13 this adds bundle ui/b13 with the dependency shared/s3, so each shared
            // bundle serves 20 of the 200 ui bundles.
            map += R"({"name": ")" + name + R"(", "assets": [")" + name + R"("], "dependencies": ["shared/s)" +
                   std::to_string(i % kShared) + R"("]})" + (i + 1 < kBundles ? "," : "");
        }
        map += "]}";
        std::ofstream(src / "bundles.json") << map;
        kivpack::BuildOptions options;
        options.src = src;
        options.out = fs::path(root) / "package/Android";
        if (!kivpack::BuildBundles(options).ok) std::abort();
        // Returns the parent of the Android output folder. Client uses it as the streaming assets
        // path, and LoadManifest then asks for "Android", so the two names have to agree.
        return fs::path(root) / "package";
    }();
    return dir;
}

// One run of the client: a player, the roots over the package, a fresh registry in bundle mode.
struct Client {
    // The registry and the dependency table are process-wide instances, so both are reset before
    // Init to keep state of an earlier Client out of this one. The paths are set before FileUtils
    // and the registry start, and the player exists before the first scene object is created.
    Client() {
        engine::Debug::SetConsoleEnabled(false);
        engine::Application::SetStreamingAssetsPath(Package().string());
        engine::Application::SetPersistentDataPath((Package().parent_path() / "persistent").string());
        engine::Application::SetTemporaryCachePath((Package().parent_path() / "cache").string());
        // Time moves only when RunUntil advances this clock, so engine time does not depend on how
        // fast the machine runs the frames.
        clock = std::make_shared<engine::ManualClock>();
        player = std::make_unique<engine::Player>(clock);
        Framework::FileUtils::Init();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        ResourceCache::Instance().ResetForTesting();
        ResourceCache::Instance().Init(engine::SceneObject::Create("start"), Framework::ResourceLoadMode::AssetBundle);
    }
    // Takes things down in the reverse direction: the two registries are reset while the player
    // still exists, then the player goes, and the engine's remaining assets and service loop are
    // cleared last for the next Client.
    ~Client() {
        ResourceCache::Instance().ResetForTesting();
        Framework::AssetBundleDependency::Instance().ResetForTesting();
        player.reset();
        engine::AssetStore::DestroyAll();
        engine::ServiceLoop::Reset();
    }
    // Frames until `done` holds; the web worker runs in real time meanwhile.
    template <class F>
    void RunUntil(F done) {
        while (!done()) {
            clock->Advance(0.016);
            player->Step(0.016);
            if (!done()) std::this_thread::yield();
        }
    }
    // Starts the manifest load and runs frames until the manifest is there. Both benchmarks call
    // it before their first GetResource.
    void LoadManifest() {
        ResourceCache::Instance().LoadMainManifest("Android");
        RunUntil([] { return static_cast<bool>(Framework::AssetBundleDependency::Instance().MainManifest()); });
    }
    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
};

void BM_GetResourceOfLoadedBundle(benchmark::State& state) {
    Client client;
    client.LoadManifest();
    auto& rc = ResourceCache::Instance();
    int loaded = 0;
    // Never read or changed: only its address is used, to give the second handler a different
    // first argument from the first one.
    int target = 0;
    const Handler onLoaded(&loaded, [&loaded](std::shared_ptr<Framework::Resource>) { ++loaded; });
    for (int i = 0; i < kBundles; ++i) rc.GetResource("ui/b" + std::to_string(i), onLoaded);
    // All ui bundles are loaded before timing starts, so the loop below measures only requests for
    // bundles already in the registry.
    client.RunUntil([&] { return loaded == kBundles; });
    // kLoaded requests spread over the loaded bundles (and their shared dependencies).
    std::vector<std::string> paths;
    for (int i = 0; i < kLoaded; ++i) {
        // Every fifth request goes to a shared bundle, 200 of the 1,000, and the rest to ui
        // bundles: i = 15 gives shared/s5 and i = 207 gives ui/b7. The strings are built here so
        // that the timed loop does not pay for them.
        paths.push_back(i % 5 == 0 ? "shared/s" + std::to_string(i % kShared) : "ui/b" + std::to_string(i % kBundles));
    }
    int answered = 0;
    const Handler onAnswer(&target, [&answered](std::shared_ptr<Framework::Resource>) { ++answered; });
    for (auto _ : state) {
        for (const auto& p : paths) benchmark::DoNotOptimize(rc.GetResource(p, onAnswer));
    }
    // No frame runs inside the timed loop, so an answer can be counted only if the handler was
    // called during GetResource itself. After 50 iterations `answered` must be 50,000.
    if (answered != static_cast<int>(state.iterations()) * kLoaded) state.SkipWithError("a request was not answered at once");
    state.SetItemsProcessed(state.iterations() * kLoaded);
    // kIsRate divides the calls by the elapsed time and kInvert turns that into seconds per call:
    // 10,000 calls in 0.02 s are 500,000 per second, shown as 2 microseconds.
    state.counters["time_per_call"] =
        benchmark::Counter(static_cast<double>(kLoaded) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetResourceOfLoadedBundle)->Unit(benchmark::kMicrosecond);

void BM_LoadBundlesWithDependencies(benchmark::State& state) {
    int total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Client client;
            client.LoadManifest();
            auto& rc = ResourceCache::Instance();
            // Must follow the Client's construction, which resets and initializes the registry.
            rc.SetLoaderConcurCount(static_cast<int>(state.range(0)));
            int loaded = 0;
            const Handler onLoaded(&loaded, [&loaded](std::shared_ptr<Framework::Resource> r) {
                // Only successful loads count, so the wait below ends only when all 200 ui bundles
                // have really loaded.
                if (r->IsSuccess()) ++loaded;
            });
            state.ResumeTiming();
            for (int i = 0; i < kBundles; ++i) rc.GetResource("ui/b" + std::to_string(i), onLoaded);
            client.RunUntil([&] { return loaded == kBundles; });
            state.PauseTiming();
            // The shared bundles are never asked for directly but are loaded as dependencies, so
            // an iteration counts 210 bundles.
            total += kBundles + kShared;
        }
        state.ResumeTiming();
    }
    state.counters["bundles_per_s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    // The registry outlives this benchmark, so the default is put back for whatever runs next.
    ResourceCache::Instance().SetLoaderConcurCount(1);
}
// The argument is the number of fetches at a time (1 by default in the client).
BENCHMARK(BM_LoadBundlesWithDependencies)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
