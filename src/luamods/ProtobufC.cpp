// "protobuf_c": the protocol-buffer codec whose failures are Lua errors naming the type or field.
//
// Each function does its C++ work in a body that returns the number of results, or -1 with the
// error message pushed; only the thin outer function raises, once every C++ object is gone.
#include "luamods/LuaMods.h"
#include "luamods/LuaSupport.h"
#include "luamods/PbCore.h"

#include <exception>
#include <string>

namespace {

namespace pbc = luamods::pbcore;
namespace gp = google::protobuf;
using luamods::CheckName;
using luamods::UnknownName;

// Leaves one string on top of the stack, such as "protobuf_c.encode: " followed by err, and
// returns the negative count that Raising looks for. err is pushed with its length because %s
// would cut it at an embedded zero byte.
int Error(lua_State* L, const char* function, const std::string& err) {
    lua_pushfstring(L, "protobuf_c.%s: ", function);
    lua_pushlstring(L, err.data(), err.size());
    lua_concat(L, 2);
    return -1;
}

// Turns exceptions derived from std::exception into the same -1 result as an ordinary failure;
// other exception types pass through. When body returns, its strings are already destroyed, so the
// later lua_error cannot jump over their destructors.
template <class F>
int Guarded(lua_State* L, const char* function, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return Error(L, function, e.what());
    }
}

int RegisterBody(lua_State* L) {
    // Argument checks come before Guarded, while the only locals are string views, which own
    // nothing and need no cleanup if a Lua error leaves the function here.
    std::string_view bytes = CheckName(L, 1);
    return Guarded(L, "register", [&] {
        std::string err;
        if (!pbc::UpvalueSchema(L).Load(bytes, err)) return Error(L, "register", err);
        lua_pushboolean(L, 1);
        return 1;
    });
}

int EncodeBody(lua_State* L) {
    std::string_view type = CheckName(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    return Guarded(L, "encode", [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        const gp::Descriptor* d = schema.FindMessage(type);
        if (d == nullptr) return Error(L, "encode", UnknownName("type", type));
        std::string out, err;
        if (!pbc::Encode(L, schema, d, 2, out, err)) return Error(L, "encode", err);
        // out may contain zero bytes, so its size is passed explicitly.
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

int DecodeBody(lua_State* L) {
    std::string_view type = CheckName(L, 1);
    std::string_view bytes = CheckName(L, 2);
    return Guarded(L, "decode", [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        const gp::Descriptor* d = schema.FindMessage(type);
        if (d == nullptr) return Error(L, "decode", UnknownName("type", type));
        std::string err;
        // Returning 1 below relies on a successful Decode having left the result on top of the
        // stack.
        if (!pbc::Decode(L, schema, d, bytes, 0, err)) return Error(L, "decode", err);
        return 1;
    });
}

int EnumIdBody(lua_State* L) {
    std::string_view name = CheckName(L, 1);
    std::string_view value = CheckName(L, 2);
    return Guarded(L, "enum_id", [&] {
        const gp::EnumDescriptor* e = pbc::UpvalueSchema(L).FindEnum(name);
        if (e == nullptr) return Error(L, "enum_id", UnknownName("enum", name));
        const gp::EnumValueDescriptor* v = e->FindValueByName(std::string(value));
        if (v == nullptr) {
            // The message uses the descriptor's full name, which need not be spelled like the name
            // the script passed.
            return Error(L, "enum_id", "enum '" + e->full_name() + "' has no value '" + std::string(value) + "'");
        }
        lua_pushnumber(L, v->number());
        return 1;
    });
}

int DefaultBody(lua_State* L) {
    std::string_view type = CheckName(L, 1);
    return Guarded(L, "default", [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        const gp::Descriptor* d = schema.FindMessage(type);
        if (d == nullptr) return Error(L, "default", UnknownName("type", type));
        std::string err;
        if (!pbc::PushDefaults(L, schema, d, err)) return Error(L, "default", err);
        return 1;
    });
}

int CheckBody(lua_State* L) {
    std::string_view type = CheckName(L, 1);
    return Guarded(L, "check", [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        // An unknown name gives false, not an error. Message types and enums both count as known.
        lua_pushboolean(L, schema.FindMessage(type) != nullptr || schema.FindEnum(type) != nullptr);
        return 1;
    });
}

// Taking the body as a template argument gives each one its own plain function that fits
// lua_CFunction without extra state.
template <int (*Body)(lua_State*)>
int Raising(lua_State* L) {
    const int n = Body(L);
    // lua_error takes the value on top of the stack, which is the message Error pushed last. It
    // does not return.
    if (n < 0) return lua_error(L);
    return n;
}

const luaL_Reg kFunctions[] = {
    {"register", Raising<RegisterBody>},
    {"encode", Raising<EncodeBody>},
    {"decode", Raising<DecodeBody>},
    {"enum_id", Raising<EnumIdBody>},
    {"default", Raising<DefaultBody>},
    {"check", Raising<CheckBody>},
    {nullptr, nullptr},
};

}  // namespace

extern "C" int luaopen_protobuf_c(lua_State* L) {
    // The schema must be pushed before OpenModule, whose final 1 counts it as an upvalue. The
    // bodies reach it through UpvalueSchema, so types loaded by register are visible to encode,
    // decode and the others.
    pbc::PushSchema(L);
    luamods::OpenModule(L, "protobuf_c", kFunctions, 1);
    return 1;
}
