// The record format of everything that crosses to and from the publisher's native cloud libraries:
// positional fields, no tags, no outer length, multi-byte integers big-endian. A reader must know
// the record type; nested records are inline.
//
//   boolean 1 byte (non-zero reads true) · byte 1 · 16/32/64-bit integers 2/4/8 · enumeration as a
//   signed 32-bit · string and byte array: signed 32-bit count, then the bytes (none for an empty
//   one) · nested record: its own encoding, nothing for a missing one · list and map: signed 32-bit
//   count, then the elements (keys and values) · action-coded record: its 32-bit action first.
//
// A record derives from DrovelBufferBase, writes its fields in WriteTo and reads them in the same
// order in ReadFrom. Encode and Decode never throw: they answer false. Reading is lenient at the
// end of the bytes: a value that would start at or past the end reads as zero and leaves its field
// unchanged (a boolean becomes false), so a record cut at a field boundary decodes with its later
// fields as they were. A value cut in its middle fails the decode; so does a count that is larger
// than the bytes left, before anything is allocated for it.
//
// Lists are std::vector<E>, maps any map type with key_type and mapped_type (std::map, an
// insertion-ordered map: entries are written in the map's own order), nested records
// std::shared_ptr<R>. A record creates its nested records in its constructor, since a missing one
// reads nothing; the generic element path creates them when it meets an empty slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Type.h"

namespace Halvane {

// The enumerations that records read through the generic element path; each is declared here with
// its fixed 32-bit underlying type and defined (with its values) where its records live.
enum class ChannelType : std::int32_t;
enum class ConnectorErrorCode : std::int32_t;
enum class EncryptMethod : std::int32_t;
enum class ErrorCode : std::int32_t;
enum class KeyMaking : std::int32_t;
enum class LockStepErrorCode : std::int32_t;
enum class RouteType : std::int32_t;
enum class TokenType : std::int32_t;
enum class TreeNodeFlag : std::int32_t;
enum class TreeNodeTag : std::int32_t;
enum class TreeNodeType : std::int32_t;

class DrovelBufferWriter;
class DrovelBufferReader;

// Why an encoding or decoding stopped; Encode and Decode turn it into false.
class DrovelCodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Byte order of the wire: big-endian whatever the host.
struct ByteConverter {
    template <class T>
        requires std::is_integral_v<T>
    static T ReverseEndian(T value) {
        if constexpr (sizeof(T) == 1) {
            return value;
        } else {
            using U = std::make_unsigned_t<T>;
            U u = static_cast<U>(value);
            U out = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i) {
                out = static_cast<U>((out << 8) | (u & 0xFF));
                u = static_cast<U>(u >> 8);
            }
            return static_cast<T>(out);
        }
    }
};

class DrovelBufferBase : public engine::Typed {
    KIV_TYPE(DrovelBufferBase, engine::Typed, "Halvane.DrovelBufferBase")

    ~DrovelBufferBase() override = default;

    // The record's fields, in order.
    virtual void WriteTo(DrovelBufferWriter& writer) const = 0;
    virtual void ReadFrom(DrovelBufferReader& reader) = 0;
    // A prefix before the fields; none in the base.
    virtual void BeforeEncode(DrovelBufferWriter& writer) const;
    virtual void BeforeDecode(DrovelBufferReader& reader);

    // The record's bytes in `buffer`; false (and `buffer` empty) when a field cannot be encoded.
    bool Encode(std::vector<std::uint8_t>& buffer) const;
    // Appends the record to `writer` (a record inside another); false for none or a failure.
    bool Encode(DrovelBufferWriter* writer) const;
    // Reads the record from the bytes; false for none (null data) or a failure. Fields read before
    // a failure keep their new values.
    bool Decode(const std::uint8_t* data, std::size_t length);
    bool Decode(const std::vector<std::uint8_t>& data) { return Decode(data.data(), data.size()); }
    bool Decode(DrovelBufferReader* reader);

