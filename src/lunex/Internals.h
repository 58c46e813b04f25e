// Runtime internals shared by the state, the object model and the generated functions. Not for
// client code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Type.h"
#include "lunex/Lua.h"
#include "lunex/LuaState.h"

namespace lunex {

namespace detail {
// Fields of a class table that are not members: the getter and setter tables and the base class
// table sit at integer slots (cheaper to reach than names on every property access).
inline constexpr int kGettersSlot = 1;
inline constexpr int kSettersSlot = 2;
inline constexpr int kBaseSlot = 3;
inline constexpr int kIndexGetSlot = 4;  // element access by number: getter(self, index)
inline constexpr int kIndexSetSlot = 5;  // setter(self, value, index)
inline constexpr const char* kNameKey = ".name";
}  // namespace detail

namespace detail {
struct WaitTable;
}

struct LuaState::Internals {
    int refMap = LUA_NOREF;           // script value -> reference number
    int objects = LUA_NOREF;          // object address -> userdata (weak values)
    int arrayMetas = LUA_NOREF;       // ArrayInfo address -> metatable
    int sharedFunctions = LUA_NOREF;  // C function -> its one closure in this state
    int errorHandler = LUA_NOREF;
    int int64Meta = LUA_NOREF;
    int uint64Meta = LUA_NOREF;
    int valueMetas[5] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};  // Vector2 ... Color
    int valueKeys = LUA_NOREF;  // their field names
    int accessors = LUA_NOREF;  // makes a class table's __index and __newindex functions
    std::vector<int> classTables;   // by TypeInfo::Id: registry reference or LUA_NOREF
    std::vector<char> registered;   // by TypeInfo::Id: a class, enumeration was opened for it
    std::unordered_map<const engine::TypeInfo*, std::unordered_map<std::int64_t, std::string>> enumNames;
    std::shared_ptr<detail::WaitTable> waits;  // the wait helpers' pending waits, once registered
    LuaState::LoaderHook loaderHook;  // set on states that read their scripts themselves
    LuaState::ErrorHook errorHook;

    void MarkRegistered(const engine::TypeInfo& type) {
        auto id = static_cast<std::size_t>(type.Id());
        if (registered.size() <= id) registered.resize(id + 1, 0);
        registered[id] = 1;
    }
    bool IsRegistered(const engine::TypeInfo& type) const {
        auto id = static_cast<std::size_t>(type.Id());
        return id < registered.size() && registered[id] != 0;
    }
    // Remembers an enumeration value's name by calling its getter once.
    void NoteEnumValue(lua_State* L, int table, const char* name, lua_CFunction getter);
};

namespace detail {

// Loads the maker of class tables' member lookups; returns its registry reference.
int LoadAccessorFactory(lua_State* L);
// Pushes the class table of `type`, creating an empty one (linked to nothing yet) when missing.
void PushClassTable(lua_State* L, const engine::TypeInfo& type);
// Pushes the metatable for objects whose run-time type is `type`: the class table of the type or
// of its nearest registered base.
void PushObjectMeta(lua_State* L, const engine::TypeInfo& type);
// Pushes the state's one closure of fn.
void PushSharedFunction(lua_State* L, lua_CFunction fn);
int EnumEq(lua_State* L);
// __eq of the root class, which values of unregistered types use: enumerations by type and
// value, objects under the engine's equality.
int RootEq(lua_State* L);
int CreateInt64Meta(lua_State* L, bool isUnsigned);
// Looks up the value types that the start script defined.
void BindValueTypes(lua_State* L);
// require and dofile through the current file loader.
void InstallFileHooks(lua_State* L);
// int64 / uint64 arithmetic and the script functions that make them.
void InstallInt64(lua_State* L);
// The script stack from `level` in the usual "stack traceback:" form.
std::string Traceback(lua_State* L, int level);

}  // namespace detail
}  // namespace lunex
