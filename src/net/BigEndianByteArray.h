// Fixed-capacity byte buffer with one cursor that writes and reads numbers, booleans, strings and
// nested arrays in big-endian order: the big-endian twin of the client's little-endian byte array,
// with the same field layout and the same messages.
//
// Every failure raises std::out_of_range (std::length_error for a string or nested array too long
// for its 16-bit count) whose message names the operation. A failed write changes nothing; a
// failed read leaves the cursor where it was, except ReadBytes with a bad count, which has already
// moved past the count. No access ever leaves the storage, whatever the cursor or the recorded
// length hold.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Framework {

class BigEndianByteArray {
public:
    // Capacity `bufferSize` (a negative one raises std::invalid_argument), length 0, cursor 0.
    explicit BigEndianByteArray(int bufferSize);

    const std::vector<std::uint8_t>& Buff() const { return mDataBuff; }
    int Length() const { return mLength; }
    int Postion() const { return mPosition; }
    // Not checked: the accessors test the cursor themselves.
    void Postion(int position) { mPosition = position; }
    int Capacity() const { return MAX_BUFF_SIZE; }

    // Copies the first `len` bytes of `buff`; length `len`, cursor 0.
    void InitBytesArray(std::span<const std::uint8_t> buff, int len);
    // `buff` starts with a signed 32-bit big-endian count of the bytes that follow it. False for a
    // missing buffer, a count not above 0 or above the capacity, or fewer bytes than it announces.
    bool CreateFromSocketBuff(const std::vector<std::uint8_t>* buff, int nSize);
    // Copies the valid content to the start of `aBuff` (grown when shorter) and its length to
    // `nSize`; false for a missing `aBuff` or a recorded length outside the storage.
    bool CopyFromByteArray(std::vector<std::uint8_t>* aBuff, int& nSize) const;

    void WriteByte(std::uint8_t value);
    void WriteShort(std::int16_t value);
    void WriteInt(std::int32_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteBool(bool value);
    void WriteString(std::string_view value);
    void WriteBytes(const BigEndianByteArray& bytes);

    std::uint8_t ReadByte();
    std::int16_t ReadShort();
    std::int32_t ReadInt();
    float ReadFloat();
    double ReadDouble();
    bool ReadBoolean();
    std::string ReadString();
    // The nested array, sized to its count, with cursor 0 and length n.
    BigEndianByteArray ReadBytes();

private:
    void Put(const std::uint8_t* bytes, int n);
    void Put2(std::uint16_t count, const std::uint8_t* bytes, int n);
    const std::uint8_t* Need(int n, const char* message) const;

    int MAX_BUFF_SIZE;
    std::vector<std::uint8_t> mDataBuff;
    int mLength = 0;
    int mPosition = 0;
};

}  // namespace Framework
