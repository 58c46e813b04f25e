// Layers: 32 numbered layers, some of them named, and masks of layers (bit n for layer n).
//
// The engine names five layers itself: 0 "Default", 1 "Effects", 2 "NoRaycast", 4 "Water" and
// 5 "UI"; layers 3, 6 and 7 stay unnamed. A package names layers 8 to 31 in its scene description
// ("layers": {"8": "Hero", "9": "Monsters"}). Names are unique. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;
    // The first layer a package may name.
    static constexpr int kFirstUserLayer = 8;

    // The layer's number, -1 when no layer has the name (the empty name included).
    static int NameToLayer(std::string_view name);
    // The layer's name; empty for an unnamed layer or a number outside 0 to 31.
    static std::string LayerToName(int layer);
    // The mask of the named layers; names that are no layer add nothing.
    static int GetMask(const std::vector<std::string>& names);

    // Names a user layer (8 to 31). False, with the reason in `error`, for another number, an
    // empty name or a name another layer has.
    static bool SetLayerName(int layer, std::string name, std::string* error);
    // Back to the engine's own names (every user layer unnamed).
    static void ResetLayerNames();
};

}  // namespace engine
