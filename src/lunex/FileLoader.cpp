/*
 * Finds script files by filling a name into search patterns and reads them as raw bytes, while
 * tracking which loader is current. A lookup strips the extension, tries the patterns in the order
 * they were added and stops at the first file that opens; reading then opens that path again. The
 * current loader is one file-wide pointer that construction sets and destruction clears, with no
 * locking around it.
 */
#include "lunex/FileLoader.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace lunex {

namespace {

// Does not own the loader; only the one held by plain is owned here.
LuaFileLoader* current = nullptr;
std::unique_ptr<LuaFileLoader> plain;  // the loader Instance() made, if any

std::string WithoutLuaExtension(const std::string& name) {
    constexpr std::string_view ext = ".lua";
    if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
        // "ui/main.lua" has 11 characters, so the first 7 remain: "ui/main". Just one extension is
        // removed.
        return name.substr(0, name.size() - ext.size());
    }
    return name;
}

void ReplaceAll(std::string& text, char what, const std::string& with) {
    // Building a separate string means inserted text is not scanned again, even if it contains the
    // replaced character.
    std::string out;
    for (char c : text) {
        if (c == what) {
            out += with;
        } else {
            out += c;
        }
    }
    text.swap(out);
}

bool IsAbsolute(const std::string& name) { return !name.empty() && name[0] == '/'; }

}  // namespace

LuaFileLoader::LuaFileLoader() { current = this; }

LuaFileLoader::~LuaFileLoader() {
    // Destroying a loader that has already been superseded leaves the newer one current.
    // Destroying the current one does not bring back its predecessor.
    if (current == this) current = nullptr;
}

LuaFileLoader& LuaFileLoader::Instance() {
    if (current == nullptr) {
        if (plain) {
            // The plain loader was superseded by another that is now gone, so it is reused with
            // its paths and bundles intact.
            current = plain.get();
        } else {
            // The constructor sets current, which the dereference below relies on.
            plain = std::make_unique<LuaFileLoader>();
        }
    }
    return *current;
}

LuaFileLoader* LuaFileLoader::Current() { return current; }

void LuaFileLoader::AddSearchBundle(const std::string& name, engine::Ref<engine::AssetBundle> bundle) {
    bundles_[name] = std::move(bundle);
}

engine::Ref<engine::AssetBundle> LuaFileLoader::GetSearchBundle(const std::string& name) const {
    auto it = bundles_.find(name);
    return it != bundles_.end() ? it->second : engine::Ref<engine::AssetBundle>();
}

void LuaFileLoader::AddSearchPath(const std::string& pattern) {
    // Order matters, since earlier patterns win in FindFile; adding a duplicate keeps its first
    // position.
    for (const std::string& p : searchPaths_) {
        if (p == pattern) return;
    }
    searchPaths_.push_back(pattern);
}

std::string LuaFileLoader::FindFile(const std::string& fileName) const {
    if (IsAbsolute(fileName)) {
        std::ifstream probe(fileName, std::ios::binary);
        return probe ? fileName : std::string();
    }
    std::string name = WithoutLuaExtension(fileName);
    for (const std::string& pattern : searchPaths_) {
        std::string path = pattern;
        ReplaceAll(path, '?', name);
        std::ifstream probe(path, std::ios::binary);
        if (probe) return path;
    }
    return {};
}

std::optional<std::vector<std::uint8_t>> LuaFileLoader::ReadFile(const std::string& fileName) {
    std::string path = FindFile(fileName);
    if (path.empty()) return std::nullopt;
    return ReadWholeFile(path);
}

std::string LuaFileLoader::FindFileError(const std::string& fileName) {
    std::string name = WithoutLuaExtension(fileName);
    std::string report;
    for (const std::string& pattern : searchPaths_) {
        report += "\n\tno file '";
        report += pattern;
        report += '\'';
    }
    // Replacing once over the joined text fills in every pattern: "lib/?.lua" with "ui/main"
    // reports 'lib/ui/main.lua'.
    ReplaceAll(report, '?', name);
    return report;
}

std::optional<std::vector<std::uint8_t>> LuaFileLoader::ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty vector, which is distinct from nullopt. The extra parentheses
    // keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace lunex
