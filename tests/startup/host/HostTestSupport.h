// Shared set-up for the script host tests: script bundles written into the temporary folder,
// either from hand-made packs or by kiv-pack from a scripts folder.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/AssetBundle.h"
#include "pack/BundleWriter.h"
#include "pack/ScriptPack.h"
#include "startup/StartupTestSupport.h"

namespace kivtest {

using Bytes = std::vector<std::uint8_t>;

// The binding runtime's own scripts ("lunex.lua" and its value types).
inline std::string RuntimeFolder() {
    return std::filesystem::weakly_canonical(std::string(KIV_TEST_DATA_DIR) + "/../src/lunex/lua").string();
}

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One pack of records (path, content) back to back.
inline Bytes Pack(const std::vector<std::pair<std::string, std::string>>& records) {
    Bytes pack;
    std::string error;
    for (const auto& [path, content] : records) {
        if (!kivpack::AppendScriptRecord(pack, path, ToBytes(content), error)) throw std::runtime_error(error);
    }
    return pack;
}

class HostTest : public StartupTest {
protected:
    // Writes a bundle named `name` whose text assets are the given packs and loads it.
    engine::Ref<engine::AssetBundle> MakeBundle(const std::string& name, const std::vector<Bytes>& packs) {
        std::vector<kivpack::AssetInput> assets;
        for (std::size_t i = 0; i < packs.size(); ++i) {
            assets.push_back({"assets/gameassets/luabytes/64/" + name + std::to_string(i) + ".bytes", "text", packs[i], nullptr});
        }
        std::filesystem::path file = dir.path() / "bundles" / (name + ".data");
        std::filesystem::create_directories(file.parent_path());
        std::string error;
        if (!kivpack::WriteBundle(file, name + ".data", std::move(assets), error)) throw std::runtime_error(error);
        return engine::AssetBundle::LoadFromFile(file.string());
    }
    // kiv-pack's script bundle of a folder.
    engine::Ref<engine::AssetBundle> PackFolder(const std::filesystem::path& src, const std::string& name) {
        kivpack::ScriptPackOptions options;
        options.src = src;
        options.out = dir.path() / "bundles" / (name + ".data");
        options.bundleName = name;
        kivpack::ScriptPackResult result = kivpack::BuildScriptBundle(options);
        if (!result.ok) throw std::runtime_error(result.error);
        return engine::AssetBundle::LoadFromFile(options.out.string());
    }
    static std::string Text(const std::optional<Bytes>& bytes) {
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
    }
};

}  // namespace kivtest
