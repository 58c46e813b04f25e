/*
 * Reads and writes numbers, texts and byte blocks in a fixed-size buffer through one cursor,
 * mPosition, which reading and writing share. Two limits apply: mLength, the end of the valid
 * bytes, and the storage itself, which may be larger. Passing the first while reading raises
 * ByteArrayError, passing the second std::out_of_range. Texts and counted blocks carry a 16-bit
 * size in front, and loading a whole buffer puts the cursor back to 0.
 */
#include "core/ByteArray.h"

#include <bit>
#include <cstring>

namespace Framework {

namespace {
constexpr const char* kInitMaxSizeMessage = "InitBytesArray 初始化失败，超出字节流最大限制";
constexpr const char* kReadString = "ReadString[0]读取数据失败，读取数据超出字节流范围";
// The first text covers a missing size prefix or a plain read past the valid length, the second a
// counted block whose size is unusable.
constexpr const char* kReadBytes0 = "ReadBytes[0]读取数据失败，读取数据超出字节流范围";
constexpr const char* kReadBytes1 = "ReadBytes[1]读取数据失败，读取数据超出字节流范围";
}  // namespace

void ByteArray::ThrowStorage(const char* operation) {
    throw std::out_of_range(std::string(operation) + ": access outside the byte array's storage");
}

void ByteArray::ThrowMessage(const char* message) { throw ByteArrayError(message); }

// Picks the error for a read that has already failed. With the cursor at 3, width 2 and length 4,
// 5 > 4 means the valid data ran out; otherwise the storage was too short. The sum is made in long
// long so that it cannot overflow int.
void ByteArray::ReadFailed(int width, const char* message) const {
    if (static_cast<long long>(mPosition) + width > mLength) throw ByteArrayError(message);
    ThrowStorage(message);
}

// A negative size gives empty storage instead of a huge allocation.
ByteArray::ByteArray(int bufferSize)
    : MAX_BUFF_SIZE(bufferSize),
      mDataBuff(std::make_shared<Bytes>(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0)) {}

// Shares the caller's storage, so writes show on both sides, and counts all of it as valid data.
ByteArray::ByteArray(std::shared_ptr<Bytes> buffer) : MAX_BUFF_SIZE(kDefaultMaxSize), mDataBuff(std::move(buffer)) {
    if (!mDataBuff) throw std::invalid_argument("ByteArray: the buffer is missing");
    mLength = StorageSize();
}

ByteArray::ByteArray(Bytes buffer) : ByteArray(std::make_shared<Bytes>(std::move(buffer))) {}

// The arguments are wide so that at + count cannot wrap for int inputs: 10 + 4 against a storage
// of 12 gives 14 and throws.
void ByteArray::CheckStorage(long long at, long long count, const char* operation) const {
    if (at < 0 || count < 0 || at + count > StorageSize()) {
        throw std::out_of_range(std::string(operation) + ": access outside the byte array's storage");
    }
}

// The check comes before the copy, so a refused write changes neither bytes nor cursor. The
// storage does not grow.
void ByteArray::Put(const std::uint8_t* data, int count, const char* operation) {
    CheckStorage(mPosition, count, operation);
    if (count > 0) std::memcpy(mDataBuff->data() + mPosition, data, static_cast<std::size_t>(count));
    mPosition += count;
}

void ByteArray::EndWrite() { EndWriteInline(); }

void ByteArray::WriteString(std::string_view value) {
    // The limit comes from ReadString, which takes the prefix as signed: a size of 32768 would
    // come back as -32768 and be refused.
    if (value.size() > static_cast<std::size_t>(kMaxPrefixed)) {
        throw ByteArrayError("WriteString: a text of more than 32767 bytes cannot be written");
    }
    const int n = static_cast<int>(value.size());
    WriteLE(static_cast<std::uint16_t>(n), "WriteString");
    Put(reinterpret_cast<const std::uint8_t*>(value.data()), n, "WriteString");
    EndWrite();
}

// Without the size prefix the reader must know the count and use ReadBytes(int); with it,
// ReadBytes() finds the count itself.
void ByteArray::WriteBytes(const Bytes& bytes, int length, bool writeSize) {
    if (length < 0 || static_cast<std::size_t>(length) > bytes.size()) {
        throw std::out_of_range("WriteBytes: the length passes the end of the source bytes");
    }
    if (writeSize) {
        if (length > kMaxPrefixed) throw ByteArrayError("WriteBytes: a block of more than 32767 bytes cannot be counted");
        WriteLE(static_cast<std::uint16_t>(length), "WriteBytes");
    }
    Put(bytes.data(), length, "WriteBytes");
    EndWrite();
}

void ByteArray::WriteBytes(const ByteArray& bytes, bool writeSize) {
    // Copy first: `bytes` may share this buffer's storage.
    Bytes content(bytes.Buff().begin(), bytes.Buff().begin() + std::min(bytes.Length(), bytes.StorageSize()));
    WriteBytes(content, static_cast<int>(content.size()), writeSize);
}

std::string ByteArray::ReadString() {
    const int n = static_cast<std::int16_t>(ReadLE<std::uint16_t>(kReadString));
    // The content must lie before the valid length: bytes past it are stale, not part of the text.
    if (n < 0 || static_cast<long long>(mPosition) + n > mLength) throw ByteArrayError(kReadString);
    // The valid length can be greater than the storage, so passing the check above does not yet
    // prove that the bytes exist.
    CheckStorage(mPosition, n, "ReadString");
    std::string text(reinterpret_cast<const char*>(mDataBuff->data() + mPosition), static_cast<std::size_t>(n));
    mPosition += n;
    return text;
}

// Returns a copy, so later writes to this array do not alter it. Zero gives an empty result.
ByteArray::Bytes ByteArray::ReadBytes(int byteNum) {
    if (byteNum < 0) throw std::out_of_range("ReadBytes: negative byte count");
    if (static_cast<long long>(mPosition) + byteNum > mLength) throw ByteArrayError(kReadBytes0);
    CheckStorage(mPosition, byteNum, "ReadBytes");
    Bytes out(mDataBuff->begin() + mPosition, mDataBuff->begin() + mPosition + byteNum);
    mPosition += byteNum;
    return out;
}

ByteArray ByteArray::ReadBytes() {
    const int n = static_cast<std::int16_t>(ReadLE<std::uint16_t>(kReadBytes0));
    if (n < 0 || n > MAX_BUFF_SIZE) throw ByteArrayError(kReadBytes1);
    // As for strings: the block must lie before the valid length.
    if (static_cast<long long>(mPosition) + n > mLength) throw ByteArrayError(kReadBytes1);
    CheckStorage(mPosition, n, "ReadBytes");
    if (n > kBlockCapacity) throw std::out_of_range("ReadBytes: the block is larger than 2046 bytes");
    // The block's own storage holds 2046 bytes; only the part after the copy needs zeroing.
    auto storage = std::make_shared<Bytes>();
    // Reserving the full capacity first lets assign and resize work without a second allocation.
    storage->reserve(kBlockCapacity);
    storage->assign(mDataBuff->begin() + mPosition, mDataBuff->begin() + mPosition + n);
    storage->resize(kBlockCapacity);
    ByteArray block(std::move(storage), kBlockCapacity, n);
    mPosition += n;
    return block;
}

// Copies into the existing storage, and the checks run first, so a refused call keeps the old
// content.
void ByteArray::InitBytesArray(const Bytes& buff, int len) {
    if (len > MAX_BUFF_SIZE) throw ByteArrayError(kInitMaxSizeMessage);
    if (len < 0 || static_cast<std::size_t>(len) > buff.size()) {
        throw std::out_of_range("InitBytesArray: the length passes the end of the source bytes");
    }
    CheckStorage(0, len, "InitBytesArray");
    if (len > 0) std::memcpy(mDataBuff->data(), buff.data(), static_cast<std::size_t>(len));
    mLength = len;
    mPosition = 0;
}

bool ByteArray::CreateFromSocketBuff(const Bytes* buff, int /*nSize*/) {
    if (buff == nullptr || buff->size() < 2) return false;
    // The size is stored low byte first and counts its own two bytes: 06 00 and four more bytes
    // give 6. All six are copied, so the first read after success meets the size.
    const int n = (*buff)[0] | ((*buff)[1] << 8);
    if (n == 0 || n > MAX_BUFF_SIZE) {
        mLength = n;
        return false;
    }
    // The declared size must be present in the source and fit the storage.
    if (static_cast<std::size_t>(n) > buff->size() || n > StorageSize()) return false;
    std::memcpy(mDataBuff->data(), buff->data(), static_cast<std::size_t>(n));
    mLength = n;
    mPosition = 0;
    return true;
}

// The target must already be large enough, as it is not resized. nSize is set only on success.
bool ByteArray::CopyFromByteArray(Bytes* aBuff, int& nSize) const {
    if (aBuff == nullptr) return false;
    const int n = std::min(mLength, StorageSize());
    if (n < 0 || static_cast<std::size_t>(n) > aBuff->size()) return false;
    if (n > 0) std::memcpy(aBuff->data(), mDataBuff->data(), static_cast<std::size_t>(n));
    nSize = n;
    return true;
}

}  // namespace Framework
