/*
 * Encodes and decodes fields at one cursor in fixed storage. Writers turn a value into big-endian
 * bytes and hand them to Put, or to Put2 when a 16-bit count goes in front; both check the room,
 * copy, and end the recorded length at the new cursor. Readers get a checked pointer from Need,
 * decode from it and then advance the cursor. Reading back what was just written therefore needs
 * the cursor set back first, while a successful load through InitBytesArray or
 * CreateFromSocketBuff leaves it at 0.
 */
#include "net/BigEndianByteArray.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace Framework {

namespace {

// Thrown by Put and Put2, so it is the text of a failed write. It differs from kInitFull by one
// space, which matters to code that compares messages.
constexpr const char* kWriteFull = "InitBytesArray初始化失败，超出字节流最大限制";
constexpr const char* kInitFull = "InitBytesArray 初始化失败，超出字节流最大限制";
constexpr const char* kReadBoolean = "ReadBoolean读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadByte = "ReadByte读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadBytes0 = "ReadBytes[0]读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadBytes1 = "ReadBytes[1]读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadDouble = "ReadDouble读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadFloat = "ReadFloat读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadInt = "ReadInt读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadShort = "ReadShort读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadString0 = "ReadString[0]读取数据失败，读取数据超出字节流范围";
// The count was readable but the bytes it announces leave the storage.
constexpr const char* kReadString1 = "ReadString[1]读取数据失败，读取数据超出字节流范围";

// ReadString and ReadBytes take the count as a signed 16-bit number and reject negative ones. A
// count of 32768 would come back as -32768, so writers stop at 32767.
constexpr int kMaxCounted = 32767;

template <class T>
void StoreBE(std::uint8_t* out, T value) {
    // Fills from the last byte backwards because the low byte is taken first: 0x0102 becomes 01
    // 02.
    for (int i = static_cast<int>(sizeof(T)) - 1; i >= 0; --i) {
        out[i] = static_cast<std::uint8_t>(value);
        value = static_cast<T>(value >> 8);
    }
}

template <class T>
T LoadBE(const std::uint8_t* in) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>((value << 8) | in[i]);
    return value;
}

}  // namespace

BigEndianByteArray::BigEndianByteArray(int bufferSize) : MAX_BUFF_SIZE(bufferSize) {
    // Tested before the cast below, which would turn a negative capacity into a huge size.
    if (bufferSize < 0) throw std::invalid_argument("BigEndianByteArray: negative capacity");
    mDataBuff.assign(static_cast<std::size_t>(bufferSize), 0);
}

void BigEndianByteArray::InitBytesArray(std::span<const std::uint8_t> buff, int len) {
    // All three tests precede the copy, so a rejected call keeps the old content, length and
    // cursor.
    if (len > MAX_BUFF_SIZE || len < 0 || static_cast<std::size_t>(len) > buff.size()) throw std::out_of_range(kInitFull);
    if (len > 0) std::memcpy(mDataBuff.data(), buff.data(), static_cast<std::size_t>(len));
    mLength = len;
    mPosition = 0;
}

bool BigEndianByteArray::CreateFromSocketBuff(const std::vector<std::uint8_t>* buff, int /*nSize*/) {
    if (buff == nullptr || buff->size() < 4) return false;
    std::int32_t count = LoadBE<std::int32_t>(buff->data());
    // The count is recorded before it is judged, so after a false return from the tests below
    // Length() gives the rejected count and the cursor has not moved. Need, CopyFromByteArray and
    // WriteBytes therefore test the recorded length against the storage themselves.
    mLength = count;
    if (count <= 0 || count > MAX_BUFF_SIZE) return false;
    // Subtracting 4 cannot wrap, since the size was found to be at least 4 above. Bytes beyond the
    // announced count are ignored.
    if (buff->size() - 4 < static_cast<std::size_t>(count)) return false;
    std::memcpy(mDataBuff.data(), buff->data() + 4, static_cast<std::size_t>(count));
    mPosition = 0;
    return true;
}

