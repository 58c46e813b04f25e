/*
 * Checks the text helpers: parsing, splitting and joining, measuring, formatting, random codes,
 * Base64 and record serialization. Much of it pins down how failures surface, since the helpers
 * differ: parsing raises, splitting to numbers logs one line and returns zeros for the rest, and
 * deserializing does either, depending on a flag. Serialized records are JSON inside Base64, so
 * those tests build on the Base64 ones.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/StringUtil.h"
#include "engine/EngineTestSupport.h"

using Framework::StringUtil;

namespace {

// The gap at 2 gives a number that lies within the range but is not a member.
enum class Mode { Off = 0, On = 1, Auto = 3 };

struct Record {
    std::string name;
    int level = 0;
    std::vector<float> weights;
    bool operator==(const Record&) const = default;
};
// Generates the JSON conversions in both directions. Reading requires all three fields, which the
// failure test relies on.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Record, name, level, weights)

struct Other {
    int id = 0;
};
// Only ever written: a reader of it would be unused.
void to_json(nlohmann::json& j, const Other& o) { j = nlohmann::json{{"id", o.id}}; }

class StringUtilTest : public ::testing::Test {
protected:
    // Stops the console echo for the test; the capture below still receives the lines.
    void SetUp() override { engine::Debug::SetConsoleEnabled(false); }
    void TearDown() override { engine::Debug::SetConsoleEnabled(true); }
    kivtest::LogCapture log;
};

}  // namespace

// Supplies the name used in error messages and the values ParseEnum accepts. A specialization
// cannot be declared inside the unnamed namespace, so it stands here, ahead of its first use.
template <>
struct Framework::EnumMembers<Mode> {
    static constexpr const char* name = "Mode";
    static constexpr Mode values[] = {Mode::Off, Mode::On, Mode::Auto};
};

TEST_F(StringUtilTest, ParsingUsesTheDefaultOnlyForEmptyText) {
    // Blank text counts as empty, and the default is 0 unless one is given.
    EXPECT_EQ(StringUtil::ParseInt(" "), 0);
    EXPECT_EQ(StringUtil::ParseInt(" ", 5), 5);
    EXPECT_EQ(StringUtil::ParseInt("\t-42 ", 5), -42);
    EXPECT_EQ(StringUtil::ParseInt("+7"), 7);
    // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    EXPECT_EQ(StringUtil::ParseInt("-2147483648"), -2147483647 - 1);
    // A default does not hide malformed text.
    EXPECT_THROW(StringUtil::ParseInt("abc", 5), Framework::FormatError);
    EXPECT_THROW(StringUtil::ParseInt("1.5"), Framework::FormatError);
    EXPECT_THROW(StringUtil::ParseInt("2147483648"), Framework::OverflowError);
    EXPECT_EQ(StringUtil::ParseFloat("", 2.5f), 2.5f);
    EXPECT_EQ(StringUtil::ParseFloat(" -1.25e2 "), -125.0f);
    EXPECT_THROW(StringUtil::ParseFloat("1,5"), Framework::FormatError);
    EXPECT_THROW(StringUtil::ParseFloat("1e99"), Framework::OverflowError);
    EXPECT_EQ(StringUtil::ParseUint("4294967295"), 4294967295u);
    // A well-formed negative number is out of range for an unsigned type, not a format error.
    EXPECT_THROW(StringUtil::ParseUint("-1"), Framework::OverflowError);
    EXPECT_EQ(StringUtil::ParseByte("255"), 255);
    EXPECT_THROW(StringUtil::ParseByte("256"), Framework::OverflowError);
}

TEST_F(StringUtilTest, ParseEnumAcceptsDefinedNumbersOnly) {
    EXPECT_EQ(StringUtil::ParseEnum<Mode>("3"), Mode::Auto);
    EXPECT_EQ(StringUtil::ParseEnum<Mode>("", Mode::On), Mode::On);
    try {
        StringUtil::ParseEnum<Mode>("2");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unknown Mode 2");
    }
    // The default covers empty text and not an undefined number.
    EXPECT_THROW(StringUtil::ParseEnum<Mode>("2", Mode::On), std::invalid_argument);
    EXPECT_THROW(StringUtil::ParseEnum<Mode>("Auto"), Framework::FormatError);
    // Unlike the number parsers, an enum without an explicit default raises on empty text.
    EXPECT_THROW(StringUtil::ParseEnum<Mode>(""), std::invalid_argument);
}

TEST_F(StringUtilTest, SplitToStrings) {
    using V = std::vector<std::string>;
    EXPECT_EQ(StringUtil::SplitToStrings("", ';'), V{});
    // One separator makes two pieces, even when both are empty; empty text makes none.
    EXPECT_EQ(StringUtil::SplitToStrings(";", ';'), (V{"", ""}));
    EXPECT_EQ(StringUtil::SplitToStrings("a;;b;", ';'), (V{"a", "", "b", ""}));
    EXPECT_EQ(StringUtil::SplitToStrings(" a ", ';'), (V{" a "}));
}

TEST_F(StringUtilTest, SplittingToNumbersStopsAtTheFirstBadPieceWithOneErrorLine) {
    struct Case {
        const char* text;
        std::vector<int> ints;
        int errors;
    };
    const std::vector<Case> cases = {
        {"1,2,3", {1, 2, 3}, 0},
        {"1,x,3", {1, 0, 0}, 1},
        {"1,2,", {1, 2, 0}, 1},
        {"  ", {0}, 1},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        log.Clear();
        // The result has one slot per piece, and slots from the bad piece on stay 0: in "1,x,3"
        // the 3 is never stored. An empty piece is bad here too, although ParseInt alone would
        // turn it into 0.
        EXPECT_EQ(StringUtil::SplitToInts(c.text, ','), c.ints) << c.text;
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors) << c.text;
    }
    log.Clear();
    StringUtil::SplitToInts("1,x,3", ',');
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "string \"1,x,3\" can't split to int[] with separator ','\nthe text is not in the expected number or format form");

    log.Clear();
    // Blank text differs by type: floats give an empty list silently, ints gave one zero and an
    // error.
    EXPECT_EQ(StringUtil::SplitToFloats("  ", ','), std::vector<float>{});
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    EXPECT_EQ(StringUtil::SplitToFloats("0.5|x|2", '|'), (std::vector<float>{0.5f, 0, 0}));
    EXPECT_EQ(log.Count(engine::LogType::Error, "can't split to float[] with separator '|'"), 1);
}

TEST_F(StringUtilTest, ConvertToStringJoinsWithOneSeparator) {
    EXPECT_EQ(StringUtil::ConvertToString(std::vector<int>{1, 2, 3}, ','), "1,2,3");
    EXPECT_EQ(StringUtil::ConvertToString(std::vector<int>{}, ','), "");
    EXPECT_EQ(StringUtil::ConvertToString(std::list<int>{-4}, ','), "-4");
    EXPECT_EQ(StringUtil::ConvertToString(std::vector<float>{0.1f, 2.0f, 1.5f}, ';'), "0.1;2;1.5");
    EXPECT_EQ(StringUtil::ConvertToString(std::list<float>{}, ';'), "");
    EXPECT_EQ(StringUtil::ConvertToString(std::vector<std::string>{"a", "", "b"}, '|'), "a||b");
    // A null pointer becomes an empty piece, so the positions of the others are kept.
    std::vector<std::shared_ptr<int>> objects{std::make_shared<int>(1), nullptr, std::make_shared<int>(3)};
    EXPECT_EQ(StringUtil::ConvertToString(objects, ','), "1,,3");
}

TEST_F(StringUtilTest, MeasurementsAndTestsCountUtf16Units) {
    EXPECT_TRUE(StringUtil::IsEmpty(""));
    EXPECT_TRUE(StringUtil::IsEmpty(" \t\r\n"));
    EXPECT_TRUE(StringUtil::IsEmpty("\u3000\u00A0"));
    EXPECT_FALSE(StringUtil::IsEmpty(" x "));

    EXPECT_TRUE(StringUtil::IsChinese("abc中"));
    // U+9FA6 lies just outside the accepted range.
    EXPECT_FALSE(StringUtil::IsChinese("abc\u9FA6"));
    EXPECT_EQ(StringUtil::GetChineseCharNum("中文a"), 2);

    // Units above U+0080 count 2 and the others 1, so this is 1 + 1 + 2. U+0080 itself still
    // counts 1.
    EXPECT_EQ(StringUtil::GetLength("ab中"), 4);
    EXPECT_EQ(StringUtil::GetLength("\u0080"), 1);
    EXPECT_EQ(StringUtil::GetLength("\U0001F600"), 4);  // two surrogate units, each above U+0080
    EXPECT_EQ(StringUtil::GetLength(""), 0);

    EXPECT_EQ(StringUtil::GetFirstInt("abc"), -1);
    EXPECT_EQ(StringUtil::GetFirstInt("x007y8"), 7);
    // Takes the first run of digits; the minus sign is skipped and does not make the result
    // negative.
    EXPECT_EQ(StringUtil::GetFirstInt("ab-12cd3"), 12);
    EXPECT_THROW(StringUtil::GetFirstInt("a99999999999"), Framework::OverflowError);

    EXPECT_EQ(StringUtil::removeNonBmpUnicode("a\U0001F600b中"), "ab中");
    EXPECT_EQ(StringUtil::ChangeFirstLetterToUpper(""), "");
    EXPECT_EQ(StringUtil::ChangeFirstLetterToUpper("hello"), "Hello");
    EXPECT_EQ(StringUtil::ChangeFirstLetterToUpper("élan"), "Élan");
    EXPECT_EQ(StringUtil::ChangeFirstLetterToUpper("中a"), "中a");

    const int n = 5;
    // The type is spelled out because it cannot be deduced from nullptr.
    EXPECT_EQ(StringUtil::ToStringSafe<int>(nullptr), "");
    EXPECT_EQ(StringUtil::ToStringSafe(&n), "5");
}

TEST_F(StringUtilTest, FormatStringNumbersEveryBrace) {
    EXPECT_EQ(StringUtil::FormatString("Level {} of {}", {"3", "10"}), "Level 3 of 10");
    EXPECT_EQ(StringUtil::FormatString("no braces", {}), "no braces");
    // After the placeholder is numbered, the doubled closing brace is an escape for one literal
    // brace.
    EXPECT_EQ(StringUtil::FormatString("{}}}", {"a"}), "a}");
    EXPECT_THROW(StringUtil::FormatString("{} {}", {"only one"}), Framework::FormatError);
    // Numbering also hits the doubled opening brace, so it cannot serve as an escape. Two
    // arguments are passed so that the error comes from the form and not from a missing value.
    EXPECT_THROW(StringUtil::FormatString("{{}}", {"a", "b"}), Framework::FormatError);
}

TEST_F(StringUtilTest, GenerateStringGivesLettersAndDigits) {
    EXPECT_EQ(StringUtil::GenerateString(0), "");
    EXPECT_EQ(StringUtil::GenerateString(-3), "");
    const std::string code = StringUtil::GenerateString(200);
    ASSERT_EQ(code.size(), 200u);
    std::set<char> seen(code.begin(), code.end());
    for (char c : code) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
    // The text is random, so just its alphabet and a loose spread are checked: 200 draws from up
    // to 36 characters will practically always show more than 10.
    EXPECT_GT(seen.size(), 10u);
}

TEST_F(StringUtilTest, Base64) {
    // The last input is built with an explicit length because it begins with a zero byte.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff", 2), "AP8="},
    };
    for (const auto& [raw, text] : vectors) {
        EXPECT_EQ(StringUtil::ToBase64(raw), text);
        EXPECT_EQ(StringUtil::FromBase64(text), raw);
    }
    // In turn: a wrong length, too much padding, a foreign character, padding in the middle of the
    // text, and padding before data.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm=v"}) {
        EXPECT_THROW(StringUtil::FromBase64(bad), std::invalid_argument) << bad;
    }
}

TEST_F(StringUtilTest, SerializeRoundTripsAKnownRecordType) {
    const Record r{"knight", 7, {0.5f, 2}};
    const std::optional<std::string> text = StringUtil::Serialize(r);
    ASSERT_TRUE(text);
    // The JSON library sorts object keys, so level comes before name whatever the declaration
    // order, and it writes the float 2 as 2.0.
    EXPECT_EQ(StringUtil::FromBase64(*text), R"({"level":7,"name":"knight","weights":[0.5,2.0]})");
    EXPECT_EQ(StringUtil::Desrialize<Record>(*text, false), r);

    EXPECT_EQ(StringUtil::Serialize<Record>(nullptr), std::nullopt);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "The serialize obj is null."), 1);
    EXPECT_EQ(StringUtil::Desrialize<Record>("", false), std::nullopt);
    // A JSON null is an absent record, not a failure, so nothing is raised even with the flag off.
    EXPECT_EQ(StringUtil::Desrialize<Record>(StringUtil::ToBase64("null"), false), std::nullopt);
}

TEST_F(StringUtilTest, DesrializeFailuresRaiseOrLogByTheFlag) {
    const std::string other = *StringUtil::Serialize(Other{4});
    // One input for each stage that can fail: decoding the Base64, parsing the JSON, and filling
    // the record, where valid JSON lacks its fields.
    const std::vector<std::string> bad = {"%%% not base64", StringUtil::ToBase64("{broken"), other};
    for (const auto& text : bad) {
        EXPECT_THROW(StringUtil::Desrialize<Record>(text, false), std::exception) << text;
        // Cleared for each input so that the count of 1 belongs to this call alone.
        log.Clear();
        EXPECT_EQ(StringUtil::Desrialize<Record>(text, true), std::nullopt) << text;
        EXPECT_EQ(log.Count(engine::LogType::Error, "Deserialize fail, reason: "), 1) << text;
    }
}
