// Colours from HTML-style colour texts, for scripts: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA"
// (hex digits in either case; opaque when alpha is absent) or a basic colour name ("red", "teal").
#pragma once

#include <string_view>

#include "engine/Math.h"
#include "engine/Type.h"

namespace Framework {

class ColorUtil : public engine::Typed {
    KIV_TYPE(ColorUtil, engine::Typed, "Framework.ColorUtil")

    ColorUtil() = delete;

    // The parsed colour; transparent black (0, 0, 0, 0) for a text that is not a colour.
    static engine::Color ParseColor(std::string_view colorStr);

    // False, with color unchanged, when colorStr is not a colour.
    static bool TryParseHtmlString(std::string_view colorStr, engine::Color& color);
};

}  // namespace Framework
