// The Lua C modules that every script state opens. Each entry point is a plain lua_CFunction: it
// may be called directly on a state or through `require` (package.preload), leaves the module
// table on the stack and returns 1.
//
//   luaopen_struct      "struct"      byte packing: struct.pack / unpack / size
//   luaopen_pb          "pb"          protocol-buffer codec, failures as nil plus a message
//   luaopen_protobuf_c  "protobuf_c"  protocol-buffer codec, failures as Lua errors
//   luaopen_lpeg        "lpeg"        (Debian's liblua5.1-lpeg, linked statically)
//   luaopen_cjson       "cjson"       (Debian's liblua5.1-cjson, linked statically)
//   luaopen_cjson_safe  "cjson.safe"
//
// "struct", "pb" and "protobuf_c" register themselves as a global of their name and in
// package.loaded; opening one of them again on the same state returns the table already there
// (so loaded protocol types survive a second open). lpeg does the same by itself; the two JSON
// entry points only return their table and the caller stores it where it wants it.
//
// "struct": struct.pack(fmt, ...) -> string, struct.unpack(fmt, s [, i]) -> values..., next
// position, struct.size(fmt) -> bytes. Letters: < > = byte order, ![n] alignment, x padding,
// b B h H i[n] I[n] l L integers, f d floats, s zero-terminated string, c[n] n bytes (c0: counted
// by the preceding integer). Bad formats, values that do not fit and data too short raise errors;
// nothing is read past the string. The letters are described in full in Struct.cpp.
//
// 64-bit integers (int64, uint64, sint64, fixed64, sfixed64 fields, and 8-byte integers in
// "struct") are exact on LuaJIT and PUC Lua alike:
//   - read from bytes, a value v comes out as a Lua number when -2^53 <= v <= 2^53 (every such
//     value is exact in a double) and otherwise as its decimal string ("-9223372036854775808",
//     "18446744073709551615");
//   - written to bytes, a value may be a Lua number (it must be integral and in the field's range)
//     or a decimal string (an optional sign and digits, nothing else), so the strings that come
//     out go back in unchanged.
//
// "pb" (all loads, lookups and codecs share the state's own descriptor pool):
//   pb.load(bytes)              add a serialised FileDescriptorSet; a file of the same name
//                               replaces the old one. true, or nil + message (nothing changes)
//   pb.encode(type, table)      bytes, or nil + message
//   pb.decode(type, bytes [, t]) table (t filled when given), or nil + message
//   pb.clear()                  forget every loaded file
//   pb.clear(type)              forget the file declaring `type` and the files importing it;
//                               true when there was such a file
//   pb.type(name)               full name, short name, kind ("message" | "enum" | "map"),
//                               or nil + message
//   pb.types()                  iterator over every loaded type: full name, short name, kind
//   pb.field(type, name)        name, number, type, default, label, or nil + message
//   pb.fields(type)             iterator over the fields in declaration order, same values
//   pb.enum(enum, v)            value name -> number, or number -> value name; nil + message
// Field types read "int32", "string", ... for scalars, the full type name for messages and
// enums and "map<K,V>" for maps; labels read "optional", "required", "repeated" or "map".
//
// "protobuf_c" (its own pool, independent of "pb"):
//   register(bytes)  as pb.load; encode(type, table); decode(type, bytes); enum_id(enum, name);
//   default(type) (the table an empty message decodes to); check(type) (true when known).
//   Every failure is a Lua error whose message names the type or the field.
//
// Type names are full names with or without a leading dot ("pkg.Msg", ".pkg.Msg").
// Tables map to messages like this:
//   - keys are field names; keys that name no field are ignored; tables are read raw (no
//     metamethods);
//   - a value of the wrong kind, out of range or (for proto3 string fields) not UTF-8 is refused
//     with a message naming the field path ("pkg.Msg.items[2].count"); so are two members of one
//     oneof and missing proto2 required fields;
//   - enums are written as value names or numbers and read back as names (a number that the enum
//     does not declare reads back as that number);
//   - repeated fields are arrays, maps are tables keyed by the map key, nested messages tables;
//   - decoding gives every singular scalar its value or its default, empty tables for repeated
//     and map fields, and leaves unset message fields and unset oneof members (proto3 optional
//     fields included) out;
//   - encoding is deterministic (map entries ordered by key), byte for byte what libprotobuf
//     writes for the same message in deterministic mode.
#pragma once

struct lua_State;

extern "C" {
int luaopen_struct(lua_State* L);
int luaopen_pb(lua_State* L);
int luaopen_protobuf_c(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}
