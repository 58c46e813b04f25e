// The runtime's 64-bit integer objects: exact int64 and uint64 values with arithmetic (wrapping
// like the machine types), comparison, equality and text, made by int64.new / uint64.new.
#include <charconv>
#include <new>
#include <cstdint>
#include <string>

#include "lunex/Internals.h"
#include "lunex/Wrap.h"

namespace lunex::detail {

namespace {

// Gives null for whatever is not a signed or unsigned box. Both kinds share one layout of raw
// bits, and header.kind alone says how to read them, so callers must check it before they compare,
// divide or convert.
Int64Ud* ToBox(lua_State* L, int idx) {
    UdHeader* h = ToHeader(L, idx);
    if (h == nullptr || (h->kind != UdKind::Int64 && h->kind != UdKind::UInt64)) return nullptr;
    return reinterpret_cast<Int64Ud*>(h);
}

bool IsUnsigned(lua_State* L, int idx) {
    Int64Ud* b = ToBox(L, idx);
    return b != nullptr && b->header.kind == UdKind::UInt64;
}

// The operand's bits: a box as it is, a number truncated to int64 (two's complement).
std::uint64_t Operand(lua_State* L, int idx) {
    if (Int64Ud* b = ToBox(L, idx)) return b->bits;
    if (lua_type(L, idx) == LUA_TNUMBER) {
        return static_cast<std::uint64_t>(TruncateNumber<std::int64_t>(lua_tonumber(L, idx)));
    }
    throw LuaException(std::string("attempt to perform arithmetic on a ") + TypeNameAt(L, idx) + " value");
}

enum class Op { Add, Sub, Mul, Div, Mod };

// One unsigned operand makes the result unsigned; a plain number counts as signed. Add, subtract
// and multiply give the same low 64 bits for either sign, so they run on unsigned values, where
// overflow wraps with defined behaviour: int64 -1 plus uint64 1 gives uint64 0.
template <Op op>
int Arith(lua_State* L) {
    bool isUnsigned = IsUnsigned(L, 1) || IsUnsigned(L, 2);
    std::uint64_t a = Operand(L, 1);
    std::uint64_t b = Operand(L, 2);
    std::uint64_t r = 0;
    if constexpr (op == Op::Add) {
        r = a + b;
    } else if constexpr (op == Op::Sub) {
        r = a - b;
    } else if constexpr (op == Op::Mul) {
        r = a * b;
    } else {
        if (b == 0) throw LuaException(op == Op::Div ? "int64 division by zero" : "int64 modulo by zero");
        if (isUnsigned) {
            // A negative signed operand takes part as its raw bits here: int64 -1 divided by
            // uint64 2 gives 9223372036854775807.
            r = op == Op::Div ? a / b : a % b;
        } else {
            auto sa = static_cast<std::int64_t>(a);
            auto sb = static_cast<std::int64_t>(b);
            if (sb == -1) {
                // INT64_MIN / -1 overflows: wrap as the machine does, remainder 0.
                r = op == Op::Div ? 0 - a : 0;
            } else {
                // C++ division truncates toward zero, so -7 / 2 gives -3 and -7 % 2 gives -1,
                // where Lua's own % on plain numbers gives 1.
                r = static_cast<std::uint64_t>(op == Op::Div ? sa / sb : sa % sb);
            }
        }
    }
    if (isUnsigned) {
        PushUInt64(L, r);
    } else {
        PushInt64(L, static_cast<std::int64_t>(r));
    }
    return 1;
}

// Subtracting on the unsigned bits avoids signed overflow: the smallest int64 negates to itself,
// and uint64 1 becomes 18446744073709551615.
int Unm(lua_State* L) {
    Int64Ud* b = ToBox(L, 1);
    if (b == nullptr) throw LuaException("attempt to negate a non-64-bit value");
    if (b->header.kind == UdKind::UInt64) {
        PushUInt64(L, 0 - b->bits);
    } else {
        PushInt64(L, static_cast<std::int64_t>(0 - b->bits));
    }
    return 1;
}

// -1, 0, 1 as the numbers compare (a signed and an unsigned value by their mathematical value).
int Compare(lua_State* L) {
    Int64Ud* a = ToBox(L, 1);
    Int64Ud* b = ToBox(L, 2);
    if (a == nullptr || b == nullptr) throw LuaException("attempt to compare a 64-bit value with another kind");
    bool ua = a->header.kind == UdKind::UInt64;
    bool ub = b->header.kind == UdKind::UInt64;
    if (!ua && !ub) {
        auto x = static_cast<std::int64_t>(a->bits);
        auto y = static_cast<std::int64_t>(b->bits);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Raw bits would misorder a mixed pair: int64 -1 has larger bits than uint64 1. A negative
    // signed side is therefore settled first, after which both values are non-negative and their
    // bits compare directly.
    if (!ua && static_cast<std::int64_t>(a->bits) < 0) return -1;
    if (!ub && static_cast<std::int64_t>(b->bits) < 0) return 1;
    return a->bits < b->bits ? -1 : (a->bits > b->bits ? 1 : 0);
}

// Lua turns a > b into b < a and a >= b into b <= a, so this and Le serve all four order
// operators.
int Lt(lua_State* L) {
    lua_pushboolean(L, Compare(L) < 0 ? 1 : 0);
    return 1;
}
int Le(lua_State* L) {
    lua_pushboolean(L, Compare(L) <= 0 ? 1 : 0);
    return 1;
}

int Eq(lua_State* L) {
    Int64Ud* a = ToBox(L, 1);
    Int64Ud* b = ToBox(L, 2);
    bool eq = false;
    if (a != nullptr && b != nullptr) {
        if (a->header.kind == b->header.kind) {
            eq = a->bits == b->bits;
        } else {
            // A signed and an unsigned value are equal when they are the same number.
            std::uint64_t s = a->header.kind == UdKind::Int64 ? a->bits : b->bits;
            std::uint64_t u = a->header.kind == UdKind::Int64 ? b->bits : a->bits;
            eq = static_cast<std::int64_t>(s) >= 0 && s == u;
        }
    }
    lua_pushboolean(L, eq ? 1 : 0);
    return 1;
}

template <bool kUnsigned>
int New(lua_State* L) {
    int t = lua_type(L, 1);
    if (t == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, 1, &n);
        const char* end = s + n;
        const char* p = s;
        int base = 10;
        bool negative = false;
        // For uint64 the minus sign stays in the text, and from_chars rejects it because it parses
        // into an unsigned value.
        if (!kUnsigned && p < end && *p == '-') {
            negative = true;
            ++p;
        }
        // At least one character must follow the prefix; a bare 0x is read as decimal, stops at
        // the x and fails the last == end test below.
        if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        }
        std::uint64_t v = 0;
        auto [last, ec] = std::from_chars(p, end, v, base);
        bool ok = ec == std::errc() && last == end && p != end;
        // The magnitude may reach 2^63 only with a minus sign, since int64 runs from -2^63 to 2^63
        // - 1. Hex text follows the same limit, so int64 text 0xFFFFFFFFFFFFFFFF is refused rather
        // than read as -1.
        if (ok && !kUnsigned) ok = v <= (negative ? std::uint64_t(1) << 63 : static_cast<std::uint64_t>(INT64_MAX));
        if (!ok) throw LuaException(std::string("invalid ") + (kUnsigned ? "uint64" : "int64") + " text: " + std::string(s, n));
        if (kUnsigned) {
            PushUInt64(L, v);
        } else {
            PushInt64(L, static_cast<std::int64_t>(negative ? 0 - v : v));
        }
        return 1;
    }
    if constexpr (kUnsigned) {
        PushUInt64(L, Stack<std::uint64_t>::Get(L, 1));
    } else {
        PushInt64(L, Stack<std::int64_t>::Get(L, 1));
    }
    return 1;
}

// A double holds every integer exactly only up to 2^53, so 9007199254740993 comes out as
// 9007199254740992. The kind is checked because the same all-ones bits mean -1 or about 1.8e19.
int ToNumber(lua_State* L) {
    Int64Ud* b = ToBox(L, 1);
    if (b == nullptr) {
        lua_pushnumber(L, Stack<double>::Get(L, 1));
    } else if (b->header.kind == UdKind::UInt64) {
        lua_pushnumber(L, static_cast<lua_Number>(b->bits));
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<std::int64_t>(b->bits)));
    }
    return 1;
}

