/*
 * Turns resource names into files below the streaming assets folder and reads them as text or as
 * fonts. Both loaders have the name checked by ValidName before it is joined to the base path,
 * then try a fixed list of extensions and take the first regular file. Nothing is cached here:
 * each call looks at the disk again, and LoadFont makes a new Font each time and hands it to
 * AssetStore.
 */
#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/Application.h"
#include "engine/AssetStore.h"
#include "engine/Font.h"

namespace engine {

namespace {

// A resource name is a relative path below the resources folder: no root, no "..", no empty
// parts, no backslashes.
bool ValidName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "a/" start becomes 2, equal to the
    // size, and the empty last part is refused.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> Resources::PathOf(std::string_view name) {
    if (!ValidName(name)) return std::nullopt;
    const std::string base = Application::streamingAssetsPath() + "/Resources/" + std::string(name);
    for (const char* ext : {".txt", ".bytes", ".json"}) {
        // With an error code, a failed lookup counts as no such file instead of throwing.
        std::error_code ec;
        std::string candidate = base + ext;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    auto path = PathOf(name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    // An empty file yields an empty string, not nullopt: inserting nothing only sets the buffer's
    // failbit, and str() still works.
    buffer << in.rdbuf();
    return buffer.str();
}

Ref<Font> Resources::LoadFont(std::string_view name) {
    if (!ValidName(name)) return {};
    const std::string base = Application::streamingAssetsPath() + "/Resources/" + std::string(name);
    for (const char* ext : {".ttf", ".otf"}) {
        std::error_code ec;
        const std::string candidate = base + ext;
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        std::ifstream in(candidate, std::ios::binary);
        if (!in) return {};
        // The extra parentheses keep this from being parsed as a function declaration.
        std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t slash = name.rfind('/');
        std::string assetName(slash == std::string_view::npos ? name : name.substr(slash + 1));
        return AssetStore::Add(std::make_unique<Font>(std::move(assetName), std::move(data)));
    }
    return {};
}

namespace {
class UnloadOperation : public AsyncOperation {
public:
    using AsyncOperation::Complete;
};
}  // namespace

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    auto op = std::make_shared<UnloadOperation>();
    AssetStore::DestroyUnused();
    op->Complete();
    return op;
}

}  // namespace engine
