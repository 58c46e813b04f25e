// How client objects live in script userdata.
//
// Ownership, by how an object is pushed:
//  - engine objects (derived from engine::Object) are held by engine::Ref: the engine owns them, a
//    destroyed one reads as none (pushes as nil, converts to null, equals nil under __eq);
//  - std::shared_ptr<T> of any other typed class: the userdata holds a share, so the object lives
//    at least as long as the script holds it;
//  - a plain pointer or reference to any other typed class: not owned. Only for objects that
//    outlive the script state (process-lifetime singletons, managers); anything else must be
//    pushed as a shared_ptr.
// Each state keeps an object table (weak values) from object address to its userdata, so one
// object is one script value; the userdata's metatable is the class table of the object's run-time
// type (or of its nearest registered base).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/Object.h"
#include "engine/Type.h"
#include "lunex/Lua.h"

namespace lunex {

template <class T>
concept TypedClass = std::is_class_v<T> && std::is_base_of_v<engine::Typed, T>;
template <class T>
concept EngineClass = std::is_class_v<T> && std::is_base_of_v<engine::Object, T>;

namespace detail {

constexpr std::uint32_t kUdMagic = 0x4C4E5855u;

enum class UdKind : std::uint8_t { Object, Enum, Int64, UInt64, Array, Record };
enum class Hold : std::uint8_t { Engine, Shared, Unowned };

struct UdHeader {
    std::uint32_t magic;
    UdKind kind;
};

// A typed client object together with what keeps it.
struct ObjectHandle {
    Hold hold = Hold::Unowned;
    const engine::TypeInfo* type = nullptr;  // run-time type
    engine::Typed* ptr = nullptr;
    engine::Ref<engine::Object> ref;  // Hold::Engine
    std::shared_ptr<void> share;      // Hold::Shared

    // The object, or null when it is none or a destroyed engine object.
    engine::Typed* Get() const {
        if (hold == Hold::Engine) return ref.Get() != nullptr ? ptr : nullptr;
        return ptr;
    }
    bool IsDestroyedEngineObject() const { return hold == Hold::Engine && ptr != nullptr && !ref; }
};

struct ObjectUd {
    UdHeader header;
    ObjectHandle handle;
};

struct EnumUd {
    UdHeader header;
    const engine::TypeInfo* type;
    std::int64_t value;
};

struct Int64Ud {
    UdHeader header;
    std::uint64_t bits;  // two's complement for the signed kind
};

struct ArrayInfo;
struct ArrayUd {
    UdHeader header;
    const ArrayInfo* info;
    std::shared_ptr<void> vector;
};

inline UdHeader* ToHeader(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA) return nullptr;
    if (lua_objlen(L, idx) < sizeof(UdHeader)) return nullptr;
    auto* h = static_cast<UdHeader*>(lua_touserdata(L, idx));
    return h->magic == kUdMagic ? h : nullptr;
}

inline ObjectUd* ToObjectUd(lua_State* L, int idx) {
    UdHeader* h = ToHeader(L, idx);
    return h != nullptr && h->kind == UdKind::Object ? reinterpret_cast<ObjectUd*>(h) : nullptr;
}

inline EnumUd* ToEnumUd(lua_State* L, int idx) {
    UdHeader* h = ToHeader(L, idx);
    return h != nullptr && h->kind == UdKind::Enum ? reinterpret_cast<EnumUd*>(h) : nullptr;
}

// Pushes the handle's object with the class of handle.type, reusing its userdata when the object
// already has one in this state. Pushes nil for none and for destroyed engine objects.
void PushHandle(lua_State* L, ObjectHandle handle);

// The printable kind of the value at idx: a client type's full name, else Lua's type name.
std::string TypeNameAt(lua_State* L, int idx);
// The text form of the value at idx, as the shared to-string function gives it ("nil" for none).
std::string ToText(lua_State* L, int idx);

// Pushes an enumeration object of `type` with `value`.
void PushEnum(lua_State* L, const engine::TypeInfo& type, std::int64_t value);

}  // namespace detail

// Object pushes. Each pushes nil for null and for destroyed engine objects.
//   PushObject: by the object's run-time type (GetType()).
//   PushExact: by the static type T (for sealed classes whose run-time type is known).
//   PushShared: the userdata holds a share of the object.
template <TypedClass T>
void PushObject(lua_State* L, T* object) {
    detail::ObjectHandle h;
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    h.ptr = static_cast<engine::Typed*>(object);
    if constexpr (EngineClass<T>) {
        h.hold = detail::Hold::Engine;
        h.ref = engine::Ref<engine::Object>(static_cast<engine::Object*>(object));
    } else if constexpr (std::is_polymorphic_v<T>) {
        // A typed class of unknown static kind may still be an engine object underneath.
        if (auto* eo = dynamic_cast<engine::Object*>(h.ptr)) {
            h.hold = detail::Hold::Engine;
            h.ref = engine::Ref<engine::Object>(eo);
        }
    }
    h.type = &object->GetType();
    detail::PushHandle(L, std::move(h));
}

template <TypedClass T>
void PushExact(lua_State* L, T* object) {
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    detail::ObjectHandle h;
    h.ptr = static_cast<engine::Typed*>(object);
    if constexpr (EngineClass<T>) {
        h.hold = detail::Hold::Engine;
        h.ref = engine::Ref<engine::Object>(static_cast<engine::Object*>(object));
    }
    h.type = &T::StaticType();
    detail::PushHandle(L, std::move(h));
}

template <TypedClass T>
void PushShared(lua_State* L, const std::shared_ptr<T>& object) {
    if (!object) {
        lua_pushnil(L);
        return;
    }
    detail::ObjectHandle h;
    h.ptr = static_cast<engine::Typed*>(object.get());
    h.type = &object->GetType();
    if constexpr (EngineClass<T>) {
        // An engine object stays governed by its destroyed state even when shared.
        h.hold = detail::Hold::Engine;
        h.ref = engine::Ref<engine::Object>(static_cast<engine::Object*>(object.get()));
    } else {
        h.hold = detail::Hold::Shared;
    }
    h.share = object;
    detail::PushHandle(L, std::move(h));
}

}  // namespace lunex
