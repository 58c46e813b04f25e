/*
 * Turns records into one run of big-endian bytes and back. Encode calls a record's hook and then
 * WriteTo, whose Write calls append to the writer's vector; Decode mirrors this with ReadFrom and
 * a reader that moves a single position forward through its data. The stream carries no types, so
 * for containers CreateObject first makes an empty element of the declared type, and ReadElement
 * chooses its read by what that element already holds. Data that ends between two values gives
 * zeros or none, while data that ends inside a value raises QBufferError.
 */
#include "platform/QBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sstream>

#include "cloud/DrovelBuffer.h"

namespace QDM {

namespace {

// The wire is big-endian: swap only on little-endian hosts.
template <class T>
T Swap(T v) {
    if constexpr (std::endian::native == std::endian::big) {
        return v;
    } else {
        return Halvane::ByteConverter::ReverseEndian(v);
    }
}

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t c) {
    // Two branches are enough because the callers pass only values up to 0xFF; the two-byte form
    // would hold up to 0x7FF. For example 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

[[noreturn]] void Unsupported(const QElement& value) {
    throw QBufferError("write object error: unsupport type. " + ElementText(value) + "\n");
}

// The value shown is what the target held before the read, not something from the stream. A float
// element fresh from CreateObject is reported as type System.Single with value 0.
[[noreturn]] void UnsupportedRead(const QElement& value) {
    throw QBufferError("read object error: unsupport type:" + ElementTypeName(value) + " value:" + ElementText(value));
}

}  // namespace

QType QType::Of(Kind kind) {
    // Indexed by the numeric value of Kind, so the names must stay in the order of the
    // enumerators: Enum is 9 and finds "System.Enum".
    static const char* const names[] = {"null",          "System.Byte",   "System.Boolean", "System.Int16",
                                        "System.UInt16", "System.Int32",  "System.UInt32",  "System.Int64",
                                        "System.UInt64", "System.Enum",   "System.String",  "System.Byte[]",
                                        "QDM.QBufferBase", "System.Single", "System.Double",  "List",
                                        "Dictionary"};
    QType t;
    t.kind = kind;
    t.name = names[static_cast<int>(kind)];
    return t;
}

// The name replaces the general "QDM.QBufferBase" set by Of. CreateObject calls `make` once for
// each element, so it must return a new record every time; a shared one would make all entries of
// a list the same object.
QType QType::Record(std::string name, std::function<QRecordPtr()> make) {
    QType t = Of(Kind::Record);
    t.name = std::move(name);
    t.makeRecord = std::move(make);
    return t;
}

QType QType::List(QType element) {
    QType t = Of(Kind::List);
    t.arguments.push_back(std::move(element));
    return t;
}

// The key must come first and the value second: CreateObject reads them by position and ignores
// the arguments unless there are exactly two.
QType QType::Map(QType key, QType value) {
    QType t = Of(Kind::Map);
    t.arguments.push_back(std::move(key));
    t.arguments.push_back(std::move(value));
    return t;
}

std::string ElementText(const QElement& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            std::ostringstream out;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? "True" : "False";
            } else if constexpr (std::is_same_v<T, std::uint8_t>) {
                // Kept out of the stream branch below because a stream prints a byte as a
                // character: 65 would appear as "A".
                return std::to_string(static_cast<int>(v));
            } else if constexpr (std::is_same_v<T, QEnum>) {
                return std::to_string(v.value);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return "System.Byte[]";
            } else if constexpr (std::is_same_v<T, QRecordPtr>) {
                // A record shows its own type name, not its fields.
                return v ? std::string(v->GetType().FullName()) : "null";
            } else if constexpr (std::is_same_v<T, QListPtr>) {
                return "List";
            } else if constexpr (std::is_same_v<T, QMapPtr>) {
                return "Dictionary";
            } else {
                out << v;
                return out.str();
            }
        },
        value);
}

std::string ElementTypeName(const QElement& value) {
    // The cases are positions in the QElement variant. Adding or moving an alternative there
    // shifts these numbers, and the compiler does not notice.
    switch (value.index()) {
        case 0: return "null";
        case 1: return "System.Byte";
        case 2: return "System.Boolean";
        case 3: return "System.Int16";
        case 4: return "System.UInt16";
        case 5: return "System.Int32";
        case 6: return "System.UInt32";
        case 7: return "System.Int64";
        case 8: return "System.UInt64";
        case 9: return "System.Enum";
        case 10: return "System.String";
        case 11: return "System.Byte[]";
        // For a record the text is already its concrete type name, or "null" for an empty pointer.
        case 12: return ElementText(value);
        case 13: return "System.Single";
        case 14: return "System.Double";
        case 15: return "List";
        default: return "Dictionary";
    }
}

