// Little-endian byte buffer with one position shared by reading and writing, a count of valid
// bytes and a maximum size. Integers and floats are little-endian, text is UTF-8 behind a signed
// 16-bit byte count, blocks are raw bytes with an optional 16-bit count. Every read is checked
// against the valid length; every access stays inside the storage. Failures throw: a
// ByteArrayError with the operation's own message for the checks on the valid length and the
// maximum size, std::out_of_range (also naming the operation) for an access past the storage.
// A buffer belongs to one thread at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Framework {

class ByteArrayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteArray {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr int kDefaultMaxSize = 2048;
    // Capacity of the buffer that a counted block is read into.
    static constexpr int kBlockCapacity = 2046;
    // The largest content a 16-bit length prefix describes.
    static constexpr int kMaxPrefixed = 32767;

    // For writing: a zeroed storage of bufferSize bytes, which is also the maximum size.
    explicit ByteArray(int bufferSize);
    // For reading: the storage is `buffer` itself, shared with the caller; the valid length is its
    // size and the maximum size 2048. A null buffer is refused (std::invalid_argument).
    explicit ByteArray(std::shared_ptr<Bytes> buffer);
    // Same, taking the bytes over.
    explicit ByteArray(Bytes buffer);

    const Bytes& Buff() const { return *mDataBuff; }
    const std::shared_ptr<Bytes>& SharedBuff() const { return mDataBuff; }
    int Length() const { return mLength; }
    int Postion() const { return mPosition; }
    void SetPostion(int position) { mPosition = position; }
    int MaxSize() const { return MAX_BUFF_SIZE; }

    void WriteByte(std::uint8_t value) { WriteFixed(value, "WriteByte"); }
    // Two bytes: 1 or 0, then 0 (the reader looks at the first byte only).
    void WriteBoolean(bool value) { WriteFixed(static_cast<std::uint16_t>(value ? 1 : 0), "WriteBoolean"); }
    void WriteShort(std::int16_t value) { WriteFixed(static_cast<std::uint16_t>(value), "WriteShort"); }
    void WriteUShort(std::uint16_t value) { WriteFixed(value, "WriteUShort"); }
    void WriteInt(std::int32_t value) { WriteFixed(static_cast<std::uint32_t>(value), "WriteInt"); }
    void WriteUInt(std::uint32_t value) { WriteFixed(value, "WriteUInt"); }
    void WriteFloat(float value) { WriteFixed(std::bit_cast<std::uint32_t>(value), "WriteFloat"); }
    void WriteDouble(double value) { WriteFixed(std::bit_cast<std::uint64_t>(value), "WriteDouble"); }
    // Content longer than 32767 bytes is refused before anything is stored.
    void WriteString(std::string_view value);
    // The first `length` bytes of `bytes`, after their 16-bit count when writeSize.
    void WriteBytes(const Bytes& bytes, int length, bool writeSize);
    void WriteBytes(const ByteArray& bytes, bool writeSize);

    std::uint8_t ReadByte() { return ReadLE<std::uint8_t>(kReadByte); }
    bool ReadBoolean() { return (ReadLE<std::uint16_t>(kReadBoolean) & 0xFF) != 0; }
    std::int16_t ReadShort() { return static_cast<std::int16_t>(ReadLE<std::uint16_t>(kReadShort)); }
    std::uint16_t ReadUShort() { return ReadLE<std::uint16_t>(kReadShort); }
    std::int32_t ReadInt() { return static_cast<std::int32_t>(ReadLE<std::uint32_t>(kReadInt)); }
    std::uint32_t ReadUInt() { return ReadLE<std::uint32_t>(kReadInt); }
    float ReadFloat() { return std::bit_cast<float>(ReadLE<std::uint32_t>(kReadFloat)); }
    double ReadDouble() { return std::bit_cast<double>(ReadLE<std::uint64_t>(kReadDouble)); }
    std::string ReadString();
    Bytes ReadBytes(int byteNum);
    // A counted block, as a new buffer positioned at its start.
    ByteArray ReadBytes();

