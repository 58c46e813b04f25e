// Growable byte container of the KCP path: a backing array with a reader and a writer cursor.
// Reads consume at the reader index, writes append at the writer index and grow the array by
// exactly what they need. Plain names are big-endian, names ending in LE little-endian.
//
// A buffer is used by one thread at a time. Copying is explicit (Copy, Duplicate): a ByteBuf
// is moved, never copied implicitly, so two buffers share an array only when asked to.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Framework {

class ByteBuf {
public:
    using Array = std::vector<std::uint8_t>;

    // No backing array (capacity 0); Duplicate starts from this and takes the source's array.
    ByteBuf() = default;
    // A zero-filled array of `capacity` bytes. A negative capacity raises std::invalid_argument.
    explicit ByteBuf(int capacity);
    // Wraps `content` without copying: the caller and the buffer share those bytes. The reader
    // index is 0, the writer index the array's length.
    explicit ByteBuf(std::shared_ptr<Array> content);
    // Wraps an array handed over by the caller (moved in, not copied).
    explicit ByteBuf(Array content);

    ByteBuf(ByteBuf&&) noexcept = default;
    ByteBuf& operator=(ByteBuf&&) noexcept = default;
    ByteBuf(const ByteBuf&) = delete;
    ByteBuf& operator=(const ByteBuf&) = delete;

    // --- capacity, indices and views
    int Capacity() const { return data_ ? static_cast<int>(data_->size()) : 0; }
    // Grows the array to exactly `nc` bytes (copying the whole old array) when it is shorter;
    // never shrinks. Indices are unchanged.
    ByteBuf& Capacity(int nc);
    ByteBuf& Clear();
    ByteBuf Copy() const;
    ByteBuf Duplicate() const;

    int ReaderIndex() const { return readerIndex_; }
    int WriterIndex() const { return writerIndex_; }
    ByteBuf& ReaderIndex(int i);
    ByteBuf& WriterIndex(int i);
    ByteBuf& SetIndex(int r, int w);
    ByteBuf& MarkReaderIndex();
    ByteBuf& MarkWriterIndex();
    ByteBuf& ResetReaderIndex();
    ByteBuf& ResetWriterIndex();
    int ReadableBytes() const { return writerIndex_ - readerIndex_; }
    int WritableBytes() const { return Capacity() - writerIndex_; }
    int MaxWritableBytes() const { return Capacity() - writerIndex_; }
    ByteBuf& SkipBytes(int n);

    // The backing array itself (whole capacity), or null for a buffer without one.
    const std::shared_ptr<Array>& GetRaw() const { return data_; }
    // Every byte of the whole backing array as an unsigned decimal followed by one space.
    std::string GetPrint() const;

    // --- absolute accessors: 0 / nothing when the value does not fit; index < 0 raises
    // std::out_of_range. Cursors never move.
    std::uint8_t GetByte(int index) const;
    std::int16_t GetShort(int index) const;
    std::int16_t GetShortLE(int index) const;
    std::int32_t GetInt(int index) const;
    std::int32_t GetIntLE(int index) const;
    ByteBuf& SetByte(int index, int value);
    ByteBuf& SetShort(int index, int value);
    ByteBuf& SetShortLE(int index, int value);
    ByteBuf& SetInt(int index, std::int32_t value);
    ByteBuf& SetIntLE(int index, std::int32_t value);

    // --- relative accessors: reads answer 0 without moving when too few bytes are readable;
    // writes grow the array as needed. A cursor outside the array raises std::out_of_range.
    std::uint8_t ReadByte();
    std::int16_t ReadShort();
    std::int16_t ReadShortLE();
    std::int32_t ReadInt();
    std::int32_t ReadIntLE();
    ByteBuf& WriteByte(int value);
    ByteBuf& WriteShort(int value);
    ByteBuf& WriteShortLE(int value);
    ByteBuf& WriteInt(std::int32_t value);
    ByteBuf& WriteIntLE(std::int32_t value);

    // --- blocks. A source range outside its array raises std::out_of_range before any cursor
    // moves.
    // Copies src[from, from+len) to `index` when index + len <= capacity; cursors unchanged.
    ByteBuf& SetBytes(int index, std::span<const std::uint8_t> src, int from, int len);
    // Appends the readable bytes of `src` and consumes them from it.
    ByteBuf& WriteBytes(ByteBuf& src);
    // Appends `len` bytes of `src`'s array from its reader index and advances that index.
    ByteBuf& WriteBytes(ByteBuf& src, int len);
    ByteBuf& WriteBytes(std::span<const std::uint8_t> src);
    ByteBuf& WriteBytes(std::span<const std::uint8_t> src, int off, int len);

    // --- text: UTF-8 behind a 16-bit length. A text longer than 32767 bytes cannot be read
    // back through the signed length, so writing one raises std::length_error and changes
    // nothing.
    ByteBuf& WriteUTF8(std::string_view text);
    ByteBuf& WriteUTF8LE(std::string_view text);
    // A negative length, or one running past the backing array, raises std::out_of_range
    // after the two length bytes were consumed. Bytes past the writer index but inside the
    // array are returned as they are.
    std::string ReadUTF8();
    std::string ReadUTF8LE();

private:
    std::uint8_t* At(long long index, int width);
    const std::uint8_t* At(long long index, int width) const;
    bool Fits(int index, int width) const;
    const std::uint8_t* ReadAt(int width);
    std::uint8_t* WriteAt(int width);
    ByteBuf& WriteUTF8Impl(std::string_view text, bool littleEndian);
    std::string ReadUTF8Impl(bool littleEndian);

    std::shared_ptr<Array> data_;
    int readerIndex_ = 0;
    int writerIndex_ = 0;
    int markReader_ = 0;
    int markWriter_ = 0;
};

}  // namespace Framework
