// "pb": the protocol-buffer codec whose failures come back as nil plus a message.
//
// Argument checks (a type name that is not a string, a table that is not a table) raise the usual
// Lua argument errors; they happen before any C++ object exists in the function.
#include "luamods/LuaMods.h"
#include "luamods/LuaSupport.h"
#include "luamods/PbCore.h"

#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace {

namespace pbc = luamods::pbcore;
namespace gp = google::protobuf;
using luamods::CheckName;
using luamods::UnknownName;

// Returns the count of values pushed, so callers can end with "return Failure(...)". The explicit
// length keeps zero bytes inside the message.
int Failure(lua_State* L, const std::string& err) {
    lua_pushnil(L);
    lua_pushlstring(L, err.data(), err.size());
    return 2;
}

// Runs the C++ part of a function; an exception from libprotobuf (out of memory) becomes a
// failure instead of crossing into Lua.
template <class F>
int Guarded(lua_State* L, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        // Values the body pushed before throwing stay lower on the stack; Lua takes only the top
        // two as results.
        return Failure(L, e.what());
    }
}

int Load(lua_State* L) {
    std::string_view bytes = CheckName(L, 1);
    return Guarded(L, [&] {
        std::string err;
        if (!pbc::UpvalueSchema(L).Load(bytes, err)) return Failure(L, err);
        lua_pushboolean(L, 1);
        return 1;
    });
}

