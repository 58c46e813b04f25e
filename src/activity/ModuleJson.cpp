/*
 * Converts between JSON values and text. Serialize walks the value recursively and appends to one
 * string, sending keys and string values alike through WriteString, which decodes non-ASCII UTF-8
 * and escapes it. Deserialize lets the JSON library parse and then rewrites the integers in place,
 * so that later code meets one signed type.
 */
#include "activity/ModuleJson.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace com::quorrel::tessaly {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void WriteUnit(std::string& out, std::uint32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// The next code point of a UTF-8 text, or U+FFFD for a byte that starts no valid sequence (which is
// then skipped on its own).
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    // The index must lie inside the text, and the byte there should be 0x80 or above, since an
    // ASCII byte would come back as U+FFFD. Each path moves the index by at least one, which keeps
    // the loop in WriteString advancing.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    std::uint32_t cp = 0, min = 0;
    // The lead byte sets how many bytes follow, which of its bits count, and the smallest code
    // point that needs this length. C0, C1 and F5 upwards cannot begin valid UTF-8 and fall to the
    // last branch.
    if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07u, min = 0x10000;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1Fu, min = 0x80;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read. A
    // text ending in E2 82 gives two U+FFFD, one per byte.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0u) != 0x80u) {
            ++i;
            return 0xFFFD;
        }
        // Each following byte adds six bits: C3 A9 starts with 3, and 3 << 6 | 0x29 is 0xE9.
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // Refuses overlong forms, values past the Unicode limit and surrogates encoded on their own.
    // E0 80 80, for instance, decodes to 0, below the 0x800 that three bytes require.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

void Write(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                ModuleJson::WriteString(out, key);
                out += ':';
                Write(out, member);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& element : value) {
                if (!first) out += ',';
                first = false;
                Write(out, element);
            }
            out += ']';
            break;
        }
        case Json::value_t::string:
            ModuleJson::WriteString(out, value.get_ref<const std::string&>());
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float: {
            char buffer[32];
            // Gives the shortest text that reads back as the same double, at most 24 characters,
            // so the buffer is large enough. It does not depend on the locale. A double of 1.0 is
            // written as 1, which Deserialize returns as an integer.
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
            out.append(buffer, r.ptr);
            break;
        }
        default:
            out += "null";
            break;
    }
}

// Integers that do not fit a signed 64-bit value are read as double.
void NarrowNumbers(Json& value) {
    // The parser stores non-negative integers as unsigned and negative ones as signed, so only the
    // unsigned kind needs work. 5 becomes a signed 5, while 9223372036854775808, one past the
    // signed limit, becomes a double.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            value = static_cast<double>(u);
        } else {
            value = static_cast<std::int64_t>(u);
        }
    } else if (value.is_structured()) {
        // Visits the values by reference, so nested numbers change in place; object keys are not
        // touched.
        for (Json& element : value) NarrowNumbers(element);
    }
}

}  // namespace

std::string ModuleJson::Serialize(const Json& value) {
    std::string out;
    Write(out, value);
    return out;
}

void ModuleJson::WriteString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Each continue resumes the outer loop with the next byte, passing over the general path
        // below the switch.
        switch (c) {
            case '"': out += "\\\""; ++i; continue;
            case '\\': out += "\\\\"; ++i; continue;
            case '\b': out += "\\b"; ++i; continue;
            case '\f': out += "\\f"; ++i; continue;
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            default: break;
        }
        // Plain char may be signed, in which case bytes from 0x80 up would be negative and fail
        // the range tests.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u <= 126) {
            out += c;
            ++i;
            continue;
        }
        if (u < 0x80) {
            WriteUnit(out, u);
            ++i;
            continue;
        }
        const std::uint32_t cp = NextCodePoint(text, i);
        if (cp >= 0x10000) {
            const std::uint32_t v = cp - 0x10000;
            WriteUnit(out, 0xD800 + (v >> 10));
            WriteUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            WriteUnit(out, cp);
        }
    }
    out += '"';
}

std::optional<Json> ModuleJson::Deserialize(std::string_view text) {
    // The false turns off exceptions, so bad text, including extra characters after a complete
    // value, yields a discarded value instead. The text null is valid and returns a JSON null, not
    // an empty optional.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    NarrowNumbers(value);
    return value;
}

}  // namespace com::quorrel::tessaly