    // The text form: the record's type name, unless a record says more.
    virtual std::string ToString() const { return GetType().FullName(); }

protected:
    DrovelBufferBase() = default;
    DrovelBufferBase(const DrovelBufferBase&) = default;
    DrovelBufferBase& operator=(const DrovelBufferBase&) = default;
};

// A record whose encoding starts with a 32-bit action code.
class ActionBufferBase : public DrovelBufferBase {
    KIV_TYPE(ActionBufferBase, DrovelBufferBase, "Halvane.ActionBufferBase")

    std::int32_t Action() const { return action; }
    void SetAction(std::int32_t value) { action = value; }

    void BeforeEncode(DrovelBufferWriter& writer) const override;
    void BeforeDecode(DrovelBufferReader& reader) override;

protected:
    ActionBufferBase() = default;
    explicit ActionBufferBase(std::int32_t actionCode) : action(actionCode) {}

    std::int32_t action = 0;
};

// An action code and nothing else.
class Action final : public ActionBufferBase {
    KIV_TYPE(Action, ActionBufferBase, "Halvane.Action")

    Action() = default;
    explicit Action(std::int32_t actionCode) : ActionBufferBase(actionCode) {}
    void WriteTo(DrovelBufferWriter&) const override {}
    void ReadFrom(DrovelBufferReader&) override {}
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class T>
struct IsSharedRecord : std::false_type {};
template <class R>
struct IsSharedRecord<std::shared_ptr<R>> : std::is_base_of<DrovelBufferBase, R> {};

template <class T>
concept MapLike = requires {
    typename T::key_type;
    typename T::mapped_type;
};

template <class E>
constexpr bool IsEnum32 = std::is_enum_v<E> && sizeof(std::underlying_type_t<E>) == 4 &&
                          std::is_integral_v<std::underlying_type_t<E>>;

// The text form of a value for the unsupported-type messages.
template <class T>
std::string ValueText(const T& value) {
    if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_arithmetic_v<T>) {
        std::ostringstream out;
        out << +value;
        return out.str();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (IsSharedRecord<T>::value) {
        return value ? value->ToString() : std::string();
    } else if constexpr (IsVector<T>::value) {
        return "list of " + std::to_string(value.size());
    } else if constexpr (MapLike<T>) {
        return "map of " + std::to_string(value.size());
    } else {
        return "object";
    }
}

template <class T>
std::string TypeText() {
    if constexpr (std::is_same_v<T, float>) {
        return "float";
    } else if constexpr (std::is_same_v<T, double>) {
        return "double";
    } else if constexpr (std::is_enum_v<T>) {
        return "enumeration of " + std::to_string(sizeof(T) * 8) + " bits";
    } else if constexpr (std::is_integral_v<T>) {
        return "integer of " + std::to_string(sizeof(T) * 8) + " bits";
    } else if constexpr (MapLike<T>) {
        return "map";
    } else {
        return "object";
    }
}

}  // namespace detail

class DrovelBufferWriter : public engine::Typed {
    KIV_TYPE(DrovelBufferWriter, engine::Typed, "Halvane.DrovelBufferWriter")

    DrovelBufferWriter() : DrovelBufferWriter(128) {}
    explicit DrovelBufferWriter(int capacity);

