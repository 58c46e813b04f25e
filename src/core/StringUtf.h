// UTF-8 <-> UTF-16 conversion and small UTF-16 text helpers. Text that is measured or indexed
// (masking ranges, character tables) is held as UTF-16, where one unit is one "character";
// everything crossing into scripts, files and logs is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace Framework {

// Invalid or truncated UTF-8 sequences become U+FFFD, one per offending byte.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogate units become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

inline bool IsUtf16Surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Removes every surrogate code unit, which drops each character outside the basic plane
// (emoji and the like) along with any unpaired half.
std::u16string RemoveUtf16Surrogates(std::u16string_view text);

// Calls onLine for every line of text. Lines end with "\r\n", "\n" or "\r"; a last line without
// an ending counts, and an ending at the very end does not open another, empty line.
template <class OnLine>
void ForEachUtf16Line(std::u16string_view text, OnLine&& onLine) {
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r') {
            ++end;
        }
        onLine(text.substr(start, end - start));
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') {
            ++end;
        }
        start = end + 1;
    }
}

}  // namespace Framework
