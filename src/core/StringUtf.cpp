/*
 * Converts text between UTF-8 and UTF-16 and can strip surrogates from UTF-16. Malformed input
 * does not raise: the converters put U+FFFD in its place and go on. Both size their output for the
 * worst case, write through a pointer and trim at the end.
 */
#include "core/StringUtf.h"

namespace Framework {

namespace {
constexpr char16_t kReplacement = 0xFFFD;

// Writes one to four bytes and returns the new end; the caller provides the room.
char* AppendUtf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    // Never more units than bytes; written through a pointer and trimmed at the end.
    std::u16string out(text.size(), u'\0');
    char16_t* dst = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *dst++ = b;
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t min;
        // Bytes 0x80 to 0xC1 cannot start a sequence: they are continuation bytes or would begin
        // an overlong form.
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            *dst++ = kReplacement;
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; ok && k <= extra; ++k) {
            // The bounds test comes first, so a sequence cut off by the end of the text is not
            // read past it.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
            } else {
                cp = (cp << 6) | (s[i + k] & 0x3F);
            }
        }
        // Rejects overlong forms, surrogates and values past the Unicode range: E0 80 80 decodes
        // to 0, below its minimum of 0x800.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *dst++ = kReplacement;
            // Only the lead byte is skipped and the rest is examined again, so ED A0 80 gives
            // three replacements.
            ++i;
            continue;
        }
        if (cp < 0x10000) {
            *dst++ = static_cast<char16_t>(cp);
        } else {
            // 0x1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            *dst++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *dst++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        i += extra + 1;
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    // At most three bytes per unit (a pair of units gives four).
    std::string out(text.size() * 3, '\0');
    char* dst = out.data();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            *dst++ = static_cast<char>(cp);
            continue;
        }
        // A high surrogate counts only with a low one right after it; the length test guards the
        // look ahead.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x1F600 again, and the extra step skips the second unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // An unpaired half becomes U+FFFD, three bytes, still within the reserved room.
            cp = kReplacement;
        }
        dst = AppendUtf8(dst, cp);
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

// Both halves of a pair go, so a character above U+FFFF disappears entirely.
std::u16string RemoveUtf16Surrogates(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (!IsUtf16Surrogate(c)) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace Framework
