// Asset bundles from arbitrary bytes: the archive, its index and every asset in it (texts,
// pictures, sounds, materials, atlases, prefabs, manifests), and the content digest that remote
// loads check. A bundle or a failure with an error line, never a crash or an unbounded allocation.
#include <vector>

#include "FuzzSupport.h"
#include "engine/AssetBundle.h"
#include "engine/AssetStore.h"
#include "resources/BundleIntegrity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivfuzz::QuietEngine();
    std::string error;
    (void)Framework::BundleIntegrity::ContentHash(kivfuzz::Bytes(data, size), &error);
    if (auto bundle = engine::AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(data, data + size))) {
        for (const auto& name : bundle->GetAllAssetNames()) (void)bundle->Contains(name);
        (void)bundle->LoadAllAssets();
        bundle->Unload(true);
    }
    engine::AssetStore::DestroyAll();
    return 0;
}
