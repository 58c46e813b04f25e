// The bundle manifest and the other JSON descriptions a bundle carries (prefab, material, atlas),
// from arbitrary text: a description or a failure with its reason, never a crash.
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AssetStore.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivfuzz::QuietEngine();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto manifest = engine::AssetBundleManifest::FromJson(text, &error)) {
        for (const auto& name : manifest->GetAllAssetBundles()) {
            (void)manifest->GetAllDependencies(name);
            (void)manifest->GetAssetBundleHash(name);
        }
        (void)engine::AssetBundleManifest::FromJson(manifest->ToJson(), &error);
    }
    if (auto prefab = engine::Prefab::FromJson("fuzz", text, &error)) (void)prefab->GetName();
    (void)engine::Material::FromJson("fuzz", text, [](const std::string&) { return engine::Ref<engine::Texture>(); }, &error);
    auto texture = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(4, 4));
    (void)engine::SpriteAtlas::FromJson("fuzz", text, texture, &error);
    engine::AssetStore::DestroyAll();
    return 0;
}
