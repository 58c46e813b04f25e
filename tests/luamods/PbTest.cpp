/*
 * Runs Lua scripts against the pb and protobuf_c modules and compares encoded bytes with messages
 * that libprotobuf builds through reflection. Both sides start from one serialised descriptor set:
 * the fixture loads it into pb and publishes it as the global DESC, while CppSchema builds the
 * same files in a separate pool. Bytes and altered descriptor sets pass between C++ and Lua as
 * global strings. A failed Lua check raises an error, so a script passes when Run returns an empty
 * string.
 */
#include "luamods/LuaFixture.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

namespace {

namespace gp = google::protobuf;
using luamods_test::LuaTest;

// Binary mode keeps the serialised bytes unchanged. A file that cannot be opened yields an empty
// string, which is why SetUp tests for emptiness.
std::string ReadDescriptorSet() {
    std::ifstream in(LUAMODS_TEST_DESC, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class PbTest : public LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        desc_ = ReadDescriptorSet();
        ASSERT_FALSE(desc_.empty());
        SetGlobalString("DESC", desc_);
        ASSERT_EQ(Run("assert(pb.load(DESC))"), "");
    }
    std::string desc_;
};

// The same descriptors in a pool of the test's own, for messages built by libprotobuf itself.
class CppSchema {
public:
    // BuildFile returns null when an import is not in the pool yet, so the set must list imported
    // files before the files that import them.
    explicit CppSchema(const std::string& bytes) {
        gp::FileDescriptorSet set;
        EXPECT_TRUE(set.ParseFromString(bytes));
        for (const auto& file : set.file()) EXPECT_NE(pool_.BuildFile(file), nullptr);
    }
    // Makes an empty message from the factory's prototype and gives it to the caller. The message
    // still refers to descriptors in pool_ and data owned by factory_, so it must be destroyed
    // before this object.
    std::unique_ptr<gp::Message> New(const std::string& type) {
        const gp::Descriptor* d = pool_.FindMessageTypeByName(type);
        EXPECT_NE(d, nullptr) << type;
        return std::unique_ptr<gp::Message>(factory_.GetPrototype(d)->New());
    }

private:
    gp::DescriptorPool pool_;
    // Declared after pool_ so that it is destroyed first; its prototypes point at the pool's
    // descriptors.
    gp::DynamicMessageFactory factory_{&pool_};
};

const gp::FieldDescriptor* F(const gp::Message& m, const char* name) {
    const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
}

// Serialises with map entries sorted by key. Plain serialisation leaves map order unspecified, so
// two correct encodings could differ; here entries added as b, a, c come out as a, b, c. A match
// with this form also requires the module to write its entries in key order.
std::string Deterministic(const gp::Message& m) {
    std::string out;
    {
        // The inner block destroys both streams before out is returned: the coded stream buffers
        // its writes, and out has its final length only after that.
        gp::io::StringOutputStream stream(&out);
        gp::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(true);
        EXPECT_TRUE(m.SerializeToCodedStream(&coded));
    }
    return out;
}

std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Reading bytes as unsigned keeps both indexes in 0 to 15: 0xe9 gives digits[14] and
    // digits[9], so "e9". A negative char would shift to a negative index.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The Lua tables and the reflection calls below must describe the same messages, so a change on
// one side needs its match on the other. Lua numbers are doubles, exact for integers up to 2^53,
// hence the decimal strings: 18446744073709551615 as a number would round to 2^64. unrelated_key
// has no C++ counterpart, so equal bytes also show that it adds nothing.
TEST_F(PbTest, EncodesTheBytesLibprotobufWrites) {
    ASSERT_EQ(Run(R"lua(
SCALARS = assert(pb.encode("kivtest.Scalars", {
  i32 = -5, i64 = "-9223372036854775808", u32 = 4294967295, u64 = "18446744073709551615",
  s32 = -2147483648, s64 = "-9223372036854775808", f32 = 4294967295, f64 = "18446744073709551615",
  sf32 = -1, sf64 = "9223372036854775807", fl = 1.5, db = -2.25, flag = true, text = "h\195\169llo",
  raw = "\0\1\255", color = "BLUE", unrelated_key = "ignored"}))
BAG = assert(pb.encode(".kivtest.Bag", {
  packed_ints = {1, -1, 300}, plain_ints = {1, 2}, names = {"a", ""},
  items = {{name = "x", count = 1}, {name = "y"}}, colors = {"GREEN", 2},
  counts = {b = 2, a = 1, c = 0}, by_id = {[5] = {name = "five"}, ["-9223372036854775808"] = {count = 3}},
  main = {name = "m"}, number = 0,
  legacy = {id = 7, loose = {1, 2}, tight = {3, 4}, level = "HIGH"},
  deltas = {-1, "9223372036854775807"}, maybe = 0}))
)lua"),
              "");

    CppSchema cpp(desc_);
    auto s = cpp.New("kivtest.Scalars");
    const gp::Reflection* r = s->GetReflection();
    r->SetInt32(s.get(), F(*s, "i32"), -5);
    r->SetInt64(s.get(), F(*s, "i64"), std::numeric_limits<int64_t>::min());
    r->SetUInt32(s.get(), F(*s, "u32"), 4294967295u);
    r->SetUInt64(s.get(), F(*s, "u64"), std::numeric_limits<uint64_t>::max());
    r->SetInt32(s.get(), F(*s, "s32"), std::numeric_limits<int32_t>::min());
    r->SetInt64(s.get(), F(*s, "s64"), std::numeric_limits<int64_t>::min());
    r->SetUInt32(s.get(), F(*s, "f32"), 4294967295u);
    r->SetUInt64(s.get(), F(*s, "f64"), std::numeric_limits<uint64_t>::max());
    r->SetInt32(s.get(), F(*s, "sf32"), -1);
    r->SetInt64(s.get(), F(*s, "sf64"), std::numeric_limits<int64_t>::max());
    r->SetFloat(s.get(), F(*s, "fl"), 1.5f);
    r->SetDouble(s.get(), F(*s, "db"), -2.25);
    r->SetBool(s.get(), F(*s, "flag"), true);
    // The same two bytes as \195\169 in the script, where escapes are decimal: 195 is 0xc3 and 169
    // is 0xa9.
    r->SetString(s.get(), F(*s, "text"), "h\xc3\xa9llo");
    // The explicit length is needed because the literal begins with a zero byte and would
    // otherwise become an empty string.
    r->SetString(s.get(), F(*s, "raw"), std::string("\0\1\xff", 3));
    // The script passes the name BLUE, so equal bytes show that the module resolved it to 2.
    r->SetEnumValue(s.get(), F(*s, "color"), 2);
    EXPECT_EQ(Hex(GlobalString("SCALARS")), Hex(s->SerializeAsString()));

    auto b = cpp.New("kivtest.Bag");
    r = b->GetReflection();
    for (int v : {1, -1, 300}) r->AddInt32(b.get(), F(*b, "packed_ints"), v);
    for (int v : {1, 2}) r->AddInt32(b.get(), F(*b, "plain_ints"), v);
    r->AddString(b.get(), F(*b, "names"), "a");
    r->AddString(b.get(), F(*b, "names"), "");
    // Skips a null name or a zero count, as the Lua tables do by omitting the key: {name = "y"}
    // corresponds to count 0 here.
    auto addItem = [&](gp::Message* item, const char* name, int count) {
        const gp::Reflection* ir = item->GetReflection();
        if (name != nullptr) ir->SetString(item, F(*item, "name"), name);
        if (count != 0) ir->SetInt32(item, F(*item, "count"), count);
    };
    addItem(r->AddMessage(b.get(), F(*b, "items")), "x", 1);
    addItem(r->AddMessage(b.get(), F(*b, "items")), "y", 0);
    r->AddEnumValue(b.get(), F(*b, "colors"), 1);
    r->AddEnumValue(b.get(), F(*b, "colors"), 2);
    // Reflection presents a map field as repeated entry messages with a key and a value. They may
    // go in unsorted, since Deterministic orders them later. The zero of c still needs its entry,
    // because the decoding check expects c = 0 back.
    for (auto [k, v] : {std::pair<const char*, int>{"b", 2}, {"a", 1}, {"c", 0}}) {
        gp::Message* e = r->AddMessage(b.get(), F(*b, "counts"));
        e->GetReflection()->SetString(e, F(*e, "key"), k);
        e->GetReflection()->SetInt32(e, F(*e, "value"), v);
    }
    for (int64_t key : {int64_t{5}, std::numeric_limits<int64_t>::min()}) {
        gp::Message* e = r->AddMessage(b.get(), F(*b, "by_id"));
        e->GetReflection()->SetInt64(e, F(*e, "key"), key);
        gp::Message* item = e->GetReflection()->MutableMessage(e, F(*e, "value"));
        key == 5 ? addItem(item, "five", 0) : addItem(item, nullptr, 3);
    }
    addItem(r->MutableMessage(b.get(), F(*b, "main")), "m", 0);
    // A member of the oneof choice has presence, so setting it to 0 still writes it, whereas a
    // zero in an ordinary proto3 scalar leaves no bytes. The optional field maybe works the same
    // way below.
    r->SetInt32(b.get(), F(*b, "number"), 0);
    gp::Message* legacy = r->MutableMessage(b.get(), F(*b, "legacy"));
    // A Reflection object serves one message type, so the fields of legacy cannot be set through
    // r.
    const gp::Reflection* lr = legacy->GetReflection();
    lr->SetInt32(legacy, F(*legacy, "id"), 7);
    for (int v : {1, 2}) lr->AddInt32(legacy, F(*legacy, "loose"), v);
    for (int v : {3, 4}) lr->AddInt32(legacy, F(*legacy, "tight"), v);
    lr->SetEnumValue(legacy, F(*legacy, "level"), 3);
    r->AddInt64(b.get(), F(*b, "deltas"), -1);
    r->AddInt64(b.get(), F(*b, "deltas"), std::numeric_limits<int64_t>::max());
    r->SetInt32(b.get(), F(*b, "maybe"), 0);
    EXPECT_EQ(Hex(GlobalString("BAG")), Hex(Deterministic(*b)));

    // And the bytes decode back to the tables, with the defaults filled in.
    EXPECT_EQ(Run(R"lua(
same(pb.decode("kivtest.Scalars", SCALARS), {
  i32 = -5, i64 = "-9223372036854775808", u32 = 4294967295, u64 = "18446744073709551615",
  s32 = -2147483648, s64 = "-9223372036854775808", f32 = 4294967295, f64 = "18446744073709551615",
  sf32 = -1, sf64 = "9223372036854775807", fl = 1.5, db = -2.25, flag = true, text = "h\195\169llo",
  raw = "\0\1\255", color = "BLUE"})
same(pb.decode("kivtest.Bag", BAG), {
  packed_ints = {1, -1, 300}, plain_ints = {1, 2}, names = {"a", ""},
  items = {{name = "x", count = 1}, {name = "y", count = 0}}, colors = {"GREEN", "BLUE"},
  counts = {a = 1, b = 2, c = 0},
  by_id = {[5] = {name = "five", count = 0}, ["-9223372036854775808"] = {name = "", count = 3}},
  main = {name = "m", count = 0}, number = 0,
  legacy = {id = 7, title = "untitled", level = "HIGH", ratio = 0.5, loose = {1, 2}, tight = {3, 4}},
  deltas = {-1, "9223372036854775807"}, maybe = 0})
)lua"),
              "");
}

// Checks value and Lua type together, since eq treats 12 and "12" as different. A 64-bit value
// comes back as a number up to a magnitude of 2^53 = 9007199254740992 and as a decimal string
// beyond it: "9007199254740992" returns as a number, while "9007199254740993" stays a string
// because a double cannot hold it. The form written does not matter, so "+12" returns as 12.
TEST_F(PbTest, SixtyFourBitValuesStayExact) {
    EXPECT_EQ(Run(R"lua(
local function roundtrip(field, v)
  local bytes = assert(pb.encode("kivtest.Scalars", {[field] = v}))
  return assert(pb.decode("kivtest.Scalars", bytes))[field]
end
local cases = {
  -- field, value written, value read back
  {"i64", 2^53, 2^53},
  {"i64", -2^53, -2^53},
  {"i64", "9007199254740993", "9007199254740993"},
  {"i64", "-9007199254740993", "-9007199254740993"},
  {"i64", "9223372036854775807", "9223372036854775807"},
  {"i64", "-9223372036854775808", "-9223372036854775808"},
  {"i64", "+12", 12},
  {"u64", "18446744073709551615", "18446744073709551615"},
  {"u64", "9007199254740992", 2^53},
  {"s64", "-9223372036854775808", "-9223372036854775808"},
  {"s64", -1, -1},
  {"f64", "9223372036854775808", "9223372036854775808"},
  {"sf64", "-9223372036854775807", "-9223372036854775807"},
  {"u32", 4294967295, 4294967295},
  {"s32", -2147483648, -2147483648},
}
for _, c in ipairs(cases) do
  eq(roundtrip(c[1], c[2]), c[3], c[1] .. " " .. tostring(c[2]))
end
)lua"),
              "");
}

// An empty byte string is a valid encoding with no field set, so decoding it shows what the
// decoder fills in. Legacy has a required id and would be refused when empty, so it is encoded
// with id = 1 first. A table passed as third argument is filled in place and returned with its
// other keys kept. The chain of 60 children stays below the nesting limit of 100 that the bad
// calls exceed.
TEST_F(PbTest, DecodesDefaultsEnumsAndIntoATable) {
    EXPECT_EQ(Run(R"lua(
same(pb.decode("kivtest.Scalars", ""), {
  i32 = 0, i64 = 0, u32 = 0, u64 = 0, s32 = 0, s64 = 0, f32 = 0, f64 = 0, sf32 = 0, sf64 = 0,
  fl = 0, db = 0, flag = false, text = "", raw = "", color = "RED"})
-- unset messages, oneof members and proto3 optional fields stay out
same(pb.decode("kivtest.Bag", ""), {packed_ints = {}, plain_ints = {}, names = {}, items = {},
  colors = {}, counts = {}, by_id = {}, deltas = {}})
same(pb.decode("kivtest.Legacy", pb.encode("kivtest.Legacy", {id = 1})),
  {id = 1, title = "untitled", level = "MID", ratio = 0.5, loose = {}, tight = {}})

-- enums: names and numbers in; names out, or the number an open enum does not declare
eq(pb.decode("kivtest.Scalars", pb.encode("kivtest.Scalars", {color = 1})).color, "GREEN")
eq(pb.decode("kivtest.Scalars", pb.encode("kivtest.Scalars", {color = 7})).color, 7)
eq(pb.decode("kivtest.Scalars", pb.encode("kivtest.Scalars", {color = -3})).color, -3)

local t = {keep = true}
eq(pb.decode("kivtest.Item", pb.encode("kivtest.Item", {name = "n", count = 3}), t), t)
eq(t.keep, true); eq(t.name, "n"); eq(t.count, 3)

-- a deep but finite chain is fine
local root = {name = "0"}
local node = root
for i = 1, 60 do node.child = {name = tostring(i)}; node = node.child end
local back = pb.decode("kivtest.Node", assert(pb.encode("kivtest.Node", root)))
for i = 1, 60 do back = back.child end
eq(back.name, "60")
)lua"),
              "");
}

// Each bad call of a codec, with the fragments its message must contain. Shared by both modules.
constexpr const char* kBadCalls = R"lua(
local loop = {name = "a"}; loop.child = loop
BAD = {
  {"encode", "kivtest.Nope", {}, "unknown type 'kivtest.Nope'"},
  {"decode", "kivtest.Nope", "", "unknown type 'kivtest.Nope'"},
  {"decode", "kivtest.Scalars", "\255\255\255", "malformed bytes", "kivtest.Scalars"},
  {"decode", "kivtest.Bag", "\34\5\10\1", "malformed bytes"},
  {"decode", "kivtest.Legacy", "", "missing required fields: id"},
  {"encode", "kivtest.Scalars", {i32 = "7"}, "field 'kivtest.Scalars.i32': int32 expected, got string"},
  {"encode", "kivtest.Scalars", {text = 5}, "'kivtest.Scalars.text': string expected, got number"},
  {"encode", "kivtest.Scalars", {text = "\255\254"}, "'kivtest.Scalars.text': string is not valid UTF-8"},
  {"encode", "kivtest.Bag", {counts = {["\192"] = 1}}, "'kivtest.Bag.counts[\"\192\"].key': string is not valid UTF-8"},
  {"encode", "kivtest.Scalars", {raw = {}}, "'kivtest.Scalars.raw': bytes expected, got table"},
  {"encode", "kivtest.Scalars", {flag = 1}, "'kivtest.Scalars.flag': boolean expected, got number"},
  {"encode", "kivtest.Scalars", {db = "x"}, "'kivtest.Scalars.db': double expected"},
  {"encode", "kivtest.Scalars", {i32 = 2^31}, "'kivtest.Scalars.i32': value out of range for int32"},
  {"encode", "kivtest.Scalars", {u32 = -1}, "value out of range for uint32"},
  {"encode", "kivtest.Scalars", {u64 = -1}, "value out of range for uint64"},
  {"encode", "kivtest.Scalars", {i64 = "9223372036854775808"}, "value out of range for int64"},
  {"encode", "kivtest.Scalars", {i64 = "12x"}, "'kivtest.Scalars.i64': int64 expected, got a string"},
  {"encode", "kivtest.Scalars", {i32 = 1.5}, "no integer representation"},
  {"encode", "kivtest.Scalars", {fl = 1e39}, "value out of range for float"},
  {"encode", "kivtest.Scalars", {color = "PURPLE"}, "enum 'kivtest.Color' has no value 'PURPLE'"},
  {"encode", "kivtest.Scalars", {color = true}, "'kivtest.Scalars.color': enum 'kivtest.Color' expected"},
  {"encode", "kivtest.Bag", {items = {{name = "a"}, {count = "x"}}}, "'kivtest.Bag.items[2].count': int32 expected"},
  {"encode", "kivtest.Bag", {items = "x"}, "'kivtest.Bag.items': table expected, got string"},
  {"encode", "kivtest.Bag", {main = 3}, "'kivtest.Bag.main': table expected, got number"},
  {"encode", "kivtest.Bag", {counts = {[1] = 2}}, "'kivtest.Bag.counts[1].key': string expected, got number"},
  {"encode", "kivtest.Bag", {by_id = {[3] = {name = false}}}, "'kivtest.Bag.by_id[3].value.name': string expected"},
  {"encode", "kivtest.Bag", {label = "a", number = 1}, "oneof 'choice' already holds 'label'"},
  {"encode", "kivtest.Bag", {legacy = {title = "t"}}, "missing required fields", "legacy.id"},
  {"encode", "kivtest.Bag", {legacy = {id = 1, level = 9}}, "enum 'kivtest.Level' has no value 9"},
  {"encode", "kivtest.Node", loop, "nests deeper than 100"},
}
)lua";

