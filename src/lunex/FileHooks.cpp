// `require` and `dofile` read scripts through the state's loader hook or the current file loader, so scripts in bundles are
// required like loose files.
#include <string>

#include "lunex/FileLoader.h"
#include "lunex/Internals.h"
#include "lunex/Wrap.h"

namespace lunex::detail {

namespace {

// The script's bytes through the state's reader; on a miss, report says where it looked.
std::optional<std::vector<std::uint8_t>> ReadScript(lua_State* L, const std::string& name, std::string& report) {
    LuaState* state = LuaState::Get(L);
    if (state == nullptr) throw LuaException("the script state is not a runtime state");
    std::optional<std::vector<std::uint8_t>> bytes = state->ReadScript(name);
    if (!bytes) report = state->ScriptSearchReport(name);
    return bytes;
}

// package.loaders entry: the chunk of module `name` ('.' as folder separator), or the loader's
// report of where it looked.
int SearchBody(lua_State* L) {
    std::string name = Stack<std::string>::Get(L, 1);
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    std::string report;
    std::optional<std::vector<std::uint8_t>> bytes = ReadScript(L, name, report);
    if (!bytes) {
        lua_pushlstring(L, report.data(), report.size());
        return 1;
    }
    std::string chunkName = "@" + name + ".lua";
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(), chunkName.c_str()) != 0) {
        std::string message = "error loading module '" + std::string(lua_tostring(L, 1)) + "':\n\t" + ToText(L, -1);
        throw LuaException(message);
    }
    return 1;
}

// Loads the file named in slot 1 and leaves its chunk on the stack.
int DoFileLoad(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) ThrowArgError(L, 1, "string");
    std::string name = lua_tostring(L, 1);
    std::string report;
    std::optional<std::vector<std::uint8_t>> bytes = ReadScript(L, name, report);
    if (!bytes) {
        throw LuaException("cannot open " + name + ": No such file or directory" + report);
    }
    std::string chunkName = "@" + name;
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes->data()), bytes->size(), chunkName.c_str()) != 0) {
        throw LuaException(ToText(L, -1));
    }
    return 1;
}

int DoFile(lua_State* L) {
    lua_settop(L, 1);
    Guarded<&DoFileLoad>(L);
    // No C++ object is alive here: the chunk's errors may pass freely.
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

}  // namespace

void InstallFileHooks(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        // In place of the searcher of package.path: modules come from the loader only.
        lua_pushcfunction(L, &Guarded<&SearchBody>);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
    lua_pushcfunction(L, &DoFile);
    lua_setglobal(L, "dofile");
}

}  // namespace lunex::detail