// --- records ----------------------------------------------------------------------------------

bool QBufferBase::Encode(QBufferWriter* writer) const {
    if (writer == nullptr) return false;
    BeforeEncode(*writer);
    WriteTo(*writer);
    return true;
}

// The buffer is replaced, not appended to. It is assigned last, so an exception from WriteTo
// leaves its old contents in place.
bool QBufferBase::Encode(Bytes& buffer) const {
    QBufferWriter writer;
    Encode(&writer);
    buffer = writer.GetBufferData();
    return true;
}

bool QBufferBase::Decode(QBufferReader* reader) {
    if (reader == nullptr) return false;
    BeforeDecode(*reader);
    ReadFrom(*reader);
    return true;
}

// The reader takes its own copy of the data. True means that ReadFrom returned; bytes left over
// after the last field are not reported.
bool QBufferBase::Decode(const Bytes* data) {
    if (data == nullptr) return false;
    QBufferReader reader(*data);
    return Decode(&reader);
}

// --- writer -----------------------------------------------------------------------------------

QBufferWriter::QBufferWriter(int capacity) : capacity_(std::max(capacity, 0)) {
    bytes_.reserve(static_cast<std::size_t>(capacity_));
}

// Members are initialised in declaration order, so bytes_ already owns the stream when capacity_
// is computed. The size must be read from bytes_, because the parameter has been moved from.
QBufferWriter::QBufferWriter(Bytes stream)
    : bytes_(std::move(stream)), capacity_(static_cast<int>(std::max(bytes_.size(), bytes_.capacity()))) {}

void QBufferWriter::Reserve(int len) {
    // Length never exceeds capacity_, so the difference is not negative. With capacity 128 and 126
    // bytes written, a four-byte value finds 2 free and the capacity becomes (128 + 4) * 2 = 264.
    if (capacity_ - Length() < len) {
        capacity_ = (capacity_ + len) * 2;
        bytes_.reserve(static_cast<std::size_t>(capacity_));
    }
}

void QBufferWriter::Reset() { bytes_.clear(); }

void QBufferWriter::Append(const std::uint8_t* data, std::size_t size) {
    // An empty string_view may carry a null pointer, which must not reach the pointer arithmetic
    // below.
    if (size == 0) return;
    // Keeps the recorded capacity honest for writes that did not reserve first.
    if (static_cast<std::size_t>(capacity_ - Length()) < size) Reserve(static_cast<int>(size));
    bytes_.insert(bytes_.end(), data, data + size);
}

template <class T>
void QBufferWriter::WriteBigEndian(T value) {
    Reserve(sizeof(T));
    // The value is swapped before its memory is copied, so the bytes come out highest first: the
    // int32 value 1 is stored as 00 00 00 01.
    const T wire = Swap(value);
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &wire, sizeof(T));
    Append(raw, sizeof(T));
}

// The cast selects the one-byte overload. Without it the conditional is an int and four bytes
// would be written.
void QBufferWriter::Write(bool value) { Write(static_cast<std::uint8_t>(value ? 1 : 0)); }
void QBufferWriter::Write(std::uint8_t value) {
    Reserve(1);
    Append(&value, 1);
}
void QBufferWriter::Write(std::int16_t value) { WriteBigEndian(value); }
void QBufferWriter::Write(std::uint16_t value) { WriteBigEndian(value); }
void QBufferWriter::Write(std::int32_t value) { WriteBigEndian(value); }
void QBufferWriter::Write(std::uint32_t value) { WriteBigEndian(value); }
void QBufferWriter::Write(std::int64_t value) { WriteBigEndian(value); }
void QBufferWriter::Write(std::uint64_t value) { WriteBigEndian(value); }

void QBufferWriter::Write(const Bytes* bytes) {
    // A missing array and an empty one give the same four zero bytes, so a reader cannot tell them
    // apart.
    const std::int32_t n = bytes == nullptr ? 0 : static_cast<std::int32_t>(bytes->size());
    // Room for prefix and contents is reserved together, so the capacity grows at most once here.
    Reserve(n + 4);
    Write(n);
    if (n > 0) Append(bytes->data(), bytes->size());
}

void QBufferWriter::Write(const std::optional<std::string>& text) {
    if (!text) {
        Write(std::int32_t{0});
        return;
    }
    // The explicit string_view is needed: a std::string converts equally well to optional<string>
    // and to string_view, and the call would be ambiguous.
    Write(std::string_view(*text));
}

