// Opening a bundle of 1,000 assets: reading and checking its index (the assets stay unloaded).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/AssetBundle.h"
#include "engine/Debug.h"
#include "engine/TextAsset.h"
#include "pack/BundleWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAssets = 1000;

// The index keeps each name unique, while the remainder spreads the assets over 37 folders: 40
// gives "assets/gameassets/ui/panel3/item_40.txt".
std::string AssetName(int i) {
    return "assets/gameassets/ui/panel" + std::to_string(i % 37) + "/item_" + std::to_string(i) + ".txt";
}

// One bundle file for the whole run.
const fs::path& BundleFile() {
    // The static is filled on the first call, and both benchmarks make that call before their
    // timed loop, so writing the bundle is not measured.
    static const fs::path file = [] {
        std::string dir = (fs::temp_directory_path() / "kiv-asset-bench-XXXXXX").string();
        // mkdtemp writes the real folder name over the X characters in dir, which is why dir is
        // used again below.
        if (mkdtemp(dir.data()) == nullptr) std::abort();
        std::vector<kivpack::AssetInput> assets;
        for (int i = 0; i < kAssets; ++i) {
            const std::string text = "value " + std::to_string(i);
            assets.push_back({AssetName(i), "text", {text.begin(), text.end()}, nullptr});
        }
        fs::path path = fs::path(dir) / "big.data";
        std::string error;
        if (!kivpack::WriteBundle(path, "big.data", std::move(assets), error)) std::abort();
        return path;
    }();
    return file;
}

void BM_LoadBundleIndex(benchmark::State& state) {
    const std::string path = BundleFile().string();
    for (auto _ : state) {
        auto bundle = engine::AssetBundle::LoadFromFile(path);
        if (!bundle) {
            state.SkipWithError("bundle did not load");
            break;
        }
        benchmark::DoNotOptimize(bundle.Get());
        engine::Object::Destroy(bundle.Get());  // unloads it, so the next round can load it again
    }
    state.counters["assets"] = kAssets;
}
BENCHMARK(BM_LoadBundleIndex)->Unit(benchmark::kMicrosecond);

// Name look-up and load of one small asset in the open bundle.
void BM_LoadAssetByName(benchmark::State& state) {
    auto bundle = engine::AssetBundle::LoadFromFile(BundleFile().string());
    int i = 0;
    for (auto _ : state) {
        // AssetName runs inside the timed loop, so building the name string is part of the
        // measured time.
        auto asset = bundle->LoadAsset(AssetName(i), &engine::TextAsset::StaticType());
        benchmark::DoNotOptimize(asset.Get());
        // Steps through the assets in order and starts over at 0 after 999.
        i = (i + 1) % kAssets;
    }
    engine::Object::Destroy(bundle.Get());
}
BENCHMARK(BM_LoadAssetByName);

}  // namespace

int main(int argc, char** argv) {
    // Turned off before the benchmarks run, to keep engine log lines out of the results.
    engine::Debug::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // Removes the temporary folder along with the bundle. With the error code passed in, a failed
    // removal does not throw, and the exit code stays 0.
    fs::remove_all(BundleFile().parent_path(), ec);
    return 0;
}