// Lua 5.1 compares values with different metatables only when both hold the same metamethod. The
// shared closure gives int64 and uint64 that same function, so mixed ==, < and <= work. The table
// index must be absolute, as the pushes move the top.
void SetShared(lua_State* L, int table, const char* name, lua_CFunction fn) {
    lua_pushstring(L, name);
    PushSharedFunction(L, fn);
    lua_rawset(L, table);
}

void FillMeta(lua_State* L, int metaRef) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, metaRef);
    int t = lua_gettop(L);
    SetShared(L, t, "__add", &Guarded<&Arith<Op::Add>>);
    SetShared(L, t, "__sub", &Guarded<&Arith<Op::Sub>>);
    SetShared(L, t, "__mul", &Guarded<&Arith<Op::Mul>>);
    SetShared(L, t, "__div", &Guarded<&Arith<Op::Div>>);
    SetShared(L, t, "__mod", &Guarded<&Arith<Op::Mod>>);
    SetShared(L, t, "__unm", &Guarded<&Unm>);
    SetShared(L, t, "__lt", &Guarded<&Lt>);
    SetShared(L, t, "__le", &Guarded<&Le>);
    SetShared(L, t, "__eq", &Eq);
    SetShared(L, t, "__tostring", &lunex::ToString);
    lua_pop(L, 1);
}