int Encode(lua_State* L) {
    std::string_view type = CheckName(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    return Guarded(L, [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        const gp::Descriptor* d = schema.FindMessage(type);
        if (d == nullptr) return Failure(L, UnknownName("type", type));
        std::string out, err;
        if (!pbc::Encode(L, schema, d, 2, out, err)) return Failure(L, err);
        // Encoded messages may contain zero bytes, so the length has to be passed along.
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

int Decode(lua_State* L) {
    std::string_view type = CheckName(L, 1);
    std::string_view bytes = CheckName(L, 2);
    // 0 asks for a new table. Otherwise the absolute index 3 is used, which still names the same
    // slot after further pushes.
    int target = 0;
    if (!lua_isnoneornil(L, 3)) {
        luaL_checktype(L, 3, LUA_TTABLE);
        target = 3;
    }
    return Guarded(L, [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        const gp::Descriptor* d = schema.FindMessage(type);
        if (d == nullptr) return Failure(L, UnknownName("type", type));
        std::string err;
        if (!pbc::Decode(L, schema, d, bytes, target, err)) return Failure(L, err);
        return 1;
    });
}

int Clear(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        pbc::UpvalueSchema(L).Clear();
        return 0;
    }
    std::string_view type = CheckName(L, 1);
    return Guarded(L, [&] {
        // An unknown name gives false here, not nil plus a message.
        lua_pushboolean(L, pbc::UpvalueSchema(L).ClearType(type));
        return 1;
    });
}

// Owns copies of both names, so a row stays valid after its descriptor is gone; kind only ever
// points at a string literal.
struct TypeInfo {
    std::string full;
    std::string shortName;
    const char* kind;
};

TypeInfo InfoOf(const gp::Descriptor* d) {
    // A map field is represented by a generated nested entry message, which the map_entry option
    // tells apart from declared ones.
    return {d->full_name(), d->name(), d->options().map_entry() ? "map" : "message"};
}
TypeInfo InfoOf(const gp::EnumDescriptor* e) { return {e->full_name(), e->name(), "enum"}; }

void PushInfo(lua_State* L, const TypeInfo& t) {
    lua_pushlstring(L, t.full.data(), t.full.size());
    lua_pushlstring(L, t.shortName.data(), t.shortName.size());
    lua_pushstring(L, t.kind);
}

int Type(lua_State* L) {
    std::string_view name = CheckName(L, 1);
    return Guarded(L, [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        TypeInfo info;
        if (const gp::Descriptor* d = schema.FindMessage(name)) {
            // The names are copied out before anything is pushed. The pushes can run a finaliser
            // that changes the schema, and by then the descriptor is no longer read.
            info = InfoOf(d);
        } else if (const gp::EnumDescriptor* e = schema.FindEnum(name)) {
            info = InfoOf(e);
        } else {
            return Failure(L, UnknownName("type", name));
        }
        PushInfo(L, info);
        return 3;
    });
}

// The iterators walk a snapshot: a table of rows, each row a table of values, so a load or clear
// during the loop cannot leave them pointing at descriptors that are gone.
int RowIterator(lua_State* L) {
    // Upvalue 1 is the table of rows, 2 the number of the last row returned and 3 the row width.
    // The count starts at 0, so the first call reads row 1.
    auto next = static_cast<int>(lua_tonumber(L, lua_upvalueindex(2))) + 1;
    lua_rawgeti(L, lua_upvalueindex(1), next);
    // Past the last row the lookup gives nil, and returning no values ends a generic for. The
    // counter is left alone, so another call ends the same way.
    if (lua_isnil(L, -1)) return 0;
    lua_pushnumber(L, next);
    lua_replace(L, lua_upvalueindex(2));
    // An absolute index is needed because the loop below moves the top of the stack with each
    // push.
    const int row = lua_gettop(L);
    const int width = static_cast<int>(lua_tonumber(L, lua_upvalueindex(3)));
    // Pushes the full width even where a value is nil, so later values keep their position. The
    // first value is a name and never nil, which keeps a generic for running.
    for (int i = 1; i <= width; ++i) lua_rawgeti(L, row, i);
    return width;
}

// Pops the table of rows and pushes the iterator over it.
void PushRowIterator(lua_State* L, int width) {
    // Together with the table already on top, these two values become upvalues 1 to 3, in the
    // order RowIterator reads them.
    lua_pushnumber(L, 0);
    lua_pushnumber(L, width);
    lua_pushcclosure(L, RowIterator, 3);
}

int Types(lua_State* L) {
    return Guarded(L, [&] {
        // The walk over the descriptors finishes before the first Lua allocation, so a finaliser
        // that clears the schema cannot disturb it.
        std::vector<TypeInfo> rows;
        pbc::UpvalueSchema(L).ForEachType([&](const gp::Descriptor* d) { rows.push_back(InfoOf(d)); },
                                          [&](const gp::EnumDescriptor* e) { rows.push_back(InfoOf(e)); });
        lua_createtable(L, static_cast<int>(rows.size()), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            lua_createtable(L, 3, 0);
            PushInfo(L, rows[i]);
            // The stack is rows, row, full, short, kind, so the row is at -4. Each store pops one
            // value, moving the row to -3 and then -2; the last store puts the row itself into
            // rows.
            lua_rawseti(L, -4, 3);
            lua_rawseti(L, -3, 2);
            lua_rawseti(L, -2, 1);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        PushRowIterator(L, 3);
        return 1;
    });
}

// Must equal the number of values PushField pushes: Field returns that many, and Fields uses it to
// store and iterate its rows.
constexpr int kFieldWidth = 5;

// Pushes name, number, type, default, label.
void PushField(lua_State* L, const gp::FieldDescriptor* f) {
    lua_pushlstring(L, f->name().data(), f->name().size());
    lua_pushnumber(L, f->number());
    std::string type = pbc::FieldTypeName(f);
    lua_pushlstring(L, type.data(), type.size());
    // Pushes nil when there is no default, so the label is still the fifth value.
    pbc::PushFieldDefault(L, f);
    lua_pushstring(L, pbc::FieldLabel(f));
}

int Field(lua_State* L) {
    std::string_view type = CheckName(L, 1);
    std::string_view name = CheckName(L, 2);
    return Guarded(L, [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        const gp::Descriptor* d = schema.FindMessage(type);
        if (d == nullptr) return Failure(L, UnknownName("type", type));
        const gp::FieldDescriptor* f = d->FindFieldByName(std::string(name));
        if (f == nullptr) {
            return Failure(L, "type '" + d->full_name() + "' has no field '" + std::string(name) + "'");
        }
        // The pushes below can trigger a collection while f is still being read; the Use makes
        // loads and clears from a finaliser fail until then.
        pbc::Schema::Use use(schema);
        PushField(L, f);
        return kFieldWidth;
    });
}

int Fields(lua_State* L) {
    std::string_view type = CheckName(L, 1);
    return Guarded(L, [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        const gp::Descriptor* d = schema.FindMessage(type);
        if (d == nullptr) return Failure(L, UnknownName("type", type));
        pbc::Schema::Use use(schema);
        lua_createtable(L, d->field_count(), 0);
        for (int i = 0; i < d->field_count(); ++i) {
            lua_createtable(L, kFieldWidth, 0);
            PushField(L, d->field(i));
            // Stores from the top down. With k = 5 the row lies under five values at -6; each
            // store pops one, until k = 1 finds it at -2. A nil default leaves a hole that reads
            // back as nil.
            for (int k = kFieldWidth; k >= 1; --k) lua_rawseti(L, -1 - k, k);
            lua_rawseti(L, -2, i + 1);
        }
        PushRowIterator(L, kFieldWidth);
        return 1;
    });
}

int Enum(lua_State* L) {
    std::string_view name = CheckName(L, 1);
    // The actual type decides the lookup: the string "1" is taken as a value name, the number 1 as
    // a value number.
    const int vt = lua_type(L, 2);
    if (vt != LUA_TSTRING && vt != LUA_TNUMBER) {
        luaL_argerror(L, 2, lua_pushfstring(L, "value name or number expected, got %s", luaL_typename(L, 2)));
    }
    return Guarded(L, [&] {
        pbc::Schema& schema = pbc::UpvalueSchema(L);
        const gp::EnumDescriptor* e = schema.FindEnum(name);
        if (e == nullptr) return Failure(L, UnknownName("enum", name));
        pbc::Schema::Use use(schema);
        if (vt == LUA_TSTRING) {
            size_t len = 0;
            const char* s = lua_tolstring(L, 2, &len);
            const gp::EnumValueDescriptor* v = e->FindValueByName(std::string(s, len));
            if (v == nullptr) {
                return Failure(L, "enum '" + e->full_name() + "' has no value '" + std::string(s, len) + "'");
            }
            lua_pushnumber(L, v->number());
            return 1;
        }
        double n = lua_tonumber(L, 2);
        const gp::EnumValueDescriptor* v = nullptr;
        // Fractions and NaN fail the floor comparison, infinities and numbers such as 2147483648
        // the range test. The cast is thus only reached with a value an int can hold.
        if (n == std::floor(n) && n >= INT32_MIN && n <= INT32_MAX) {
            v = e->FindValueByNumber(static_cast<int>(n));
        }
        if (v == nullptr) {
            // lua_tostring converts a number in place, so it works on a copy and argument 2 stays
            // a number. The text is copied into shown before the pop, while the Lua string is
            // still on the stack.
            lua_pushvalue(L, 2);
            std::string shown = lua_tostring(L, -1);
            lua_pop(L, 1);
            return Failure(L, "enum '" + e->full_name() + "' has no value " + shown);
        }
        lua_pushlstring(L, v->name().data(), v->name().size());
        return 1;
    });
}

const luaL_Reg kFunctions[] = {
    {"load", Load},     {"encode", Encode}, {"decode", Decode}, {"clear", Clear},
    {"type", Type},     {"types", Types},   {"field", Field},   {"fields", Fields},
    {"enum", Enum},     {nullptr, nullptr},
};

}  // namespace

// Each call creates a separate Schema. The module's functions reach it as upvalue 1 through
// UpvalueSchema, so types added by load are visible to the others.
extern "C" int luaopen_pb(lua_State* L) {
    pbc::PushSchema(L);
    luamods::OpenModule(L, "pb", kFunctions, 1);
    return 1;
}
