#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/CharConverter.h"
#include "core/DirtyWordFilter.h"
#include "core/StringUtf.h"
#include "core/TrieTree.h"
#include "engine/EngineTestSupport.h"
#include "engine/TextAsset.h"

namespace {

using Framework::CharConverter;
using Framework::DirtyWordFilter;
using Framework::TrieTree;

using Ranges = std::vector<std::pair<int, int>>;

struct MaskCase {
    std::u16string text;
    Ranges ranges;
    std::optional<std::u16string> masked;
};

// Words ab, abc, aa and x.
const char16_t kWords[] = u"ab\nabc\naa\nx";

TEST(DirtyWordFilter, WorkedTable) {
    const std::vector<MaskCase> cases = {
        {u"aXb", {{0, 3}}, u"***"},
        {u"a  b", {{0, 4}}, u"****"},
        {u"a   b", {}, std::nullopt},
        {u"abcd", {{0, 3}}, u"***d"},
        {u"abxc", {{0, 4}}, u"****"},
        {u"aaa", {{0, 2}}, u"**a"},
        {u"AB", {{0, 2}}, u"**"},
        {u"\uFF21\uFF22", {{0, 2}}, u"**"},  // full-width A B
        {u"a-b-c", {{0, 5}}, u"*****"},
        {u"zzx", {{2, 1}}, u"zz*"},
        {u"ab  c", {{0, 5}}, u"*****"},
        {u"", {}, std::nullopt},
    };
    DirtyWordFilter filter;
    filter.AddContent(std::u16string_view(kWords));
    TrieTree trie;
    Framework::ForEachUtf16Line(std::u16string_view(kWords), [&](std::u16string_view w) { trie.AddKeyword(w); });

    for (const auto& c : cases) {
        const std::string name = Framework::Utf16ToUtf8(c.text);
        const auto& result = trie.Match(c.text);
        Ranges got;
        for (std::size_t i = 0; i < result.GetMatchedStartIndices().size(); ++i) {
            got.emplace_back(result.GetMatchedStartIndices()[i], result.GetMatchedLengths()[i]);
        }
        EXPECT_EQ(got, c.ranges) << name;

        bool matched = true;
        std::optional<std::u16string> masked = u"stale";
        filter.Filter(std::u16string_view(c.text), matched, masked);
        EXPECT_EQ(matched, c.masked.has_value()) << name;
        EXPECT_EQ(masked, c.masked) << name;
    }
}

TEST(DirtyWordFilter, WordsAreStoredAsWrittenAndOnlyNormalisedWordsMatch) {
    DirtyWordFilter filter;
    // Mixed line endings, a blank that belongs to its word, an empty line, no final line end.
    filter.AddContent(std::string_view("Up\r\ncd\ref\n\n q\r\n\xE5\x82\xBB\xE7\x93\x9C"));  // ..., 傻瓜
    struct Case {
        std::string text;
        std::optional<std::string> masked;
    };
    const std::vector<Case> cases = {
        {"Up", std::nullopt},  // a word with an upper-case letter never matches
        {"up", std::nullopt},
        {"xcdx", "x**x"},
        {"ef", "**"},
        {"q", std::nullopt},
        {"a q", "a**"},
        // 你是傻 瓜吗: one blank between the two characters is masked with them
        {"\xE4\xBD\xA0\xE6\x98\xAF\xE5\x82\xBB \xE7\x93\x9C\xE5\x90\x97", "\xE4\xBD\xA0\xE6\x98\xAF***\xE5\x90\x97"},
        // the ideographic space folds to a blank and is junk like any other character
        {"\xE5\x82\xBB\xE3\x80\x80\xE7\x93\x9C", "***"},
    };
    for (const auto& c : cases) {
        bool matched = false;
        std::optional<std::string> masked;
        filter.Filter(std::string_view(c.text), matched, masked);
        EXPECT_EQ(matched, c.masked.has_value()) << c.text;
        EXPECT_EQ(masked, c.masked) << c.text;
    }
}

TEST(DirtyWordFilter, CharactersOutsideTheBasicPlane) {
    DirtyWordFilter filter;
    filter.AddKey(std::string_view("ab"));
    const std::string oneEmoji = "a\xF0\x9F\x98\x80" "b";                     // a😀b
    const std::string twoEmoji = "a\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "b";     // a😀😀b

    // In Filter an emoji is two junk units: one fits the window, two do not.
    bool matched = false;
    std::optional<std::string> masked;
    filter.Filter(std::string_view(oneEmoji), matched, masked);
    EXPECT_TRUE(matched);
    EXPECT_EQ(masked, "****");
    filter.Filter(std::string_view(twoEmoji), matched, masked);
    EXPECT_FALSE(matched);
    EXPECT_EQ(masked, std::nullopt);

    // CheckWithoutFilter drops them first and hands the cleaned text back.
    std::string text = twoEmoji;
    EXPECT_TRUE(filter.CheckWithoutFilter(text));
    EXPECT_EQ(text, "ab");
    std::u16string wide = u"x\U0001F600y";
    EXPECT_FALSE(filter.CheckWithoutFilter(wide));
    EXPECT_EQ(wide, u"xy");
}

TEST(DirtyWordFilter, ReplacementCharAppliesToLaterCalls) {
    DirtyWordFilter filter;
    filter.AddKey(std::u16string_view(u"x"));
    bool matched = false;
    std::optional<std::u16string> first;
    filter.Filter(std::u16string_view(u"axa"), matched, first);
    filter.ReplacementChar = u'#';
    std::optional<std::u16string> second;
    filter.Filter(std::u16string_view(u"axa"), matched, second);
    EXPECT_EQ(first, u"a*a");
    EXPECT_EQ(second, u"a#a");

    std::u16string text = u"abc";
    EXPECT_THROW(filter.ReplaceString(text, 2, 2), std::out_of_range);
    EXPECT_EQ(text, u"abc");
}

TEST(DirtyWordFilter, TraditionalCharactersMatchThroughTheSharedTable) {
    // 魚=鱼 loads; the second pair for 魚 is ignored; the table is shared by every filter.
    DirtyWordFilter::AddT2SChinese(std::string_view("\xE9\xAD\x9A=\xE9\xB1\xBC\r\n\xE9\xAD\x9A=x"));
    DirtyWordFilter filter;
    filter.AddKey(std::string_view("\xE9\xB1\xBC"));  // 鱼
    bool matched = false;
    std::optional<std::string> masked;
    filter.Filter(std::string_view("\xE9\xAD\x9A!"), matched, masked);  // 魚!
    EXPECT_TRUE(matched);
    EXPECT_EQ(masked, "*!");
    EXPECT_EQ(CharConverter::Convert(u'\u9B5A'), u'\u9C7C');

    // A word written with the traditional character never matches: the text is simplified.
    DirtyWordFilter traditional;
    traditional.AddKey(std::string_view("\xE9\xAD\x9A"));
    traditional.Filter(std::string_view("\xE9\xAD\x9A"), matched, masked);
    EXPECT_FALSE(matched);
}

TEST(DirtyWordFilter, BadTableLinesAreSkippedAndLoggedWithoutLosingTheRest) {
    // Empty line, nothing before "=", no "=", nothing after "=", then a good pair (變=变).
    const std::string table = "\xE9\x8C\xAF=\xE9\x94\x99\n\n=x\nq\n\xE5\xB0\x8D=\n\xE8\xAE\x8A=\xE5\x8F\x98";
    std::vector<std::string> warnings;
    {
        kivtest::LogCapture log;
        CharConverter::AddT2SChinese(Framework::Utf8ToUtf16(table));
        for (const auto& e : log.Entries()) {
            if (e.type == engine::LogType::Warning) warnings.push_back(e.message);
        }
    }

    EXPECT_EQ(CharConverter::Convert(u'\u932F'), u'\u9519');  // 錯 -> 错, before the bad lines
    EXPECT_EQ(CharConverter::Convert(u'\u8B8A'), u'\u53D8');  // 變 -> 变, after them
    EXPECT_EQ(CharConverter::Convert(u'\u5C0D'), u'\u5C0D');  // 對 stays: its line was bad
    const std::vector<std::string> expected = {
        "CharConverter.AddT2SChinese: skipped line 2 (empty)",
        "CharConverter.AddT2SChinese: skipped line 3 (nothing before '='): =x",
        "CharConverter.AddT2SChinese: skipped line 4 (no '='): q",
        "CharConverter.AddT2SChinese: skipped line 5 (nothing after '='): \xE5\xB0\x8D=",
    };
    ASSERT_EQ(warnings.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(warnings[i].find(expected[i]), std::string::npos) << warnings[i];
    }

    // A line for a character already in the table is skipped quietly, whatever follows.
    kivtest::LogCapture quiet;
    CharConverter::AddT2SChinese(u"\u932F");
    EXPECT_EQ(quiet.Count(engine::LogType::Warning), 0);
}

TEST(DirtyWordFilter, WordsAndTableFromTextAssets) {
    const std::string words = "foo\r\n\xE8\x9F\xB2";  // foo, 蟲 (never matches: traditional)
    const std::string table = "\xE8\x9F\xB2=\xE8\x99\xAB";  // 蟲=虫
    engine::TextAsset wordAsset("words", std::vector<std::uint8_t>(words.begin(), words.end()));
    engine::TextAsset tableAsset("t2s", std::vector<std::uint8_t>(table.begin(), table.end()));
    DirtyWordFilter filter;
    filter.AddContentTextAsset(engine::Ref<engine::TextAsset>(wordAsset));
    DirtyWordFilter::AddT2SChineseTextAsset(engine::Ref<engine::TextAsset>(tableAsset));
    filter.AddKey(std::string_view("\xE8\x99\xAB"));  // 虫
    bool matched = false;
    std::optional<std::string> masked;
    filter.Filter(std::string_view("f-o-o \xE8\x9F\xB2"), matched, masked);
    EXPECT_EQ(masked, "***** *");

    engine::Ref<engine::TextAsset> gone(wordAsset);
    engine::Object::Destroy(&wordAsset);
    EXPECT_THROW(filter.AddContentTextAsset(gone), std::invalid_argument);
    EXPECT_THROW(DirtyWordFilter::AddT2SChineseTextAsset(nullptr), std::invalid_argument);
}

// Match runs over a packed copy of the trie; it must find exactly what the node walk
// (GetRoot + MatchRoot) finds, also after words are added between matches.
TEST(TrieTree, MatchAgreesWithTheNodeWalk) {
    const std::u16string wordChars = u"abcdeA\u4E2D";
    const std::u16string textChars = u"abcdeABCDE \uFF41\uFF22\u4E2D-";
    std::mt19937 rng(42);
    TrieTree trie;
    int matches = 0;
    for (int round = 0; round < 4; ++round) {
        for (int w = 0; w < 40; ++w) {
            std::u16string word;
            for (int k = 1 + static_cast<int>(rng() % 5); k > 0; --k) word.push_back(wordChars[rng() % wordChars.size()]);
            trie.AddKeyword(word);
        }
        for (int t = 0; t < 300; ++t) {
            std::u16string text;
            for (int k = static_cast<int>(rng() % 40); k > 0; --k) text.push_back(textChars[rng() % textChars.size()]);

            Ranges expected;
            for (int i = 0; i < static_cast<int>(text.size());) {
                const auto* root = trie.GetRoot(CharConverter::Convert(text[i]));
                const int step = root != nullptr ? trie.MatchRoot(text, i, *root) : 0;
                if (step > 0) expected.emplace_back(i, step);
                i += step > 0 ? step : 1;
            }
            const auto& result = trie.Match(text);
            Ranges got;
            for (std::size_t i = 0; i < result.GetMatchedStartIndices().size(); ++i) {
                got.emplace_back(result.GetMatchedStartIndices()[i], result.GetMatchedLengths()[i]);
            }
            ASSERT_EQ(got, expected) << Framework::Utf16ToUtf8(text);
            matches += static_cast<int>(got.size());
        }
    }
    EXPECT_GT(matches, 500);
}

TEST(CharConverter, Normalisation) {
    const std::vector<std::pair<char16_t, char16_t>> cases = {
        {u'\u3000', u' '},  {u'\uFF01', u'!'}, {u'\uFF5E', u'~'}, {u'\uFF00', u'\uFF00'},
        {u'\uFF5F', u'\uFF5F'}, {u'\uFF21', u'a'}, {u'Z', u'z'},   {u'\u00C4', u'\u00E4'},
        {u'\u0410', u'\u0430'}, {u'1', u'1'},     {u'\u4E2D', u'\u4E2D'}, {char16_t{0xD83D}, char16_t{0xD83D}},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(static_cast<int>(CharConverter::Convert(in)), static_cast<int>(out)) << static_cast<int>(in);
    }
    EXPECT_EQ(CharConverter::ToBanJiao(u'\uFF21'), u'A');  // width only, case kept
}

}  // namespace