    void Write(bool value);
    void Write(std::uint8_t value) { Put(value); }
    void Write(std::int16_t value) { Put(value); }
    void Write(std::uint16_t value) { Put(value); }
    void Write(std::int32_t value) { Put(value); }
    void Write(std::uint32_t value) { Put(value); }
    void Write(std::int64_t value) { Put(value); }
    void Write(std::uint64_t value) { Put(value); }
    // An enumeration as its signed 32-bit value.
    template <class E>
        requires std::is_enum_v<E>
    void Write(E value) {
        static_assert(detail::IsEnum32<E>, "only enumerations of 32-bit integers cross to the native side");
        Put(static_cast<std::int32_t>(value));
    }
    // UTF-8 bytes after their count; an empty text is a count of 0.
    void Write(const std::string& value);
    void Write(const char* value) { Write(value == nullptr ? std::string() : std::string(value)); }
    // The whole array (length −1) or its first `length` bytes; a length beyond the array fails.
    void Write(const std::vector<std::uint8_t>& bytes, int length = -1);
    // A nested record; none writes nothing.
    void Write(const DrovelBufferBase* record);
    template <class R>
        requires std::is_base_of_v<DrovelBufferBase, R>
    void Write(const std::shared_ptr<R>& record) {
        Write(static_cast<const DrovelBufferBase*>(record.get()));
    }
    // A list: the count, then each element through the element path.
    template <class E>
        requires(!std::is_same_v<E, std::uint8_t>)
    void Write(const std::vector<E>& list) {
        Write(&list, static_cast<int>(list.size()));
    }
    // `count` as the element count, then the first `count` elements; a missing list writes only the
    // count, a count beyond the list fails.
    template <class E>
    void Write(const std::vector<E>* list, int count) {
        Write(static_cast<std::int32_t>(count));
        if (list == nullptr) return;
        if (count > static_cast<int>(list->size())) {
            throw DrovelCodecError("write list error: count " + std::to_string(count) + " exceeds the list's " +
                                   std::to_string(list->size()) + " elements");
        }
        for (int i = 0; i < count; ++i) WriteObject((*list)[static_cast<std::size_t>(i)]);
    }
    // A map: the count, then each key and value, in the map's order.
    template <detail::MapLike M>
    void Write(const M& map) {
        Write(static_cast<std::int32_t>(map.size()));
        for (const auto& [key, value] : map) {
            WriteObject(key);
            WriteObject(value);
        }
    }

    // The element path of lists and maps: integers at their own width, booleans, bytes, strings,
    // byte arrays, records and enumerations of 32 bits. Anything else (a missing record, floating
    // point, a list or map inside a list or map, other enumerations) fails the encoding.
    template <class T>
    void WriteObject(const T& value);

    // A copy of exactly the bytes written so far.
    std::vector<std::uint8_t> GetBufferData() const { return stream_; }
    std::size_t Length() const { return stream_.size(); }
    std::size_t Capacity() const { return capacity_; }

private:
    template <class T>
    void Put(T value) {
        Ensure(sizeof(T));
        T v = ByteConverter::ReverseEndian(value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            stream_.push_back(static_cast<std::uint8_t>(static_cast<std::make_unsigned_t<T>>(v) >> (8 * i)));
        }
    }
    // Makes room for `size` more bytes: the capacity becomes (capacity + size) × 2 when short.
    void Ensure(std::size_t size);
    void PutBytes(const std::uint8_t* data, std::size_t size);
    [[noreturn]] static void Unsupported(const std::string& text);

    std::vector<std::uint8_t> stream_;
    std::size_t capacity_;
};

class DrovelBufferReader : public engine::Typed {
    KIV_TYPE(DrovelBufferReader, engine::Typed, "Halvane.DrovelBufferReader")

    DrovelBufferReader() = default;
    DrovelBufferReader(const std::uint8_t* data, std::size_t length);
    explicit DrovelBufferReader(const std::vector<std::uint8_t>& data) : DrovelBufferReader(data.data(), data.size()) {}

    // Drops the bytes and goes back to the start.
    void Reset();
    void ResetPosition() { position_ = 0; }
    bool IsEof() const { return position_ >= buffer_.size(); }
    std::int32_t Position() const { return static_cast<std::int32_t>(position_); }
    std::size_t Remaining() const { return IsEof() ? 0 : buffer_.size() - position_; }

