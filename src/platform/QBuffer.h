// The data-reporting library's record format: no tags, names or version, just each field in
// declaration order with big-endian integers and length-prefixed strings and containers; nested
// records are written inline. Writer and reader must agree on the field order.
//
//   UserInfo info; info.UserID = "abc";
//   QDM::QBufferWriter writer;
//   info.Encode(&writer);
//   std::vector<std::uint8_t> bytes = writer.GetBufferData();
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/Object.h"

namespace QDM {

using Bytes = std::vector<std::uint8_t>;

class QBufferBase;
class QBufferWriter;
class QBufferReader;
struct QList;
struct QMap;

// A value of an enumeration whose underlying type is int32: written and read as an int32.
struct QEnum {
    std::int32_t value = 0;
    friend bool operator==(const QEnum&, const QEnum&) = default;
};

using QRecordPtr = std::shared_ptr<QBufferBase>;
using QListPtr = std::shared_ptr<QList>;
using QMapPtr = std::shared_ptr<QMap>;

// One entry of a list or map, by its run-time type. Floats, doubles, nested lists and maps and
// none are representable only so that they can be refused with the format's own error texts.
using QElement = std::variant<std::monostate, std::uint8_t, bool, std::int16_t, std::uint16_t, std::int32_t,
                              std::uint32_t, std::int64_t, std::uint64_t, QEnum, std::string, Bytes, QRecordPtr,
                              float, double, QListPtr, QMapPtr>;

// A declared type, for the elements that a reader must create before it fills them.
struct QType {
    enum class Kind { None, Byte, Bool, Int16, UInt16, Int32, UInt32, Int64, UInt64, Enum, String, Bytes, Record,
                      Float, Double, List, Map };
    Kind kind = Kind::None;
    std::string name;  // shown in errors: "System.Int32", "QDM.UserInfo"
    std::function<QRecordPtr()> makeRecord;  // for Record
    std::vector<QType> arguments;            // element type of a List; key and value types of a Map

    static QType Of(Kind kind);
    static QType Record(std::string name, std::function<QRecordPtr()> make);
    static QType List(QType element);
    static QType Map(QType key, QType value);
};

// A list that knows its element type. A missing element type (no type argument) reads as none.
struct QList {
    std::optional<QType> elementType;
    std::vector<QElement> items;
};

// A map in enumeration order that knows its key and value types.
struct QMap {
    std::optional<QType> keyType;
    std::optional<QType> valueType;
    std::vector<std::pair<QElement, QElement>> entries;
};

// A read or write that the format cannot do: a read past the end of the data, an unsupported
// element type, a repeated map key.
class QBufferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The element's text, as errors show it.
std::string ElementText(const QElement& value);
// The element's run-time type name, as errors show it ("System.Single").
std::string ElementTypeName(const QElement& value);

// The base of every record type: WriteTo and ReadFrom handle the fields in declaration order;
// the hooks run first and do nothing unless a record overrides them.
class QBufferBase : public engine::Typed {
    KIV_TYPE(QBufferBase, engine::Typed, "QDM.QBufferBase")
public:
    ~QBufferBase() override = default;

    virtual void WriteTo(QBufferWriter& writer) const = 0;
    virtual void ReadFrom(QBufferReader& reader) = 0;
    virtual void BeforeEncode(QBufferWriter& /*writer*/) const {}
    virtual void BeforeDecode(QBufferReader& /*reader*/) {}

    // False without a writer; otherwise the hook, then the fields.
    bool Encode(QBufferWriter* writer) const;
    // Into a new writer; `buffer` receives the written bytes. Always true.
    bool Encode(Bytes& buffer) const;
    // False without a reader; otherwise the hook, then the fields.
    bool Decode(QBufferReader* reader);
    // False without data; otherwise decodes through a new reader over it.
    bool Decode(const Bytes* data);
};

class QBufferWriter {
public:
    static constexpr int kDefaultCapacity = 128;

    QBufferWriter() : QBufferWriter(kDefaultCapacity) {}
    explicit QBufferWriter(int capacity);
    // Continues an existing stream: its bytes stay and new ones follow them.
    explicit QBufferWriter(Bytes stream);

