#include <gtest/gtest.h>

#include <stdexcept>

#include "net/ByteBuf.h"

using Framework::ByteBuf;

namespace {

ByteBuf::Array Bytes(const ByteBuf& buf) {
    return ByteBuf::Array(buf.GetRaw()->begin(), buf.GetRaw()->begin() + buf.WriterIndex());
}

}  // namespace

TEST(ByteBuf, WritesGrowByExactlyWhatTheyNeedInBothByteOrders) {
    ByteBuf buf(0);
    buf.WriteInt(1);
    EXPECT_EQ(buf.Capacity(), 4);
    buf.WriteByte(0x1FF);  // low 8 bits
    EXPECT_EQ(buf.Capacity(), 5);
    buf.WriteIntLE(1).WriteShort(-2).WriteShortLE(0x12345);  // low 16 bits
    EXPECT_EQ(Bytes(buf), (ByteBuf::Array{0, 0, 0, 1, 0xFF, 1, 0, 0, 0, 0xFF, 0xFE, 0x45, 0x23}));
    EXPECT_EQ(buf.Capacity(), 13);

    EXPECT_EQ(buf.ReadInt(), 1);
    EXPECT_EQ(buf.ReadByte(), 0xFF);
    EXPECT_EQ(buf.ReadIntLE(), 1);
    EXPECT_EQ(buf.ReadShort(), -2);
    EXPECT_EQ(buf.ReadShortLE(), 0x2345);
    EXPECT_EQ(buf.ReadableBytes(), 0);
}

TEST(ByteBuf, ShortReadsAnswerZeroWithoutMoving) {
    ByteBuf buf(ByteBuf::Array{0xAB, 0xCD, 0xEF});
    EXPECT_EQ(buf.ReadInt(), 0);
    EXPECT_EQ(buf.ReadIntLE(), 0);
    EXPECT_EQ(buf.ReaderIndex(), 0);
    EXPECT_EQ(buf.ReadShort(), static_cast<int16_t>(0xABCD));
    EXPECT_EQ(buf.ReadShort(), 0);
    EXPECT_EQ(buf.ReadByte(), 0xEF);
    EXPECT_EQ(buf.ReadByte(), 0);
    EXPECT_EQ(buf.ReaderIndex(), 3);
}