void Library(lua_State* L, const char* name, lua_CFunction make) {
    lua_newtable(L);
    lua_pushcfunction(L, make);
    lua_setfield(L, -2, "new");
    lua_pushcfunction(L, &Guarded<&ToNumber>);
    lua_setfield(L, -2, "tonumber");
    lua_setglobal(L, name);
}

}  // namespace

// The box lives in memory owned by Lua's collector, so the placement new needs no matching delete.
// The metatable reference must be set before the first push. The finished box stays on top of the
// stack.
void PushInt64(lua_State* L, std::int64_t v) {
    void* mem = lua_newuserdata(L, sizeof(Int64Ud));
    new (mem) Int64Ud{UdHeader{kUdMagic, UdKind::Int64}, static_cast<std::uint64_t>(v)};
    lua_rawgeti(L, LUA_REGISTRYINDEX, StateOf(L)->In().int64Meta);
    lua_setmetatable(L, -2);
}

void PushUInt64(lua_State* L, std::uint64_t v) {
    void* mem = lua_newuserdata(L, sizeof(Int64Ud));
    new (mem) Int64Ud{UdHeader{kUdMagic, UdKind::UInt64}, v};
    lua_rawgeti(L, LUA_REGISTRYINDEX, StateOf(L)->In().uint64Meta);
    lua_setmetatable(L, -2);
}

bool ToInt64(lua_State* L, int idx, std::int64_t* out) {
    if (lua_type(L, idx) == LUA_TNUMBER) {
        *out = TruncateNumber<std::int64_t>(lua_tonumber(L, idx));
        return true;
    }
    Int64Ud* b = ToBox(L, idx);
    if (b == nullptr) return false;
    // An unsigned value beyond the int64 range is refused, not wrapped, and out stays unwritten.
    if (b->header.kind == UdKind::UInt64 && b->bits > static_cast<std::uint64_t>(INT64_MAX)) return false;
    *out = static_cast<std::int64_t>(b->bits);
    return true;
}

bool ToUInt64(lua_State* L, int idx, std::uint64_t* out) {
    if (lua_type(L, idx) == LUA_TNUMBER) {
        *out = TruncateNumber<std::uint64_t>(lua_tonumber(L, idx));
        return true;
    }
    Int64Ud* b = ToBox(L, idx);
    if (b == nullptr) return false;
    if (b->header.kind == UdKind::Int64 && static_cast<std::int64_t>(b->bits) < 0) return false;
    *out = b->bits;
    return true;
}

// The new metatable holds just its type name; InstallInt64 adds the operators later, reading the
// reference from the state's internals.
int CreateInt64Meta(lua_State* L, bool isUnsigned) {
    lua_newtable(L);
    lua_pushstring(L, kNameKey);
    lua_pushstring(L, isUnsigned ? "uint64" : "int64");
    lua_rawset(L, -3);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void InstallInt64(lua_State* L) {
    LuaState::Internals& in = StateOf(L)->In();
    FillMeta(L, in.int64Meta);
    FillMeta(L, in.uint64Meta);
    Library(L, "int64", &Guarded<&New<false>>);
    Library(L, "uint64", &Guarded<&New<true>>);
}

}  // namespace lunex::detail