    // Each reads its value into `dest` and returns it. At the end: 0, `dest` unchanged (a boolean
    // set to false). A value cut by the end fails.
    bool Read(bool& dest);
    std::uint8_t Read(std::uint8_t& dest) { return Get(dest); }
    std::int16_t Read(std::int16_t& dest) { return Get(dest); }
    std::uint16_t Read(std::uint16_t& dest) { return Get(dest); }
    std::int32_t Read(std::int32_t& dest) { return Get(dest); }
    std::uint32_t Read(std::uint32_t& dest) { return Get(dest); }
    std::int64_t Read(std::int64_t& dest) { return Get(dest); }
    std::uint64_t Read(std::uint64_t& dest) { return Get(dest); }
    template <class E>
        requires std::is_enum_v<E>
    E Read(E& dest) {
        return ReadObject(dest);
    }
    // A byte array: true with `dest` replaced when the count is at least 1, else false and `dest`
    // unchanged.
    bool Read(std::vector<std::uint8_t>& dest);
    // A text: `dest` replaced when the count is at least 1 (an empty text on the wire keeps what
    // `dest` held).
    const std::string& Read(std::string& dest);
    // A nested record, decoded in place; none reads nothing. Its failure fails the whole record.
    void Read(DrovelBufferBase* dest);
    template <class R>
        requires std::is_base_of_v<DrovelBufferBase, R>
    void Read(const std::shared_ptr<R>& dest) {
        Read(static_cast<DrovelBufferBase*>(dest.get()));
    }
    // The count, then that many bytes into `dest` when the count is at least 1 and smaller than
    // `destLength` (returned); else 0, with the count consumed and the bytes not.
    int ReadArray(std::uint8_t* dest, std::size_t destLength);

    // The element path: a missing record is created first; integers, booleans, bytes,
    // enumerations of 32 bits, strings, records, lists (ReadList) and maps (ReadMap). A byte array
    // is left as it is and nothing is read. Any other type fails.
    template <class T>
    T& ReadObject(T& dest);

    // The count, then the elements: `dest` is cleared and refilled with new elements.
    template <class E>
    std::vector<E>& ReadList(std::vector<E>& dest);
    // Decodes into the elements already in `list`, in order, adding none; the count comes from the
    // bytes or from the caller. Stops at the list's length; returns the number decoded.
    template <class E>
    int ReadListItems(std::vector<E>& list);
    template <class E>
    int ReadListItems(std::vector<E>& list, int count);
    // The count, then key and value per entry into a new map that replaces `dest`; a count below 1
    // leaves `dest` as it was (false). A key that comes twice fails.
    template <detail::MapLike M>
    bool ReadMap(M& dest);

private:
    template <class T>
    T Get(T& dest) {
        if (IsEof()) return T{};
        if (buffer_.size() - position_ < sizeof(T)) {
            throw DrovelCodecError("read error: a value of " + std::to_string(sizeof(T)) + " bytes at " +
                                   std::to_string(position_) + " runs past the end of " +
                                   std::to_string(buffer_.size()) + " bytes");
        }
        using U = std::make_unsigned_t<T>;
        U raw = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) raw = static_cast<U>(raw | (U(buffer_[position_ + i]) << (8 * i)));
        position_ += sizeof(T);
        dest = ByteConverter::ReverseEndian(static_cast<T>(raw));
        return dest;
    }
    // Fails unless `count` elements of at least one byte each could still follow.
    void CheckCount(std::int32_t count, const char* what) const;
    [[noreturn]] static void Unsupported(const std::string& typeText, const std::string& valueText);

    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;
};

// Creates the instances that the element path fills.
struct BasicClassTypeUtil {
    // "" for a text, a new record for a record pointer, a value-initialised value otherwise.
    template <class T>
    static T CreateObject() {
        if constexpr (detail::IsSharedRecord<T>::value) {
            return std::make_shared<typename T::element_type>();
        } else {
            return T{};
        }
    }
    // An element of the list type L.
    template <class L>
    static typename L::value_type CreateListItem() {
        return CreateObject<typename L::value_type>();
    }
};

// --- Templates ----------------------------------------------------------------------------------

template <class T>
void DrovelBufferWriter::WriteObject(const T& value) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int16_t> ||
                  std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int32_t> ||
                  std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int64_t> ||
                  std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::string> ||
                  std::is_same_v<T, std::vector<std::uint8_t>>) {
        Write(value);
    } else if constexpr (detail::IsSharedRecord<T>::value) {
        if (!value) Unsupported(detail::ValueText(value));
        Write(value);
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (detail::IsEnum32<T>) {
            Write(static_cast<std::int32_t>(value));
        } else {
            Unsupported(detail::ValueText(value));
        }
    } else {
        Unsupported(detail::ValueText(value));
    }
}

