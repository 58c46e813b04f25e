// Built-in resources: text and bytes shipped in the package under
// "<streamingAssetsPath>/Resources/", loaded by name without extension
// ("IgnorePreferences/GameConst" is Resources/IgnorePreferences/GameConst.txt). Extensions tried in
// order: ".txt", ".bytes", ".json". Names are relative paths; an absolute name or one with ".."
// finds nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/AsyncOperation.h"
#include "engine/Object.h"

namespace engine {

class Font;

class Resources {
public:
    // The file's content, or nothing when there is no such resource.
    static std::optional<std::string> LoadText(std::string_view name);
    // The file that LoadText reads, or nothing.
    static std::optional<std::string> PathOf(std::string_view name);
    // The font file of that name (".ttf", then ".otf") as a new font asset named after the last
    // part of the name (freed with the unused assets once nothing holds it). None when there is
    // no such file.
    static Ref<Font> LoadFont(std::string_view name);

    // Destroys every asset that nothing holds any more (AssetStore::DestroyUnused). The work is
    // done at once; the operation is returned complete, for callers that wait on it.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
};

}  // namespace engine
