// Upper-case pinyin initials of Chinese text: 中国 -> "ZG". Works on the GB2312 encoding, whose
// first level of Chinese characters is ordered by pinyin; ASCII letters and digits pass through,
// everything else (punctuation, second-level and unencodable characters) is dropped.
// Stateless; callable from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Framework {

class PinyinConverter {
public:
    PinyinConverter() = delete;

    // The initials of the whole text. Failures are raised as std::runtime_error("错误:") with
    // the underlying error nested.
    static std::string HZToPYSimple(std::u16string_view chineseStr);
    static std::string HZToPYSimple(std::string_view chineseStr);

    // The initial of the text's first character: one letter, or empty.
    static std::string HZToCode(std::u16string_view chineseStr);
    static std::string HZToCode(std::string_view chineseStr);

    // Lower bounds (first byte × 256 + second byte) of the letters A..Z, and the end of Z.
    static const std::array<int, 27> Bounds;

    // The text in GB2312; a character the encoding lacks becomes "?".
    static std::string EncodeGB2312(std::u16string_view text);
};

}  // namespace Framework