    // Copies `len` bytes of buff to the start of the storage; length = len, position 0.
    void InitBytesArray(const Bytes& buff, int len);
    // Takes a buffer that starts with its own total size as an unsigned 16-bit value and copies
    // that many bytes (the size included). False for a missing buffer, a size of 0 or above the
    // maximum (the length then holds that size), and for a size that the given buffer or this
    // storage cannot hold (nothing changes then).
    bool CreateFromSocketBuff(const Bytes* buff, int nSize = 0);
    // Copies the valid bytes to the start of *aBuff and sets nSize to the length. False when
    // aBuff is missing or too short to hold them (nothing is copied then).
    bool CopyFromByteArray(Bytes* aBuff, int& nSize) const;

private:
    ByteArray(std::shared_ptr<Bytes> storage, int maxSize, int length)
        : MAX_BUFF_SIZE(maxSize), mDataBuff(std::move(storage)), mLength(length) {}
    int StorageSize() const { return static_cast<int>(mDataBuff->size()); }
    // Throws std::out_of_range unless [at, at + count) lies inside the storage.
    void CheckStorage(long long at, long long count, const char* operation) const;
    // Stores raw bytes at the position and advances it (no length or maximum handling).
    void Put(const std::uint8_t* data, int count, const char* operation);
    // Ends a write: length = position, then the maximum-size check.
    void EndWrite();
    template <class U>
    void WriteLE(U bits, const char* operation) {
        constexpr int n = static_cast<int>(sizeof(U));
        if (mPosition < 0 || mPosition > StorageSize() - n) ThrowStorage(operation);
        std::uint8_t* p = mDataBuff->data() + mPosition;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p, &bits, sizeof(U));
        } else {
            for (std::size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        mPosition += n;
    }
    template <class U>
    U ReadLE(const char* message) {
        constexpr int n = static_cast<int>(sizeof(U));
        if (mPosition < 0 || mPosition > mLength - n || mPosition > StorageSize() - n) ReadFailed(n, message);
        const std::uint8_t* p = mDataBuff->data() + mPosition;
        U value = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&value, p, sizeof(U));
        } else {
            for (std::size_t i = 0; i < sizeof(U); ++i) value = static_cast<U>(value | static_cast<U>(U(p[i]) << (8 * i)));
        }
        mPosition += n;
        return value;
    }
    // Past the valid length: the reader's message; otherwise past the storage: a range error.
    [[noreturn]] void ReadFailed(int width, const char* message) const;
    template <class U>
    void WriteFixed(U bits, const char* operation) {
        WriteLE(bits, operation);
        EndWriteInline();
    }
    void EndWriteInline() {
        mLength = mPosition;
        if (mPosition > MAX_BUFF_SIZE) ThrowMessage(kMaxSizeMessage);
    }
    [[noreturn]] static void ThrowStorage(const char* operation);
    [[noreturn]] static void ThrowMessage(const char* message);
    static constexpr const char* kMaxSizeMessage = "InitBytesArray初始化失败，超出字节流最大限制";
    static constexpr const char* kReadByte = "ReadByte读取数据失败，读取数据超出字节流范围";
    static constexpr const char* kReadBoolean = "ReadBoolean读取数据失败，读取数据超出字节流范围";
    static constexpr const char* kReadShort = "ReadShort读取数据失败，读取数据超出字节流范围";
    static constexpr const char* kReadInt = "ReadInt读取数据失败，读取数据超出字节流范围";
    static constexpr const char* kReadFloat = "ReadFloat读取数据失败，读取数据超出字节流范围";
    static constexpr const char* kReadDouble = "ReadDouble读取数据失败，读取数据超出字节流范围";

    int MAX_BUFF_SIZE;
    std::shared_ptr<Bytes> mDataBuff;
    int mLength = 0;
    int mPosition = 0;
};

}  // namespace Framework
