/*
 * Tests two conversions of Chinese text: numbers written out as numerals, and characters reduced
 * to the initials of their pinyin. The number tests feed decimal text, ints and floats to the same
 * converter and compare whole results, including the texts it refuses. The pinyin tests start with
 * a table of small cases, then walk the first level of GB2312, decode its codes with iconv and
 * compare the result with a separate lookup in the converter's own bounds.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/NumberConvertToChinese.h"
#include "core/PinyinConverter.h"

namespace {

using Framework::NumberConvertToChinese;
using Framework::PinyinConverter;

TEST(NumberConvertToChinese, WorkedTable) {
    struct Case {
        std::string input;  // decimal text
        std::string output;
    };
    // Digits are read in groups of four from the right: 100050000 is 1, 0005, 0000, which gives
    // one 亿, a 零 for the skipped places, and five 万. A leading ten loses its 一 at the very start
    // of a positive number, so 10 is 十, but -10 keeps it, as does the ten inside 100100000. Zeros
    // at the end of a fraction vanish, and minus zero loses its sign.
    const std::vector<Case> cases = {
        {"0", "零"},
        {"10", "十"},
        {"15", "十五"},
        {"101", "一百零一"},
        {"110", "一百一十"},
        {"1001", "一千零一"},
        {"1010", "一千零一十"},
        {"10005", "一万零五"},
        {"10100", "一万零一百"},
        {"11000", "一万一千"},
        {"100000", "十万"},
        {"1000000", "一百万"},
        {"100000005", "一亿零五"},
        {"100001000", "一亿一千"},
        {"100050000", "一亿零五万"},
        {"100100000", "一亿零一十万"},
        {"123456789", "一亿二千三百四十五万六千七百八十九"},
        {"1000000000000", "一万亿"},
        {"1000100000000", "一万零一亿"},
        {"10000000000000000", "一亿亿"},
        {"-10", "负一十"},
        {"-0.5", "负零点五"},
        {"-0", "零"},
        {"10.5", "十点五"},
        {"1.05", "一点零五"},
        {"1.50", "一点五"},
        {"1.0", "一"},
        {"9223372036854775807", "九百二十二亿三千三百七十二万零三百六十八亿五千四百七十七万五千八百零七"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberConvertToChinese::ConvertTo(std::string_view(c.input)), c.output) << c.input;
    }
}

TEST(NumberConvertToChinese, IntAndFloatForms) {
    EXPECT_EQ(NumberConvertToChinese::ConvertTo(15), "十五");
    // The smallest int, written as a difference because 2147483648 does not fit an int literal.
    // Its magnitude does not fit an int either, so the sign cannot simply be flipped in that type.
    EXPECT_EQ(NumberConvertToChinese::ConvertTo(-2147483647 - 1), "负二十一亿四千七百四十八万三千六百四十八");
    EXPECT_EQ(NumberConvertToChinese::ConvertTo(3.14f), "三点一四");
    EXPECT_EQ(NumberConvertToChinese::ConvertTo(-0.5f), "负零点五");

    // Floats go through seven significant digits (at most 28 fraction digits), not their exact
    // binary value.
    const std::vector<std::pair<float, std::string>> texts = {
        {0.1f, "0.1"},
        {1.05f, "1.05"},
        {123456789.0f, "123456800"},
        {-0.0f, "0"},
        {1e-30f, "0"},
        {1.234567e-25f, "0.0000000000000000000000001235"},
    };
    for (const auto& [value, text] : texts) {
        EXPECT_EQ(NumberConvertToChinese::FloatToDecimalText(value), text) << value;
    }
}

TEST(NumberConvertToChinese, Failures) {
    // One above the largest signed 64-bit value, which is the last row accepted in the table
    // above.
    EXPECT_THROW(NumberConvertToChinese::ConvertTo(std::string_view("9223372036854775808")), std::overflow_error);
    EXPECT_THROW(NumberConvertToChinese::ConvertTo(1e20f), std::overflow_error);
    // Values that are not finite raise the same error as those that are too large.
    EXPECT_THROW(NumberConvertToChinese::ConvertTo(std::numeric_limits<float>::quiet_NaN()), std::overflow_error);
    EXPECT_THROW(NumberConvertToChinese::ConvertTo(std::numeric_limits<float>::infinity()), std::overflow_error);
    // The accepted form is narrow: an optional minus, digits, and a point only with digits on both
    // sides. Plus signs, exponents and spaces are refused.
    for (const char* bad : {"", "-", "1.", ".5", "1.2.3", "+1", "1e5", "abc", " 1"}) {
        EXPECT_THROW(NumberConvertToChinese::ConvertTo(std::string_view(bad)), std::invalid_argument) << bad;
    }
    // The argument is one group of four digits, so 9999 is the largest that fits.
    EXPECT_THROW(NumberConvertToChinese::GetThousandPart(10000), std::out_of_range);
    // With its trailing zeros removed nothing is left of the fraction, which is why 1.0 reads as
    // plain 一.
    EXPECT_EQ(NumberConvertToChinese::GetDotPart("000"), "");
}

TEST(PinyinConverter, Initials) {
    // Latin letters become capitals and digits stay, while the space and the hyphen are dropped.
    // Characters without an initial are skipped and do not stop the conversion.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"中国", "ZG"},
        {"你好", "NH"},
        {"abc中", "ABCZ"},
        {"a b-1", "AB1"},
        {"，中", "Z"},       // full-width comma: a GB2312 symbol, no initial
        {"亍", ""},          // second level of GB2312: not ordered by pinyin
        {"a한😀b", "AB"},    // not in GB2312 at all
        {"", ""},
    };
    for (const auto& [text, initials] : cases) {
        EXPECT_EQ(PinyinConverter::HZToPYSimple(std::string_view(text)), initials) << text;
    }
    // Gives a single letter, that of the first character, where HZToPYSimple goes through the
    // whole text.
    EXPECT_EQ(PinyinConverter::HZToCode(std::string_view("中国")), "Z");
    EXPECT_EQ(PinyinConverter::HZToCode(std::u16string_view(u"啊")), "A");
    EXPECT_EQ(PinyinConverter::HZToCode(std::string_view("a")), "");   // one byte
    EXPECT_EQ(PinyinConverter::HZToCode(std::string_view("ab")), "");  // two bytes, no range
    EXPECT_EQ(PinyinConverter::HZToCode(std::string_view("")), "");
}

// Decodes one GB2312 code to UTF-16 with the system converter.
std::u16string DecodeGb2312(int code) {
    // Naming the byte order keeps iconv from putting a byte order mark in front of the character.
    iconv_t cd = iconv_open("UTF-16LE", "GB2312");
    // GB2312 stores the high byte first: 0xB0C5 becomes B0, C5.
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    char16_t out[4] = {};
    char* src = in;
    char* dst = reinterpret_cast<char*>(out);
    std::size_t srcLeft = 2;
    std::size_t dstLeft = sizeof out;
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // A code without a character makes iconv fail; the empty result lets the caller skip it.
    if (rc == static_cast<std::size_t>(-1)) {
        return {};
    }
    // iconv lowers dstLeft by what it wrote: 8 - 6 = 2 bytes is one UTF-16 unit.
    return std::u16string(out, (sizeof out - dstLeft) / sizeof(char16_t));
}

TEST(PinyinConverter, EveryFirstLevelCharacterGetsTheLetterOfItsRange) {
    const auto& bounds = PinyinConverter::Bounds;
    int checked = 0;
    for (int code = 0xB0A1; code <= 0xD7F9; ++code) {
        // A row uses low bytes from 0xA1 to 0xFE; the other values in this numeric range are not
        // GB2312 codes.
        if ((code & 0xFF) < 0xA1 || (code & 0xFF) > 0xFE) {
            continue;
        }
        const std::u16string ch = DecodeGb2312(code);
        if (ch.empty()) {
            continue;  // the few unassigned cells at the end of a row
        }
        // Walks down from Z to the last bound that is not above the code: 0xB0C4 lies below the
        // start of B, 0xB0C5, and ends at A. The first bound must not exceed 0xB0A1, or the index
        // would run below 0.
        int letter = 25;
        while (code < bounds[letter]) {
            --letter;
        }
        const std::string expected(1, static_cast<char>('A' + letter));
        ASSERT_EQ(PinyinConverter::HZToCode(std::u16string_view(ch)), expected) << std::hex << code;
        // No pinyin syllable starts with I, U or V, so their entries in the bounds must never be
        // chosen.
        ASSERT_NE(expected, "I");
        ASSERT_NE(expected, "U");
        ASSERT_NE(expected, "V");
        ++checked;
    }
    // Guards against an empty pass: if decoding failed throughout, the loop would skip every code
    // and check nothing.
    EXPECT_GT(checked, 3700);
    // Either side of a few bounds: 芭 (0xB0C5) starts B, 澳 (0xB0C4) ends A.
    EXPECT_EQ(PinyinConverter::HZToPYSimple(DecodeGb2312(0xB0C4) + DecodeGb2312(0xB0C5)), "AB");
    // The same edge between Y and Z: 0xD4D0 is the last code of Y, 0xD4D1 the first of Z.
    EXPECT_EQ(PinyinConverter::HZToPYSimple(DecodeGb2312(0xD4D0) + DecodeGb2312(0xD4D1)), "YZ");
}

}  // namespace