// A row of BAD holds method, type, argument and then message fragments, so unpack(c, 4) yields the
// fragments alone. Two rows hold broken wire data: three 255 bytes form a varint whose
// continuation bit is still set at the end, and 34, 5, 10, 1 is the tag of field 4 with wire type
// 2 (4 * 8 + 2 = 34), announcing five bytes where two follow.
TEST_F(PbTest, FailuresGiveNilAndAMessage) {
    ASSERT_EQ(Run(kBadCalls), "");
    EXPECT_EQ(Run(R"lua(
for i, c in ipairs(BAD) do
  local r, msg = pb[c[1]](c[2], c[3])
  eq(r, nil, "case " .. i)
  mentions(msg, unpack(c, 4))
end
-- the state is still usable afterwards
eq(pb.decode("kivtest.Item", pb.encode("kivtest.Item", {name = "ok"})).name, "ok")
)lua"),
              "");
}

// SetUp loaded DESC into pb alone, so the first check must come before register to find the other
// pool empty. The bad rows run again, but here a failure is a Lua error prefixed with module and
// method, such as "protobuf_c.encode: ". raises takes a closure because its other arguments are
// the fragments. default accepts Legacy without its required id and gives 0, whereas encode and
// decode refuse that.
TEST_F(PbTest, ProtobufCMatchesPbAndRaisesNamingTheField) {
    ASSERT_EQ(Run(kBadCalls), "");
    EXPECT_EQ(Run(R"lua(
eq(protobuf_c.check("kivtest.Bag"), false)  -- its own pool, still empty
eq(protobuf_c.register(DESC), true)
eq(protobuf_c.check("kivtest.Bag"), true)
eq(protobuf_c.check(".kivtest.Color"), true)
eq(protobuf_c.check("kivtest.Nope"), false)

local t = {names = {"a"}, counts = {x = 1}, by_id = {[2] = {name = "two"}}, boxed = {count = 4},
           legacy = {id = 3}, deltas = {"-9223372036854775808"}}
local bytes = protobuf_c.encode("kivtest.Bag", t)
eq(bytes, pb.encode("kivtest.Bag", t))
same(protobuf_c.decode("kivtest.Bag", bytes), pb.decode("kivtest.Bag", bytes))
eq(protobuf_c.enum_id("kivtest.Color", "BLUE"), 2)
eq(protobuf_c.enum_id("kivtest.Level", "LOW"), 1)
same(protobuf_c.default("kivtest.Legacy"), {id = 0, title = "untitled", level = "MID", ratio = 0.5,
                                            loose = {}, tight = {}})

local function raises(f, ...)
  local ok, msg = pcall(f)
  eq(ok, false)
  mentions(msg, ...)
end
for i, c in ipairs(BAD) do
  raises(function() return protobuf_c[c[1]](c[2], c[3]) end, "protobuf_c." .. c[1] .. ": ", unpack(c, 4))
end
raises(function() return protobuf_c.enum_id("kivtest.Color", "PINK") end, "enum 'kivtest.Color' has no value 'PINK'")
raises(function() return protobuf_c.enum_id("kivtest.Nope", "A") end, "unknown enum 'kivtest.Nope'")
raises(function() return protobuf_c.default("kivtest.Nope") end, "unknown type 'kivtest.Nope'")
raises(function() return protobuf_c.register("\255") end, "protobuf_c.register: malformed descriptor set")
)lua"),
              "");
}

