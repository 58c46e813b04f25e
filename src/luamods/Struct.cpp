// "struct": packing Lua values into binary strings and back.
//
// Format letters (spaces are ignored):
//   <  >  =    little, big, native byte order for the items that follow (little is the default)
//   ![n]       align items of size s to min(s, n) bytes (n a power of 2, default 8); without
//              it nothing is aligned
//   x          one padding byte
//   b B        signed / unsigned 1-byte integer      h H   2-byte integer
//   i[n] I[n]  n-byte integer (1..8, default 4)      l L   native long (8 bytes here)
//   f d        float, double
//   s          zero-terminated string
//   c[n]       n bytes (default 1); pack pads a shorter string with zeros. c0 packs the whole
//              string and unpacks as many bytes as the integer read just before it says.
//
// Integers are packed from numbers or decimal strings and must fit their size either as signed
// or as unsigned values; 8-byte integers follow the exact 64-bit representation of LuaMods.h.
// Alignment counts from the first byte of the packed data (from `i` when unpacking).
//
// The functions below raise Lua errors directly, so they hold no C++ objects with destructors.
#include "luamods/LuaMods.h"
#include "luamods/LuaSupport.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

using luamods::WideInt;

enum class Kind { Int, Float, Double, ZString, Chars, Pad };

// One parsed format item. NextItem fills it and the callers add the alignment padding themselves.
struct Item {
    char option = 0;
    Kind kind = Kind::Pad;
    size_t size = 0;   // bytes; 0 for 's' and 'c0'
    size_t align = 1;  // 1 = none
    bool isSigned = false;
};

// Cursor and modes of one pass over a format. A byte order or alignment stays in force until
// another option changes it, and p must point into a zero-terminated string.
struct FormatState {
    const char* p;
    bool little = std::endian::native == std::endian::little;
    // With 1 as the cap, NextItem computes an alignment of 1 for each numeric item, so no padding
    // appears until '!' is read.
    size_t maxAlign = 1;
};

constexpr size_t kDefaultAlign = 8;
constexpr size_t kMaxFormatNumber = 0x7fffffff;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads an optional decimal count after an option letter.
size_t ReadCount(lua_State* L, FormatState& st, size_t def) {
    // A missing count differs from an explicit zero: "c" yields def, here 1, while "c0" yields 0
    // and selects the variable-length form.
    if (!IsDigit(*st.p)) return def;
    size_t n = 0;
    while (IsDigit(*st.p)) {
        n = n * 10 + static_cast<size_t>(*st.p - '0');
        // Checking after each digit keeps n far from overflow and lets the callers cast sizes to
        // int for their messages.
        if (n > kMaxFormatNumber) luaL_error(L, "number in format is too large");
        ++st.p;
    }
    return n;
}

