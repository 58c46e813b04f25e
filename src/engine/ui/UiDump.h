// A dump of what the client shows: the tree under every root canvas of the loaded scenes, each
// object with its name, active flags, rectangle in canvas units and on the screen (pixels from the
// lower-left corner), and what its components show: a graphic's colour, an image's sprite, a
// text's string, and whatever the describers that controls register add. As JSON:
//   {"frame": 3, "canvases": [{"name": "Canvas", "activeSelf": true, "active": true,
//     "rect": [x, y, w, h], "screen": [x, y, w, h], "canvas": {"renderMode": 0, "scaleFactor": 1},
//     "color": [r, g, b, a], "sprite": "icon", "text": "Hello", "children": [...]}]}
// or as text, one indented line an object. When the last immediate-mode GUI pass drew controls,
// they follow ("gui": [{"kind": "Button", "text": "Close", "rect": [x, y, w, h]}], or the lines of
// GuiTestControl::Dump). Numbers are rounded to two decimals. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"

namespace engine {

class UiDump {
public:
    UiDump() = delete;

    enum class Format { Text, Json };
    // "text" or "json".
    static std::optional<Format> ParseFormat(std::string_view name);

    // Adds entries to an object's node for every component of the type (or derived from it).
    using Describer = std::function<void(const Component&, nlohmann::json& node)>;
    static void AddDescriber(const TypeInfo& type, Describer describer);

    static nlohmann::json Json();
    // The dump in the format, ending with a line break; JSON is a single line.
    static std::string Write(Format format);
};

}  // namespace engine
