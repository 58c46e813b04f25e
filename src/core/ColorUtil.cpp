/*
 * Turns a colour text into four float channels. A text without a leading # is looked up in a table
 * of names, any other is read as hex digits, and both paths end in FromBytes, which scales 0..255
 * to 0..1. The output colour is written only on the paths that return true, and ParseColor relies
 * on that for its fallback.
 */
#include "core/ColorUtil.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Framework {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds A to Z in a only, so b must already be lower-case, as the names in kNamed are.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

engine::Color FromBytes(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

// Values are 0xRRGGBB without alpha. The array size is spelled out and has to grow with each added
// name.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 23> kNamed = {{
    {"red", 0xFF0000},    {"cyan", 0x00FFFF},    {"blue", 0x0000FF},      {"darkblue", 0x00008B},
    {"lightblue", 0xADD8E6}, {"purple", 0x800080}, {"yellow", 0xFFFF00},  {"lime", 0x00FF00},
    {"fuchsia", 0xFF00FF}, {"white", 0xFFFFFF},   {"silver", 0xC0C0C0},    {"grey", 0x808080},
    {"gray", 0x808080},   {"black", 0x000000},   {"orange", 0xFFA500},    {"brown", 0xA52A2A},
    {"maroon", 0x800000}, {"green", 0x008000},   {"olive", 0x808000},     {"navy", 0x000080},
    {"teal", 0x008080},   {"aqua", 0x00FFFF},    {"magenta", 0xFF00FF},
}};

}  // namespace

bool ColorUtil::TryParseHtmlString(std::string_view colorStr, engine::Color& color) {
    if (colorStr.empty()) {
        return false;
    }
    if (colorStr.front() != '#') {
        for (const auto& [name, rgb] : kNamed) {
            if (EqualsIgnoreCase(colorStr, name)) {
                // Orange, 0xFFA500, splits into 255, 165 and 0.
                color = FromBytes(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF);
                return true;
            }
        }
        return false;
    }
    const std::string_view hex = colorStr.substr(1);
    std::array<std::uint32_t, 8> digits{};
    // Stops at eight digits so a longer text cannot overrun the array; its length is then rejected
    // by the switch.
    for (std::size_t i = 0; i < hex.size() && i < digits.size(); ++i) {
        const int v = HexValue(hex[i]);
        if (v < 0) return false;
        digits[i] = static_cast<std::uint32_t>(v);
    }
    switch (hex.size()) {
        case 3:
        case 4: {
            // One digit per channel, doubled: "#F80" is "#FF8800".
            const std::uint32_t a = hex.size() == 4 ? digits[3] * 17 : 0xFF;
            // 17 is 16 + 1, so one digit fills both halves of the byte: 8 * 17 = 136 = 0x88.
            color = FromBytes(digits[0] * 17, digits[1] * 17, digits[2] * 17, a);
            return true;
        }
        case 6:
        case 8: {
            // "#11223380" has alpha 8 * 16 + 0 = 128, about 0.502 once scaled.
            const std::uint32_t a = hex.size() == 8 ? digits[6] * 16 + digits[7] : 0xFF;
            color = FromBytes(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5], a);
            return true;
        }
        default:
            return false;
    }
}

engine::Color ColorUtil::ParseColor(std::string_view colorStr) {
    // A failed parse leaves this value in place, so the returned flag can be ignored.
    engine::Color color = engine::Color::Clear();
    TryParseHtmlString(colorStr, color);
    return color;
}

}  // namespace Framework
