// Built-in resources: text and bytes shipped in the package under
// "<streamingAssetsPath>/Resources/", loaded by name without extension
// ("IgnorePreferences/GameConst" is Resources/IgnorePreferences/GameConst.txt). Extensions tried in
// order: ".txt", ".bytes", ".json". Names are relative paths; an absolute name or one with ".."
// finds nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Resources {
public:
    // The file's content, or nothing when there is no such resource.
    static std::optional<std::string> LoadText(std::string_view name);
    // The file that LoadText reads, or nothing.
    static std::optional<std::string> PathOf(std::string_view name);
};

}  // namespace engine
