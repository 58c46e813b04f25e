// A real script state with the modules opened the way the script host opens them.
#pragma once

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "luamods/LuaMods.h"

namespace luamods_test {

// Opens the six modules directly on the state, in the host's order, with the JSON codecs stored
// in the registry's "_LOADED" table, then empties the stack.
inline void OpenLikeHost(lua_State* L) {
    luaopen_pb(L);
    luaopen_protobuf_c(L);
    luaopen_struct(L);
    luaopen_lpeg(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    luaopen_cjson(L);
    lua_setfield(L, -2, "cjson");
    luaopen_cjson_safe(L);
    lua_setfield(L, -2, "cjson.safe");
    lua_settop(L, 0);
}

// Helpers every test script may use.
inline constexpr const char* kPrelude = R"lua(
function hex(s)
  return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end
function unhex(h)
  return (h:gsub("%s", ""):gsub("..", function(x) return string.char(tonumber(x, 16)) end))
end
function eq(got, want, what)
  if got ~= want then
    error(string.format("%s: expected %s (%s), got %s (%s)", what or "value", tostring(want),
                        type(want), tostring(got), type(got)), 2)
  end
end
-- Deep comparison of plain values and tables.
function same(a, b, path)
  path = path or "value"
  if type(a) ~= "table" or type(b) ~= "table" then return eq(a, b, path) end
  for k, v in pairs(b) do same(a[k], v, path .. "." .. tostring(k)) end
  for k, v in pairs(a) do
    if b[k] == nil then error(path .. "." .. tostring(k) .. ": unexpected " .. tostring(v), 2) end
  end
end
-- Asserts that `msg` contains each plain-text fragment.
function mentions(msg, ...)
  for _, frag in ipairs({...}) do
    if not tostring(msg):find(frag, 1, true) then
      error(string.format("message %q lacks %q", tostring(msg), frag), 2)
    end
  end
end
)lua";

class LuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        OpenLikeHost(L);
        ASSERT_EQ(Run(kPrelude), "");
    }
    void TearDown() override { lua_close(L); }

    // Runs a chunk; "" on success, else the error message.
    std::string Run(const std::string& code) {
        if (luaL_dostring(L, code.c_str()) == 0) {
            lua_settop(L, 0);
            return "";
        }
        std::string err = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        lua_settop(L, 0);
        return err;
    }

    // The string value of a global, "" when it is not a string.
    std::string GlobalString(const char* name) {
        lua_getglobal(L, name);
        size_t len = 0;
        const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &len) : nullptr;
        std::string out = s != nullptr ? std::string(s, len) : std::string();
        lua_pop(L, 1);
        return out;
    }

    void SetGlobalString(const char* name, const std::string& value) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setglobal(L, name);
    }

    lua_State* L = nullptr;
};

}  // namespace luamods_test
