// The stand-ins' own writer and reader of the SDK's big-endian record format: fixed-size integers
// most significant byte first, texts and byte arrays as a signed 32-bit count and the bytes. The
// stand-ins decode what the client sends with it (for the call log) and build their replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

class StandInWriter {
public:
    StandInWriter& Bool(bool v) { return Int(v ? 1 : 0, 1); }
    StandInWriter& U8(std::uint8_t v) { return Int(v, 1); }
    StandInWriter& I16(std::int16_t v) { return Int(static_cast<std::uint16_t>(v), 2); }
    StandInWriter& U16(std::uint16_t v) { return Int(v, 2); }
    StandInWriter& I32(std::int32_t v) { return Int(static_cast<std::uint32_t>(v), 4); }
    StandInWriter& U32(std::uint32_t v) { return Int(v, 4); }
    StandInWriter& I64(std::int64_t v) { return Int(static_cast<std::uint64_t>(v), 8); }
    StandInWriter& U64(std::uint64_t v) { return Int(v, 8); }
    StandInWriter& Str(const std::string& s) {
        I32(static_cast<std::int32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    StandInWriter& Bytes(const std::vector<std::uint8_t>& b) {
        I32(static_cast<std::int32_t>(b.size()));
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    const std::vector<std::uint8_t>& Data() const { return bytes_; }

private:
    StandInWriter& Int(std::uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

// Reads fields in order; a field cut off by the end marks the reader bad and reads as zero.
class StandInReader {
public:
    StandInReader(const std::uint8_t* data, std::size_t length) : data_(data), length_(data ? length : 0) {}

    bool Bool() { return Int(1) != 0; }
    std::int32_t I32() { return static_cast<std::int32_t>(Int(4)); }
    std::int64_t I64() { return static_cast<std::int64_t>(Int(8)); }
    std::string Str() {
        const std::int32_t n = I32();
        if (n <= 0) return {};
        if (static_cast<std::size_t>(n) > length_ - at_) {
            ok_ = false;
            at_ = length_;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_ + at_), static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
        return s;
    }
    bool Ok() const { return ok_; }

private:
    std::uint64_t Int(int size) {
        if (length_ - at_ < static_cast<std::size_t>(size)) {
            ok_ = false;
            at_ = length_;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | data_[at_++];
        return v;
    }
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace sdk
