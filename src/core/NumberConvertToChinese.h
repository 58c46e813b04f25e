// Numbers written in Chinese numerals, in the reading form with the group units 万 and 亿:
// 10 -> 十, 101 -> 一百零一, 100050000 -> 一亿零五万, -0.5 -> 负零点五. Results are UTF-8.
// Stateless; callable from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Framework {

class NumberConvertToChinese {
public:
    NumberConvertToChinese() = delete;

    // 零 一 二 三 四 五 六 七 八 九 十 百 千 万 亿; the digits are entries 0..9.
    static const std::array<std::string_view, 15> ChnNum;
    // Units of the digit positions 0..3 inside a group of four digits: "", 十, 百, 千.
    static const std::array<std::string_view, 4> Union;

    static std::string ConvertTo(int num);
    // The float is first rounded to seven significant digits, as a decimal number.
    // std::overflow_error for NaN, infinities and values whose integer part overflows.
    static std::string ConvertTo(float num);
    // A decimal number in plain notation: an optional "-", digits, optionally "." and digits
    // ("-12", "1.50"). std::invalid_argument for any other text; std::overflow_error when the
    // integer part does not fit a signed 64-bit integer.
    static std::string ConvertTo(std::string_view arabNum);

    // One group of four digits, 0..9999 (std::out_of_range otherwise).
    static std::string GetThousandPart(int number);
    // "点" and the digits of the fraction, trailing zeros dropped; empty for an all-zero fraction.
    static std::string GetDotPart(std::string_view dotPart);
    // Drops the 一 of a leading 一十 (十五, not 一十五).
    static std::string TenToNineteen(std::string result);

    // The float as plain decimal text with at most seven significant digits.
    static std::string FloatToDecimalText(float num);
};

}  // namespace Framework
