// The script file loader of the client: loose text files that override the bundles, and the
// packed script records that script bundles carry (see tools/pack/ScriptPack.h for the format:
// 16-bit little-endian path length, path, 32-bit big-endian content length, content).
//
// A bundle's packs are decoded once, in full, at the first read of one of its scripts that is not
// yet known; the bundle is then unloaded and every script stays in `luaByteMap` under its key
// "<bundle>###<file name>". Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lunex/FileLoader.h"

namespace Framework {

class LuaResLoader : public lunex::LuaFileLoader {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Loose text files are tried first when set.
    bool beUseOutText = false;

    // The loose file (when beUseOutText), else the packed script (in bundle mode), else the
    // base's loose read; none when the script is nowhere.
    std::optional<Bytes> ReadFile(const std::string& fileName) override;
    // The script's bytes from the packs of its bundle, or none. A damaged pack or a repeated file
    // name in one bundle raises an error (std::runtime_error) naming what went wrong.
    std::optional<Bytes> ReadFileFromBundle(const std::string& fileName);
    // Decodes every pack of the bundle that fileName belongs to into luaByteMap and unloads the
    // bundle; does nothing when the bundle is not registered or already unloaded.
    void loadAll2(const std::string& fileName);

    // "bootstrap", "framework" or "logic" for names under those folders (the part before the
    // first '/'), "lunex" for every other name. A name of those three without '/' has no bundle
    // and raises std::runtime_error.
    static std::string GetLuaBundleName(const std::string& fileName);
    // assets/gameassets/luabytes/<64|32>/[lunex/]<name>.lua.bytes
    static std::string GetLuaFileResPath(const std::string& fileName);

    std::string FindFileError(const std::string& fileName) override;

    // Scripts read from packs so far, by key. Entries are never removed.
    const std::unordered_map<std::string, Bytes>& luaByteMap() const { return luaByteMap_; }

private:
    std::unordered_map<std::string, Bytes> luaByteMap_;
};

}  // namespace Framework