template <class T>
T& DrovelBufferReader::ReadObject(T& dest) {
    if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, char> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> ||
                  std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
                  std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
        if constexpr (std::is_same_v<T, char>) {
            std::uint8_t b = static_cast<std::uint8_t>(dest);
            Read(b);
            dest = static_cast<char>(b);
        } else {
            Read(dest);
        }
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (detail::IsEnum32<T>) {
            std::int32_t v = static_cast<std::int32_t>(dest);
            const std::size_t before = position_;
            Read(v);
            if (position_ != before) dest = static_cast<T>(v);
        } else {
            Unsupported(detail::TypeText<T>(), detail::ValueText(dest));
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        Read(dest);
    } else if constexpr (detail::IsSharedRecord<T>::value) {
        if (!dest) dest = BasicClassTypeUtil::CreateObject<T>();
        Read(dest.get());
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        // Arrays are not read through the element path.
    } else if constexpr (detail::IsVector<T>::value) {
        ReadList(dest);
    } else if constexpr (detail::MapLike<T>) {
        ReadMap(dest);
    } else {
        Unsupported(detail::TypeText<T>(), detail::ValueText(dest));
    }
    return dest;
}

template <class E>
std::vector<E>& DrovelBufferReader::ReadList(std::vector<E>& dest) {
    std::int32_t count = 0;
    Read(count);
    dest.clear();
    CheckCount(count, "list");
    for (std::int32_t i = 0; i < count; ++i) {
        E item = BasicClassTypeUtil::CreateObject<E>();
        ReadObject(item);
        dest.push_back(std::move(item));
    }
    return dest;
}

template <class E>
int DrovelBufferReader::ReadListItems(std::vector<E>& list) {
    std::int32_t count = 0;
    Read(count);
    return ReadListItems(list, count);
}

template <class E>
int DrovelBufferReader::ReadListItems(std::vector<E>& list, int count) {
    int done = 0;
    for (std::size_t i = 0; i < list.size() && done < count; ++i, ++done) ReadObject(list[i]);
    return done;
}

template <detail::MapLike M>
bool DrovelBufferReader::ReadMap(M& dest) {
    M map;
    std::int32_t count = 0;
    Read(count);
    if (count < 1) return false;
    CheckCount(count, "map");
    for (std::int32_t i = 0; i < count; ++i) {
        auto key = BasicClassTypeUtil::CreateObject<typename M::key_type>();
        auto value = BasicClassTypeUtil::CreateObject<typename M::mapped_type>();
        ReadObject(key);
        ReadObject(value);
        if (!map.emplace(std::move(key), std::move(value)).second) {
            throw DrovelCodecError("read map error: a key comes twice");
        }
    }
    dest = std::move(map);
    return true;
}

// The element path's instances for the enumerations that records read through it.
#define KIV_DROVEL_ENUM_INSTANCES(X) \
    X(ChannelType)                   \
    X(ConnectorErrorCode)            \
    X(EncryptMethod)                 \
    X(ErrorCode)                     \
    X(KeyMaking)                     \
    X(LockStepErrorCode)             \
    X(RouteType)                     \
    X(TokenType)                     \
    X(TreeNodeFlag)                  \
    X(TreeNodeTag)                   \
    X(TreeNodeType)
#define KIV_DROVEL_EXTERN_INSTANCE(E)                                 \
    extern template E& DrovelBufferReader::ReadObject<E>(E & dest);   \
    extern template E BasicClassTypeUtil::CreateObject<E>();
KIV_DROVEL_ENUM_INSTANCES(KIV_DROVEL_EXTERN_INSTANCE)
#undef KIV_DROVEL_EXTERN_INSTANCE

}  // namespace Halvane