void QBufferWriter::Write(std::string_view text) {
    // The prefix counts bytes, not characters. "abc" becomes 00 00 00 03 61 62 63, and a two-byte
    // UTF-8 character adds 2.
    const auto n = static_cast<std::int32_t>(text.size());
    Reserve(n + 4);
    Write(n);
    Append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void QBufferWriter::Write(const QList* list) {
    if (list == nullptr) {
        Write(std::int32_t{0});
        return;
    }
    Write(static_cast<std::int32_t>(list->items.size()));
    // The count is already in the stream at this point, so an element that raises leaves the count
    // and the earlier elements written.
    for (const QElement& item : list->items) WriteElement(item);
}

void QBufferWriter::Write(const QMap* map) {
    if (map == nullptr) {
        Write(std::int32_t{0});
        return;
    }
    Write(static_cast<std::int32_t>(map->entries.size()));
    for (const auto& [key, value] : map->entries) {
        WriteElement(key);
        WriteElement(value);
    }
}

void QBufferWriter::Write(const QBufferBase* record) {
    // Going through Encode runs the nested record's BeforeEncode hook as well. No length or marker
    // is written, so nothing in the stream shows whether a record was there.
    if (record != nullptr) record->Encode(this);
}

void QBufferWriter::WriteElement(const QElement& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, float> ||
                          std::is_same_v<T, double> || std::is_same_v<T, QListPtr> || std::is_same_v<T, QMapPtr>) {
                Unsupported(value);
            } else if constexpr (std::is_same_v<T, QEnum>) {
                Write(v.value);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                Write(&v);
            } else if constexpr (std::is_same_v<T, QRecordPtr>) {
                // The record overload of Write would silently skip a null pointer, and the count
                // written before would then promise one element too many. Raising prevents that.
                if (!v) Unsupported(value);
                Write(v.get());
            } else if constexpr (std::is_same_v<T, std::string>) {
                Write(std::string_view(v));
            } else {
                Write(v);
            }
        },
        value);
}

Bytes QBufferWriter::GetBufferData() const { return bytes_; }

// The vector's size counts, not its capacity, and it is not resized. An empty vector therefore
// gives -1 unless nothing has been written.
int QBufferWriter::GetBufferData(Bytes& buffer) const { return GetBufferData(buffer.data(), buffer.size()); }

int QBufferWriter::GetBufferData(std::uint8_t* buffer, std::size_t size) const {
    if (size < bytes_.size()) return -1;
    // memcpy must not be given null pointers even for zero bytes, and an empty vector may return
    // one.
    if (!bytes_.empty()) std::memcpy(buffer, bytes_.data(), bytes_.size());
    return Length();
}

// --- reader -----------------------------------------------------------------------------------

void QBufferReader::Reset() {
    // Afterwards the reader behaves like a default-constructed one: each fixed-width read gives
    // zero.
    data_.clear();
    hasData_ = false;
    position_ = 0;
}

bool QBufferReader::Available(int width) {
    // Being at the end is not an error, but being cut off is. With 8 bytes, a four-byte read at
    // position 8 gives false, while one at position 6 has only 2 bytes left and raises.
    if (!hasData_ || Remaining() <= 0) return false;
    if (Remaining() < width) {
        throw QBufferError("record read past the end: " + std::to_string(width) + " bytes wanted at position " +
                           std::to_string(position_) + " of " + std::to_string(data_.size()));
    }
    return true;
}

template <class T>
T QBufferReader::ReadBigEndian() {
    if (!Available(sizeof(T))) return T{};
    T wire;
    // Values follow each other without padding, so the position need not be aligned for T; memcpy
    // copes with that where a pointer cast would not.
    std::memcpy(&wire, data_.data() + position_, sizeof(T));
    position_ += static_cast<int>(sizeof(T));
    return Swap(wire);
}

std::uint8_t QBufferReader::ReadByte() { return ReadBigEndian<std::uint8_t>(); }
bool QBufferReader::ReadBool() { return ReadByte() != 0; }
std::int16_t QBufferReader::ReadInt16() { return ReadBigEndian<std::int16_t>(); }
std::uint16_t QBufferReader::ReadUInt16() { return ReadBigEndian<std::uint16_t>(); }
std::int32_t QBufferReader::ReadInt32() { return ReadBigEndian<std::int32_t>(); }
std::uint32_t QBufferReader::ReadUInt32() { return ReadBigEndian<std::uint32_t>(); }
std::int64_t QBufferReader::ReadInt64() { return ReadBigEndian<std::int64_t>(); }
std::uint64_t QBufferReader::ReadUInt64() { return ReadBigEndian<std::uint64_t>(); }