bool BigEndianByteArray::CopyFromByteArray(std::vector<std::uint8_t>* aBuff, int& nSize) const {
    if (aBuff == nullptr || mLength < 0 || mLength > MAX_BUFF_SIZE) return false;
    // The target grows but never shrinks, so its size may exceed the content; nSize tells how much
    // of it is valid.
    if (aBuff->size() < static_cast<std::size_t>(mLength)) aBuff->resize(static_cast<std::size_t>(mLength));
    if (mLength > 0) std::memcpy(aBuff->data(), mDataBuff.data(), static_cast<std::size_t>(mLength));
    nSize = mLength;
    return true;
}

// Every write: the field must fit between a valid cursor and the capacity, or nothing changes.
void BigEndianByteArray::Put(const std::uint8_t* bytes, int n) {
    // The sum is taken in 64 bits because the cursor can be set to any int, and adding n to a
    // large one would overflow.
    if (mPosition < 0 || static_cast<long long>(mPosition) + n > MAX_BUFF_SIZE) throw std::out_of_range(kWriteFull);
    if (n > 0) std::memmove(mDataBuff.data() + mPosition, bytes, static_cast<std::size_t>(n));
    mPosition += n;
    // The length follows the cursor even when it was moved back: with length 10 and cursor 2,
    // WriteInt leaves length 6, and the bytes after that no longer count as content.
    mLength = mPosition;
}

void BigEndianByteArray::Put2(std::uint16_t count, const std::uint8_t* bytes, int n) {
    // Tests count and payload together before storing either, so a payload that does not fit
    // leaves no lone count behind. With capacity 10 and cursor 0, 9 payload bytes need 11 and are
    // refused.
    if (mPosition < 0 || static_cast<long long>(mPosition) + 2 + n > MAX_BUFF_SIZE) throw std::out_of_range(kWriteFull);
    std::uint8_t prefix[2];
    StoreBE(prefix, count);
    std::memcpy(mDataBuff.data() + mPosition, prefix, 2);
    if (n > 0) std::memmove(mDataBuff.data() + mPosition + 2, bytes, static_cast<std::size_t>(n));
    mPosition += 2 + n;
    mLength = mPosition;
}

void BigEndianByteArray::WriteByte(std::uint8_t value) { Put(&value, 1); }

void BigEndianByteArray::WriteShort(std::int16_t value) {
    std::uint8_t b[2];
    StoreBE(b, static_cast<std::uint16_t>(value));
    Put(b, 2);
}

void BigEndianByteArray::WriteInt(std::int32_t value) {
    std::uint8_t b[4];
    StoreBE(b, static_cast<std::uint32_t>(value));
    Put(b, 4);
}

void BigEndianByteArray::WriteFloat(float value) {
    std::uint8_t b[4];
    // Copies the bit pattern rather than converting the number: 1.0f is stored as 3F 80 00 00.
    StoreBE(b, std::bit_cast<std::uint32_t>(value));
    Put(b, 4);
}

void BigEndianByteArray::WriteDouble(double value) {
    std::uint8_t b[8];
    StoreBE(b, std::bit_cast<std::uint64_t>(value));
    Put(b, 8);
}

void BigEndianByteArray::WriteBool(bool value) {
    // A boolean takes two bytes, the value first and then a zero, and ReadBoolean must consume the
    // same two.
    std::uint8_t b[2] = {static_cast<std::uint8_t>(value ? 1 : 0), 0};
    Put(b, 2);
}

void BigEndianByteArray::WriteString(std::string_view value) {
    if (value.size() > kMaxCounted) throw std::length_error("WriteString: text longer than 32767 UTF-8 bytes");
    int n = static_cast<int>(value.size());
    Put2(static_cast<std::uint16_t>(n), reinterpret_cast<const std::uint8_t*>(value.data()), n);
}

