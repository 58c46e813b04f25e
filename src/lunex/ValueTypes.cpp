/*
 * Carries small math values as script tables and other records as userdata boxes. BindValueTypes
 * looks up the script-side tables once they exist; ReadValue then recognises a value by its
 * metatable, and PushValue attaches the same one. Boxes are made in three steps: NewRecord
 * supplies storage, the caller constructs the value in it, and FinishRecord completes the box.
 */
#include "lunex/ValueTypes.h"

#include "lunex/Internals.h"

namespace lunex::detail {

namespace {

// Rows follow the order of ValueKind, which is used directly as the row number.
const char* const kFields[][4] = {
    {"x", "y", nullptr, nullptr}, {"x", "y", "z", nullptr}, {"x", "y", "z", "w"}, {"x", "y", "z", "w"}, {"r", "g", "b", "a"}};

// The field names as script strings, kept in a registry table (slot 1 + kind * 4 + i), so that no
// crossing hashes a name.
void PushFieldKeys(lua_State* L, LuaState::Internals& in) {
    // Built on first use. For example, Quaternion (kind 3) has its z (i = 2) in slot 1 + 12 + 2 =
    // 15; Vector2 leaves slots 3 and 4 unset.
    if (in.valueKeys == LUA_NOREF) {
        lua_createtable(L, static_cast<int>(ValueKind::Count) * 4, 0);
        for (int k = 0; k < static_cast<int>(ValueKind::Count); ++k) {
            for (int i = 0; i < 4; ++i) {
                if (kFields[k][i] == nullptr) continue;
                lua_pushstring(L, kFields[k][i]);
                lua_rawseti(L, -2, 1 + k * 4 + i);
            }
        }
        in.valueKeys = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, in.valueKeys);
}

}  // namespace

const char* ValueKindName(ValueKind kind) {
    static const char* const names[] = {"Vector2", "Vector3", "Vector4", "Quaternion", "Color"};
    return names[static_cast<int>(kind)];
}

bool ReadValue(lua_State* L, int idx, ValueKind kind, float* out, int n) {
    if (lua_type(L, idx) != LUA_TTABLE) return false;
    // Made absolute because the pushes below would shift a relative index: with five values on the
    // stack, -1 becomes 5.
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    LuaState::Internals& in = StateOf(L)->In();
    int ref = in.valueMetas[static_cast<int>(kind)];
    // lua_getmetatable pushes nothing when it fails, so this return leaves the stack as it was.
    if (ref == LUA_NOREF || !lua_getmetatable(L, idx)) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    if (!same) return false;
    PushFieldKeys(L, in);
    int base = 1 + static_cast<int>(kind) * 4;
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, -1, base + i);
        // A raw read bypasses any __index of the metatable. A missing or non-numeric field comes
        // out as 0.
        lua_rawget(L, idx);
        out[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return true;
}

void PushValue(lua_State* L, ValueKind kind, const float* v, int n) {
    LuaState::Internals& in = StateOf(L)->In();
    int ref = in.valueMetas[static_cast<int>(kind)];
    if (ref == LUA_NOREF) {
        throw LuaException(std::string("the value type ") + ValueKindName(kind) +
                           " is not defined: the state has not been started");
    }
    PushFieldKeys(L, in);
    lua_createtable(L, 0, n);
    int base = 1 + static_cast<int>(kind) * 4;
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, -2, base + i);
        lua_pushnumber(L, static_cast<lua_Number>(v[i]));
        // The key and the number lie on top of the new table, hence -3; the key table is one below
        // that.
        lua_rawset(L, -3);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_setmetatable(L, -2);
    // Takes out the key table from under the result, leaving just the new value.
    lua_remove(L, -2);
}

void* ToRecord(lua_State* L, int idx, const engine::TypeInfo& type) {
    UdHeader* h = ToHeader(L, idx);
    if (h == nullptr || h->kind != UdKind::Record) return nullptr;
    auto* r = reinterpret_cast<RecordUd*>(h);
    // Types are compared by address, so only the exact record type matches.
    if (r->type != &type) return nullptr;
    return reinterpret_cast<unsigned char*>(h) + kRecordOffset;
}

void* NewRecord(lua_State* L, const engine::TypeInfo& type, std::size_t size) {
    void* mem = lua_newuserdata(L, kRecordOffset + size);
    // No destructor until the value is constructed (FinishRecord).
    new (mem) RecordUd{UdHeader{kUdMagic, UdKind::Record}, &type, nullptr};
    // The value starts at a fixed, aligned offset behind the header, the same one ToRecord adds.
    return static_cast<unsigned char*>(mem) + kRecordOffset;
}

// Expects the box on top of the stack with its value already constructed. The class goes on last,
// so if the value's constructor throws, the box is left with neither class nor destructor.
void FinishRecord(lua_State* L, const engine::TypeInfo& type, void (*destroy)(void*)) {
    auto* r = static_cast<RecordUd*>(lua_touserdata(L, -1));
    r->destroy = destroy;
    PushObjectMeta(L, type);
    lua_setmetatable(L, -2);
}

void BindValueTypes(lua_State* L) {
    LuaState::Internals& in = StateOf(L)->In();
    for (int k = 0; k < static_cast<int>(ValueKind::Count); ++k) {
        // Releases the earlier reference, so binding again does not pile up registry entries. If
        // the global is not a table the slot stays LUA_NOREF, which makes ReadValue return false
        // and PushValue throw.
        if (in.valueMetas[k] != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, in.valueMetas[k]);
        in.valueMetas[k] = LUA_NOREF;
        lua_getglobal(L, ValueKindName(static_cast<ValueKind>(k)));
        if (lua_istable(L, -1)) {
            in.valueMetas[k] = luaL_ref(L, LUA_REGISTRYINDEX);
        } else {
            lua_pop(L, 1);
        }
    }
}

}  // namespace lunex::detail
