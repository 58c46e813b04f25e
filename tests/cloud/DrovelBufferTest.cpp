// The SDK record format: the bytes of each kind, lenient reads at the end, the failures, counts
// larger than the bytes, and random bytes into a decoder under the sanitizers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cloud/DrovelBuffer.h"
#include "cloud/HalvaneTypes.h"

namespace {

using namespace Halvane;
using Bytes = std::vector<std::uint8_t>;

// Pins the record format down to single bytes: numbers go high byte first, enumerations take four
// bytes, and texts, byte arrays, lists and maps follow a four-byte count. The small record classes
// write and read their fields in one fixed order, and Encode and Decode run those methods and
// report a codec error as false. Tests that call the writer or reader directly see the same errors
// as exceptions. From there the cases move on to input that ends early, counts that are too large,
// types the format lacks, and random bytes.
class Inner : public DrovelBufferBase {
    KIV_TYPE(Inner, DrovelBufferBase, "KivTest.Cloud.Inner")
    std::int32_t a = 0;
    std::string s;
    void WriteTo(DrovelBufferWriter& w) const override {
        w.Write(a);
        w.Write(s);
    }
    void ReadFrom(DrovelBufferReader& r) override {
        r.Read(a);
        r.Read(s);
    }
};

// One field of every kind, nested records and containers included.
class Outer : public DrovelBufferBase {
    KIV_TYPE(Outer, DrovelBufferBase, "KivTest.Cloud.Outer")
    bool flag = false;
    std::uint8_t b = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    ErrorCode code = ErrorCode::Success;
    std::string text;
    Bytes bytes;
    // Set from the start because a null nested record writes and reads no bytes at all; decoding
    // fills the record that is already there.
    std::shared_ptr<Inner> inner = std::make_shared<Inner>();
    std::vector<std::uint16_t> u16s;
    std::vector<std::uint32_t> u32s;
    std::vector<std::shared_ptr<Inner>> inners;
    std::map<std::string, std::int32_t> map;