// A negative count passes through, and the callers treat it as no elements. At the end of the data
// ReadInt32 gives 0, which is also accepted.
std::int32_t QBufferReader::ReadCount() {
    const std::int32_t count = ReadInt32();
    // Every element takes at least one byte, so a count beyond the bytes left cannot be real; it is
    // refused before any element is made.
    if (count > Remaining()) {
        throw QBufferError("record read past the end: " + std::to_string(count) + " elements announced at position " +
                           std::to_string(position_) + " with " + std::to_string(Remaining()) + " bytes left");
    }
    return count;
}

std::optional<Bytes> QBufferReader::ReadBytes() {
    if (!hasData_ || Remaining() <= 0) return std::nullopt;
    const std::int32_t n = ReadInt32();
    // The four length bytes are consumed even though nothing is returned, so the next read starts
    // right behind them.
    if (n <= 0) return std::nullopt;
    if (n > Remaining()) {
        throw QBufferError("record read past the end: " + std::to_string(n) + " bytes wanted at position " +
                           std::to_string(position_) + " of " + std::to_string(data_.size()));
    }
    Bytes out(data_.begin() + position_, data_.begin() + position_ + n);
    position_ += n;
    return out;
}

// The bytes are taken over unchanged, zeros included, with no check that they are valid UTF-8. A
// zero length leaves the target's earlier text standing.
std::optional<std::string> QBufferReader::ReadString(std::string& target) {
    auto bytes = ReadBytes();
    if (!bytes) return std::nullopt;
    target.assign(bytes->begin(), bytes->end());
    return target;
}

bool QBufferReader::Read(QBufferBase* record) {
    if (record == nullptr) return false;
    // Decode's result can be ignored because `this` is never null. Failures inside the record
    // arrive as exceptions.
    record->Decode(this);
    return true;
}

bool QBufferReader::Read(QList& target) {
    // The count is read before the type check, so the position moves past it even when the list
    // has no element type; the elements themselves then stay unread.
    const std::int32_t count = ReadCount();
    if (!target.elementType) return false;
    target.items.clear();
    // For a zero or negative count the loop does not run, and the list ends up empty with the
    // result true. Elements are appended directly to the target, so an exception leaves those read
    // so far.
    for (std::int32_t i = 0; i < count; ++i) {
        QElement item = BasicClassTypeUtil::CreateObject(*target.elementType);
        // The result is not needed: a string of length zero returns false, but the empty string
        // made above is still the right element and keeps its place.
        ReadElement(item);
        target.items.push_back(std::move(item));
    }
    return true;
}

bool QBufferReader::Read(QMap& target) {
    // Entries are collected in a separate map, so an exception halfway, such as a repeated key,
    // leaves the target untouched. The types are copied along because the whole map is replaced at
    // the end.
    QMap fresh{target.keyType, target.valueType, {}};
    const std::int32_t count = ReadCount();
    if (count <= 0 || !fresh.keyType || !fresh.valueType) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        QElement key = BasicClassTypeUtil::CreateObject(*fresh.keyType);
        ReadElement(key);
        QElement value = BasicClassTypeUtil::CreateObject(*fresh.valueType);
        ReadElement(value);
        // Compares with every earlier entry, so the work grows with the square of the count.
        // Record keys compare by pointer, not by their fields.
        for (const auto& entry : fresh.entries) {
            if (entry.first == key) throw QBufferError("read object error: repeated map key " + ElementText(key));
        }
        fresh.entries.emplace_back(std::move(key), std::move(value));
    }
    target = std::move(fresh);
    return true;
}

bool QBufferReader::ReadElement(QElement& target) {
    // `v` refers into the target, so each branch fills the value in place and the held alternative
    // stays the same.
    return std::visit(
        [&](auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, float> || std::is_same_v<T, double>) {
                UnsupportedRead(target);
            } else if constexpr (std::is_same_v<T, std::uint8_t>) {
                v = ReadByte();
            } else if constexpr (std::is_same_v<T, bool>) {
                v = ReadBool();
            } else if constexpr (std::is_same_v<T, std::int16_t>) {
                v = ReadInt16();
            } else if constexpr (std::is_same_v<T, std::uint16_t>) {
                v = ReadUInt16();
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                v = ReadInt32();
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                v = ReadUInt32();
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                v = ReadInt64();
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                v = ReadUInt64();
            } else if constexpr (std::is_same_v<T, QEnum>) {
                v.value = ReadInt32();
            } else if constexpr (std::is_same_v<T, std::string>) {
                return ReadString(v).has_value();
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return false;
            } else if constexpr (std::is_same_v<T, QRecordPtr>) {
                // A null record pointer gives false and consumes nothing.
                return Read(v.get());
            } else if constexpr (std::is_same_v<T, QListPtr>) {
                // Recurses with the inner list's own element type, which CreateObject took from
                // the declared type. The pointer is tested first because the element may hold
                // none.
                return v && Read(*v);
            } else if constexpr (std::is_same_v<T, QMapPtr>) {
                return v && Read(*v);
            }
            // The fixed-width branches end here, so they report true even at the end of the data,
            // where they store zero.
            return true;
        },
        target);
}

