/*
 * Turns records into bytes and back, and moves the primitive values that have no template. Encode
 * runs the record's prefix hook and then WriteTo on a writer; Decode mirrors this on a reader.
 * Nested records re-enter both with the same writer or reader, so they continue at the current
 * place in the bytes. Errors travel as exceptions inside a record and become false at its Encode
 * or Decode; the nested Write and Read turn that false back into an exception, which makes the
 * outer record fail too.
 */
#include "cloud/DrovelBuffer.h"

#include <cstring>

namespace Halvane {

// --- DrovelBufferBase ---------------------------------------------------------------------------

void DrovelBufferBase::BeforeEncode(DrovelBufferWriter&) const {}
void DrovelBufferBase::BeforeDecode(DrovelBufferReader&) {}

bool DrovelBufferBase::Encode(std::vector<std::uint8_t>& buffer) const {
    try {
        DrovelBufferWriter writer(128);
        BeforeEncode(writer);
        WriteTo(writer);
        // Assigned only once the whole record is written, replacing what the caller's buffer held.
        buffer = writer.GetBufferData();
        return true;
    } catch (const std::exception&) {
        buffer.clear();
        return false;
    }
}

// Bytes written before a failure stay in the writer, so after false its content is only part of a
// record.
bool DrovelBufferBase::Encode(DrovelBufferWriter* writer) const {
    if (writer == nullptr) return false;
    try {
        BeforeEncode(*writer);
        WriteTo(*writer);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool DrovelBufferBase::Decode(const std::uint8_t* data, std::size_t length) {
    // An empty vector may give a null data(), so null with length 0 counts as empty input; null
    // with a length is refused.
    if (data == nullptr && length != 0) return false;
    if (data == nullptr) {
        // An empty array is still an array: nothing to read, every field as it was.
        static const std::uint8_t kNone = 0;
        data = &kNone;
    }
    DrovelBufferReader reader(data, length);
    return Decode(&reader);
}

// Bytes left after ReadFrom are no error: the position stays there, which lets an outer record
// read on behind a nested one.
bool DrovelBufferBase::Decode(DrovelBufferReader* reader) {
    if (reader == nullptr) return false;
    try {
        BeforeDecode(*reader);
        ReadFrom(*reader);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- ActionBufferBase ---------------------------------------------------------------------------

void ActionBufferBase::BeforeEncode(DrovelBufferWriter& writer) const { writer.Write(action); }
// Must consume exactly what BeforeEncode wrote, ahead of the fields. On empty input the action
// keeps its earlier value.
void ActionBufferBase::BeforeDecode(DrovelBufferReader& reader) { reader.Read(action); }

// --- DrovelBufferWriter -------------------------------------------------------------------------

DrovelBufferWriter::DrovelBufferWriter(int capacity) : capacity_(capacity > 0 ? static_cast<std::size_t>(capacity) : 0) {
    stream_.reserve(capacity_);
}

// Keeps stream_.size() <= capacity_, without which the unsigned subtraction would wrap. With
// capacity 128 and 126 bytes written, a 4-byte value finds only 2 free, so the capacity becomes
// (128 + 4) * 2 = 264.
void DrovelBufferWriter::Ensure(std::size_t size) {
    if (capacity_ - stream_.size() >= size) return;
    capacity_ = (capacity_ + size) * 2;
    stream_.reserve(capacity_);
}

// Does not grow the capacity itself: callers run Ensure first. An empty source is skipped, as its
// pointer may be null.
void DrovelBufferWriter::PutBytes(const std::uint8_t* data, std::size_t size) {
    if (size > 0) stream_.insert(stream_.end(), data, data + size);
}

void DrovelBufferWriter::Write(bool value) { Put(static_cast<std::uint8_t>(value ? 1 : 0)); }

void DrovelBufferWriter::Write(const std::string& value) {
    // The count on the wire is a signed 32-bit number, so a larger size would not fit.
    if (value.size() > static_cast<std::size_t>(INT32_MAX)) throw DrovelCodecError("write string error: too long");
    // Room for count and text together, so the buffer grows at most once. "abc" becomes 00 00 00
    // 03 61 62 63.
    Ensure(value.size() + 4);
    Put(static_cast<std::int32_t>(value.size()));
    PutBytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

void DrovelBufferWriter::Write(const std::vector<std::uint8_t>& bytes, int length) {
    const std::size_t n = length == -1 ? bytes.size() : static_cast<std::size_t>(length);
    // A length below -1 has already become a huge n in the cast; the first test rejects it
    // whatever the array's size.
    if (length < -1 || n > bytes.size() || n > static_cast<std::size_t>(INT32_MAX)) {
        throw DrovelCodecError("write bytes error: length " + std::to_string(length) + " for an array of " +
                               std::to_string(bytes.size()) + " bytes");
    }
    Ensure(n + 4);
    Put(static_cast<std::int32_t>(n));
    PutBytes(bytes.data(), n);
}

// A null record leaves no marker in the bytes, so the reader must also hold null at this place or
// it takes the next field's bytes for the record.
void DrovelBufferWriter::Write(const DrovelBufferBase* record) {
    if (record == nullptr) return;
    // A nested record that cannot be encoded fails the record around it too.
    if (!record->Encode(this)) throw DrovelCodecError("write record error: " + record->ToString());
}

void DrovelBufferWriter::Unsupported(const std::string& text) {
    throw DrovelCodecError("write object error: unsupport type. " + text + "\n");
}

// --- DrovelBufferReader -------------------------------------------------------------------------

DrovelBufferReader::DrovelBufferReader(const std::uint8_t* data, std::size_t length) {
    // Copies the bytes, so the caller's array need not outlive the constructor.
    if (data != nullptr) buffer_.assign(data, data + length);
}

void DrovelBufferReader::Reset() {
    buffer_.clear();
    position_ = 0;
}

// The result is the value read, not a success flag: false can mean a stored 0 or the end of the
// bytes.
bool DrovelBufferReader::Read(bool& dest) {
    std::uint8_t b = 0;
    if (IsEof()) {
        dest = false;
        return false;
    }
    Get(b);
    dest = b != 0;
    return dest;
}

void DrovelBufferReader::CheckCount(std::int32_t count, const char* what) const {
    // Counts of zero or less pass, because the callers then read no elements. The positive test
    // also has to come before the cast to an unsigned size.
    if (count > 0 && static_cast<std::size_t>(count) > Remaining()) {
        throw DrovelCodecError(std::string("read ") + what + " error: count " + std::to_string(count) +
                               " exceeds the " + std::to_string(Remaining()) + " bytes left");
    }
}

bool DrovelBufferReader::Read(std::vector<std::uint8_t>& dest) {
    if (IsEof()) return false;
    std::int32_t n = 0;
    Read(n);
    // The count is consumed even when nothing follows it.
    if (n < 1) return false;
    CheckCount(n, "bytes");
    // For 00 00 00 02 41 42 43, n is 2 with 3 bytes left: dest becomes 41 42 and the position ends
    // at 6.
    dest.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(position_),
                buffer_.begin() + static_cast<std::ptrdiff_t>(position_ + static_cast<std::size_t>(n)));
    position_ += static_cast<std::size_t>(n);
    return true;
}

// Goes through the byte-array read to share its count check; the bytes are taken as they are, with
// no check of their encoding.
const std::string& DrovelBufferReader::Read(std::string& dest) {
    std::vector<std::uint8_t> bytes;
    if (Read(bytes)) dest.assign(bytes.begin(), bytes.end());
    return dest;
}

void DrovelBufferReader::Read(DrovelBufferBase* dest) {
    if (dest == nullptr) return;
    // A nested record that cannot be decoded fails the record around it too.
    if (!dest->Decode(this)) throw DrovelCodecError("read record error: " + dest->ToString());
}

int DrovelBufferReader::ReadArray(std::uint8_t* dest, std::size_t destLength) {
    std::int32_t n = 0;
    Read(n);
    // The bound is strict: with destLength 4, a count of 3 is copied but a count of 4 gives 0.
    // This test precedes CheckCount, so a count too big for dest returns 0 rather than throwing,
    // even if it also exceeds the bytes left.
    if (dest == nullptr || destLength == 0 || n < 1 || static_cast<std::size_t>(n) >= destLength) return 0;
    CheckCount(n, "array");
    std::memcpy(dest, buffer_.data() + position_, static_cast<std::size_t>(n));
    position_ += static_cast<std::size_t>(n);
    return n;
}

void DrovelBufferReader::Unsupported(const std::string& typeText, const std::string& valueText) {
    throw DrovelCodecError("read object error: unsupport type:" + typeText + " value:" + valueText);
}

#define KIV_DROVEL_INSTANCE(E)                                  \
    template E& DrovelBufferReader::ReadObject<E>(E & dest);    \
    template E BasicClassTypeUtil::CreateObject<E>();
// The header declares these instances extern, so other sources rely on the definitions made here.
// Both sides expand the same list, so an enumeration added there gets its declaration and
// definition together.
KIV_DROVEL_ENUM_INSTANCES(KIV_DROVEL_INSTANCE)
#undef KIV_DROVEL_INSTANCE

}  // namespace Halvane
