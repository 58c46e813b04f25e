/*
 * Installs Lua module tables and carries 64-bit integers between Lua and C++ without rounding.
 * ReadWideInt turns a number or decimal string into sign and magnitude, FitsSigned and
 * FitsUnsigned then narrow the range, and ToBits gives the pattern to store. PushInt64 and
 * PushUInt64 go the other way. No state is kept outside the Lua state.
 */
#include "luamods/LuaSupport.h"

#include <charconv>
#include <cmath>

namespace luamods {

namespace {
// Powers of two are exact in a double, so comparing with these bounds involves no rounding.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;
}  // namespace

void OpenModule(lua_State* L, const char* name, const luaL_Reg* funcs, int nup) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, "_LOADED");
    }
    lua_getfield(L, -1, name);
    if (lua_istable(L, -1)) {
        // Already open: keep the table (and the state it closes over).
        lua_replace(L, -2 - nup);  // over the first upvalue
        // The module took the first upvalue's slot, leaving nup - 1 upvalues and _LOADED. With nup
        // 0 it replaced _LOADED itself and nothing is left to pop.
        lua_pop(L, nup);           // the rest of the upvalues and _LOADED
        return;
    }
    lua_pop(L, 1);
    // Stack: upvalues..., _LOADED
    lua_newtable(L);
    for (const luaL_Reg* f = funcs; f->name != nullptr; ++f) {
        for (int i = 0; i < nup; ++i) {
            // The index stays the same because each push moves the stack by one, so the next round
            // reaches the next upvalue.
            lua_pushvalue(L, -2 - nup);  // upvalue i (module and _LOADED sit above them)
        }
        lua_pushcclosure(L, f->func, nup);
        lua_setfield(L, -2, f->name);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, name);  // _LOADED[name]
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
    // Stack: upvalues..., _LOADED, module
    lua_replace(L, -2 - nup);
    lua_pop(L, nup);
}

IntRead ReadWideInt(lua_State* L, int idx, WideInt& out) {
    // Cleared first, so a failed read leaves zero in out.
    out = WideInt{};
    int t = lua_type(L, idx);
    if (t == LUA_TNUMBER) {
        double d = lua_tonumber(L, idx);
        if (!std::isfinite(d) || d != std::floor(d)) return IntRead::NotInteger;
        // The upper bound is excluded and the lower one included: -2^63 passes, 2^64 does not.
        if (d >= kTwo64 || d < -kTwo63) return IntRead::OutOfRange;
        if (d < 0) {
            out.negative = true;
            out.magnitude = static_cast<uint64_t>(-d);
        } else {
            out.magnitude = static_cast<uint64_t>(d);
        }
        if (out.magnitude == 0) out.negative = false;
        return IntRead::Ok;
    }
    if (t != LUA_TSTRING) return IntRead::WrongType;
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    const char* end = s + len;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts none for an unsigned type. A second
    // sign, as in "--5", then fails as a bad string.
    if (s != end && (*s == '-' || *s == '+')) {
        negative = *s == '-';
        ++s;
    }
    if (s == end) return IntRead::BadString;
    uint64_t mag = 0;
    auto [ptr, ec] = std::from_chars(s, end, mag, 10);
    if (ptr != end) {
        // from_chars stops at the first non-digit; anything left over means a malformed string,
        // unless the digits simply overflowed.
        if (ec == std::errc::result_out_of_range) {
            for (const char* p = s; p != end; ++p) {
                if (*p < '0' || *p > '9') return IntRead::BadString;
            }
            return IntRead::OutOfRange;
        }
        return IntRead::BadString;
    }
    if (ec == std::errc::result_out_of_range) return IntRead::OutOfRange;
    if (ec != std::errc()) return IntRead::BadString;
    // A negative magnitude may reach 2^63 exactly, the size of the smallest int64.
    if (negative && mag > (uint64_t{1} << 63)) return IntRead::OutOfRange;
    out.negative = negative && mag != 0;
    out.magnitude = mag;
    return IntRead::Ok;
}

bool FitsSigned(const WideInt& v, int bits) {
    // For 8 bits the limit is 128: -128 fits, 128 does not.
    uint64_t limit = uint64_t{1} << (bits - 1);  // |min|; max is limit - 1
    return v.negative ? v.magnitude <= limit : v.magnitude < limit;
}

bool FitsUnsigned(const WideInt& v, int bits) {
    if (v.negative) return false;
    // 64 bits are handled first because shifting a 64-bit value by 64 is undefined.
    return bits >= 64 || v.magnitude < (uint64_t{1} << bits);
}

uint64_t ToBits(const WideInt& v) {
    // Negating in unsigned arithmetic is defined even for 2^63. The low 32 bits of the result are
    // also the right int32 pattern.
    return v.negative ? (~v.magnitude + 1) : v.magnitude;
}

void PushInt64(lua_State* L, int64_t v) {
    constexpr int64_t limit = int64_t{1} << 53;
    if (v >= -limit && v <= limit) {  // compared as integers: 2^53 + 1 would round to 2^53
        lua_pushnumber(L, static_cast<double>(v));
        return;
    }
    // The longest value has 20 characters. to_chars writes no terminator, hence the push with a
    // length.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    lua_pushlstring(L, buf, static_cast<size_t>(res.ptr - buf));
}

void PushUInt64(lua_State* L, uint64_t v) {
    if (v <= (uint64_t{1} << 53)) {
        lua_pushnumber(L, static_cast<double>(v));
        return;
    }
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    lua_pushlstring(L, buf, static_cast<size_t>(res.ptr - buf));
}

const char* IntReadText(lua_State* L, int idx, IntRead r) {
    switch (r) {
    case IntRead::Ok:
        return "ok";
    case IntRead::WrongType:
        // This case leaves the formatted string on the Lua stack, which keeps the returned pointer
        // valid; the others return literals and push nothing.
        return lua_pushfstring(L, "integer expected, got %s", TypeName(L, idx));
    case IntRead::NotInteger:
        return "number has no integer representation";
    case IntRead::OutOfRange:
        return "integer out of range";
    case IntRead::BadString:
        return "string is not a decimal integer";
    }
    return "bad integer";
}

}  // namespace luamods
