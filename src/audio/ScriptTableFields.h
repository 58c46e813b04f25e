// Reading members of a script table from the host, with metatables applied, so that an instance
// of a script class finds its class's name and methods.
#pragma once

#include <optional>
#include <string>

#include "lunex/LuaRef.h"
#include "lunex/LuaState.h"

namespace Framework::ScriptTableFields {

// table[name] when it is a function, as a new hold; null otherwise.
inline lunex::LuaFunctionPtr Function(const lunex::LuaTablePtr& table, const char* name) {
    if (!table || !table->IsAlive()) return nullptr;
    lua_State* L = table->GetL();
    table->Push(L);
    lua_getfield(L, -1, name);
    lunex::LuaFunctionPtr fn;
    if (lua_type(L, -1) == LUA_TFUNCTION) fn = table->GetLuaState()->ToLuaFunction(L, -1);
    lua_pop(L, 2);
    return fn;
}

// table[name] when it is a string; none otherwise.
inline std::optional<std::string> String(const lunex::LuaTablePtr& table, const char* name) {
    if (!table || !table->IsAlive()) return std::nullopt;
    lua_State* L = table->GetL();
    table->Push(L);
    lua_getfield(L, -1, name);
    std::optional<std::string> out;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        out = std::string(s, n);
    }
    lua_pop(L, 2);
    return out;
}

// Gives a reference back through the runtime's deferred release (its function may be running).
template <class Ref>
void Release(std::shared_ptr<Ref>& ref) {
    if (ref) {
        if (lunex::LuaState* state = ref->GetLuaState()) state->DeferRelease(ref);
    }
    ref.reset();
}

}  // namespace Framework::ScriptTableFields
