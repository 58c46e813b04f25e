/*
 * Exercises a byte array of fixed capacity in which reads and writes share one cursor and a
 * separate length marks the end of the content. Most tests write fields, move the cursor back to 0
 * and read them again in the same order. The others provoke failures and then check the message,
 * the cursor and the length, since callers may go on using the array after an exception. Counted
 * fields, nested arrays and socket buffers each get their own limits checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "net/BigEndianByteArray.h"

using Framework::BigEndianByteArray;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Buff() exposes the whole storage, so the copy is cut at Length() to leave out unused or stale
// bytes.
Bytes Content(const BigEndianByteArray& a) { return Bytes(a.Buff().begin(), a.Buff().begin() + a.Length()); }

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    // A marker that equals no expected message, so a call that fails to throw shows up as a
    // mismatch.
    return "<no error>";
}

}  // namespace

TEST(BigEndianByteArray, FieldEncodings) {
    BigEndianByteArray a(64);
    a.WriteInt(1);
    a.WriteShort(-2);
    a.WriteBool(true);
    a.WriteString("abc");
    a.WriteByte(0xFE);
    a.WriteFloat(1.0f);
    a.WriteDouble(-2.0);
    // A bool takes two bytes, 1 then 0, unlike the high-byte-first fields around it. The string is
    // a two-byte count, 0 3, followed by its bytes.
    EXPECT_EQ(Content(a), (Bytes{0, 0, 0, 1, 0xFF, 0xFE, 1, 0, 0, 3, 'a', 'b', 'c', 0xFE, 0x3F, 0x80, 0, 0,
                                0xC0, 0, 0, 0, 0, 0, 0, 0}));

    a.Postion(0);
    EXPECT_EQ(a.ReadInt(), 1);
    EXPECT_EQ(a.ReadShort(), -2);
    EXPECT_TRUE(a.ReadBoolean());
    EXPECT_EQ(a.ReadString(), "abc");
    // 4 for the int, 2 for the short, 2 for the bool and 2 + 3 for the string make 13.
    EXPECT_EQ(a.Postion(), 13);
    EXPECT_EQ(a.ReadByte(), 0xFE);
    EXPECT_EQ(a.ReadFloat(), 1.0f);
    EXPECT_EQ(a.ReadDouble(), -2.0);
    EXPECT_EQ(a.Postion(), a.Length());

    // A write in the middle makes the content end right behind it.
    a.Postion(2);
    a.WriteByte(7);
    EXPECT_EQ(a.Length(), 3);
}

TEST(BigEndianByteArray, NestedArraysRoundTripAtTheirOwnSize) {
    BigEndianByteArray inner(8);
    inner.WriteByte(1);
    inner.WriteShort(0x0203);
    BigEndianByteArray outer(16);
    outer.WriteBytes(inner);
    // The nested array is stored as a two-byte count and its content from the start, although
    // inner's cursor stands at its end after the writes.
    EXPECT_EQ(Content(outer), (Bytes{0, 3, 1, 2, 3}));
    outer.Postion(0);
    BigEndianByteArray read = outer.ReadBytes();
    EXPECT_EQ(read.Length(), 3);
    EXPECT_EQ(read.Postion(), 0);
    EXPECT_EQ(read.ReadByte(), 1);
    EXPECT_EQ(read.ReadShort(), 0x0203);

    // A nested array longer than 2046 bytes comes back whole.
    BigEndianByteArray blob(3000);
    for (int i = 0; i < 3000; ++i) blob.WriteByte(static_cast<std::uint8_t>(i));
    BigEndianByteArray holder(3010);
    holder.WriteBytes(blob);
    holder.Postion(0);
    BigEndianByteArray back = holder.ReadBytes();
    EXPECT_EQ(back.Length(), 3000);
    // The result is sized by the count, not by the 3010 bytes of the array it came from.
    EXPECT_EQ(back.Capacity(), 3000);
    EXPECT_EQ(Content(back), Content(blob));
}

TEST(BigEndianByteArray, FailuresNameTheOperationAndChangeNothing) {
    const std::string range = "读取数据失败，读取数据超出字节流范围";
    BigEndianByteArray a(16);
    a.WriteInt(0);
    a.WriteShort(0);
    a.WriteByte(0);  // length 7
    struct Case {
        int position;
        std::function<void(BigEndianByteArray&)> read;
        std::string message;
    };
    // Each position leaves too little of the 7 bytes: at 4 three remain for a four-byte read, at 6
    // one remains for a two-byte read. The [0] marks a failure on the count itself, while [1] in
    // the next test marks one on the bytes behind it.
    const Case cases[] = {
        {4, [](BigEndianByteArray& b) { b.ReadInt(); }, "ReadInt" + range},
        {4, [](BigEndianByteArray& b) { b.ReadFloat(); }, "ReadFloat" + range},
        {0, [](BigEndianByteArray& b) { b.ReadDouble(); }, "ReadDouble" + range},
        {6, [](BigEndianByteArray& b) { b.ReadShort(); }, "ReadShort" + range},
        {6, [](BigEndianByteArray& b) { b.ReadBoolean(); }, "ReadBoolean" + range},
        {7, [](BigEndianByteArray& b) { b.ReadByte(); }, "ReadByte" + range},
        {6, [](BigEndianByteArray& b) { b.ReadString(); }, "ReadString[0]" + range},
        {6, [](BigEndianByteArray& b) { b.ReadBytes(); }, "ReadBytes[0]" + range},
        {-1, [](BigEndianByteArray& b) { b.ReadByte(); }, "ReadByte" + range},  // cursor set freely
    };
    for (const Case& c : cases) {
        a.Postion(c.position);
        EXPECT_EQ(ErrorOf([&] { c.read(a); }), c.message) << c.message;
        EXPECT_EQ(a.Postion(), c.position) << c.message;
    }

    const std::string full = "InitBytesArray初始化失败，超出字节流最大限制";
    // The cursor may stand beyond the length, but 14 + 4 passes the capacity of 16, so the write
    // is refused before anything moves.
    a.Postion(14);
    EXPECT_EQ(ErrorOf([&] { a.WriteInt(5); }), full);
    EXPECT_EQ(a.Postion(), 14);
    EXPECT_EQ(a.Length(), 7);
    a.Postion(-2);
    EXPECT_EQ(ErrorOf([&] { a.WriteByte(5); }), full);
    Bytes twenty(20, 1);
    // 17 bytes exceed the capacity of 16. This message has a space after the name that the one for
    // writes lacks, so the two texts are not interchangeable.
    EXPECT_EQ(ErrorOf([&] { a.InitBytesArray(twenty, 17); }), "InitBytesArray 初始化失败，超出字节流最大限制");
    EXPECT_EQ(a.Length(), 7);
}

TEST(BigEndianByteArray, CountedFieldsNeverReadPastTheStorage) {
    BigEndianByteArray a(8);
    a.WriteShort(-1);
    a.Postion(0);
    EXPECT_THROW(a.ReadString(), std::out_of_range);
    // ReadString puts the cursor back in front of a bad count, whereas ReadBytes below leaves it
    // behind the count.
    EXPECT_EQ(a.Postion(), 0);
    EXPECT_THROW(a.ReadBytes(), std::out_of_range);
    EXPECT_EQ(a.Postion(), 2);  // a bad count has been consumed

    // The count fits the length but the bytes would run past the storage.
    BigEndianByteArray b(4);
    // The count ends at 2, and 2 + 3 = 5 is more than the 4 bytes of storage.
    b.WriteShort(3);
    b.Postion(0);
    EXPECT_THROW(b.ReadString(), std::out_of_range);
    b.Postion(0);
    EXPECT_EQ(ErrorOf([&] { b.ReadBytes(); }), "ReadBytes[1]读取数据失败，读取数据超出字节流范围");

    // Bytes past the length but inside the storage are stale: a count that reaches them fails
    // (the text "hey" is still in the storage after a shorter rewrite).
    const std::pair<std::function<void(BigEndianByteArray&)>, std::string> staleReads[] = {
        {[](BigEndianByteArray& x) { x.ReadString(); }, "ReadString[1]"},
        {[](BigEndianByteArray& x) { x.ReadBytes(); }, "ReadBytes[1]"},
    };
    for (const auto& row : staleReads) {
        const auto& read = row.first;
        const std::string& message = row.second;
        SCOPED_TRACE(message);
        BigEndianByteArray c(8);
        c.WriteString("hey");
        c.Postion(0);
        // Rewriting only the count cuts the length from 5 to 2, yet the three letters remain in
        // storage at positions 2 to 4.
        c.WriteShort(3);
        ASSERT_EQ(c.Length(), 2);
        c.Postion(0);
        // rfind with position 0 is a prefix test; only the operation and its stage are compared.
        EXPECT_EQ(ErrorOf([&] { read(c); }).rfind(message, 0), 0u);
    }
    // Within the length both still read.
    BigEndianByteArray e(8);
    e.WriteString("hey");
    e.Postion(0);
    EXPECT_EQ(e.ReadString(), "hey");
    e.Postion(0);
    // Strings and nested arrays share one layout, so a written string can be read back as an array
    // of its bytes.
    EXPECT_EQ(e.ReadBytes().Length(), 3);

    BigEndianByteArray d(64);
    // 40000 does not fit a signed 16-bit count, which ends at 32767. The length of 0 afterwards
    // shows that no count was left behind.
    EXPECT_THROW(d.WriteString(std::string(40000, 'x')), std::length_error);
    EXPECT_EQ(d.Length(), 0);
}

TEST(BigEndianByteArray, SocketBufferAndCopyOut) {
    BigEndianByteArray a(4);
    // A four-byte count of 2 comes before the payload; only the payload ends up in the array.
    Bytes socket{0, 0, 0, 2, 0xAA, 0xBB};
    ASSERT_TRUE(a.CreateFromSocketBuff(&socket, 0));
    EXPECT_EQ(Content(a), (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(a.Postion(), 0);

    Bytes out;
    int size = -1;
    ASSERT_TRUE(a.CopyFromByteArray(&out, size));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(out, (Bytes{0xAA, 0xBB}));
    EXPECT_FALSE(a.CopyFromByteArray(nullptr, size));

    Bytes zero{0, 0, 0, 0};
    // All five announced bytes are present, so the capacity of 4 is the only reason to refuse this
    // one.
    Bytes tooBig{0, 0, 0, 5, 1, 2, 3, 4, 5};
    Bytes truncated{0, 0, 0, 3, 1};
    Bytes shortHeader{0, 0};
    EXPECT_FALSE(a.CreateFromSocketBuff(nullptr, 0));
    EXPECT_FALSE(a.CreateFromSocketBuff(&zero, 0));
    EXPECT_FALSE(a.CreateFromSocketBuff(&truncated, 0));
    EXPECT_FALSE(a.CreateFromSocketBuff(&shortHeader, 0));
    // This case comes last because its count of 5 remains as the length, which the checks below
    // rely on.
    EXPECT_FALSE(a.CreateFromSocketBuff(&tooBig, 0));
    // The refused count stays recorded; reads still stop at the storage.
    EXPECT_EQ(a.Length(), 5);
    a.Postion(0);
    EXPECT_THROW(a.ReadDouble(), std::out_of_range);
    EXPECT_FALSE(a.CopyFromByteArray(&out, size));
}
