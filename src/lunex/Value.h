// A script value of any kind in its client form: what a parameter of kind `object` receives and
// what the variant push sends back, chosen by the value's run-time kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "lunex/LuaRef.h"
#include "lunex/ObjectModel.h"
#include "lunex/Stack.h"

namespace lunex {

// Holds one script value by value: plain data is copied in, while functions, tables and other
// references share a counted hold on the Lua object. A default-constructed Value is nil, and the
// pointer constructors turn null into nil as well, so callers need no separate null check before
// wrapping.
class Value {
public:
    enum class Kind { Nil, Boolean, Number, Int64, UInt64, String, Enum, Object, Function, Table,
                      LightPointer, Other };
    struct EnumBox {
        const engine::TypeInfo* type;
        std::int64_t value;
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(float v) : v_(static_cast<double>(v)) {}
    // Small integers become doubles, the form FromStack gives script numbers, so Value(5) has kind
    // Number and not Int64. The 64-bit constructors keep their own alternatives because a double
    // is exact only up to 2^53.
    Value(int v) : v_(static_cast<double>(v)) {}
    Value(unsigned v) : v_(static_cast<double>(v)) {}
    Value(std::int64_t v) : v_(v) {}
    Value(std::uint64_t v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    // Null text becomes nil, while "" stays an empty string.
    Value(const char* v) {
        if (v != nullptr) v_ = std::string(v);
    }
    Value(void* p) {
        if (p != nullptr) v_ = p;
    }
    template <TypedClass T>
    Value(T* object) {
        if (object == nullptr) return;
        detail::ObjectHandle h;
        h.ptr = static_cast<engine::Typed*>(object);
        h.type = &object->GetType();
        // An engine object also gets an engine reference. For other objects only the pointer and
        // type are set here, so the caller must keep them alive as long as this Value may be used.
        if (auto* eo = dynamic_cast<engine::Object*>(h.ptr)) {
            h.hold = detail::Hold::Engine;
            h.ref = engine::Ref<engine::Object>(eo);
        }
        v_ = std::move(h);
    }
    template <TypedClass T>
    Value(const std::shared_ptr<T>& object) {
        if (!object) return;
        detail::ObjectHandle h;
        h.ptr = static_cast<engine::Typed*>(object.get());
        h.type = &object->GetType();
        // The share is stored for engine objects too; the hold set below differs, Engine for them
        // and Shared for the rest.
        h.share = object;
        if (auto* eo = dynamic_cast<engine::Object*>(h.ptr)) {
            h.hold = detail::Hold::Engine;
            h.ref = engine::Ref<engine::Object>(eo);
        } else {
            h.hold = detail::Hold::Shared;
        }
        v_ = std::move(h);
    }
    template <ScriptEnum E>
    Value(E e) : v_(EnumBox{&EnumInfo<E>::Type(), static_cast<std::int64_t>(e)}) {}
    Value(LuaFunctionPtr f) {
        // The check keeps an empty reference from being reported as kind Function.
        if (f) v_ = RefBox{Kind::Function, std::move(f)};
    }
    Value(LuaTablePtr t) {
        if (t) v_ = RefBox{Kind::Table, std::move(t)};
    }

    // The value at idx; functions, tables and other reference values take one hold.
    static Value FromStack(lua_State* L, int idx);
    void Push(lua_State* L) const;

    Kind GetKind() const;
    bool IsNil() const { return GetKind() == Kind::Nil; }
    // The accessors from here to AsLightPointer use std::get, which throws std::bad_variant_access
    // when another alternative is held. Check GetKind first: AsInt64 on Value(5) throws, because
    // the int was stored as a double.
    bool AsBool() const { return std::get<bool>(v_); }
    double AsNumber() const { return std::get<double>(v_); }
    const std::string& AsString() const { return std::get<std::string>(v_); }
    std::int64_t AsInt64() const { return std::get<std::int64_t>(v_); }
    std::uint64_t AsUInt64() const { return std::get<std::uint64_t>(v_); }
    const EnumBox& AsEnum() const { return std::get<EnumBox>(v_); }
    void* AsLightPointer() const { return std::get<void*>(v_); }
    // The object if it is a T (null for other kinds and destroyed engine objects).
    template <TypedClass T>
    T* AsObject() const {
        // The IsA test comes before the static_cast because that cast does no check of its own.
        auto* h = std::get_if<detail::ObjectHandle>(&v_);
        if (h == nullptr || h->Get() == nullptr || !h->type->IsA(T::StaticType())) return nullptr;
        return static_cast<T*>(h->Get());
    }
    // Reads the recorded type without asking whether the object still exists, so it can be
    // non-null where AsObject returns null.
    const engine::TypeInfo* ObjectType() const {
        auto* h = std::get_if<detail::ObjectHandle>(&v_);
        return h != nullptr ? h->type : nullptr;
    }
    LuaFunctionPtr AsFunction() const;
    LuaTablePtr AsTable() const;
    LuaRefPtr AsRef() const;

private:
    struct RefBox {
        Kind kind;
        LuaRefPtr ref;
    };
    // The order is part of the contract: Push and GetKind switch on the positions 0 (nil) to 9
    // (light pointer). Inserting or moving an alternative means renumbering the cases in both.
    std::variant<std::monostate, bool, double, std::int64_t, std::uint64_t, std::string, EnumBox,
                 detail::ObjectHandle, RefBox, void*>
        v_;
};

template <>
struct Stack<Value> {
    static std::string Name() { return "object"; }
    static Value Get(lua_State* L, int idx) { return Value::FromStack(L, idx); }
    // Accepts anything, even an absent argument, which Get turns into nil; a parameter of this
    // type therefore never rules out a call by its argument.
    static bool Test(lua_State*, int) { return true; }
    static void Push(lua_State* L, const Value& v) { v.Push(L); }
};

}  // namespace lunex
