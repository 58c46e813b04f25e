// Value types that cross between scripts and the client as copies.
//
// Vector2, Vector3, Vector4, Quaternion and Color are script tables defined by the runtime's start
// script ("lunex.lua"); the client reads their fields (x y z w / r g b a) and pushes new ones
// without any allocation beyond the script table itself. They are available once Start() ran.
//
// Other records (engine::Rect, engine::Matrix4x4, the client's own records) are boxed: the script value is a userdata
// holding a copy, whose class is registered like any class (OpenClass with the record's type).
// Setters and methods called on a boxed value change that copy (the write-back of a changed copy).
// Declare a record's identity with
//   LUNEX_RECORD(engine::Rect, "Engine.Rect")
// at namespace scope, in a header that every user of its wrapper sees.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <type_traits>

#include "engine/Bounds.h"
#include "engine/Math.h"
#include "lunex/Stack.h"

namespace lunex {

namespace detail {

enum class ValueKind { Vector2, Vector3, Vector4, Quaternion, Color, Count };

const char* ValueKindName(ValueKind kind);
// Reads the n components of a value of `kind` at idx into out; false when idx holds no such value.
bool ReadValue(lua_State* L, int idx, ValueKind kind, float* out, int n);
// Pushes a new value of `kind` with n components.
void PushValue(lua_State* L, ValueKind kind, const float* v, int n);

template <class T, ValueKind K, int N>
struct ValueStack {
    static std::string Name() { return ValueKindName(K); }
    static T Get(lua_State* L, int idx) {
        T v;
        if (!ReadValue(L, idx, K, reinterpret_cast<float*>(&v), N)) ThrowArgError(L, idx, Name());
        return v;
    }
    static bool Test(lua_State* L, int idx) {
        float f[N];
        return ReadValue(L, idx, K, f, N);
    }
    static void Push(lua_State* L, const T& v) { PushValue(L, K, reinterpret_cast<const float*>(&v), N); }
    static_assert(sizeof(T) == N * sizeof(float) && std::is_standard_layout_v<T>);
};

}  // namespace detail

template <>
struct Stack<engine::Vector2> : detail::ValueStack<engine::Vector2, detail::ValueKind::Vector2, 2> {};
template <>
struct Stack<engine::Vector3> : detail::ValueStack<engine::Vector3, detail::ValueKind::Vector3, 3> {};
template <>
struct Stack<engine::Vector4> : detail::ValueStack<engine::Vector4, detail::ValueKind::Vector4, 4> {};
template <>
struct Stack<engine::Quaternion> : detail::ValueStack<engine::Quaternion, detail::ValueKind::Quaternion, 4> {};
template <>
struct Stack<engine::Color> : detail::ValueStack<engine::Color, detail::ValueKind::Color, 4> {};

// --- Boxed records -------------------------------------------------------------------------

template <class T>
struct RecordInfo;

#define LUNEX_RECORD(RecordType, FullNameText)                                              \
    template <>                                                                             \
    struct lunex::RecordInfo<RecordType> {                                                  \
        static const ::engine::TypeInfo& Type() {                                           \
            static const ::engine::TypeInfo info_(FullNameText, nullptr, nullptr);          \
            return info_;                                                                   \
        }                                                                                   \
    }

template <class T>
concept ScriptRecord = std::is_class_v<T> && requires { RecordInfo<T>::Type(); };

namespace detail {

struct RecordUd {
    UdHeader header;
    const engine::TypeInfo* type;
    void (*destroy)(void* value);
};

constexpr std::size_t kRecordOffset = (sizeof(RecordUd) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                      alignof(std::max_align_t);

// The record of `type` at idx, or null.
void* ToRecord(lua_State* L, int idx, const engine::TypeInfo& type);
// A new boxed record of `type` on the stack: the storage to construct the value in. Once it is
// constructed, FinishRecord gives the box its destructor and class.
void* NewRecord(lua_State* L, const engine::TypeInfo& type, std::size_t size);
void FinishRecord(lua_State* L, const engine::TypeInfo& type, void (*destroy)(void*));

template <class T>
void DestroyRecord(void* p) {
    static_cast<T*>(p)->~T();
}

}  // namespace detail

template <ScriptRecord T>
void PushRecord(lua_State* L, const T& value) {
    static_assert(alignof(T) <= 8, "boxed records need at most 8-byte alignment");
    void* storage = detail::NewRecord(L, RecordInfo<T>::Type(), sizeof(T));
    new (storage) T(value);
    detail::FinishRecord(L, RecordInfo<T>::Type(), &detail::DestroyRecord<T>);
}

template <ScriptRecord T>
struct Stack<T> {
    static std::string Name() { return RecordInfo<T>::Type().FullName(); }
    static T Get(lua_State* L, int idx) {
        void* p = detail::ToRecord(L, idx, RecordInfo<T>::Type());
        if (p == nullptr) detail::ThrowArgError(L, idx, Name());
        return *static_cast<T*>(p);
    }
    static bool Test(lua_State* L, int idx) { return detail::ToRecord(L, idx, RecordInfo<T>::Type()) != nullptr; }
    static void Push(lua_State* L, const T& v) { PushRecord(L, v); }
};

}  // namespace lunex

LUNEX_RECORD(engine::Rect, "Engine.Rect");
LUNEX_RECORD(engine::Bounds, "Engine.Bounds");
LUNEX_RECORD(engine::Matrix4x4, "Engine.Matrix4x4");