// Parses the next item of the format. Returns false at its end.
bool NextItem(lua_State* L, FormatState& st, Item& it) {
    for (;;) {
        char c = *st.p;
        if (c == '\0') return false;
        ++st.p;
        // Resetting on each letter keeps the size, sign or alignment of an earlier item from
        // leaking into this one.
        it = Item{};
        it.option = c;
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            continue;
        case '<':
            st.little = true;
            continue;
        case '>':
            st.little = false;
            continue;
        case '=':
            st.little = std::endian::native == std::endian::little;
            continue;
        case '!': {
            size_t a = ReadCount(L, st, kDefaultAlign);
            // A power of 2 shares no bits with its predecessor: 8 & 7 is 0 and passes, 12 & 11 is
            // 8 and is rejected. PaddingFor relies on this for its masks.
            if (a == 0 || (a & (a - 1)) != 0 || a > 16) {
                luaL_error(L, "invalid alignment %d for '!' in format", static_cast<int>(a));
            }
            st.maxAlign = a;
            continue;
        }
        case 'x':
            it.kind = Kind::Pad;
            it.size = 1;
            return true;
        case 'b':
        case 'B':
            it.kind = Kind::Int;
            it.size = 1;
            it.isSigned = c == 'b';
            break;
        case 'h':
        case 'H':
            it.kind = Kind::Int;
            it.size = 2;
            it.isSigned = c == 'h';
            break;
        case 'i':
        case 'I':
            it.kind = Kind::Int;
            it.size = ReadCount(L, st, sizeof(int));
            it.isSigned = c == 'i';
            // Values travel through a uint64_t, so 8 bytes is the upper limit.
            if (it.size < 1 || it.size > 8) {
                luaL_error(L, "integer size %d of '%c' out of limits [1,8] in format",
                           static_cast<int>(it.size), c);
            }
            break;
        case 'l':
        case 'L':
            it.kind = Kind::Int;
            it.size = sizeof(long);
            it.isSigned = c == 'l';
            break;
        case 'f':
            it.kind = Kind::Float;
            it.size = sizeof(float);
            break;
        case 'd':
            it.kind = Kind::Double;
            it.size = sizeof(double);
            break;
        case 's':
            // Strings, like 'x' and 'c', return before the alignment step and keep align at 1.
            it.kind = Kind::ZString;
            it.size = 0;
            return true;
        case 'c':
            it.kind = Kind::Chars;
            it.size = ReadCount(L, st, 1);
            return true;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f) {
                luaL_error(L, "invalid format option '%c'", c);
            }
            luaL_error(L, "invalid format option (byte %d)", static_cast<int>(static_cast<unsigned char>(c)));
        }
        // Numeric items align to their size, capped by the current maximum.
        size_t a = it.size < st.maxAlign ? it.size : st.maxAlign;
        // Only the capped value is tested: "i3" under "!8" gives 3 and fails, under "!2" it gives
        // 2 and passes, and without '!' it gives 1 and passes.
        if (a > 1 && (a & (a - 1)) != 0) {
            luaL_error(L, "alignment of '%c%d' is not a power of 2", c, static_cast<int>(it.size));
        }
        it.align = a;
        return true;
    }
}

size_t PaddingFor(size_t offset, size_t align) {
    if (align <= 1) return 0;
    // For offset 5 and align 4 this is (4 - 1) & 3 = 3. For offset 8 the inner result is 4, which
    // the outer mask turns into 0.
    return (align - (offset & (align - 1))) & (align - 1);
}

void PutBytes(luaL_Buffer* b, uint64_t bits, size_t size, bool little) {
    for (size_t i = 0; i < size; ++i) {
        // shift counts bytes from the low end. 0x0102 in two bytes is written as 02 01 when little
        // and as 01 02 when big.
        size_t shift = little ? i : size - 1 - i;
        luaL_addchar(b, static_cast<char>((bits >> (8 * shift)) & 0xff));
    }
}

uint64_t GetBytes(const char* p, size_t size, bool little) {
    uint64_t v = 0;
    for (size_t i = 0; i < size; ++i) {
        size_t shift = little ? i : size - 1 - i;
        // Without the unsigned char step, a byte such as 0xff could widen as a negative number and
        // set all the higher bits.
        v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * shift);
    }
    return v;
}

void AddZeros(luaL_Buffer* b, size_t n) {
    for (size_t i = 0; i < n; ++i) luaL_addchar(b, '\0');
}