TEST(ByteBuf, AbsoluteAccessorsStayInsideTheArray) {
    ByteBuf buf(ByteBuf::Array{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(buf.GetInt(2), 0x03040506);
    EXPECT_EQ(buf.GetIntLE(2), 0x06050403);
    EXPECT_EQ(buf.GetInt(3), 0);  // one byte short
    EXPECT_EQ(buf.GetShort(4), 0x0506);
    EXPECT_EQ(buf.GetShortLE(5), 0);

    buf.SetInt(3, -1);  // does not fit: nothing
    EXPECT_EQ(Bytes(buf), (ByteBuf::Array{1, 2, 3, 4, 5, 6}));
    buf.SetInt(2, 0x0A0B0C0D).SetShortLE(0, 0x0102).SetByte(5, 0x1EE);
    EXPECT_EQ(Bytes(buf), (ByteBuf::Array{2, 1, 0x0A, 0x0B, 0x0C, 0xEE}));
    EXPECT_EQ(buf.ReaderIndex(), 0);
    EXPECT_EQ(buf.WriterIndex(), 6);

    const std::uint8_t src[] = {9, 8, 7};
    buf.SetBytes(3, src, 0, 3);  // index + len == capacity: copies
    EXPECT_EQ(Bytes(buf), (ByteBuf::Array{2, 1, 0x0A, 9, 8, 7}));
    buf.SetBytes(4, src, 0, 3);  // one past: nothing
    EXPECT_EQ(Bytes(buf), (ByteBuf::Array{2, 1, 0x0A, 9, 8, 7}));

    EXPECT_THROW(buf.GetByte(-1), std::out_of_range);
    EXPECT_THROW(buf.SetInt(-4, 0), std::out_of_range);
    EXPECT_THROW(buf.SetBytes(0, src, 2, 2), std::out_of_range);  // source range outside src
}

TEST(ByteBuf, IndexSettersKeepTheirRules) {
    ByteBuf buf(8);
    buf.WriteInt(7);
    buf.ReaderIndex(5);  // past the writer index: ignored
    EXPECT_EQ(buf.ReaderIndex(), 0);
    buf.SkipBytes(5);  // past the writer index: ignored
    EXPECT_EQ(buf.ReaderIndex(), 0);
    buf.SkipBytes(4);
    EXPECT_EQ(buf.ReadableBytes(), 0);
    buf.WriterIndex(9);  // past the capacity: ignored
    EXPECT_EQ(buf.WriterIndex(), 4);
    buf.SetIndex(3, 2);  // r > w: ignored
    EXPECT_EQ(buf.ReaderIndex(), 4);
    buf.SetIndex(1, 8);
    EXPECT_EQ(buf.ReadableBytes(), 7);
    EXPECT_EQ(buf.WritableBytes(), 0);

    buf.MarkReaderIndex().SkipBytes(3).ResetReaderIndex();
    EXPECT_EQ(buf.ReaderIndex(), 1);
    buf.MarkWriterIndex().SetIndex(0, 2).ResetWriterIndex();
    EXPECT_EQ(buf.WriterIndex(), 8);
    buf.Clear();
    EXPECT_EQ(buf.ReaderIndex() + buf.WriterIndex(), 0);
    EXPECT_EQ(buf.GetInt(0), 7);  // bytes stay

    // A negative reader index is allowed, but reading through it is an error, not a wild read.
    buf.WriteInt(1).ReaderIndex(-2);
    EXPECT_THROW(buf.ReadInt(), std::out_of_range);
}

TEST(ByteBuf, WrapAndDuplicateShareBytesUntilOneGrows) {
    auto content = std::make_shared<ByteBuf::Array>(ByteBuf::Array{1, 2, 3, 4});
    ByteBuf wrapped(content);
    EXPECT_EQ(wrapped.GetRaw(), content);
    EXPECT_EQ(wrapped.ReadableBytes(), 4);

    ByteBuf dup = wrapped.Duplicate();
    dup.SetByte(0, 42);
    EXPECT_EQ(wrapped.GetByte(0), 42);
    EXPECT_EQ((*content)[0], 42);
    dup.ReadInt();
    EXPECT_EQ(wrapped.ReaderIndex(), 0);  // cursors move independently

    dup.WriteByte(5);  // grows: its own array from now on
    dup.SetByte(1, 99);
    EXPECT_EQ(wrapped.GetByte(1), 2);
    EXPECT_EQ(dup.GetByte(0), 42);  // the whole old array was copied

    ByteBuf copy = wrapped.Copy();
    copy.SetByte(2, 77);
    EXPECT_EQ(wrapped.GetByte(2), 3);
    EXPECT_EQ(copy.Capacity(), 4);
    EXPECT_EQ(copy.WriterIndex(), 4);
}

TEST(ByteBuf, BlockWritesConsumeTheirSource) {
    ByteBuf src(ByteBuf::Array{1, 2, 3, 4, 5});
    src.SkipBytes(1);
    ByteBuf dst(0);
    dst.WriteBytes(src, 2);
    EXPECT_EQ(Bytes(dst), (ByteBuf::Array{2, 3}));
    EXPECT_EQ(src.ReaderIndex(), 3);
    dst.WriteBytes(src);
    EXPECT_EQ(Bytes(dst), (ByteBuf::Array{2, 3, 4, 5}));
    EXPECT_EQ(src.ReadableBytes(), 0);

    // The length form reads the source array, not its readable bytes, but never past the array.
    src.ReaderIndex(4);
    EXPECT_THROW(dst.WriteBytes(src, 2), std::out_of_range);
    EXPECT_EQ(src.ReaderIndex(), 4);
    EXPECT_EQ(dst.WriterIndex(), 4);

    const std::uint8_t raw[] = {7, 8, 9};
    dst.WriteBytes(raw).WriteBytes(raw, 1, 2);
    EXPECT_EQ(Bytes(dst), (ByteBuf::Array{2, 3, 4, 5, 7, 8, 9, 8, 9}));
    EXPECT_THROW(dst.WriteBytes(raw, 2, 2), std::out_of_range);
    EXPECT_EQ(dst.WriterIndex(), 9);

    // Appending a buffer to itself.
    ByteBuf self(ByteBuf::Array{1, 2});
    self.WriteBytes(self);
    EXPECT_EQ(Bytes(self), (ByteBuf::Array{1, 2, 1, 2}));
}

TEST(ByteBuf, Utf8TextBehindA16BitLength) {
    ByteBuf buf(0);
    buf.WriteUTF8("").WriteUTF8("\xC3\xA9").WriteUTF8LE("\xC3\xA9");
    EXPECT_EQ(Bytes(buf), (ByteBuf::Array{0, 0, 0, 2, 0xC3, 0xA9, 2, 0, 0xC3, 0xA9}));
    EXPECT_EQ(buf.ReadUTF8(), "");
    EXPECT_EQ(buf.ReadUTF8(), "\xC3\xA9");
    EXPECT_EQ(buf.ReadUTF8LE(), "\xC3\xA9");

    // Lengths are tested against the array only: bytes past the writer index are returned.
    ByteBuf past(6);
    past.SetBytes(2, std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}, 0, 4);
    past.WriteShort(3);
    EXPECT_EQ(past.ReadUTF8(), "abc");

    ByteBuf bad(0);
    bad.WriteShort(-1);
    EXPECT_THROW(bad.ReadUTF8(), std::out_of_range);
    EXPECT_EQ(bad.ReaderIndex(), 2);
    ByteBuf longer(0);
    longer.WriteShort(5).WriteByte('x');
    EXPECT_THROW(longer.ReadUTF8(), std::out_of_range);

    ByteBuf big(0);
    EXPECT_THROW(big.WriteUTF8(std::string(40000, 'x')), std::length_error);
    EXPECT_EQ(big.WriterIndex(), 0);
}

TEST(ByteBuf, PrintsTheWholeArray) {
    EXPECT_EQ(ByteBuf(ByteBuf::Array{1, 2, 255}).GetPrint(), "1 2 255 ");
    EXPECT_EQ(ByteBuf(0).GetPrint(), "");
    EXPECT_EQ(ByteBuf().GetPrint(), "");
    ByteBuf none;
    none.WriteByte(3);  // a buffer without an array gets one on the first write
    EXPECT_EQ(none.GetPrint(), "3 ");
    EXPECT_THROW(ByteBuf(-1), std::invalid_argument);
}
