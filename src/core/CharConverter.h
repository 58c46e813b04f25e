// Character normalisation for word matching: full-width forms to half-width, the ideographic
// space to a blank, traditional Chinese characters to simplified ones (by a table loaded at run
// time and shared by every filter) and upper-case letters to lower-case.
#pragma once

#include <string_view>

namespace Framework {

class CharConverter {
public:
    CharConverter() = delete;

    // Loads "T=S" pairs, one per line, into the shared table: the first character before the
    // first "=" maps to the first character after it. The first pair for a character wins,
    // across all loads. Empty and malformed lines are skipped and logged.
    static void AddT2SChinese(std::u16string_view content);

    // U+3000 -> U+0020 and U+FF01..U+FF5E -> U+0021..U+007E; anything else unchanged.
    static char16_t ToBanJiao(char16_t c);

    // The normalisation every lookup uses.
    static char16_t Convert(char16_t c);

    // For every unit of text: matchKeys[i] = Convert(text[i]) and lowerKeys[i] = its
    // ToLowerIfUpper form. Both arrays hold at least text.size() units.
    static void ConvertAll(std::u16string_view text, char16_t* matchKeys, char16_t* lowerKeys);

    // Lower-case form of an upper-case letter; any other character unchanged.
    static char16_t ToLowerIfUpper(char16_t c);

    // The simplified character the shared table holds for c, or c itself.
    static char16_t Simplified(char16_t c);

    static constexpr bool IsChinese(char16_t c) { return c >= 0x4E00 && c <= 0x9FA5; }
};

}  // namespace Framework
