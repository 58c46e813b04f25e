/*
 * Converts between Lua stack slots and the variant inside Value. FromStack chooses the alternative
 * by Lua type and, for userdata, by the kind in its header; Push and GetKind go the other way by
 * switching on the variant's index. What has no plain client form is kept as a reference into the
 * Lua state.
 */
#include "lunex/Value.h"

#include "lunex/LuaState.h"

namespace lunex {

// The result starts as nil, so an absent argument and an explicit nil come out the same.
Value Value::FromStack(lua_State* L, int idx) {
    Value v;
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return v;
        case LUA_TBOOLEAN: v.v_ = lua_toboolean(L, idx) != 0; return v;
        case LUA_TNUMBER: v.v_ = static_cast<double>(lua_tonumber(L, idx)); return v;
        case LUA_TSTRING: {
            std::size_t n = 0;
            // Taking the length along keeps text with embedded zero bytes whole.
            const char* s = lua_tolstring(L, idx, &n);
            v.v_ = std::string(s, n);
            return v;
        }
        case LUA_TLIGHTUSERDATA: v.v_ = lua_touserdata(L, idx); return v;
        case LUA_TFUNCTION: v.v_ = RefBox{Kind::Function, detail::StateOf(L)->ToLuaFunction(L, idx)}; return v;
        case LUA_TTABLE: v.v_ = RefBox{Kind::Table, detail::StateOf(L)->ToLuaTable(L, idx)}; return v;
        default: break;
    }
    // Full userdata and threads get here; those without a recognised header fall through to the
    // reference at the end.
    if (detail::UdHeader* h = detail::ToHeader(L, idx)) {
        switch (h->kind) {
            case detail::UdKind::Object: v.v_ = reinterpret_cast<detail::ObjectUd*>(h)->handle; return v;
            case detail::UdKind::Enum: {
                auto* e = reinterpret_cast<detail::EnumUd*>(h);
                v.v_ = EnumBox{e->type, e->value};
                return v;
            }
            // Both 64-bit kinds share one box with unsigned bits. The cast restores the sign: with
            // all 64 bits set, the Int64 kind gives -1.
            case detail::UdKind::Int64:
                v.v_ = static_cast<std::int64_t>(reinterpret_cast<detail::Int64Ud*>(h)->bits);
                return v;
            case detail::UdKind::UInt64: v.v_ = reinterpret_cast<detail::Int64Ud*>(h)->bits; return v;
            // Arrays and records have no alternative of their own, so they leave the switch and
            // are kept by reference. Pushing them back yields the same script object, not a copy.
            case detail::UdKind::Array:
            case detail::UdKind::Record: break;
        }
    }
    v.v_ = RefBox{Kind::Other, detail::StateOf(L)->ToLuaValueRef(L, idx)};
    return v;
}

void Value::Push(lua_State* L) const {
    switch (v_.index()) {
        case 0: lua_pushnil(L); return;
        case 1: lua_pushboolean(L, std::get<bool>(v_) ? 1 : 0); return;
        case 2: lua_pushnumber(L, std::get<double>(v_)); return;
        case 3: detail::PushInt64(L, std::get<std::int64_t>(v_)); return;
        case 4: detail::PushUInt64(L, std::get<std::uint64_t>(v_)); return;
        case 5: {
            const std::string& s = std::get<std::string>(v_);
            lua_pushlstring(L, s.data(), s.size());
            return;
        }
        case 6: {
            const EnumBox& e = std::get<EnumBox>(v_);
            detail::PushEnum(L, *e.type, e.value);
            return;
        }
        case 7: detail::PushHandle(L, std::get<detail::ObjectHandle>(v_)); return;
        case 8: {
            const RefBox& r = std::get<RefBox>(v_);
            if (r.ref) {
                r.ref->Push(L);
            } else {
                lua_pushnil(L);
            }
            return;
        }
        case 9: lua_pushlightuserdata(L, std::get<void*>(v_)); return;
        // Indices 0 to 9 are handled above, which leaves only a variant that lost its value to an
        // exception during assignment.
        default: lua_pushnil(L); return;
    }
}

Value::Kind Value::GetKind() const {
    switch (v_.index()) {
        case 1: return Kind::Boolean;
        case 2: return Kind::Number;
        case 3: return Kind::Int64;
        case 4: return Kind::UInt64;
        case 5: return Kind::String;
        case 6: return Kind::Enum;
        case 7: return Kind::Object;
        // Functions, tables and other references share one alternative, so the kind stored at
        // construction tells them apart.
        case 8: return std::get<RefBox>(v_).kind;
        case 9: return Kind::LightPointer;
        default: return Kind::Nil;
    }
}

LuaFunctionPtr Value::AsFunction() const {
    auto* r = std::get_if<RefBox>(&v_);
    // The cast checks the reference's real class, so a table or other reference gives null here,
    // as does a value that holds no reference.
    return r != nullptr ? std::dynamic_pointer_cast<LuaFunction>(r->ref) : nullptr;
}

LuaTablePtr Value::AsTable() const {
    auto* r = std::get_if<RefBox>(&v_);
    return r != nullptr ? std::dynamic_pointer_cast<LuaTable>(r->ref) : nullptr;
}

// Returns the reference whatever its kind, for callers that need only to hold it or push it.
LuaRefPtr Value::AsRef() const {
    auto* r = std::get_if<RefBox>(&v_);
    return r != nullptr ? r->ref : nullptr;
}

}  // namespace lunex
