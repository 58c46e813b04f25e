// Little-endian byte buffer with one position shared by reading and writing, a count of valid
// bytes and a maximum size. Integers and floats are little-endian, text is UTF-8 behind a signed
// 16-bit byte count, blocks are raw bytes with an optional 16-bit count. Every read is checked
// against the valid length; every access stays inside the storage. Failures throw: a
// ByteArrayError with the operation's own message for the checks on the valid length and the
// maximum size, std::out_of_range (also naming the operation) for an access past the storage.
// A buffer belongs to one thread at a time.
#pragma once

#include <cstdint>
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

    void WriteByte(std::uint8_t value);
    // Two bytes: 1 or 0, then 0 (the reader looks at the first byte only).
    void WriteBoolean(bool value);
    void WriteShort(std::int16_t value);
    void WriteUShort(std::uint16_t value);
    void WriteInt(std::int32_t value);
    void WriteUInt(std::uint32_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    // Content longer than 32767 bytes is refused before anything is stored.
    void WriteString(std::string_view value);
    // The first `length` bytes of `bytes`, after their 16-bit count when writeSize.
    void WriteBytes(const Bytes& bytes, int length, bool writeSize);
    void WriteBytes(const ByteArray& bytes, bool writeSize);

    std::uint8_t ReadByte();
    bool ReadBoolean();
    std::int16_t ReadShort();
    std::uint16_t ReadUShort();
    std::int32_t ReadInt();
    std::uint32_t ReadUInt();
    float ReadFloat();
    double ReadDouble();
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
    int StorageSize() const { return static_cast<int>(mDataBuff->size()); }
    // Throws std::out_of_range unless [at, at + count) lies inside the storage.
    void CheckStorage(long long at, long long count, const char* operation) const;
    // Stores raw bytes at the position and advances it (no length or maximum handling).
    void Put(const std::uint8_t* data, int count, const char* operation);
    // Ends a write: length = position, then the maximum-size check.
    void EndWrite();
    template <class U>
    void WriteLE(U bits, const char* operation);
    template <class U>
    U ReadLE(const char* message);

    int MAX_BUFF_SIZE;
    std::shared_ptr<Bytes> mDataBuff;
    int mLength = 0;
    int mPosition = 0;
};

}  // namespace Framework
