// "pb" from a script against libprotobuf in C++, for the same 20-field message.
//
//   Lua/Encode        pb.encode of a script table (reading the table included)
//   Lua/Decode        pb.decode into a new script table (building the table included)
//   Cpp/Generated/*   generated code: set every field and serialise / parse and read every field
//   Cpp/Dynamic/*     the same through a dynamic message and reflection, the way the codec works
//   Cpp/*/Serialise   serialisation alone of a message built once
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench_message.pb.h"
#include "luamods/LuaMods.h"

namespace {

namespace gp = google::protobuf;

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// DESC must be set before this runs, and the asserts turn a failed load or encode into a script
// error. BYTES is encoded once here, so DECODE does no encoding. The local encode and decode spare
// each call the lookup in pb. The values of uid and stamp lie below 2^53, so they stay exact even
// where script numbers are doubles.
constexpr const char* kScript = R"lua(
REPORT = {
  id = 1001, level = 57, hp = 12000, mp = 3400, uid = 9876543210123, stamp = 1700000000123,
  flags = 42, guild = 77001, delta = -15, online = true, vip = false, speed = 3.5,
  gold = 123456.75, exp = 95000000, name = "Kestrel", title = "Warden of the North Gate",
  server = "s17-east", state = "RUNNING", pos = {x = 10.5, y = -3.25},
  items = {101, 102, 103, 104, 2001, 2002, 30001, 30002},
}
assert(pb.load(DESC))
BYTES = assert(pb.encode("kivbench.Report", REPORT))
local encode, decode = pb.encode, pb.decode
function ENCODE() return encode("kivbench.Report", REPORT) end
function DECODE() return decode("kivbench.Report", BYTES) end
)lua";

// Owns one script state with the message type loaded and the two entry functions defined. Copying
// is deleted because two owners would close the same state twice.
class Script {
public:
    Script() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        // Called directly, so whatever it returns stays on the stack until the next line clears
        // it. The script then finds pb as a global.
        luaopen_pb(L_);
        lua_settop(L_, 0);
        std::string desc = ReadFile(LUAMODS_BENCH_DESC);
        // The length is passed because a binary descriptor set can contain zero bytes, where a C
        // string would end early.
        lua_pushlstring(L_, desc.data(), desc.size());
        lua_setglobal(L_, "DESC");
        if (luaL_dostring(L_, kScript) != 0) throw std::runtime_error(lua_tostring(L_, -1));
    }
    ~Script() { lua_close(L_); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Calls the global function `name`; the result is dropped.
    void Call(const char* name) {
        // One result is asked for and then popped, so the stack stays level however many times the
        // loop calls this. A script error surfaces as an exception carrying its message.
        lua_getglobal(L_, name);
        if (lua_pcall(L_, 0, 1, 0) != 0) throw std::runtime_error(lua_tostring(L_, -1));
        lua_pop(L_, 1);
    }
    std::string GlobalString(const char* name) {
        lua_getglobal(L_, name);
        size_t len = 0;
        const char* s = lua_tolstring(L_, -1, &len);
        // Copied before the pop, since the pointer is only good while the value is on the stack.
        // The global must hold a string or a number, because anything else gives a null pointer.
        std::string out(s, len);
        lua_pop(L_, 1);
        return out;
    }

private:
    lua_State* L_;
};

void LuaEncode(benchmark::State& state) {
    // State creation, descriptor loading and the first encode happen here, outside the loop. What
    // is timed includes the global lookup and the protected call.
    Script s;
    for (auto _ : state) s.Call("ENCODE");
}
BENCHMARK(LuaEncode)->Name("Lua/Encode");

void LuaDecode(benchmark::State& state) {
    Script s;
    for (auto _ : state) s.Call("DECODE");
}
BENCHMARK(LuaDecode)->Name("Lua/Decode");

// The values repeat those of REPORT in the script and of Dynamic::Fill, so a change to one has to
// be made in all three. SameBytes compares this version with the script's only.
void Fill(kivbench::Report& r) {
    r.set_id(1001);
    r.set_level(57);
    r.set_hp(12000);
    r.set_mp(3400);
    r.set_uid(9876543210123);
    r.set_stamp(1700000000123);
    r.set_flags(42);
    r.set_guild(77001);
    r.set_delta(-15);
    r.set_online(true);
    r.set_vip(false);
    r.set_speed(3.5f);
    r.set_gold(123456.75);
    r.set_exp(95000000);
    r.set_name("Kestrel");
    r.set_title("Warden of the North Gate");
    r.set_server("s17-east");
    r.set_state(kivbench::RUNNING);
    r.mutable_pos()->set_x(10.5f);
    r.mutable_pos()->set_y(-3.25f);
    for (int v : {101, 102, 103, 104, 2001, 2002, 30001, 30002}) r.add_items(v);
}

