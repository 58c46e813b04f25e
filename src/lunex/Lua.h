// The Lua 5.1 C API, from LuaJIT or from PUC Lua 5.1 (KIV_LUA_PUC), whichever kiv::lua provides.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