    void Write(bool value);
    void Write(std::uint8_t value);
    void Write(std::int16_t value);
    void Write(std::uint16_t value);
    void Write(std::int32_t value);
    void Write(std::uint32_t value);
    void Write(std::int64_t value);
    void Write(std::uint64_t value);
    // Length-prefixed; a missing array or string writes the length 0 only.
    void Write(const Bytes* bytes);
    void Write(const Bytes& bytes) { Write(&bytes); }
    void Write(const std::optional<std::string>& text);
    void Write(std::string_view text);
    void Write(const char* text) { Write(std::string_view(text)); }
    // Count, then each element (a map: key, then value); a missing container writes the count 0.
    void Write(const QList* list);
    void Write(const QMap* map);
    // Inline; nothing for a missing record.
    void Write(const QBufferBase* record);
    // By the element's run-time type; the unsupported ones raise QBufferError.
    void WriteElement(const QElement& value);

    // Grows the capacity to (capacity + len) * 2 when fewer than len bytes are free.
    void Reserve(int len);
    // Back to an empty stream; the capacity stays.
    void Reset();

    // A copy of exactly the written bytes.
    Bytes GetBufferData() const;
    // Copies the written bytes to the start of `buffer` and returns their number; -1 (and nothing
    // copied) when `buffer` is shorter than them.
    int GetBufferData(Bytes& buffer) const;
    int GetBufferData(std::uint8_t* buffer, std::size_t size) const;

    int Length() const { return static_cast<int>(bytes_.size()); }
    int Capacity() const { return capacity_; }

private:
    template <class T>
    void WriteBigEndian(T value);
    void Append(const std::uint8_t* data, std::size_t size);

    Bytes bytes_;
    int capacity_;
};

class QBufferReader {
public:
    QBufferReader() = default;
    explicit QBufferReader(Bytes data) : data_(std::move(data)), hasData_(true) {}

    // Fixed-width reads: at (or past) the end the zero value, position unchanged; a value that
    // starts inside the data but runs past its end raises QBufferError.
    std::uint8_t ReadByte();
    bool ReadBool();
    std::int16_t ReadInt16();
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    std::int64_t ReadInt64();
    std::uint64_t ReadUInt64();
    // None at the end or for a length <= 0; a length beyond the data raises (before anything is
    // allocated).
    std::optional<Bytes> ReadBytes();
    // None keeps `target` as it was.
    std::optional<std::string> ReadString(std::string& target);
    // Decodes into `record`; false for a missing record.
    bool Read(QBufferBase* record);
    // Empties the list, then appends the counted elements; false (count consumed) without an
    // element type.
    bool Read(QList& target);
    // A new map replaces the target, unless the count is <= 0 or the map lacks its types: then
    // false and the target stays. A repeated key raises.
    bool Read(QMap& target);
    // By the type of the target's current value; a byte array is returned unread, unsupported
    // types raise QBufferError. False when nothing was read into the target.
    bool ReadElement(QElement& target);

    void Reset();
    int Position() const { return position_; }
    int Remaining() const { return static_cast<int>(data_.size()) - position_; }

private:
    // True when `width` bytes can be read; false at the end; raises when they straddle it.
    bool Available(int width);
    // The element count at the current position, checked against the bytes left.
    std::int32_t ReadCount();
    template <class T>
    T ReadBigEndian();

    Bytes data_;
    bool hasData_ = false;
    int position_ = 0;
};

class ByteConverter {
public:
    // Big-endian on the wire on every host: swaps on little-endian hosts only.
    static std::int16_t ReverseEndian(std::int16_t v);
    static std::uint16_t ReverseEndian(std::uint16_t v);
    static std::int32_t ReverseEndian(std::int32_t v);
    static std::uint32_t ReverseEndian(std::uint32_t v);
    static std::int64_t ReverseEndian(std::int64_t v);
    static std::uint64_t ReverseEndian(std::uint64_t v);
    // Reverses in place and returns the array.
    static Bytes& ReverseBytes(Bytes& bytes);
    static std::optional<Bytes> String2Bytes(const std::optional<std::string>& text);
    // False exactly for the characters 0x80 to 0xFF.
    static bool IsCharValidate(char32_t c);
    // The bytes before the first zero as UTF-8 text; each 0x14 byte and the byte after it are
    // kept as two characters of those values.
    static std::string Bytes2String(const Bytes& bytes);
};

class BasicClassTypeUtil {
public:
    // An empty string for the string type, a default value (a new record, an empty container)
    // for any other.
    static QElement CreateObject(const QType& type);
    // CreateObject of the list's element type; none without one.
    static std::optional<QElement> CreateListItem(const QType& listType);
};

}  // namespace QDM
