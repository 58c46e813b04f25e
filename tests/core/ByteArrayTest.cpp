/*
 * Pins down the binary format and the limits of the byte array: little-endian numbers, two-byte
 * length prefixes, and the exact text of its errors. Three quantities matter throughout: the
 * position where the next read or write happens, the length up to which bytes are valid, and the
 * maximum, which can be larger or smaller than the storage. Writes move position and length
 * together, so a test that reads its own output first sets the position back to 0. Failures are
 * compared through ErrorOf, valid content through Written, and most cases sit in tables run
 * against a fresh array.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteArray.h"

using Framework::ByteArray;
using Framework::ByteArrayError;
using Bytes = ByteArray::Bytes;

namespace {

// Compared as whole strings, so a change of a single character in the library's messages fails the
// tests. ReadInt and ReadUInt share this one.
const std::string kReadInt = "ReadInt读取数据失败，读取数据超出字节流范围";
const std::string kReadString = "ReadString[0]读取数据失败，读取数据超出字节流范围";
// The number in brackets tells the failing stage: [0] when the prefix or an explicitly requested
// count runs past the valid bytes, [1] when the length given by a prefix is refused.
const std::string kReadBytes0 = "ReadBytes[0]读取数据失败，读取数据超出字节流范围";
const std::string kReadBytes1 = "ReadBytes[1]读取数据失败，读取数据超出字节流范围";

// Copies just the valid bytes, since the storage behind Length() can hold unused or stale ones.
Bytes Written(const ByteArray& b) { return Bytes(b.Buff().begin(), b.Buff().begin() + b.Length()); }

// Returns the message of the ByteArrayError that f throws. Another exception type passes through
// and fails the test, and a call that throws nothing yields a text that matches no expected
// message.
template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const ByteArrayError& e) {
        return e.what();
    }
    return "<no ByteArrayError>";
}

}  // namespace

TEST(ByteArray, WritersStoreLittleEndianBytes) {
    struct Case {
        const char* name;
        std::function<void(ByteArray&)> write;
        Bytes expected;
    };
    // The low byte comes first: -2 is 0xFFFE as a short and is stored as FE FF, and 1.5f is
    // 0x3FC00000, stored as 00 00 C0 3F. A boolean takes two bytes. A string's prefix counts UTF-8
    // bytes, not characters, so one Chinese character gives 3.
    const std::vector<Case> cases = {
        {"byte", [](ByteArray& b) { b.WriteByte(0xAB); }, {0xAB}},
        {"short", [](ByteArray& b) { b.WriteShort(-2); }, {0xFE, 0xFF}},
        {"ushort", [](ByteArray& b) { b.WriteUShort(0x1234); }, {0x34, 0x12}},
        {"int", [](ByteArray& b) { b.WriteInt(1); }, {0x01, 0x00, 0x00, 0x00}},
        {"negative int", [](ByteArray& b) { b.WriteInt(-123456789); }, {0xEB, 0x32, 0xA4, 0xF8}},
        {"uint", [](ByteArray& b) { b.WriteUInt(0xDEADBEEF); }, {0xEF, 0xBE, 0xAD, 0xDE}},
        {"float", [](ByteArray& b) { b.WriteFloat(1.5f); }, {0x00, 0x00, 0xC0, 0x3F}},
        {"double", [](ByteArray& b) { b.WriteDouble(-2.0); }, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
        {"boolean", [](ByteArray& b) { b.WriteBoolean(true); }, {0x01, 0x00}},
        {"string", [](ByteArray& b) { b.WriteString("abc"); }, {0x03, 0x00, 'a', 'b', 'c'}},
        {"empty string", [](ByteArray& b) { b.WriteString(""); }, {0x00, 0x00}},
        {"utf-8 string", [](ByteArray& b) { b.WriteString("中"); }, {0x03, 0x00, 0xE4, 0xB8, 0xAD}},
        {"counted block", [](ByteArray& b) { b.WriteBytes(Bytes{7, 8, 9, 10}, 3, true); }, {0x03, 0x00, 7, 8, 9}},
        {"raw block", [](ByteArray& b) { b.WriteBytes(Bytes{7, 8, 9}, 2, false); }, {7, 8}},
    };
    for (const auto& c : cases) {
        ByteArray b(64);
        c.write(b);
        EXPECT_EQ(Written(b), c.expected) << c.name;
        EXPECT_EQ(b.Length(), static_cast<int>(c.expected.size())) << c.name;
        EXPECT_EQ(b.Postion(), static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST(ByteArray, MixedRecordReadsBack) {
    ByteArray b(256);
    b.WriteByte(200);
    b.WriteShort(-30000);
    b.WriteUShort(60000);
    b.WriteInt(-7);
    b.WriteUInt(4000000000u);
    b.WriteFloat(3.25f);
    b.WriteDouble(1e300);
    b.WriteBoolean(false);
    b.WriteString("héllo 世界");
    b.WriteBytes(Bytes{1, 2, 3}, 3, true);
    b.WriteBytes(Bytes{4, 5}, 2, false);
    // Taken before the rewind, so that the last check can show that the reads consumed exactly the
    // bytes written.
    const int written = b.Length();

    // Writing leaves the position behind the last byte. From here the reads must follow the order
    // of the writes, because the stream holds no type marks.
    b.SetPostion(0);
    EXPECT_EQ(b.ReadByte(), 200);
    EXPECT_EQ(b.ReadShort(), -30000);
    EXPECT_EQ(b.ReadUShort(), 60000);
    EXPECT_EQ(b.ReadInt(), -7);
    EXPECT_EQ(b.ReadUInt(), 4000000000u);
    EXPECT_EQ(b.ReadFloat(), 3.25f);
    EXPECT_EQ(b.ReadDouble(), 1e300);
    EXPECT_FALSE(b.ReadBoolean());
    EXPECT_EQ(b.ReadString(), "héllo 世界");
    // A counted block comes back as an array of its own, positioned at 0 and ready to read.
    ByteArray block = b.ReadBytes();
    EXPECT_EQ(block.Length(), 3);
    EXPECT_EQ(block.Postion(), 0);
    EXPECT_EQ(block.MaxSize(), ByteArray::kBlockCapacity);
    EXPECT_EQ(Written(block), (Bytes{1, 2, 3}));
    // A block written without a prefix does not tell its size, so the reader has to supply the 2.
    EXPECT_EQ(b.ReadBytes(2), (Bytes{4, 5}));
    EXPECT_EQ(b.Postion(), written);
}

TEST(ByteArray, ReadsPastTheValidLengthFailWithTheirMessageAndChangeNothing) {
    struct Case {
        std::function<void(ByteArray&)> read;
        std::string message;
    };
    // With one byte left even the two-byte reads fail. ReadString and the ReadBytes without a
    // count therefore stop at their prefix, before a content length is known. The unsigned reads
    // report the name of their signed counterparts.
    const std::vector<Case> cases = {
        {[](ByteArray& b) { b.ReadBoolean(); }, "ReadBoolean读取数据失败，读取数据超出字节流范围"},
        {[](ByteArray& b) { b.ReadShort(); }, "ReadShort读取数据失败，读取数据超出字节流范围"},
        {[](ByteArray& b) { b.ReadUShort(); }, "ReadShort读取数据失败，读取数据超出字节流范围"},
        {[](ByteArray& b) { b.ReadInt(); }, kReadInt},
        {[](ByteArray& b) { b.ReadUInt(); }, kReadInt},
        {[](ByteArray& b) { b.ReadFloat(); }, "ReadFloat读取数据失败，读取数据超出字节流范围"},
        {[](ByteArray& b) { b.ReadDouble(); }, "ReadDouble读取数据失败，读取数据超出字节流范围"},
        {[](ByteArray& b) { b.ReadString(); }, kReadString},
        {[](ByteArray& b) { b.ReadBytes(2); }, kReadBytes0},
        {[](ByteArray& b) { b.ReadBytes(); }, kReadBytes0},
    };
    for (const auto& c : cases) {
        // One valid byte left at position 9, in a storage of 64: stale zeros follow the length.
        ByteArray b(Bytes(64, 0));
        b.InitBytesArray(Bytes(10, 1), 10);
        b.SetPostion(9);
        EXPECT_EQ(ErrorOf([&] { c.read(b); }), c.message);
        // A failed read consumes nothing, so the caller can still read the remaining byte another
        // way.
        EXPECT_EQ(b.Postion(), 9);
        EXPECT_EQ(b.Length(), 10);
    }
    ByteArray b(Bytes(64, 0));
    b.InitBytesArray(Bytes(10, 1), 10);
    // ReadByte gets its own case because the single byte left in the table's set-up would satisfy
    // it; here the position equals the length.
    b.SetPostion(10);
    EXPECT_EQ(ErrorOf([&] { b.ReadByte(); }), "ReadByte读取数据失败，读取数据超出字节流范围");
    EXPECT_EQ(b.Postion(), 10);
}

TEST(ByteArray, ReceivedBufferIsSharedAndBoundedByItsSize) {
    auto storage = std::make_shared<Bytes>(Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ByteArray b(storage);
    EXPECT_EQ(b.Length(), 10);
    // The maximum is the default and not the size of the storage, so the eleventh read has to be
    // stopped by the length, 10.
    EXPECT_EQ(b.MaxSize(), 2048);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.ReadByte(), i);
    EXPECT_EQ(ErrorOf([&] { b.ReadByte(); }), "ReadByte读取数据失败，读取数据超出字节流范围");
    (*storage)[0] = 42;  // not a copy
    b.SetPostion(0);
    EXPECT_EQ(b.ReadByte(), 42);
    EXPECT_THROW(ByteArray(std::shared_ptr<Bytes>()), std::invalid_argument);
}

TEST(ByteArray, WritingPastTheCapacityIsARangeErrorThatKeepsWhatFit) {
    ByteArray b(2048);
    // The cast keeps the low eight bits, so index 2047 holds 255.
    for (int i = 0; i < 2048; ++i) b.WriteByte(static_cast<std::uint8_t>(i));
    EXPECT_THROW(b.WriteByte(1), std::out_of_range);
    EXPECT_EQ(b.Length(), 2048);
    EXPECT_EQ(b.Buff()[2047], static_cast<std::uint8_t>(2047));

    // A string whose content does not fit: the prefix stays stored.
    ByteArray s(4);
    // The prefix takes two of the four bytes, which leaves two for three bytes of content. The
    // position stays at 2: the prefix is not rolled back, and the content does not count as
    // written.
    EXPECT_THROW(s.WriteString("abc"), std::out_of_range);
    EXPECT_EQ(s.Postion(), 2);
    EXPECT_EQ(s.Buff()[0], 3);
}

TEST(ByteArray, WritingPastTheMaximumOfALargerStorageFailsAfterStoring) {
    // A received buffer larger than 2048 bytes has the default maximum.
    ByteArray b(Bytes(2100, 0));
    // The four bytes end at 2050, inside the storage of 2100 but above the maximum of 2048. The
    // check comes after the store, so the length and the bytes have already changed when the error
    // is thrown.
    b.SetPostion(2046);
    EXPECT_EQ(ErrorOf([&] { b.WriteInt(0x01020304); }), "InitBytesArray初始化失败，超出字节流最大限制");
    EXPECT_EQ(b.Length(), 2050);
    EXPECT_EQ(b.Buff()[2046], 0x04);
}

TEST(ByteArray, WritingAfterMovingBackShortensTheLength) {
    ByteArray b(16);
    b.WriteDouble(1.0);
    // The length follows the position after a write: 2 + 1 = 3, and the other five bytes of the
    // double are no longer valid.
    b.SetPostion(2);
    b.WriteByte(9);
    EXPECT_EQ(b.Length(), 3);
    EXPECT_EQ(b.Postion(), 3);
}

TEST(ByteArray, LengthPrefixesAreCheckedAgainstTheValidLength) {
    // Prefixes that claim more than the valid bytes, with stale bytes behind the length.
    Bytes stale(32, 'x');
    stale[0] = 5;  // string of 5, only 3 valid after the prefix
    stale[1] = 0;
    ByteArray s(std::make_shared<Bytes>(stale));
    // Five valid bytes are the two of the prefix and three of content, while the prefix asks for
    // five. The storage could supply them, so only a check against the length catches it.
    s.InitBytesArray(stale, 5);
    EXPECT_EQ(ErrorOf([&] { s.ReadString(); }), kReadString);

    // FF FF is -1 as a signed short and 65535 as an unsigned one; the single byte that follows
    // satisfies neither.
    ByteArray negative(Bytes{0xFF, 0xFF, 'a'});
    EXPECT_EQ(ErrorOf([&] { negative.ReadString(); }), kReadString);

    ByteArray block(std::make_shared<Bytes>(stale));
    block.InitBytesArray(stale, 5);
    EXPECT_EQ(ErrorOf([&] { block.ReadBytes(); }), kReadBytes1);

    // Low byte first, 01 08 is 0x0801 = 2049, one above the default maximum.
    ByteArray huge(Bytes{0x01, 0x08, 0});  // 2049 > the maximum
    EXPECT_EQ(ErrorOf([&] { huge.ReadBytes(); }), kReadBytes1);

    ByteArray negativeCount(Bytes{0, 0});
    EXPECT_THROW(negativeCount.ReadBytes(-1), std::out_of_range);
}

TEST(ByteArray, OversizedPrefixedContentIsRefused) {
    ByteArray b(40000);
    // A signed two-byte prefix ends at 32767, so 32768 is refused although the capacity of 40000
    // would hold it. The refusal comes before the prefix is stored, hence the length of 0.
    EXPECT_THROW(b.WriteString(std::string(32768, 'a')), ByteArrayError);
    EXPECT_EQ(b.Length(), 0);
    EXPECT_THROW(b.WriteBytes(Bytes(32768, 1), 32768, true), ByteArrayError);
    EXPECT_EQ(b.Length(), 0);
    // Without a prefix the limit is the source itself: four bytes cannot be taken from three.
    EXPECT_THROW(b.WriteBytes(Bytes(3, 1), 4, false), std::out_of_range);
}

TEST(ByteArray, InitBytesArray) {
    ByteArray b(8);
    // This text has a space after the method name; the one expected when a write passes the
    // maximum has none, so the two are not interchangeable.
    EXPECT_EQ(ErrorOf([&] { b.InitBytesArray(Bytes(9, 1), 9); }), "InitBytesArray 初始化失败，超出字节流最大限制");
    EXPECT_EQ(b.Length(), 0);
    EXPECT_THROW(b.InitBytesArray(Bytes(2, 1), 3), std::out_of_range);  // source too short
    b.WriteByte(5);
    // Replaces what was written before and moves the position to 0, so the new content can be read
    // at once.
    b.InitBytesArray(Bytes{1, 2, 3}, 3);
    EXPECT_EQ(b.Length(), 3);
    EXPECT_EQ(b.Postion(), 0);
    EXPECT_EQ(b.ReadByte(), 1);
}

TEST(ByteArray, CreateFromSocketBuff) {
    struct Case {
        const char* name;
        // An absent value is passed on as a null pointer.
        std::optional<Bytes> source;
        int storage;
        bool ok;
        // A refused packet leaves 0 here, except when its size is above the maximum: then the
        // length takes that size, 16, although the call returns false.
        int length;  // afterwards
    };
    const std::vector<Case> cases = {
        {"whole packet", Bytes{5, 0, 'a', 'b', 'c', 'z'}, 64, true, 5},
        {"missing buffer", std::nullopt, 64, false, 0},
        {"size zero", Bytes{0, 0, 1}, 64, false, 0},
        {"above the maximum", Bytes{0x10, 0x00}, 8, false, 16},
        {"shorter than its size", Bytes{9, 0, 1, 2}, 64, false, 0},
        {"too short for a size", Bytes{4}, 64, false, 0},
    };
    for (const auto& c : cases) {
        ByteArray b(c.storage);
        // The size in the packet counts its own two bytes: 5 covers the prefix and "abc", and the
        // trailing 'z' is left out.
        const bool ok = b.CreateFromSocketBuff(c.source ? &*c.source : nullptr, 0);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(b.Length(), c.length) << c.name;
        if (ok) {
            EXPECT_EQ(b.ReadUShort(), 5);
            EXPECT_EQ(b.ReadBytes(3), (Bytes{'a', 'b', 'c'}));
        }
    }
    // A storage smaller than the maximum (a received buffer) is not written past.
    ByteArray small(Bytes(4, 0));
    const Bytes packet{6, 0, 1, 2, 3, 4};
    // The size of 6 passes the default maximum but not the four bytes of storage, and the old
    // length stays.
    EXPECT_FALSE(small.CreateFromSocketBuff(&packet));
    EXPECT_EQ(small.Length(), 4);
}

TEST(ByteArray, CopyFromByteArray) {
    ByteArray b(16);
    b.WriteInt(0x04030201);
    Bytes target(8, 0xEE);
    int n = -1;
    // The count comes back through n, and target bytes behind the copied four keep their values.
    EXPECT_TRUE(b.CopyFromByteArray(&target, n));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(target, (Bytes{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));

    EXPECT_FALSE(b.CopyFromByteArray(nullptr, n));
    Bytes tooSmall(3, 0);
    n = -1;
    // Three bytes cannot take four: there is no partial copy, and n keeps its old value.
    EXPECT_FALSE(b.CopyFromByteArray(&tooSmall, n));
    EXPECT_EQ(n, -1);
    EXPECT_EQ(tooSmall, Bytes(3, 0));
}