// total mirrors the number of bytes put in the buffer and drives the padding, so each branch must
// add exactly what it wrote.
int Pack(lua_State* L) {
    FormatState st{luaL_checkstring(L, 1)};
    int arg = 1;
    size_t total = 0;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    Item it;
    while (NextItem(L, st, it)) {
        size_t pad = PaddingFor(total, it.align);
        AddZeros(&b, pad);
        total += pad;
        if (it.kind == Kind::Pad) {
            luaL_addchar(&b, '\0');
            total += 1;
            continue;
        }
        // Argument 1 is the format, so the first value is argument 2. Padding items have already
        // continued and consume no argument.
        ++arg;
        switch (it.kind) {
        case Kind::Int: {
            WideInt w;
            luamods::IntRead r = luamods::ReadWideInt(L, arg, w);
            if (r != luamods::IntRead::Ok) {
                luaL_argerror(L, arg, luamods::IntReadText(L, arg, r));
            }
            int bits = static_cast<int>(it.size * 8);
            // The sign of the value picks the range, not the case of the letter: both 'b' and 'B'
            // take -128 to 255. Packing 200 with 'b' therefore succeeds, though unpacking with 'b'
            // gives -56.
            bool fits = w.negative ? luamods::FitsSigned(w, bits) : luamods::FitsUnsigned(w, bits);
            if (!fits) {
                luaL_argerror(L, arg, lua_pushfstring(L, "integer overflow for '%c%d'", it.option,
                                                      static_cast<int>(it.size)));
            }
            PutBytes(&b, luamods::ToBits(w), it.size, st.little);
            break;
        }
        case Kind::Float: {
            double d = luaL_checknumber(L, arg);
            // Out-of-range finite values become infinities, as an IEEE narrowing would.
            float f = d > FLT_MAX ? HUGE_VALF : d < -FLT_MAX ? -HUGE_VALF : static_cast<float>(d);
            // The bit pattern is stored as an integer so that PutBytes can apply the chosen byte
            // order.
            PutBytes(&b, std::bit_cast<uint32_t>(f), 4, st.little);
            break;
        }
        case Kind::Double: {
            double d = luaL_checknumber(L, arg);
            PutBytes(&b, std::bit_cast<uint64_t>(d), 8, st.little);
            break;
        }
        case Kind::ZString: {
            size_t len = 0;
            const char* s = luaL_checklstring(L, arg, &len);
            // Unpack stops at the first zero, so an embedded one would cut the string and shift
            // all the items after it.
            if (std::memchr(s, '\0', len) != nullptr) {
                luaL_argerror(L, arg, "string for 's' contains zeros");
            }
            luaL_addlstring(&b, s, len);
            luaL_addchar(&b, '\0');
            total += len + 1;
            // The length is already counted, so this skips the shared addition of it.size after
            // the switch.
            continue;
        }
        case Kind::Chars: {
            size_t len = 0;
            const char* s = luaL_checklstring(L, arg, &len);
            // Only the characters are written. The format has to supply the length as its own
            // integer, as in "Bc0" with 3 and "abc".
            if (it.size == 0) {
                luaL_addlstring(&b, s, len);
                total += len;
                continue;
            }
            // Longer strings are refused rather than cut. A shorter one is filled up: "abc" under
            // "c5" is followed by two zeros.
            if (len > it.size) {
                luaL_argerror(L, arg, lua_pushfstring(L, "string longer than 'c%d'",
                                                      static_cast<int>(it.size)));
            }
            luaL_addlstring(&b, s, len);
            AddZeros(&b, it.size - len);
            break;
        }
        case Kind::Pad:
            break;
        }
        total += it.size;
    }
    luaL_pushresult(&b);
    return 1;
}

// offset is zero-based and is reported one higher, as Lua counts. The size is shown for integers
// and for 'c' with a count other than 1.
[[noreturn]] void TooShort(lua_State* L, const Item& it, size_t offset) {
    if (it.kind == Kind::Int || (it.kind == Kind::Chars && it.size != 1)) {
        luaL_error(L, "data string too short for '%c%d' at byte %d", it.option,
                   static_cast<int>(it.size), static_cast<int>(offset + 1));
    }
    luaL_error(L, "data string too short for '%c' at byte %d", it.option,
               static_cast<int>(offset + 1));
    // luaL_error is declared as returning int, so the compiler has to be told that control does
    // not come back.
    __builtin_unreachable();
}