    // The bytes carry no field names or type marks, so ReadFrom must take the fields in exactly
    // this order. A field added in one method only would shift everything behind it, and the
    // offset worked out in the oversize-count test depends on this order too.
    void WriteTo(DrovelBufferWriter& w) const override {
        w.Write(flag);
        w.Write(b);
        w.Write(i16);
        w.Write(u16);
        w.Write(i32);
        w.Write(u32);
        w.Write(i64);
        w.Write(u64);
        w.Write(code);
        w.Write(text);
        w.Write(bytes);
        w.Write(inner);
        w.Write(u16s);
        w.Write(u32s);
        w.Write(inners);
        w.Write(map);
    }
    void ReadFrom(DrovelBufferReader& r) override {
        r.Read(flag);
        r.Read(b);
        r.Read(i16);
        r.Read(u16);
        r.Read(i32);
        r.Read(u32);
        r.Read(i64);
        r.Read(u64);
        r.Read(code);
        r.Read(text);
        r.Read(bytes);
        r.Read(inner);
        r.ReadList(u16s);
        r.ReadList(u32s);
        r.ReadList(inners);
        r.ReadMap(map);
    }
};

// A record of one string and one boolean after it, for the lenient-read cases.
class Pair : public DrovelBufferBase {
    KIV_TYPE(Pair, DrovelBufferBase, "KivTest.Cloud.Pair")
    std::string name;
    std::int32_t number = 0;
    // Comes last so that short input shows the difference: at the end of the bytes a boolean turns
    // false, while a text or a number keeps its old value.
    bool on = false;
    void WriteTo(DrovelBufferWriter& w) const override {
        w.Write(name);
        w.Write(number);
        w.Write(on);
    }
    void ReadFrom(DrovelBufferReader& r) override {
        r.Read(name);
        r.Read(number);
        r.Read(on);
    }
};

// Each call gets a fresh writer, so the result holds only what the function wrote.
Bytes Written(const std::function<void(DrovelBufferWriter&)>& f) {
    DrovelBufferWriter w;
    f(w);
    return w.GetBufferData();
}

TEST(DrovelBufferTest, BytesOfEachKind) {
    struct Case {
        const char* name;
        std::function<void(DrovelBufferWriter&)> write;
        Bytes expected;
    };
    const std::vector<std::uint16_t> u16s{1, 0xABCD};
    const std::vector<std::uint32_t> u32s{0x01020304};
    const std::map<std::string, std::int32_t> map{{"a", 1}};
    // Counts are in bytes, not characters: "h" followed by a two-byte character gives a count of
    // 3. A null text is written like an empty one, as a count of 0, while a null nested record
    // leaves nothing behind. A null list with a given count writes just that count, here 3, with
    // no elements after it. Where a count is passed along with a list or a byte array, only that
    // many leading elements are written.
    const Case cases[] = {
        {"true", [](auto& w) { w.Write(true); }, {1}},
        {"false", [](auto& w) { w.Write(false); }, {0}},
        {"byte", [](auto& w) { w.Write(std::uint8_t{0xFE}); }, {0xFE}},
        {"i16", [](auto& w) { w.Write(std::int16_t{-2}); }, {0xFF, 0xFE}},
        {"u16", [](auto& w) { w.Write(std::uint16_t{0x1234}); }, {0x12, 0x34}},
        {"i32", [](auto& w) { w.Write(std::int32_t{-1}); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"u32", [](auto& w) { w.Write(std::uint32_t{0x01020304}); }, {1, 2, 3, 4}},
        {"i64", [](auto& w) { w.Write(std::int64_t{0x0102030405060708}); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"u64", [](auto& w) { w.Write(std::uint64_t{0xFFFFFFFFFFFFFFFE}); }, {255, 255, 255, 255, 255, 255, 255, 254}},
        {"enumeration", [](auto& w) { w.Write(ErrorCode::NoConnection); }, {0, 0, 0, 200}},
        {"string", [](auto& w) { w.Write(std::string("h\xC3\xA9")); }, {0, 0, 0, 3, 'h', 0xC3, 0xA9}},
        {"empty string", [](auto& w) { w.Write(std::string()); }, {0, 0, 0, 0}},
        {"null string", [](auto& w) { w.Write(static_cast<const char*>(nullptr)); }, {0, 0, 0, 0}},
        {"bytes", [](auto& w) { w.Write(Bytes{9, 8}); }, {0, 0, 0, 2, 9, 8}},
        {"first bytes", [](auto& w) { w.Write(Bytes{9, 8, 7}, 1); }, {0, 0, 0, 1, 9}},
        {"null nested record", [](auto& w) { w.Write(std::shared_ptr<Inner>()); }, {}},
        {"nested record",
         [](auto& w) {
             // A nested record has no length or marker of its own. Its fields follow directly: 5
             // in four bytes, then a count of 0 for the empty text.
             auto in = std::make_shared<Inner>();
             in->a = 5;
             w.Write(in);
         },
         {0, 0, 0, 5, 0, 0, 0, 0}},
        {"u16 list", [&](auto& w) { w.Write(u16s); }, {0, 0, 0, 2, 0, 1, 0xAB, 0xCD}},
        {"u32 list", [&](auto& w) { w.Write(u32s); }, {0, 0, 0, 1, 1, 2, 3, 4}},
        {"null list with a count", [](auto& w) { w.Write(static_cast<const std::vector<std::int32_t>*>(nullptr), 3); },
         {0, 0, 0, 3}},
        {"first list elements", [&](auto& w) { w.Write(&u16s, 1); }, {0, 0, 0, 1, 0, 1}},
        {"map", [&](auto& w) { w.Write(map); }, {0, 0, 0, 1, 0, 0, 0, 1, 'a', 0, 0, 0, 1}},
        {"action prefix",
         [](auto& w) {
             // An action is its number in four bytes, so 0x0102 becomes 0, 0, 1, 2 in front of
             // whatever follows.
             Action a(0x0102);
             ASSERT_TRUE(a.Encode(&w));
         },
         {0, 0, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;

    // The constructor takes the reason last, but in the bytes it comes second: code 3, then the
    // text "x", then 7 and -1.
    Result r(ErrorCode::Timeout, 7, -1, "x");
    Bytes encoded;
    ASSERT_TRUE(r.Encode(encoded));
    EXPECT_EQ(encoded, (Bytes{0, 0, 0, 3, 0, 0, 0, 1, 'x', 0, 0, 0, 7, 255, 255, 255, 255}));
}

// The values sit where a wrong sign or width would show: 65000 does not fit a signed 16-bit
// number, 4000000000 does not fit a signed 32-bit one, -(1 << 40) needs more than 32 bits, and the
// last number has its top bit set.
TEST(DrovelBufferTest, EveryKindRoundTrips) {
    Outer out;
    out.flag = true;
    out.b = 200;
    out.i16 = -300;
    out.u16 = 65000;
    out.i32 = -70000;
    out.u32 = 4000000000u;
    out.i64 = -(std::int64_t{1} << 40);
    out.u64 = (std::uint64_t{1} << 63) + 5;
    out.code = ErrorCode::Others;
    out.text = "text";
    out.bytes = {1, 2, 3};
    out.inner->a = 9;
    out.inner->s = "in";
    out.u16s = {7, 65535};
    out.u32s = {1, 4294967295u};
    out.inners = {std::make_shared<Inner>(), std::make_shared<Inner>()};
    out.inners[1]->s = "second";
    out.map = {{"x", 1}, {"y", -2}};
    Bytes bytes;
    ASSERT_TRUE(out.Encode(bytes));

    Outer in;
    ASSERT_TRUE(in.Decode(bytes));
    Bytes again;
    ASSERT_TRUE(in.Encode(again));
    // Encoding the decoded record again compares all written fields at once, without an equality
    // operator for the class.
    EXPECT_EQ(again, bytes);
    // A field that both methods left out would still give equal bytes, so a few fields are also
    // compared directly.
    EXPECT_EQ(in.u64, out.u64);
    EXPECT_EQ(in.inners.size(), 2u);
    EXPECT_EQ(in.inners[1]->s, "second");
    EXPECT_EQ(in.map.at("y"), -2);
}

// Input that ends exactly between two fields is accepted: the remaining fields keep their values,
// except booleans, which turn false. Input that ends inside a value is an error. After the text
// "n", no further bytes leave number at 42 and succeed, while two further bytes are too few for
// its four and make Decode return false.
TEST(DrovelBufferTest, LenientReads) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::string name_;
        std::int32_t number;
        bool on;
    };
    // Each decodes into a Pair that holds ("old", 42, true).
    const Case cases[] = {
        {"no bytes: fields stay, the boolean turns false", {}, true, "old", 42, false},
        {"an empty string keeps the old text", {0, 0, 0, 0, 0, 0, 0, 5, 1}, true, "old", 5, true},
        {"a negative count keeps the old text", {255, 255, 255, 255}, true, "old", 42, false},
        {"cut at a field boundary", {0, 0, 0, 1, 'n'}, true, "n", 42, false},
        {"any non-zero byte is true", {0, 0, 0, 1, 'n', 0, 0, 0, 1, 0x80}, true, "n", 1, true},
        {"cut inside a value: fails, earlier fields stay", {0, 0, 0, 1, 'n', 0, 0}, false, "n", 42, true},
        {"cut inside a count", {0, 0}, false, "old", 42, true},
        {"cut inside a text", {0, 0, 0, 4, 'a', 'b'}, false, "old", 42, true},
    };
    // In the failing rows the boolean is still true, which shows that reading stopped at the error
    // and never reached the last field.
    for (const Case& c : cases) {
        Pair p;
        p.name = "old";
        p.number = 42;
        p.on = true;
        EXPECT_EQ(p.Decode(c.bytes), c.ok) << c.name;
        EXPECT_EQ(p.name, c.name_) << c.name;
        EXPECT_EQ(p.number, c.number) << c.name;
        EXPECT_EQ(p.on, c.on) << c.name;
    }

    // A list is cleared even when its count is 0.
    Outer o;
    o.u16s = {1, 2};
    DrovelBufferReader r(Bytes{0, 0, 0, 0});
    r.ReadList(o.u16s);
    EXPECT_TRUE(o.u16s.empty());

    // A map with a count below 1 stays as it was.
    std::map<std::string, std::int32_t> m{{"keep", 1}};
    DrovelBufferReader rm(Bytes{0, 0, 0, 0});
    EXPECT_FALSE(rm.ReadMap(m));
    EXPECT_EQ(m.size(), 1u);

    // A missing nested record reads nothing: the next field's bytes go to the nested record of a
    // record that does have one.
    Outer holder;
    // Without the nested record the encoding is 8 bytes shorter, as its number and the count of
    // its empty text are gone.
    holder.inner.reset();
    Bytes enc;
    ASSERT_TRUE(holder.Encode(enc));
    Outer reader;
    reader.u16s = {5};
    // The nested record of the reader takes the 8 bytes meant for the counts of u16s and u32s.
    // u16s then gets the count of inners, u32s gets the count of the map, and the last two reads
    // find the end of the bytes. The result is a success although the fields have slipped.
    ASSERT_TRUE(reader.Decode(enc));
    EXPECT_TRUE(reader.u16s.empty());  // the bytes moved along: all lists read as counts of 0

    // ReadArray: copies only into a larger destination; the count is consumed either way.
    std::uint8_t dest[3] = {};
    // The first array has 2 bytes and fits the destination of 3. The second has 3, which is not
    // fewer than the room, so nothing is copied and 0 is returned. Its bytes are not skipped
    // either: the position is 4 + 2 + 4 = 10, just behind the second count.
    DrovelBufferReader ra(Bytes{0, 0, 0, 2, 7, 8, 0, 0, 0, 3, 1, 2, 3});
    EXPECT_EQ(ra.ReadArray(dest, sizeof dest), 2);
    EXPECT_EQ(dest[1], 8);
    EXPECT_EQ(ra.ReadArray(dest, sizeof dest), 0);
    EXPECT_EQ(ra.Position(), 10);
}

TEST(DrovelBufferTest, UnsupportedTypesAndBadCountsFail) {
    DrovelBufferWriter w;
    try {
        w.WriteObject(1.5f);
        FAIL() << "a float went through";
    } catch (const DrovelCodecError& e) {
        EXPECT_STREQ(e.what(), "write object error: unsupport type. 1.5\n");
    }
    // Write accepts a null nested record and lists, as the byte table shows, but WriteObject
    // refuses both.
    EXPECT_THROW(w.WriteObject(std::shared_ptr<Inner>()), DrovelCodecError);
    EXPECT_THROW(w.WriteObject(std::vector<std::int32_t>{1}), DrovelCodecError);
    const std::vector<std::int32_t> two{1, 2};
    // A count above the number of elements is an error when there is a list, unlike the null list,
    // where the bare count is written.
    EXPECT_THROW(w.Write(&two, 3), DrovelCodecError);
    EXPECT_THROW(w.Write(Bytes{1}, 2), DrovelCodecError);

    DrovelBufferReader r(Bytes{0, 0, 0, 0});
    float f = 0;
    try {
        r.ReadObject(f);
        FAIL() << "a float was read";
    } catch (const DrovelCodecError& e) {
        EXPECT_STREQ(e.what(), "read object error: unsupport type:float value:0");
    }

    // A record with a list of floats reports failure, and gives no bytes.
    struct Floats : DrovelBufferBase {
        std::vector<float> values{1.0f};
        void WriteTo(DrovelBufferWriter& out) const override { out.Write(values); }
        void ReadFrom(DrovelBufferReader&) override {}
    } floats;
    // Starts with one byte, so finding it empty afterwards proves that a failed Encode clears its
    // output.
    Bytes bytes{1};
    EXPECT_FALSE(floats.Encode(bytes));
    EXPECT_TRUE(bytes.empty());
    // A nested record that fails fails the record around it.
    struct Holder : DrovelBufferBase {
        // A plain pointer that owns nothing; the record it points to must outlive the call to
        // Encode.
        const DrovelBufferBase* nested = nullptr;
        void WriteTo(DrovelBufferWriter& out) const override { out.Write(nested); }
        void ReadFrom(DrovelBufferReader&) override {}
    } holder;
    holder.nested = &floats;
    EXPECT_FALSE(holder.Encode(bytes));
    EXPECT_FALSE(holder.Encode(static_cast<DrovelBufferWriter*>(nullptr)));
}

TEST(DrovelBufferTest, CountsLargerThanTheBytesLeftFail) {
    // The count is 2147483647, the largest a signed 32-bit number can hold, with three bytes
    // behind it. It has to be refused as a codec error before memory is set aside for it, since a
    // failed allocation would throw another type and fail the test.
    const Bytes huge{0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    struct Case {
        const char* name;
        std::function<void(DrovelBufferReader&)> read;
    };
    const Case cases[] = {
        {"string", [](auto& r) { std::string s; r.Read(s); }},
        {"bytes", [](auto& r) { Bytes b; r.Read(b); }},
        {"list", [](auto& r) { std::vector<std::shared_ptr<Inner>> l; r.ReadList(l); }},
        {"map", [](auto& r) { std::map<std::int32_t, std::int32_t> m; r.ReadMap(m); }},
    };
    for (const Case& c : cases) {
        DrovelBufferReader r(huge);
        EXPECT_THROW(c.read(r), DrovelCodecError) << c.name;
    }
    std::uint8_t dest[16];
    // The destination has plenty of room, so the failure comes from the input alone: 4 bytes
    // announced and 3 left.
    DrovelBufferReader ra(Bytes{0, 0, 0, 4, 1, 2, 3});
    EXPECT_THROW(ra.ReadArray(dest, sizeof dest), DrovelCodecError);
    // A nested record whose count is too large fails its container's decode.
    Outer o;
    Bytes enc;
    ASSERT_TRUE(o.Encode(enc));
    // The sizes of the fields in front of the nested record, 42 in all. The text and the byte
    // array are empty in this record and add only their counts of four bytes each.
    const std::size_t innerAt = 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 4 + 4;
    // The nested number fills bytes 42 to 45, so byte 46 is the high byte of the text count.
    // Setting it to 0x10 turns the count from 0 into 268435456.
    enc[innerAt + 4] = 0x10;  // the inner text's count now runs past the end
    EXPECT_FALSE(o.Decode(enc));
}

TEST(DrovelBufferTest, EnumerationInstancesAndHelpers) {
    // Holds exactly three enumerations of four bytes, 16, 1 and 5, so the fourth read below meets
    // the end.
    DrovelBufferReader r(Bytes{0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 5});
    TreeNodeTag tag{};
    r.ReadObject(tag);
    EXPECT_EQ(static_cast<std::int32_t>(tag), 16);
    TreeNodeType type{};
    r.ReadObject(type);
    EXPECT_EQ(static_cast<std::int32_t>(type), 1);
    TokenType token{};
    r.ReadObject(token);
    EXPECT_EQ(token, TokenType::PfKey);
    ChannelType untouched = ChannelType::Guest;
    r.ReadObject(untouched);  // at the end: unchanged
    EXPECT_EQ(untouched, ChannelType::Guest);
    EXPECT_EQ(static_cast<std::int32_t>(BasicClassTypeUtil::CreateObject<LockStepErrorCode>()), 0);
    EXPECT_EQ(BasicClassTypeUtil::CreateObject<std::string>(), "");
    // A list of records needs real elements to read into, because reading into a null one would
    // take no bytes.
    EXPECT_NE(BasicClassTypeUtil::CreateListItem<std::vector<std::shared_ptr<Inner>>>(), nullptr);

    EXPECT_EQ(ByteConverter::ReverseEndian(std::uint32_t{0x01020304}), 0x04030201u);
    EXPECT_EQ(ByteConverter::ReverseEndian(std::int16_t{0x0102}), std::int16_t{0x0201});

    DrovelBufferWriter w(4);
    w.Write(std::int64_t{1});
    EXPECT_EQ(w.Capacity(), 24u);  // (4 + 8) × 2
    // 8 of the 24 bytes are in use, and the text with its count needs 24 more. Growing in two
    // steps would give another result: the count alone would still fit, and the 20 bytes after it
    // would then lead to (24 + 20) × 2 = 88 instead of 96.
    w.Write(std::string(20, 'x'));
    EXPECT_EQ(w.Capacity(), 24u * 2 + 48u);  // room for the text and its count at once: (24 + 24) × 2
}

// Random bytes, and random cuts and flips of a valid encoding, never crash or read out of bounds.
TEST(DrovelBufferTest, RandomBytesIntoDecode) {
    // The fixed seed makes each run use the same inputs, so a failure can be repeated.
    std::mt19937 rng(31);
    Outer sample;
    sample.text = "sample";
    sample.inners = {std::make_shared<Inner>()};
    sample.map = {{"k", 3}};
    sample.u32s = {1, 2, 3};
    Bytes valid;
    ASSERT_TRUE(sample.Encode(valid));
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        Bytes bytes;
        // Even rounds use pure noise of 0 to 95 bytes. Odd rounds start from a valid encoding,
        // which gets past the first fields far more often and reaches the nested records and
        // lists.
        if (i % 2 == 0) {
            bytes.resize(rng() % 96);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        } else {
            bytes = valid;
            // The added 1 lets the full length come up as well as every shorter one.
            bytes.resize(rng() % (valid.size() + 1));
            // An empty input is left alone, as the remainder by a size of 0 would be undefined.
            for (int flips = 0; flips < 3 && !bytes.empty(); ++flips) {
                bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
            }
        }
        Outer o;
        decoded += o.Decode(bytes) ? 1 : 0;
        Result res;
        // The outcome does not matter here; the call only has to return without throwing or
        // reading outside the bytes.
        res.Decode(bytes);
    }
    // Shows that some inputs were read through to the end, so the loop did not just test early
    // failures.
    EXPECT_GT(decoded, 0);
}

}  // namespace
