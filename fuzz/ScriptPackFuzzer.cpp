// Script packs from arbitrary bytes: the records a script bundle's text assets carry (16-bit
// little-endian path length, path, 32-bit big-endian content length, content), read by the
// client's script loader the way a bootstrap script is found. The input is split at its first
// 0xFF byte into two packs of one bundle, so records of both meet in one map. Scripts or a
// clear error, never a crash or a read past a pack.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/AssetBundle.h"
#include "engine/AssetStore.h"
#include "pack/BundleWriter.h"
#include "startup/LuaResLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kivfuzz::QuietEngine();
    const std::uint8_t* split = std::find(data, data + size, std::uint8_t{0xFF});
    std::vector<kivpack::AssetInput> packs = {{"assets/scripts/a.bytes", "text", {data, split}, nullptr}};
    if (split != data + size) packs.push_back({"assets/scripts/b.bytes", "text", {split + 1, data + size}, nullptr});
    const auto file = kivfuzz::Work() / "bootstrap.data";
    std::string error;
    if (!kivpack::WriteBundle(file, "luascripts/64/bootstrap", std::move(packs), error)) __builtin_trap();
    auto bundle = engine::AssetBundle::LoadFromFile(file.string());
    if (!bundle) __builtin_trap();

    Framework::LuaResLoader loader;
    loader.SetBundleMode(true);
    loader.AddSearchBundle("bootstrap", bundle);
    try {
        (void)loader.ReadFile("bootstrap/starter_lua.lua");
        (void)loader.ReadFile("bootstrap/other");
    } catch (const std::exception&) {
        // A damaged pack or a repeated script name: the loader's documented failure.
    }
    if (bundle) bundle->Unload(true);
    engine::AssetStore::DestroyAll();
    return 0;
}
