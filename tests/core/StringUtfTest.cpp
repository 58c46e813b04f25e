/*
 * Checks UTF-8 and UTF-16 conversion with repair of malformed input, and the splitting of UTF-16
 * text into lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringUtf.h"

namespace {

TEST(StringUtf, ConversionsAndRepair) {
    EXPECT_EQ(Framework::Utf8ToUtf16("a\xE4\xB8\xAD\xF0\x9F\x98\x80"), u"a\u4E2D\U0001F600");
    EXPECT_EQ(Framework::Utf16ToUtf8(u"a\u4E2D\U0001F600"), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");

    // In these cases each rejected byte becomes its own U+FFFD, so the four-byte sequence gives
    // four.
    const std::vector<std::pair<std::string, std::u16string>> broken = {
        {"\xC3", u"\uFFFD"},                          // truncated
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},      // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"a\x80" "b", u"a\uFFFDb"},
    };
    for (const auto& [in, out] : broken) {
        EXPECT_EQ(Framework::Utf8ToUtf16(in), out);
    }
    EXPECT_EQ(Framework::Utf16ToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
    // Removes the complete pair as well as the lone unit.
    EXPECT_EQ(Framework::RemoveUtf16Surrogates(u"a\U0001F600b\xDC00"), u"ab");
}

TEST(StringUtf, Lines) {
    std::vector<std::u16string> lines;
    // CR LF, CR and LF each end one line, and a final line end opens no further empty line.
    Framework::ForEachUtf16Line(u"a\r\nb\rc\n\nd\r\n", [&](std::u16string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a", u"b", u"c", u"", u"d"}));
    lines.clear();
    // Read as CR and then CR LF, hence two lines.
    Framework::ForEachUtf16Line(u"\r\r\n", [&](std::u16string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"", u""}));
}

}  // namespace