// The count of 9 is five messages (Scalars, Item, Bag, Legacy, Node), two enums (Color, Level) and
// the two entry types behind the maps of Bag, so a type added to the test schema changes it. An
// expected nil, like the default of items, is still checked: the second loop of same rejects a
// value found there. The double space in "name 1 string  optional" encloses an empty default.
TEST_F(PbTest, DescribesTypesFieldsAndEnums) {
    EXPECT_EQ(Run(R"lua(
local full, short, kind = pb.type(".kivtest.Bag")
eq(full, "kivtest.Bag"); eq(short, "Bag"); eq(kind, "message")
eq(select(3, pb.type("kivtest.Color")), "enum")
eq(select(3, pb.type("kivtest.Bag.CountsEntry")), "map")
local r, msg = pb.type("kivtest.Nope"); eq(r, nil); mentions(msg, "unknown type 'kivtest.Nope'")

local seen, count = {}, 0
for name, shortName, k in pb.types() do seen[name] = shortName .. ":" .. k; count = count + 1 end
eq(seen["kivtest.Legacy"], "Legacy:message"); eq(seen["kivtest.Level"], "Level:enum")
eq(seen["kivtest.Bag.ByIdEntry"], "ByIdEntry:map"); eq(seen["kivtest.Node"], "Node:message")
eq(count, 9)

local function field(t, n) return {pb.field(t, n)} end
same(field("kivtest.Legacy", "title"), {"title", 2, "string", "untitled", "optional"})
same(field("kivtest.Legacy", "id"), {"id", 1, "int32", 0, "required"})
same(field("kivtest.Legacy", "level"), {"level", 3, "kivtest.Level", "MID", "optional"})
same(field("kivtest.Bag", "items"), {"items", 4, "kivtest.Item", nil, "repeated"})
same(field("kivtest.Bag", "by_id"), {"by_id", 7, "map<int64,kivtest.Item>", nil, "map"})
same(field("kivtest.Scalars", "sf64"), {"sf64", 10, "sfixed64", 0, "optional"})
r, msg = pb.field("kivtest.Bag", "nope"); eq(r, nil); mentions(msg, "'kivtest.Bag' has no field 'nope'")

local list = {}
for name, number, t, default, label in pb.fields("kivtest.Item") do
  list[#list + 1] = table.concat({name, number, t, tostring(default), label}, " ")
end
eq(table.concat(list, ","), "name 1 string  optional,count 2 int32 0 optional")
r, msg = pb.fields("kivtest.Nope"); eq(r, nil); mentions(msg, "unknown type")

eq(pb.enum("kivtest.Color", "BLUE"), 2)
eq(pb.enum(".kivtest.Color", 1), "GREEN")
r, msg = pb.enum("kivtest.Color", 7); eq(r, nil); mentions(msg, "has no value 7")
r, msg = pb.enum("kivtest.Color", "PINK"); eq(r, nil); mentions(msg, "has no value 'PINK'")
r, msg = pb.enum("kivtest.Nope", 1); eq(r, nil); mentions(msg, "unknown enum 'kivtest.Nope'")
)lua"),
              "");
}

// A one-file descriptor set, for the loading tests.
std::string SetOf(const gp::FileDescriptorProto& file) {
    gp::FileDescriptorSet set;
    *set.add_file() = file;
    // Serialising does not validate descriptors, so a file with a missing import or a clashing
    // type still reaches pb.load.
    return set.SerializeAsString();
}

// A finaliser may run in the middle of a conversion (any allocation can step the collector) and
// call back into the module. Reloading then must wait, or the descriptors in use would be freed.
TEST_F(PbTest, FinalisersCannotReloadTypesDuringAConversion) {
    gp::FileDescriptorSet set;
    ASSERT_TRUE(set.ParseFromString(desc_));
    gp::FileDescriptorSet variant;
    for (const auto& f : set.file()) {
        if (f.name() != "codec_common.proto") continue;
        auto* file = variant.add_file();
        *file = f;
        file->mutable_message_type(0)->add_field()->CopyFrom(f.message_type(0).field(1));
        // The added field is a copy of an existing one, so it needs a name and a number the
        // message does not use yet; duplicates would stop the file from building.
        file->mutable_message_type(0)->mutable_field()->rbegin()->set_name("other_title");
        file->mutable_message_type(0)->mutable_field()->rbegin()->set_number(9);
    }
    SetGlobalString("VARIANT", variant.SerializeAsString());
    // newproxy(true) gives a userdata with its own metatable, needed because Lua 5.1 runs no __gc
    // for tables. The pause of 50 starts a new cycle without waiting for memory to grow, and the
    // step multiplier makes steps do more work, so finalisers of the 40 * 30 dropped proxies can
    // fall inside conversions. VARIANT and DESC alternate because loading identical files changes
    // nothing. The final check demands both outcomes, since a run lacking one would leave that
    // path untested.
    EXPECT_EQ(Run(R"lua(
local refused, reloaded, flip = 0, 0, false
local function reloader()
  local p = newproxy(true)
  getmetatable(p).__gc = function()
    flip = not flip
    local ok, msg = pb.load(flip and VARIANT or DESC)
    if ok then reloaded = reloaded + 1 else mentions(msg, "being converted"); refused = refused + 1 end
  end
end
local items = {}
for i = 1, 300 do items[i] = {name = "item" .. i, count = i} end
local big = assert(pb.encode("kivtest.Bag", {items = items, legacy = {id = 1}}))
collectgarbage("setpause", 50)
collectgarbage("setstepmul", 400)
for round = 1, 40 do
  for i = 1, 30 do reloader() end
  local t = assert(pb.decode("kivtest.Bag", big))
  eq(#t.items, 300); eq(t.items[300].name, "item300"); eq(t.legacy.id, 1)
  eq(#assert(pb.decode("kivtest.Bag", assert(pb.encode("kivtest.Bag", t)))).items, 300)
end
collectgarbage()
if refused == 0 or reloaded == 0 then error("finalisers ran " .. refused .. " times during and " .. reloaded .. " outside conversions") end
)lua"),
              "");
}

// The order of the script matters: failing loads run while the original types are present, so it
// can show them intact, and clearing comes after the steps that still need those types.
TEST_F(PbTest, LoadsReplacesAndClearsFiles) {
    gp::FileDescriptorSet set;
    ASSERT_TRUE(set.ParseFromString(desc_));
    // A newer codec_common.proto with one more field in Legacy.
    gp::FileDescriptorProto common;
    for (const auto& f : set.file()) {
        if (f.name() == "codec_common.proto") common = f;
    }
    // Without that file common would stay empty and have no message at index 0 to extend.
    ASSERT_EQ(common.name(), "codec_common.proto");
    auto* extra = common.mutable_message_type(0)->add_field();
    extra->set_name("extra");
    extra->set_number(7);
    extra->set_type(gp::FieldDescriptorProto::TYPE_INT32);
    extra->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
    // The script later encodes and decodes Bag with legacy = {id = 1, extra = 5}, so a nested use
    // of Legacy must see the new field too.
    SetGlobalString("NEWER", SetOf(common));

    gp::FileDescriptorProto orphan;
    orphan.set_name("orphan.proto");
    orphan.add_dependency("missing.proto");
    SetGlobalString("ORPHAN", SetOf(orphan));

    gp::FileDescriptorProto clash;  // declares a type that codec_test.proto declares too
    clash.set_name("clash.proto");
    clash.set_package("kivtest");
    // With its package the full name is kivtest.Item, so it collides with a loaded type although
    // the file name is new.
    clash.add_message_type()->set_name("Item");
    SetGlobalString("CLASH", SetOf(clash));

    // Has its own package and no imports, so clearing kivtest.Level leaves it loaded; clear
    // without an argument removes it.
    gp::FileDescriptorProto other;
    other.set_name("other.proto");
    other.set_package("elsewhere");
    other.add_message_type()->set_name("Thing");
    SetGlobalString("OTHER", SetOf(other));

    // The second clear of kivtest.Level returns false because the type went with the first. The
    // final load shows that an emptied module accepts the set again.
    EXPECT_EQ(Run(R"lua(
eq(pb.load(DESC), true)  -- the same files again change nothing
local r, msg = pb.load("garbage\255"); eq(r, nil); mentions(msg, "malformed descriptor set")
r, msg = pb.load(""); eq(r, nil); mentions(msg, "no files")
r, msg = pb.load(ORPHAN); eq(r, nil); mentions(msg, "'orphan.proto' imports 'missing.proto', which is not loaded")
r, msg = pb.load(CLASH); eq(r, nil); mentions(msg, "clash.proto", "kivtest.Item")
-- failed loads leave what was loaded alone
eq(pb.type("orphan.proto"), nil)
eq(pb.decode("kivtest.Item", pb.encode("kivtest.Item", {name = "still"})).name, "still")

eq(pb.field("kivtest.Legacy", "extra"), nil)
eq(pb.load(NEWER), true)
eq(pb.field("kivtest.Legacy", "extra"), "extra")
eq(pb.decode("kivtest.Bag", pb.encode("kivtest.Bag", {legacy = {id = 1, extra = 5}})).legacy.extra, 5)

eq(pb.load(OTHER), true)
-- clearing a type drops its file and the files importing it
eq(pb.clear("kivtest.Level"), true)
eq(pb.type("kivtest.Legacy"), nil); eq(pb.type("kivtest.Bag"), nil)
eq(pb.type("elsewhere.Thing"), "elsewhere.Thing")
eq(pb.clear("kivtest.Level"), false)
pb.clear()
eq(pb.type("elsewhere.Thing"), nil)
r, msg = pb.encode("elsewhere.Thing", {}); eq(r, nil); mentions(msg, "unknown type")
eq(pb.load(DESC), true)
eq(pb.type("kivtest.Bag"), "kivtest.Bag")
)lua"),
              "");
}

}  // namespace
