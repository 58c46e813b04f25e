/*
 * Keeps a reader and a writer index over a byte array held by shared pointer, with big- and
 * little-endian access. Sequential reads go through ReadAt, which yields null when too few bytes
 * are readable, and the number readers turn that into 0. Sequential writes first grow the array
 * through Capacity, then store and advance the writer index. Absolute gets and sets ignore both
 * indexes: past the end they return 0 or do nothing, while a negative index throws. Duplicates
 * share one array until one of them grows, because growing replaces the array instead of extending
 * it.
 */
#include "net/ByteBuf.h"

#include <cstring>
#include <stdexcept>

namespace Framework {

namespace {

// Stores the low `width` bytes of v and drops the rest: 0x12345678 at width 2 gives 56 78.
void StoreBE(std::uint8_t* p, std::uint32_t v, int width) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}
void StoreLE(std::uint8_t* p, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}
// The result is not sign-extended. Callers cast to the signed type of the same width, so FF FE
// loads as 65534 and becomes -2 as a 16-bit value.
std::uint32_t LoadBE(const std::uint8_t* p, int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}
std::uint32_t LoadLE(const std::uint8_t* p, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

[[noreturn]] void OutOfRange(const char* what) { throw std::out_of_range(std::string("ByteBuf: ") + what); }

// Range check of a source block [off, off + len) inside an array of `size` bytes.
void CheckSource(long long off, long long len, std::size_t size) {
    // The arguments are 64-bit so that off + len cannot overflow for int inputs.
    if (off < 0 || len < 0 || off + len > static_cast<long long>(size)) OutOfRange("source range outside the source array");
}

}  // namespace

ByteBuf::ByteBuf(int capacity) {
    if (capacity < 0) throw std::invalid_argument("ByteBuf: negative capacity");
    data_ = std::make_shared<Array>(static_cast<std::size_t>(capacity));
}

// Adopts the caller's array without copying, so changes made through either holder are seen by
// both. The writer index goes to the end, which makes the whole content readable at once.
ByteBuf::ByteBuf(std::shared_ptr<Array> content) : data_(std::move(content)) {
    writerIndex_ = Capacity();
}

ByteBuf::ByteBuf(Array content) : data_(std::make_shared<Array>(std::move(content))) {
    writerIndex_ = Capacity();
}

ByteBuf& ByteBuf::Capacity(int nc) {
    // Requests at or below the current capacity are ignored, so this call never shrinks the array.
    if (nc <= Capacity()) return *this;
    // Grows to exactly the requested size. Each write past the end thus copies the whole array,
    // and reserving up front spares a series of small writes that cost.
    auto grown = std::make_shared<Array>(static_cast<std::size_t>(nc));
    if (data_ && !data_->empty()) std::memcpy(grown->data(), data_->data(), data_->size());
    // Only this buffer moves to the new array. A duplicate keeps the old one, and pointers
    // obtained from At earlier do not follow.
    data_ = std::move(grown);
    return *this;
}

ByteBuf& ByteBuf::Clear() {
    // The array keeps its size and bytes; only the indexes and marks go back to 0.
    readerIndex_ = writerIndex_ = markReader_ = markWriter_ = 0;
    return *this;
}

ByteBuf ByteBuf::Copy() const {
    ByteBuf copy;
    // Clones the bytes, so the copy is independent from the start, unlike the result of Duplicate.
    copy.data_ = data_ ? std::make_shared<Array>(*data_) : std::make_shared<Array>();
    copy.readerIndex_ = readerIndex_;
    copy.writerIndex_ = writerIndex_;
    copy.markReader_ = markReader_;
    copy.markWriter_ = markWriter_;
    return copy;
}

ByteBuf ByteBuf::Duplicate() const {
    ByteBuf dup;
    // Shares the array but not the indexes: a byte set through one buffer shows in the other,
    // while reading from one does not advance the other.
    dup.data_ = data_;
    dup.readerIndex_ = readerIndex_;
    dup.writerIndex_ = writerIndex_;
    dup.markReader_ = markReader_;
    dup.markWriter_ = markWriter_;
    return dup;
}

ByteBuf& ByteBuf::ReaderIndex(int i) {
    // A position past the writer index is ignored without an error, so a caller that needs to know
    // must read the index back.
    if (i <= writerIndex_) readerIndex_ = i;
    return *this;
}

ByteBuf& ByteBuf::WriterIndex(int i) {
    if (readerIndex_ <= i && i <= Capacity()) writerIndex_ = i;
    return *this;
}

ByteBuf& ByteBuf::SetIndex(int r, int w) {
    // Judges the pair as a whole, which allows moves the single setters refuse. From reader 0 and
    // writer 4, going to 6 and 8 works here if the capacity allows it, while ReaderIndex(6) alone
    // would be ignored.
    if (0 <= r && r <= w && w <= Capacity()) {
        readerIndex_ = r;
        writerIndex_ = w;
    }
    return *this;
}

ByteBuf& ByteBuf::MarkReaderIndex() {
    markReader_ = readerIndex_;
    return *this;
}
ByteBuf& ByteBuf::MarkWriterIndex() {
    markWriter_ = writerIndex_;
    return *this;
}
ByteBuf& ByteBuf::ResetReaderIndex() {
    // The writer index may have moved back below the mark since it was taken; the reader then
    // stays where it is.
    if (markReader_ <= writerIndex_) readerIndex_ = markReader_;
    return *this;
}
ByteBuf& ByteBuf::ResetWriterIndex() {
    // A mark that the reader has already passed is ignored, which keeps the writer from falling
    // behind the reader.
    if (markWriter_ >= readerIndex_) writerIndex_ = markWriter_;
    return *this;
}

ByteBuf& ByteBuf::SkipBytes(int n) {
    long long r = static_cast<long long>(readerIndex_) + n;
    // All or nothing: skipping 5 bytes when 3 are readable moves nothing.
    if (r <= writerIndex_) readerIndex_ = static_cast<int>(r);
    return *this;
}

std::string ByteBuf::GetPrint() const {
    std::string out;
    if (!data_) return out;
    // A byte takes at most four characters, three digits and a space. The whole array is printed,
    // not just its readable part, so {1, 255} gives "1 255 " with a trailing space.
    out.reserve(data_->size() * 4);
    for (std::uint8_t b : *data_) {
        out += std::to_string(b);
        out += ' ';
    }
    return out;
}

// Pointer to `width` bytes at `index`, raising out_of_range when they leave the array.
std::uint8_t* ByteBuf::At(long long index, int width) {
    if (index < 0 || index + width > Capacity()) OutOfRange("index outside the backing array");
    return data_->data() + index;
}
const std::uint8_t* ByteBuf::At(long long index, int width) const {
    if (index < 0 || index + width > Capacity()) OutOfRange("index outside the backing array");
    return data_->data() + index;
}

// Bound test of the absolute accessors; a negative index is an error, not a miss.
bool ByteBuf::Fits(int index, int width) const {
    if (index < 0) OutOfRange("negative index");
    // With capacity 4, a two-byte access fits at index 2 but not at 3, where the getters return 0
    // and the setters leave the array alone.
    return static_cast<long long>(index) + width <= Capacity();
}

// The 0 for a miss looks the same as a stored 0, so callers that must tell them apart compare the
// index with the capacity first.
std::uint8_t ByteBuf::GetByte(int index) const { return Fits(index, 1) ? *At(index, 1) : 0; }
std::int16_t ByteBuf::GetShort(int index) const {
    return Fits(index, 2) ? static_cast<std::int16_t>(LoadBE(At(index, 2), 2)) : 0;
}
std::int16_t ByteBuf::GetShortLE(int index) const {
    return Fits(index, 2) ? static_cast<std::int16_t>(LoadLE(At(index, 2), 2)) : 0;
}
std::int32_t ByteBuf::GetInt(int index) const {
    return Fits(index, 4) ? static_cast<std::int32_t>(LoadBE(At(index, 4), 4)) : 0;
}
std::int32_t ByteBuf::GetIntLE(int index) const {
    return Fits(index, 4) ? static_cast<std::int32_t>(LoadLE(At(index, 4), 4)) : 0;
}

ByteBuf& ByteBuf::SetByte(int index, int value) {
    // Only the low 8 bits are kept: 300 is stored as 44.
    if (Fits(index, 1)) *At(index, 1) = static_cast<std::uint8_t>(value);
    return *this;
}
ByteBuf& ByteBuf::SetShort(int index, int value) {
    if (Fits(index, 2)) StoreBE(At(index, 2), static_cast<std::uint32_t>(value), 2);
    return *this;
}
ByteBuf& ByteBuf::SetShortLE(int index, int value) {
    if (Fits(index, 2)) StoreLE(At(index, 2), static_cast<std::uint32_t>(value), 2);
    return *this;
}
ByteBuf& ByteBuf::SetInt(int index, std::int32_t value) {
    if (Fits(index, 4)) StoreBE(At(index, 4), static_cast<std::uint32_t>(value), 4);
    return *this;
}
ByteBuf& ByteBuf::SetIntLE(int index, std::int32_t value) {
    if (Fits(index, 4)) StoreLE(At(index, 4), static_cast<std::uint32_t>(value), 4);
    return *this;
}

// The `width` bytes at the reader index, advancing it; null when fewer are readable.
const std::uint8_t* ByteBuf::ReadAt(int width) {
    // Readable means before the writer index, even if the array goes on. On null the reader index
    // is untouched, so the read can be repeated once more bytes have been written.
    if (static_cast<long long>(readerIndex_) + width > writerIndex_) return nullptr;
    const std::uint8_t* p = At(readerIndex_, width);
    readerIndex_ += width;
    return p;
}

std::uint8_t ByteBuf::ReadByte() {
    const std::uint8_t* p = ReadAt(1);
    return p ? *p : 0;
}
std::int16_t ByteBuf::ReadShort() {
    const std::uint8_t* p = ReadAt(2);
    return p ? static_cast<std::int16_t>(LoadBE(p, 2)) : 0;
}
std::int16_t ByteBuf::ReadShortLE() {
    const std::uint8_t* p = ReadAt(2);
    return p ? static_cast<std::int16_t>(LoadLE(p, 2)) : 0;
}
std::int32_t ByteBuf::ReadInt() {
    const std::uint8_t* p = ReadAt(4);
    return p ? static_cast<std::int32_t>(LoadBE(p, 4)) : 0;
}
std::int32_t ByteBuf::ReadIntLE() {
    const std::uint8_t* p = ReadAt(4);
    return p ? static_cast<std::int32_t>(LoadLE(p, 4)) : 0;
}

// Room for `width` bytes at the writer index, advancing it.
std::uint8_t* ByteBuf::WriteAt(int width) {
    long long end = static_cast<long long>(writerIndex_) + width;
    if (writerIndex_ < 0 || end > INT32_MAX) OutOfRange("writer index outside the backing array");
    // Growing has to come before At, since it may replace the array and the pointer must lead into
    // the new one. With writer 6 and capacity 8, a 4-byte write grows the array to 10.
    Capacity(static_cast<int>(end));
    std::uint8_t* p = At(writerIndex_, width);
    writerIndex_ += width;
    return p;
}

ByteBuf& ByteBuf::WriteByte(int value) {
    *WriteAt(1) = static_cast<std::uint8_t>(value);
    return *this;
}
ByteBuf& ByteBuf::WriteShort(int value) {
    StoreBE(WriteAt(2), static_cast<std::uint32_t>(value), 2);
    return *this;
}
ByteBuf& ByteBuf::WriteShortLE(int value) {
    StoreLE(WriteAt(2), static_cast<std::uint32_t>(value), 2);
    return *this;
}
ByteBuf& ByteBuf::WriteInt(std::int32_t value) {
    StoreBE(WriteAt(4), static_cast<std::uint32_t>(value), 4);
    return *this;
}
ByteBuf& ByteBuf::WriteIntLE(std::int32_t value) {
    StoreLE(WriteAt(4), static_cast<std::uint32_t>(value), 4);
    return *this;
}

ByteBuf& ByteBuf::SetBytes(int index, std::span<const std::uint8_t> src, int from, int len) {
    if (index < 0) OutOfRange("negative index");
    // A block that would pass the end is dropped whole, before the source range is looked at; a
    // bad source range throws only when the destination fits.
    if (static_cast<long long>(index) + len > Capacity()) return *this;
    CheckSource(from, len, src.size());
    if (len > 0) std::memmove(data_->data() + index, src.data() + from, static_cast<std::size_t>(len));
    return *this;
}

ByteBuf& ByteBuf::WriteBytes(ByteBuf& src) {
    int n = src.ReadableBytes();
    if (writerIndex_ < 0) OutOfRange("writer index outside the backing array");
    // Grows before the source pointer is taken: when src is this buffer, its data_ then already
    // refers to the new array.
    Capacity(writerIndex_ + n);
    if (n > 0) {
        CheckSource(src.readerIndex_, n, static_cast<std::size_t>(src.Capacity()));
        // `src` may be this buffer or share its array: memmove copes with the overlap.
        std::memmove(data_->data() + writerIndex_, src.data_->data() + src.readerIndex_, static_cast<std::size_t>(n));
        writerIndex_ += n;
        // The bytes count as read from src. When src is this buffer, both of its indexes advance
        // by n.
        src.readerIndex_ += n;
    }
    return *this;
}

ByteBuf& ByteBuf::WriteBytes(ByteBuf& src, int len) {
    if (len <= 0) return *this;
    if (writerIndex_ < 0 || static_cast<long long>(writerIndex_) + len > INT32_MAX) OutOfRange("writer index outside the backing array");
    Capacity(writerIndex_ + len);
    // A throw here leaves both buffers' indexes unchanged, although this buffer may already have
    // grown.
    CheckSource(src.readerIndex_, len, static_cast<std::size_t>(src.Capacity()));
    std::memmove(data_->data() + writerIndex_, src.data_->data() + src.readerIndex_, static_cast<std::size_t>(len));
    writerIndex_ += len;
    src.readerIndex_ += len;
    return *this;
}

ByteBuf& ByteBuf::WriteBytes(std::span<const std::uint8_t> src) {
    return WriteBytes(src, 0, static_cast<int>(src.size()));
}

ByteBuf& ByteBuf::WriteBytes(std::span<const std::uint8_t> src, int off, int len) {
    // A zero or negative length is a no-op, so the offset is not examined then.
    if (len <= 0) return *this;
    if (writerIndex_ < 0 || static_cast<long long>(writerIndex_) + len > INT32_MAX) OutOfRange("writer index outside the backing array");
    Capacity(writerIndex_ + len);
    CheckSource(off, len, src.size());
    std::memmove(data_->data() + writerIndex_, src.data() + off, static_cast<std::size_t>(len));
    writerIndex_ += len;
    return *this;
}

ByteBuf& ByteBuf::WriteUTF8Impl(std::string_view text, bool littleEndian) {
    // The count is read back as a signed 16-bit number, so a longer text would return with a
    // negative length.
    if (text.size() > 32767) throw std::length_error("ByteBuf: text longer than 32767 bytes");
    int n = static_cast<int>(text.size());
    // Reserves count and text in one step, so the array grows at most once. "abc" becomes 00 03 61
    // 62 63, or 03 00 61 62 63 in little-endian; an empty text is just 00 00.
    std::uint8_t* p = WriteAt(2 + n);
    if (littleEndian) {
        StoreLE(p, static_cast<std::uint32_t>(n), 2);
    } else {
        StoreBE(p, static_cast<std::uint32_t>(n), 2);
    }
    if (n > 0) std::memcpy(p + 2, text.data(), static_cast<std::size_t>(n));
    return *this;
}

ByteBuf& ByteBuf::WriteUTF8(std::string_view text) { return WriteUTF8Impl(text, false); }
ByteBuf& ByteBuf::WriteUTF8LE(std::string_view text) { return WriteUTF8Impl(text, true); }

std::string ByteBuf::ReadUTF8Impl(bool littleEndian) {
    // The count is consumed before the text is examined, so a throw below leaves the reader index
    // two bytes further on.
    int n = littleEndian ? ReadShortLE() : ReadShort();
    if (n < 0) OutOfRange("negative text length");
    // Also reached when fewer than two bytes are readable, because the short readers then return
    // 0; the reader index has not moved in that case.
    if (n == 0) return {};
    const std::uint8_t* p = At(readerIndex_, n);
    std::string text(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    readerIndex_ += n;
    return text;
}

std::string ByteBuf::ReadUTF8() { return ReadUTF8Impl(false); }
std::string ByteBuf::ReadUTF8LE() { return ReadUTF8Impl(true); }

}  // namespace Framework