int Unpack(lua_State* L) {
    FormatState st{luaL_checkstring(L, 1)};
    size_t len = 0;
    const char* data = luaL_checklstring(L, 2, &len);
    lua_Number first = luaL_optnumber(L, 3, 1);
    // Writing the range test as a negation also rejects NaN, for which both comparisons are false.
    // One past the end is allowed, so a string of 3 bytes accepts positions 1 to 4.
    if (!(first >= 1 && first <= static_cast<lua_Number>(len) + 1) || first != std::floor(first)) {
        luaL_argerror(L, 3, "initial position out of string");
    }
    const size_t start = static_cast<size_t>(first) - 1;
    size_t off = start;
    int results = 0;
    // The last integer read, for a counted 'c0'.
    bool haveCount = false;
    WideInt lastInt;
    Item it;
    while (NextItem(L, st, it)) {
        // Each round reserves room for one value plus the final position pushed after the loop.
        luaL_checkstack(L, 2, "too many results to unpack");
        size_t pad = PaddingFor(off - start, it.align);
        // off never exceeds len, so len - off cannot wrap. Comparing against the remainder, here
        // and below, also avoids an overflowing sum.
        if (pad > len - off) TooShort(L, it, off);
        off += pad;
        switch (it.kind) {
        case Kind::Pad:
            if (len - off < 1) TooShort(L, it, off);
            off += 1;
            continue;
        case Kind::Int: {
            if (len - off < it.size) TooShort(L, it, off);
            uint64_t bits = GetBytes(data + off, it.size, st.little);
            if (it.isSigned && it.size < 8) {
                uint64_t sign = uint64_t{1} << (it.size * 8 - 1);
                // For the byte 0xfe, 0xfe ^ 0x80 is 0x7e, and subtracting 0x80 wraps to the 64-bit
                // pattern of -2. Eight-byte values already fill the word and skip this.
                bits = (bits ^ sign) - sign;  // sign-extend
            }
            if (it.isSigned) {
                auto v = static_cast<int64_t>(bits);
                luamods::PushInt64(L, v);
                lastInt.negative = v < 0;
                // Negating in unsigned arithmetic also works for the lowest int64_t, whose
                // magnitude 2^63 has no positive int64_t.
                lastInt.magnitude = v < 0 ? ~bits + 1 : bits;
            } else {
                luamods::PushUInt64(L, bits);
                lastInt.negative = false;
                lastInt.magnitude = bits;
            }
            // The count is not cleared when used, so 'c0' takes the latest integer even if other
            // items stand between. That integer is still returned as a result of its own.
            haveCount = true;
            break;
        }
        case Kind::Float: {
            if (len - off < 4) TooShort(L, it, off);
            auto bits = static_cast<uint32_t>(GetBytes(data + off, 4, st.little));
            lua_pushnumber(L, std::bit_cast<float>(bits));
            break;
        }
        case Kind::Double: {
            if (len - off < 8) TooShort(L, it, off);
            lua_pushnumber(L, std::bit_cast<double>(GetBytes(data + off, 8, st.little)));
            break;
        }
        case Kind::ZString: {
            const void* z = std::memchr(data + off, '\0', len - off);
            if (z == nullptr) {
                luaL_error(L, "unfinished string for 's' at byte %d", static_cast<int>(off + 1));
            }
            size_t n = static_cast<size_t>(static_cast<const char*>(z) - (data + off));
            lua_pushlstring(L, data + off, n);
            // The terminator is stepped over but is not part of the pushed string.
            off += n + 1;
            ++results;
            continue;
        }
        case Kind::Chars: {
            size_t n = it.size;
            if (n == 0) {
                if (!haveCount) luaL_error(L, "'c0' needs a preceding integer length");
                if (lastInt.negative) luaL_error(L, "negative length for 'c0'");
                // The full 64-bit magnitude is compared with the remaining bytes before it is
                // narrowed to size_t.
                if (lastInt.magnitude > len - off) {
                    luaL_error(L, "data string too short for 'c0' of %f bytes at byte %d",
                               static_cast<lua_Number>(lastInt.magnitude), static_cast<int>(off + 1));
                }
                n = static_cast<size_t>(lastInt.magnitude);
            } else if (n > len - off) {
                TooShort(L, it, off);
            }
            lua_pushlstring(L, data + off, n);
            off += n;
            ++results;
            continue;
        }
        }
        // Reached only by the fixed-size numeric items; the other kinds move off themselves and
        // continue.
        off += it.size;
        ++results;
    }
    // The one-based position after the last byte read follows the values, so a script can pass it
    // as the third argument to go on. Data "\3abc" under "Bc0" returns 3, "abc" and 5.
    lua_pushinteger(L, static_cast<lua_Integer>(off + 1));
    return results + 1;
}

int Size(lua_State* L) {
    FormatState st{luaL_checkstring(L, 1)};
    size_t total = 0;
    Item it;
    while (NextItem(L, st, it)) {
        // The length of these items depends on the data, so the format alone gives no size.
        if (it.kind == Kind::ZString || (it.kind == Kind::Chars && it.size == 0)) {
            luaL_error(L, "variable-size format option '%c%s' in struct.size", it.option,
                       it.kind == Kind::Chars ? "0" : "");
        }
        // Follows the same padding rule as Pack: "!bi" is 1 + 3 + 4 = 8. Nothing is added after
        // the last item, so "!ib" is 5.
        total += PaddingFor(total, it.align) + it.size;
    }
    lua_pushnumber(L, static_cast<lua_Number>(total));
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"pack", Pack},
    {"unpack", Unpack},
    {"size", Size},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_struct(lua_State* L) {
    luamods::OpenModule(L, "struct", kFunctions, 0);
    return 1;
}
