/*
 * Pins the exact results of small value, text and lookup helpers by comparing them with literals
 * worked out by hand. A number is split into a whole part and a scaled remainder, put through
 * arithmetic and joined again, with the limits where joining must throw. Colour texts, type names
 * and the stored forms of bits and dictionaries follow, with good and rejected input side by side.
 * The tests build their own values and need no order among themselves, though the type
 * registration in one of them goes to the engine and not to a local object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ColorUtil.h"
#include "core/ComplexValue.h"
#include "core/DirtyWordFilter.h"
#include "core/ReflectionUtil.h"
#include "core/Serialization.h"

namespace {

using Framework::ComplexValue;

TEST(ComplexValue, FromIntegers) {
    struct Case {
        int value;
        int integerValue;
        float decimalValue;
        std::string text;
        bool percentage;
    };
    // With the usual divisors 1000 and 100, 12345 gives 12345 / 1000 = 12 and a remainder of 345 /
    // 100 = 3.45. The row for -1500 shows that both parts keep the sign and that a negative
    // remainder does not count as a percentage.
    const std::vector<Case> cases = {
        {12345, 12, 3.45f, "345%", true},
        {12000, 12, 0.0f, "12", false},
        {-1500, -1, -5.0f, "-1", false},
        {999, 0, 9.99f, "999%", true},
        {0, 0, 0.0f, "0", false},
    };
    for (const auto& c : cases) {
        const ComplexValue v(c.value);
        EXPECT_EQ(v.IntegerValue(), c.integerValue) << c.value;
        EXPECT_FLOAT_EQ(v.DecimalValue(), c.decimalValue) << c.value;
        EXPECT_EQ(v.ToString(), c.text) << c.value;
        EXPECT_EQ(v.IsPercentage(), c.percentage) << c.value;
        EXPECT_EQ(v.ToInt(), c.value) << c.value;  // a value made from an integer gives it back
        EXPECT_EQ(v.GetHashCode(), c.value) << c.value;
    }
    // Own divisors work the same way: 12345 / 100 = 123, and the remaining 45 / 10 = 4.5. ToInt
    // reverses it as 123 * 100 + 4.5 * 10.
    const ComplexValue custom(12345, 100, 10);
    EXPECT_EQ(custom.IntegerValue(), 123);
    EXPECT_FLOAT_EQ(custom.DecimalValue(), 4.5f);
    EXPECT_EQ(custom.ToInt(), 12345);
}

TEST(ComplexValue, Arithmetic) {
    const ComplexValue a(12345);
    const ComplexValue b(2500, 10000, 10);  // 0 whole, 250
    // The parts are added separately with no carry, so 3.45 + 250 stays 253.45 beside a whole part
    // of 12. The sum has the larger of each pair of divisors.
    const ComplexValue sum = a + b;
    EXPECT_EQ(sum.integerValue, 12);
    EXPECT_FLOAT_EQ(sum.decimalValue, 253.45f);
    EXPECT_EQ(sum.integerDivisor, 10000);
    EXPECT_EQ(sum.decimalDivisor, 100);
    const ComplexValue diff = a - ComplexValue(1100);
    EXPECT_EQ(diff.integerValue, 11);
    EXPECT_FLOAT_EQ(diff.decimalValue, 2.45f);

    const ComplexValue neg = -a;
    EXPECT_EQ(neg.integerValue, -12);
    EXPECT_FLOAT_EQ(neg.decimalValue, -3.45f);
    EXPECT_EQ(neg.integerDivisor, 1000);

    // Both parts are scaled on their own: 12 * 1.5 = 18 and 3.45 * 1.5 = 5.175.
    const ComplexValue scaled = a * 1.5f;
    EXPECT_EQ(scaled.integerValue, 18);
    EXPECT_FLOAT_EQ(scaled.decimalValue, 5.175f);
    EXPECT_EQ((0.5f * ComplexValue(-3000)).integerValue, -1);  // truncated toward zero
    const ComplexValue halved = ComplexValue(7000) / 2.0f;
    EXPECT_EQ(halved.integerValue, 3);

    // Equality ignores the divisors.
    EXPECT_EQ(ComplexValue(12345), ComplexValue(123450, 10000, 1000) * 1.0f + ComplexValue(0) - ComplexValue(0));
    EXPECT_TRUE(ComplexValue(5000).Equals(ComplexValue(50, 10, 100)));
    EXPECT_NE(ComplexValue(5000), ComplexValue(5001));
}

TEST(ComplexValue, OverflowAndDivisors) {
    ComplexValue v(0);
    // 10 * 100 reaches the whole divisor 1000, so joining would change the whole part. 9.99 * 100
    // = 999 is the largest remainder that still fits.
    v.decimalValue = 10;  // with divisors 1000 and 100 the percentage spills into the whole part
    try {
        v.ToInt();
        FAIL() << "no overflow";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ(e.what(), "the percent=10 convert to int will cause overflow !!!");
    }
    EXPECT_THROW(v.GetHashCode(), std::overflow_error);
    v.decimalValue = 9.99f;
    EXPECT_EQ(v.ToInt(), 999);

    EXPECT_THROW(ComplexValue(2147483647, 1, 100) + ComplexValue(1, 1, 100), std::overflow_error);
    EXPECT_THROW(ComplexValue(2000000000, 1, 100) * 4.0f, std::overflow_error);
    // Dividing by zero is reported as an overflow of the result, whereas a zero divisor given to
    // the constructor is a domain error.
    EXPECT_THROW(ComplexValue(5000) / 0.0f, std::overflow_error);
    EXPECT_THROW(ComplexValue(5, 0, 100), std::domain_error);

    // A default value has zero divisors; Reset repairs them.
    ComplexValue empty;
    EXPECT_EQ(empty.integerDivisor, 0);
    empty.Reset(12345);
    EXPECT_EQ(empty.integerDivisor, 1000);
    EXPECT_EQ(empty.decimalDivisor, 100);
    EXPECT_EQ(empty.ToInt(), 12345);
    // Two arguments are the divisors, not a value. Reset keeps them when they are not zero: 1234 /
    // 100 = 12 and 34 / 10 = 3.4.
    ComplexValue kept(100, 10);
    kept.Reset(1234);
    EXPECT_EQ(kept.integerValue, 12);
    EXPECT_FLOAT_EQ(kept.decimalValue, 3.4f);
}

TEST(ColorUtil, ParseColor) {
    struct Case {
        std::string text;
        engine::Color color;
    };
    // A short form doubles each digit, so the 8 in #F80 means 0x88 = 136, not 0x80.
    const float c88 = 0x88 / 255.0f;
    const std::vector<Case> cases = {
        {"#F80", {1, c88, 0, 1}},
        {"#ff8800", {1, c88, 0, 1}},
        {"#F808", {1, c88, 0, c88}},
        {"#FF880080", {1, c88, 0, 128 / 255.0f}},
        {"red", {1, 0, 0, 1}},
        {"Teal", {0, 128 / 255.0f, 128 / 255.0f, 1}},
        // Rejected texts give transparent black.
        {"#12", engine::Color::Clear()},
        {"#GG0000", engine::Color::Clear()},
        {"#1234567", engine::Color::Clear()},
        {"FF0000", engine::Color::Clear()},
        {"", engine::Color::Clear()},
        {"#", engine::Color::Clear()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Framework::ColorUtil::ParseColor(c.text), c.color) << c.text;
    }
    engine::Color untouched = engine::Color::White();
    EXPECT_FALSE(Framework::ColorUtil::TryParseHtmlString("nope", untouched));
    EXPECT_EQ(untouched, engine::Color::White());
}

TEST(ReflectionUtil, CreatesByQualifiedNameOnly) {
    engine::RegisterType<Framework::DirtyWordFilter>();
    // Registered so that the last check concerns a known type: that one throws, while an unknown
    // name gives null.
    engine::RegisterType<Framework::ColorUtil>();
    auto made = Framework::ReflectionUtil::CreateInstance("Framework.DirtyWordFilter");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<Framework::DirtyWordFilter*>(made.get()), nullptr);
    EXPECT_EQ(Framework::ReflectionUtil::CreateInstance("DirtyWordFilter"), nullptr);
    EXPECT_EQ(Framework::ReflectionUtil::CreateInstance("Framework.NoSuchType"), nullptr);
    EXPECT_THROW(Framework::ReflectionUtil::CreateInstance("Framework.ColorUtil"), std::invalid_argument);
}

TEST(Serialization, BitArrayAsFlagsText) {
    // The text is written with the highest bit first, so bit 0 is the last character.
    Framework::SerializationBitArray stored({true, false, false});  // bit 0 set
    stored.OnBeforeSerialize();
    EXPECT_EQ(stored.flags, "001");

    Framework::SerializationBitArray loaded;
    loaded.flags = stored.flags;
    loaded.OnAfterDeserialize();
    EXPECT_EQ(loaded.ToBitArray(), stored.ToBitArray());

    loaded.flags = "1x0";  // anything but '1' clears
    loaded.OnAfterDeserialize();
    EXPECT_EQ(loaded.ToBitArray(), (std::vector<bool>{false, false, true}));
}

TEST(Serialization, DictionaryAsParallelLists) {
    Framework::Serialization<std::string, int> stored({{"a", 1}, {"b", 2}, {"c", 3}});
    stored.OnBeforeSerialize();
    ASSERT_EQ(stored.keys.size(), 3u);
    ASSERT_EQ(stored.values.size(), 3u);
    // Pairs are matched by position because an unordered map promises no key order.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stored.ToDictionary().at(stored.keys[i]), stored.values[i]);
    }

    Framework::Serialization<std::string, int> loaded;
    loaded.keys = {"x", "y", "z"};
    // One value short: the surplus key z is dropped without an error.
    loaded.values = {7, 8};
    loaded.OnAfterDeserialize();
    EXPECT_EQ(loaded.ToDictionary(), (std::unordered_map<std::string, int>{{"x", 7}, {"y", 8}}));

    loaded.keys = {"k", "k"};
    loaded.values = {1, 2};
    EXPECT_THROW(loaded.OnAfterDeserialize(), std::invalid_argument);
    EXPECT_EQ(loaded.ToDictionary().size(), 2u);  // the last good dictionary stays

    const Framework::Serialization<int> list({4, 5});
    EXPECT_EQ(list.ToList(), (std::vector<int>{4, 5}));
}

}  // namespace
