/*
 * Finds the bytes of a script by its name, in loose files or in asset bundles. ReadFile chooses
 * the source; the bundle route builds a key from bundle and file name, looks it up in luaByteMap_,
 * and on a miss has loadAll2 unpack the whole bundle into that map before looking once more.
 * Lookup and unpacking must build keys the same way, or loaded scripts are never found.
 */
#include "startup/LuaResLoader.h"

#include <stdexcept>

#include "core/ByteArray.h"
#include "engine/AssetBundle.h"
#include "engine/TextAsset.h"
#include "startup/OSDef.h"

namespace Framework {

namespace {

// The resource layer's asset root inside bundles and the packed-script extension (the resource
// layer sits above this one, so its constants are repeated here).
constexpr std::string_view kAssetRootInBundle = "assets/gameassets/";
constexpr std::string_view kLuaBytesExt = ".bytes";
constexpr std::string_view kKeySeparator = "###";

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A plain prefix test without a slash, so "logic/ui/Main" and "logical/Main" both count.
bool InGameBundle(const std::string& name) {
    return StartsWith(name, "bootstrap") || StartsWith(name, "framework") || StartsWith(name, "logic");
}

std::string AfterLastSlash(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAbsolute(const std::string& name) { return !name.empty() && name[0] == '/'; }

std::string WithoutLuaExtension(const std::string& name) {
    return name.ends_with(".lua") ? name.substr(0, name.size() - 4) : name;
}

}  // namespace

std::optional<LuaResLoader::Bytes> LuaResLoader::ReadFile(const std::string& fileName) {
    // With this switch on, a loose file wins, and one that is missing or can't be read falls back
    // to the bundle, even outside bundle mode.
    if (beUseOutText) {
        std::string path = FindFile(fileName);
        if (!path.empty()) {
            if (auto bytes = ReadWholeFile(path)) return bytes;
        }
        return ReadFileFromBundle(fileName);
    }
    if (IsBundleMode()) return ReadFileFromBundle(fileName);
    return LuaFileLoader::ReadFile(fileName);
}

std::optional<LuaResLoader::Bytes> LuaResLoader::ReadFileFromBundle(const std::string& fileName) {
    // Only the last part of the resource path enters the key: "logic/ui/Main" and
    // "logic/ui/Main.lua" both give "logic###Main.lua.bytes". The paths recorded in a bundle must
    // therefore end in the same ".lua.bytes".
    const std::string key = GetLuaBundleName(fileName) + std::string(kKeySeparator) + AfterLastSlash(GetLuaFileResPath(fileName));
    auto it = luaByteMap_.find(key);
    if (it == luaByteMap_.end()) {
        loadAll2(fileName);
        it = luaByteMap_.find(key);
        if (it == luaByteMap_.end()) return std::nullopt;
    }
    return it->second;
}

void LuaResLoader::loadAll2(const std::string& fileName) {
    const std::string bundleName = GetLuaBundleName(fileName);
    engine::Ref<engine::AssetBundle> bundle = GetSearchBundle(bundleName);
    // The map stays as it was, and the caller's second lookup then reports the script as not
    // found.
    if (!bundle || bundle->isUnloaded()) return;

    for (const engine::Ref<engine::Object>& asset : bundle->LoadAllAssets(&engine::TextAsset::StaticType())) {
        auto text = asset.As<engine::TextAsset>();
        if (!text) continue;
        // An asset is a run of records, each a path string, a four-byte length and that many bytes
        // of script.
        ByteArray reader(text->GetBytes());
        // Every asset holds at least one record, so an empty one fails at its first read.
        do {
            std::string path = reader.ReadString();
            ByteArray::Bytes size = reader.ReadBytes(4);
            // The length is stored high byte first: 0, 0, 1, 2 gives 258. The bytes are widened to
            // unsigned before shifting, so a high top byte can't overflow a signed int.
            const std::int32_t length = static_cast<std::int32_t>((std::uint32_t(size[0]) << 24) |
                                                                  (std::uint32_t(size[1]) << 16) |
                                                                  (std::uint32_t(size[2]) << 8) | std::uint32_t(size[3]));
            std::string file = AfterLastSlash(path);
            std::string key = bundleName + std::string(kKeySeparator) + file;
            // Scripts are keyed by bundle and file name alone; a second script of the same file
            // name would silently shadow the first, so the bundle is refused instead.
            if (luaByteMap_.contains(key)) {
                throw std::runtime_error("script bundle " + bundleName + " holds a second script named " + file +
                                         " (" + path + ")");
            }
            luaByteMap_.emplace(std::move(key), reader.ReadBytes(length));
        } while (reader.Postion() < reader.Length());
    }
    // The scripts are in the map by now, so later lookups don't need the bundle.
    bundle->Unload(true);
}

std::string LuaResLoader::GetLuaBundleName(const std::string& fileName) {
    // "logic/ui/Main" gives "logic" and "socket" gives "lunex", but "logicMain" has the prefix
    // without a folder and throws.
    if (!InGameBundle(fileName)) return "lunex";
    std::size_t slash = fileName.find('/');
    if (slash == std::string::npos) throw std::runtime_error("script " + fileName + " names no bundle folder");
    return fileName.substr(0, slash);
}

std::string LuaResLoader::GetLuaFileResPath(const std::string& fileName) {
    std::string name = fileName.ends_with(".lua") ? fileName : fileName + ".lua";
    std::string path(kAssetRootInBundle);
    path += OSDef::is64Cpu ? "luabytes/64" : "luabytes/32";
    path += '/';
    // On a 64-bit CPU "socket" becomes "assets/gameassets/luabytes/64/lunex/socket.lua.bytes";
    // names in the game bundles already begin with their folder.
    if (!InGameBundle(fileName)) path += "lunex/";
    path += name;
    path += kLuaBytesExt;
    return path;
}

std::string LuaResLoader::FindFileError(const std::string& fileName) {
    if (IsAbsolute(fileName)) return fileName;
    std::string name = WithoutLuaExtension(fileName);
    std::string report;
    for (const std::string& pattern : SearchPaths()) {
        report += "\n\tno file '";
        report += pattern;
        report += '\'';
    }
    // Each "?" in the report takes the name without its extension: pattern "/a/?.lua" with
    // "ui/Main.lua" reads "/a/ui/Main.lua". The name goes to a separate string, so a "?" inside it
    // isn't expanded again.
    std::string out;
    for (char c : report) {
        if (c == '?') {
            out += name;
        } else {
            out += c;
        }
    }
    if (IsBundleMode()) out += "\n\tno file in bundle : " + name + ".lua'";
    return out;
}

}  // namespace Framework
