// Small pieces the modules of this folder share: opening a module table, string arguments and
// unknown-name messages, and the exact 64-bit integer representation described in LuaMods.h.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace luamods {

// Leaves the module `name` on the stack. When package.loaded[name] is already a table, that table
// is returned and the `nup` upvalues on the stack are dropped; otherwise a new table with the
// functions of `funcs` (each closing over copies of the `nup` upvalues) is stored as
// package.loaded[name] and as the global `name`.
void OpenModule(lua_State* L, const char* name, const luaL_Reg* funcs, int nup);

// An integer in [-2^63, 2^64 - 1] as sign and magnitude, so that both signed and unsigned 64-bit
// values fit. Zero is never negative.
struct WideInt {
    bool negative = false;
    uint64_t magnitude = 0;
};

enum class IntRead {
    Ok,
    WrongType,   // neither a number nor a string
    NotInteger,  // a number with a fraction, infinite or NaN
    OutOfRange,  // outside [-2^63, 2^64 - 1]
    BadString,   // a string that is not a plain decimal integer
};

// Reads the value at `idx` (a number or a decimal string) without changing it on the stack.
IntRead ReadWideInt(lua_State* L, int idx, WideInt& out);

// Range checks for an integer of `bits` bits (1..64).
bool FitsSigned(const WideInt& v, int bits);
bool FitsUnsigned(const WideInt& v, int bits);
// The two's-complement bit pattern of the value (valid whenever it fits in 64 bits either way).
uint64_t ToBits(const WideInt& v);

// Pushes a 64-bit value: a number when it is exact in a double (|v| <= 2^53), else its decimal
// string.
void PushInt64(lua_State* L, int64_t v);
void PushUInt64(lua_State* L, uint64_t v);

// "number", "string", ... of the value at `idx`, for error messages.
inline const char* TypeName(lua_State* L, int idx) {
    return lua_typename(L, lua_type(L, idx));
}

// The string argument `arg` (a Lua error when it is none), without copying it.
inline std::string_view CheckName(lua_State* L, int arg) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, arg, &len);
    return {s, len};
}

// "unknown <what> '<name>'", e.g. "unknown type 'game.Hero'".
inline std::string UnknownName(const char* what, std::string_view name) {
    return std::string("unknown ") + what + " '" + std::string(name) + "'";
}

// The text of an IntRead failure, e.g. "integer expected, got table".
const char* IntReadText(lua_State* L, int idx, IntRead r);

}  // namespace luamods