void GeneratedEncode(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh message each pass keeps the repeated field right: filling the same one twice
        // would leave 16 items instead of 8.
        kivbench::Report r;
        Fill(r);
        std::string out = r.SerializeAsString();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(GeneratedEncode)->Name("Cpp/Generated/Encode");

void GeneratedSerialise(benchmark::State& state) {
    kivbench::Report r;
    Fill(r);
    for (auto _ : state) {
        std::string out = r.SerializeAsString();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(GeneratedSerialise)->Name("Cpp/Generated/Serialise");

void GeneratedDecode(benchmark::State& state) {
    kivbench::Report src;
    Fill(src);
    const std::string bytes = src.SerializeAsString();
    for (auto _ : state) {
        kivbench::Report r;
        r.ParseFromString(bytes);
        // Every field feeds one sum that is then kept, so the reads cannot be optimised away.
        // Strings add their length, so "Kestrel" counts 7.
        int64_t sum = r.id() + r.level() + r.hp() + r.mp() + r.uid() + r.stamp() + r.flags() +
                      static_cast<int64_t>(r.guild()) + r.delta() + r.online() + r.vip() +
                      static_cast<int64_t>(r.speed() + r.gold() + r.exp()) + r.name().size() +
                      r.title().size() + r.server().size() + r.state() +
                      static_cast<int64_t>(r.pos().x() + r.pos().y());
        for (int v : r.items()) sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(GeneratedDecode)->Name("Cpp/Generated/Decode");

// The descriptors from the same descriptor set the script loads.
class Dynamic {
public:
    Dynamic() {
        gp::FileDescriptorSet set;
        set.ParseFromString(ReadFile(LUAMODS_BENCH_DESC));
        // BuildFile needs a file's imports to be in the pool already, so the set must list
        // imported files ahead of those that use them.
        for (const auto& f : set.file()) pool_.BuildFile(f);
        type_ = pool_.FindMessageTypeByName("kivbench.Report");
        prototype_ = factory_.GetPrototype(type_);
    }
    // The caller owns the message, but its type data belongs to this object, which must outlive
    // it. The benchmarks declare the Dynamic first so that it is destroyed last.
    std::unique_ptr<gp::Message> New() const { return std::unique_ptr<gp::Message>(prototype_->New()); }

    void Fill(gp::Message* m) const {
        const gp::Reflection* r = m->GetReflection();
        // Fields are looked up by name on every call, so DynamicEncode pays for these lookups as
        // well as for the setters. Each setter must match the field's declared type.
        auto f = [&](const char* n) { return type_->FindFieldByName(n); };
        r->SetInt32(m, f("id"), 1001);
        r->SetInt32(m, f("level"), 57);
        r->SetInt32(m, f("hp"), 12000);
        r->SetInt32(m, f("mp"), 3400);
        r->SetInt64(m, f("uid"), 9876543210123);
        r->SetInt64(m, f("stamp"), 1700000000123);
        r->SetUInt32(m, f("flags"), 42);
        r->SetUInt64(m, f("guild"), 77001);
        r->SetInt32(m, f("delta"), -15);
        r->SetBool(m, f("online"), true);
        r->SetBool(m, f("vip"), false);
        r->SetFloat(m, f("speed"), 3.5f);
        r->SetDouble(m, f("gold"), 123456.75);
        r->SetDouble(m, f("exp"), 95000000);
        r->SetString(m, f("name"), "Kestrel");
        r->SetString(m, f("title"), "Warden of the North Gate");
        r->SetString(m, f("server"), "s17-east");
        r->SetEnumValue(m, f("state"), 1);
        gp::Message* pos = r->MutableMessage(m, f("pos"));
        // x and y belong to the nested type, so they need its own descriptor and reflection; those
        // of the report do not know them.
        const gp::Descriptor* pd = pos->GetDescriptor();
        pos->GetReflection()->SetFloat(pos, pd->FindFieldByName("x"), 10.5f);
        pos->GetReflection()->SetFloat(pos, pd->FindFieldByName("y"), -3.25f);
        for (int v : {101, 102, 103, 104, 2001, 2002, 30001, 30002}) r->AddInt32(m, f("items"), v);
    }

private:
    // Must stay ahead of factory_, which takes its address. Members are destroyed in reverse
    // order, so the factory and its prototypes go before the descriptors they refer to.
    gp::DescriptorPool pool_;
    gp::DynamicMessageFactory factory_{&pool_};
    const gp::Descriptor* type_ = nullptr;
    const gp::Message* prototype_ = nullptr;
};

void DynamicEncode(benchmark::State& state) {
    Dynamic d;
    for (auto _ : state) {
        auto m = d.New();
        d.Fill(m.get());
        std::string out = m->SerializeAsString();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(DynamicEncode)->Name("Cpp/Dynamic/Encode");

void DynamicSerialise(benchmark::State& state) {
    Dynamic d;
    // Built and filled once outside the loop, which leaves only serialising and the output
    // string's allocation to be timed.
    auto m = d.New();
    d.Fill(m.get());
    for (auto _ : state) {
        std::string out = m->SerializeAsString();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(DynamicSerialise)->Name("Cpp/Dynamic/Serialise");

void DynamicDecode(benchmark::State& state) {
    Dynamic d;
    auto src = d.New();
    d.Fill(src.get());
    const std::string bytes = src->SerializeAsString();
    for (auto _ : state) {
        auto m = d.New();
        m->ParseFromString(bytes);
        // Read every field back, as the script side does when it builds its table.
        const gp::Reflection* r = m->GetReflection();
        const gp::Descriptor* t = m->GetDescriptor();
        // A double can take integers and fractions alike, and the 64-bit values used here are
        // small enough to convert exactly.
        double sum = 0;
        std::string scratch;
        // Goes over the declared fields, not just those present in the bytes, so a field left at
        // its default is read too.
        for (int i = 0; i < t->field_count(); ++i) {
            const gp::FieldDescriptor* f = t->field(i);
            // Repeated fields are taken out before the switch because the single-value getters do
            // not accept them. Reading them as int32 fits items; a repeated field of another type
            // would need its own case.
            if (f->is_repeated()) {
                for (int k = 0; k < r->FieldSize(*m, f); ++k) sum += r->GetRepeatedInt32(*m, f, k);
                continue;
            }
            switch (f->cpp_type()) {
            case gp::FieldDescriptor::CPPTYPE_INT32: sum += r->GetInt32(*m, f); break;
            case gp::FieldDescriptor::CPPTYPE_INT64: sum += static_cast<double>(r->GetInt64(*m, f)); break;
            case gp::FieldDescriptor::CPPTYPE_UINT32: sum += r->GetUInt32(*m, f); break;
            case gp::FieldDescriptor::CPPTYPE_UINT64: sum += static_cast<double>(r->GetUInt64(*m, f)); break;
            case gp::FieldDescriptor::CPPTYPE_FLOAT: sum += r->GetFloat(*m, f); break;
            case gp::FieldDescriptor::CPPTYPE_DOUBLE: sum += r->GetDouble(*m, f); break;
            case gp::FieldDescriptor::CPPTYPE_BOOL: sum += r->GetBool(*m, f); break;
            case gp::FieldDescriptor::CPPTYPE_ENUM: sum += r->GetEnumValue(*m, f); break;
            // The reference may point into the message or at scratch, depending on how the string
            // is stored, so scratch has to outlive its use.
            case gp::FieldDescriptor::CPPTYPE_STRING: sum += static_cast<double>(r->GetStringReference(*m, f, &scratch).size()); break;
            case gp::FieldDescriptor::CPPTYPE_MESSAGE: sum += r->GetMessage(*m, f).ByteSizeLong(); break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(DynamicDecode)->Name("Cpp/Dynamic/Decode");

// The script's bytes and the generated code's bytes must be the same, or the figures compare
// different work.
void SameBytes(benchmark::State& state) {
    Script s;
    kivbench::Report r;
    Fill(r);
    // The comparison is byte for byte, so field order counts as well as the values, and both sides
    // must agree on whether a false vip is written at all.
    if (s.GlobalString("BYTES") != r.SerializeAsString()) {
        state.SkipWithError("the script encodes different bytes than the generated code");
    }
    // Nothing is timed: the check is done by now, and the empty loop just completes the run the
    // library expects. After an error it makes no passes.
    for (auto _ : state) {
    }
}
BENCHMARK(SameBytes)->Name("Check/SameBytes")->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
