/*
 * Feeds Lua scripts to Run and expects an empty string back, so the real checks are the eq and
 * mentions calls inside the scripts. The scripts drive struct.pack, struct.unpack and struct.size
 * with format strings, two of them from tables where one row is one case. Packed bytes are
 * compared as hex text and then unpacked with the same format. The remaining scripts cover start
 * positions and truncated input.
 */
#include "luamods/LuaFixture.h"

namespace {

using luamods_test::LuaTest;

using StructTest = LuaTest;

// A row without a fourth column must read back exactly what was packed. 2^53 comes back as a
// number, but 9007199254740993 comes back as decimal text because a double cannot hold it.
// Alignment is capped by the number after '!': "!2 b <d" puts one zero byte before the double, not
// seven. With "<i2c0" the 3 sets the length of the text and still stays among the results. Formats
// with 's' or 'c0' skip the size check, since struct.size raises an error for them.
TEST_F(StructTest, PacksByteExactAndUnpacksBack) {
    EXPECT_EQ(Run(R"lua(
local cases = {
  -- format, values, packed bytes, values read back when they differ from those packed
  {"<i4", {1}, "01000000"},
  {">i4", {1}, "00000001"},
  {"=i4", {-2}, "feffffff"},
  {"<h", {-2}, "feff"},
  {">H", {65535}, "ffff"},
  {"b", {-128}, "80"},
  {"B", {255}, "ff"},
  {"B", {-1}, "ff", {255}},
  {">i3", {-1}, "ffffff"},
  {">I3", {0x123456}, "123456"},
  {"<i8", {"-9223372036854775808"}, "0000000000000080"},
  {"<i8", {"9223372036854775807"}, "ffffffffffffff7f"},
  {"<I8", {"18446744073709551615"}, "ffffffffffffffff"},
  {">I8", {2^53}, "0020000000000000"},
  {">I8", {"9007199254740993"}, "0020000000000001"},
  {"<i8", {-5}, "fbffffffffffffff"},
  {"<i8", {"-12"}, "f4ffffffffffffff", {-12}},
  {"<l", {-1}, "ffffffffffffffff"},
  {"<L", {1}, "0100000000000000"},
  {"<f", {1.5}, "0000c03f"},
  {"<f", {1e300}, "0000807f", {math.huge}},
  {">d", {-0.25}, "bfd0000000000000"},
  {"s", {"ab"}, "616200"},
  {"c5", {"ab"}, "6162000000", {"ab\0\0\0"}},
  {"<i2c0", {3, "xyz"}, "030078797a"},
  {"!4 b i4", {1, 2}, "0100000002000000"},
  {"!2 b <d", {1, 1}, "0100000000000000f03f"},
  {"! b >h", {1, 2}, "01000002"},
  {"<x b x", {7}, "000700"},
  {"< b  I2", {1, 2}, "010200"},
}
for _, c in ipairs(cases) do
  local fmt, vals, want = c[1], c[2], c[3]
  local s = struct.pack(fmt, unpack(vals))
  eq(hex(s), want, fmt .. " packed")
  local back = {struct.unpack(fmt, s)}
  local expect = c[4] or vals
  for i = 1, #expect do eq(back[i], expect[i], fmt .. " value " .. i) end
  eq(back[#expect + 1], #s + 1, fmt .. " next position")
  if not fmt:find("s", 1, true) and not fmt:find("c0", 1, true) then
    eq(struct.size(fmt), #s, fmt .. " size")
  end
end
)lua"),
              "");
}

// The next position is 3 + 2 + 3 = 8: two bytes for i2, then "hi" and its closing zero. In the
// aligned case the record starts at byte 2, so its i4 is found at byte 6. An empty format returns
// just the position, and 4 is accepted for a string of three bytes because one past the end is a
// valid start.
TEST_F(StructTest, UnpacksFromAPosition) {
    EXPECT_EQ(Run(R"lua(
local s = "XX" .. struct.pack("<i2 s", 513, "hi") .. "tail"
local a, b, nextpos = struct.unpack("<i2 s", s, 3)
eq(a, 513); eq(b, "hi"); eq(nextpos, 3 + 2 + 3)
eq(struct.unpack("c4", s, nextpos), "tail")
-- alignment counts from where unpacking starts
local _, y = struct.unpack("!4 b i4", "Z" .. struct.pack("!4 b i4", 1, 2), 2)
eq(y, 2)
eq(struct.unpack("", "abc", 4), 4)
)lua"),
              "");
}

// The second column is a part of the message, so wording around it may change. Several rows sit
// just beyond a limit: "18446744073709551616" is 2^64, and position 6 is one past the last valid
// start of a four-byte string. "\255" read as i1 is -1, which gives c0 a negative length.
TEST_F(StructTest, BadFormatsAndValuesRaiseClearErrors) {
    EXPECT_EQ(Run(R"lua(
local four = struct.pack("<i4", 10)
local cases = {
  {function() return struct.pack("i9", 1) end, "size 9 of 'i' out of limits"},
  {function() return struct.pack("i0", 1) end, "out of limits"},
  {function() return struct.pack("y", 1) end, "invalid format option 'y'"},
  {function() return struct.pack("l4", 1) end, "invalid format option '4'"},
  {function() return struct.pack("!3 i", 1) end, "invalid alignment 3"},
  {function() return struct.pack("!4 i3", 1) end, "not a power of 2"},
  {function() return struct.pack("b", 300) end, "integer overflow for 'b1'"},
  {function() return struct.pack("H", -40000) end, "integer overflow"},
  {function() return struct.pack("i4", 1.5) end, "no integer representation"},
  {function() return struct.pack("i4", 0/0) end, "no integer representation"},
  {function() return struct.pack("I8", "18446744073709551616") end, "out of range"},
  {function() return struct.pack("i8", "12abc") end, "not a decimal integer"},
  {function() return struct.pack("i4") end, "integer expected, got no value"},
  {function() return struct.pack("i4", {}) end, "integer expected, got table"},
  {function() return struct.pack("s", "a\0b") end, "contains zeros"},
  {function() return struct.pack("c2", "abc") end, "string longer than 'c2'"},
  {function() return struct.unpack("i4", "abc") end, "too short for 'i4' at byte 1"},
  {function() return struct.unpack("bb i2", "ab") end, "too short for 'i2' at byte 3"},
  {function() return struct.unpack("s", "abc") end, "unfinished string"},
  {function() return struct.unpack("i4c0", four .. "abc") end, "too short for 'c0'"},
  {function() return struct.unpack("c0", "abc") end, "needs a preceding integer"},
  {function() return struct.unpack("i1c0", "\255abc") end, "negative length"},
  {function() return struct.unpack("i4", "abcd", 6) end, "initial position out of string"},
  {function() return struct.unpack("i4", "abcd", 0) end, "initial position out of string"},
  {function() return struct.unpack("!4 b i4", "\1\0\0") end, "too short"},
  {function() return struct.size("i4 s") end, "variable-size format option 's'"},
  {function() return struct.size("c0") end, "variable-size format option 'c0'"},
}
for i, c in ipairs(cases) do
  local ok, msg = pcall(c[1])
  eq(ok, false, "case " .. i)
  mentions(msg, c[2])
end
)lua"),
              "");
}

// The record is 44 bytes long, so cuts fall in padding, numbers and text alike. A cut after 10
// bytes leaves "ab" without its zero and gives "unfinished"; a cut after 43 leaves c0 three of its
// four bytes and gives "too short". Another message fails the test.
TEST_F(StructTest, NeverReadsPastTheString) {
    // Every proper prefix of a packed record fails cleanly; AddressSanitizer watches the reads.
    EXPECT_EQ(Run(R"lua(
local fmt = "<!4 b i4 s h c3 d I8 i4 c0"
local full = struct.pack(fmt, 1, 2, "abc", 3, "xyz", 0.5, "18446744073709551615", 4, "tail")
local v = {struct.unpack(fmt, full)}
eq(v[7], "18446744073709551615"); eq(v[9], "tail"); eq(v[10], #full + 1)
for n = 0, #full - 1 do
  local ok, msg = pcall(struct.unpack, fmt, full:sub(1, n))
  eq(ok, false, "prefix " .. n)
  if not (msg:find("too short", 1, true) or msg:find("unfinished", 1, true)) then
    error("prefix " .. n .. ": " .. msg)
  end
end
)lua"),
              "");
}

}  // namespace