// --- converters -------------------------------------------------------------------------------

std::int16_t ByteConverter::ReverseEndian(std::int16_t v) { return Swap(v); }
std::uint16_t ByteConverter::ReverseEndian(std::uint16_t v) { return Swap(v); }
// The same call serves both directions, since swapping twice restores the value. On a
// little-endian host 0x01020304 becomes 0x04030201; on a big-endian host it stays as it is.
std::int32_t ByteConverter::ReverseEndian(std::int32_t v) { return Swap(v); }
std::uint32_t ByteConverter::ReverseEndian(std::uint32_t v) { return Swap(v); }
std::int64_t ByteConverter::ReverseEndian(std::int64_t v) { return Swap(v); }
std::uint64_t ByteConverter::ReverseEndian(std::uint64_t v) { return Swap(v); }

Bytes& ByteConverter::ReverseBytes(Bytes& bytes) {
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// Missing text stays missing, while an empty string gives an empty array. No terminating zero is
// added.
std::optional<Bytes> ByteConverter::String2Bytes(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return Bytes(text->begin(), text->end());
}

// 0x7F and 0x100 pass; 0x80 and 0xFF do not.
bool ByteConverter::IsCharValidate(char32_t c) { return c < 0x80 || c > 0xFF; }

std::string ByteConverter::Bytes2String(const Bytes& bytes) {
    // Without a zero byte the search returns the end of the array, so the whole of it is
    // converted.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    std::string out;
    for (auto it = bytes.begin(); it != end; ++it) {
        if (*it == 0x14) {
            AppendUtf8(out, 0x14);
            // A 0x14 that is the last byte before the end is kept alone; stepping on would read
            // the terminating zero or run past the array. As an example, 41 14 E9 00 42 gives 41
            // 14 C3 A9.
            if (std::next(it) != end) {
                ++it;
                AppendUtf8(out, *it);
            }
        } else {
            // Copied as it stands, so UTF-8 sequences in the input pass through unchanged.
            out.push_back(static_cast<char>(*it));
        }
    }
    return out;
}

QElement BasicClassTypeUtil::CreateObject(const QType& type) {
    using K = QType::Kind;
    switch (type.kind) {
        case K::None: return std::monostate{};
        // The exact type picks the variant alternative, which later decides how many bytes
        // ReadElement takes: an int16 zero reads two, an int32 zero four.
        case K::Byte: return std::uint8_t{0};
        case K::Bool: return false;
        case K::Int16: return std::int16_t{0};
        case K::UInt16: return std::uint16_t{0};
        case K::Int32: return std::int32_t{0};
        case K::UInt32: return std::uint32_t{0};
        case K::Int64: return std::int64_t{0};
        case K::UInt64: return std::uint64_t{0};
        case K::Enum: return QEnum{};
        case K::String: return std::string();
        case K::Bytes: return Bytes();
        // Without a factory the element is a null pointer, for which ReadElement returns false.
        case K::Record: return type.makeRecord ? type.makeRecord() : QRecordPtr();
        case K::Float: return 0.0f;
        case K::Double: return 0.0;
        case K::List: {
            auto list = std::make_shared<QList>();
            // A list type without an argument leaves elementType empty, and the reader then takes
            // only the count.
            if (!type.arguments.empty()) list->elementType = type.arguments[0];
            return list;
        }
        case K::Map: {
            auto map = std::make_shared<QMap>();
            if (type.arguments.size() == 2) {
                map->keyType = type.arguments[0];
                map->valueType = type.arguments[1];
            }
            return map;
        }
    }
    // Reached only when kind holds a number outside the enumerators.
    return std::monostate{};
}

std::optional<QElement> BasicClassTypeUtil::CreateListItem(const QType& listType) {
    // Only the arguments are checked, not the kind: a Map type would give an object of its key
    // type.
    if (listType.arguments.empty()) return std::nullopt;
    return CreateObject(listType.arguments[0]);
}

}  // namespace QDM