void BigEndianByteArray::WriteBytes(const BigEndianByteArray& bytes) {
    int n = bytes.mLength;
    if (n < 0 || n > bytes.MAX_BUFF_SIZE) throw std::out_of_range("WriteBytes: the nested array's length lies outside its storage");
    if (n > kMaxCounted) throw std::length_error("WriteBytes: nested array longer than 32767 bytes");
    // With the cursor at 0, Put2 would store the count over the first two bytes of the very
    // content it is about to copy.
    if (&bytes == this) {
        // Writing an array into itself: take its content before the write moves it.
        std::vector<std::uint8_t> content(mDataBuff.begin(), mDataBuff.begin() + n);
        Put2(static_cast<std::uint16_t>(n), content.data(), n);
    } else {
        Put2(static_cast<std::uint16_t>(n), bytes.mDataBuff.data(), n);
    }
}

// The `n` bytes at the cursor, which must lie before the recorded length and inside the storage.
const std::uint8_t* BigEndianByteArray::Need(int n, const char* message) const {
    long long end = static_cast<long long>(mPosition) + n;
    // Both upper limits are needed because the recorded length can exceed the capacity after a
    // rejected socket buffer. With length 6 and cursor 4, a 4-byte read ends at 8 and throws.
    if (mPosition < 0 || end > mLength || end > MAX_BUFF_SIZE) throw std::out_of_range(message);
    return mDataBuff.data() + mPosition;
}

std::uint8_t BigEndianByteArray::ReadByte() {
    std::uint8_t v = *Need(1, kReadByte);
    mPosition += 1;
    return v;
}

std::int16_t BigEndianByteArray::ReadShort() {
    auto v = static_cast<std::int16_t>(LoadBE<std::uint16_t>(Need(2, kReadShort)));
    mPosition += 2;
    return v;
}

std::int32_t BigEndianByteArray::ReadInt() {
    auto v = static_cast<std::int32_t>(LoadBE<std::uint32_t>(Need(4, kReadInt)));
    mPosition += 4;
    return v;
}

float BigEndianByteArray::ReadFloat() {
    auto v = std::bit_cast<float>(LoadBE<std::uint32_t>(Need(4, kReadFloat)));
    mPosition += 4;
    return v;
}

double BigEndianByteArray::ReadDouble() {
    auto v = std::bit_cast<double>(LoadBE<std::uint64_t>(Need(8, kReadDouble)));
    mPosition += 8;
    return v;
}

bool BigEndianByteArray::ReadBoolean() {
    // Only the first byte decides, and a nonzero value other than 1 also reads as true.
    bool v = *Need(2, kReadBoolean) != 0;
    mPosition += 2;
    return v;
}

std::string BigEndianByteArray::ReadString() {
    // The cursor stays on the count until the text has been checked too, so either failure leaves
    // it in place.
    int n = static_cast<std::int16_t>(LoadBE<std::uint16_t>(Need(2, kReadString0)));
    // The text must lie before the recorded length: bytes past it are stale, not content.
    long long end = static_cast<long long>(mPosition) + 2 + n;
    if (n < 0 || end > mLength || end > MAX_BUFF_SIZE) throw std::out_of_range(kReadString1);
    std::string text(reinterpret_cast<const char*>(mDataBuff.data() + mPosition + 2), static_cast<std::size_t>(n));
    mPosition += 2 + n;
    return text;
}

BigEndianByteArray BigEndianByteArray::ReadBytes() {
    int n = static_cast<std::int16_t>(LoadBE<std::uint16_t>(Need(2, kReadBytes0)));
    mPosition += 2;
    const long long end = static_cast<long long>(mPosition) + n;
    // A negative count has to be stopped here, before it reaches the constructor, which would
    // raise std::invalid_argument instead.
    if (n < 0 || n > MAX_BUFF_SIZE || end > mLength || end > MAX_BUFF_SIZE) throw std::out_of_range(kReadBytes1);
    // The nested array owns a copy of its bytes, so later writes to either array do not show in
    // the other.
    BigEndianByteArray nested(n);
    if (n > 0) std::memcpy(nested.mDataBuff.data(), mDataBuff.data() + mPosition, static_cast<std::size_t>(n));
    nested.mLength = n;
    mPosition += n;
    return nested;
}

}  // namespace Framework
