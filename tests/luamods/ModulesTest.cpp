/*
 * Checks that the Lua modules open, answer to require and are linked into one program. Two cases
 * start from the fixture's state, where the host's opening has already run; the preload case
 * builds a bare state so that require itself calls the openers. The linking case uses no Lua
 * state: it inspects the running process through dladdr and /proc, so it depends on Linux.
 */
#include "luamods/LuaFixture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <fstream>

namespace {

using luamods_test::LuaTest;
using ModulesTest = LuaTest;

TEST_F(ModulesTest, EveryModuleIsRequiredFromTheHostsOpening) {
    EXPECT_EQ(Run(R"lua(
eq(require("pb"), pb); eq(require("protobuf_c"), protobuf_c); eq(require("struct"), struct)
local lpeg = require("lpeg")
eq(lpeg.match(lpeg.C(lpeg.R("az") ^ 1), "abc1"), "abc")

local cjson = require("cjson")
eq(cjson.encode({1, 2, 3}), "[1,2,3]")
eq(cjson.decode('{"a":[true,null]}').a[1], true)
eq(pcall(cjson.decode, "{bad"), false)
local safe = require("cjson.safe")
local r, msg = safe.decode("{bad")
eq(r, nil); eq(type(msg), "string")
)lua"),
              "");
}

TEST(ModulesPreload, RequireThroughPackagePreload) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    const std::pair<const char*, lua_CFunction> mods[] = {
        {"struct", luaopen_struct}, {"pb", luaopen_pb},     {"protobuf_c", luaopen_protobuf_c},
        {"lpeg", luaopen_lpeg},     {"cjson", luaopen_cjson}, {"cjson.safe", luaopen_cjson_safe},
    };
    // require runs a preload function on first use and caches the result, so the script's calls
    // decide the order of opening, not this array.
    for (const auto& [name, fn] : mods) {
        lua_pushcfunction(L, fn);
        lua_setfield(L, -2, name);
    }
    lua_settop(L, 0);
    const char* script = R"lua(
local s = require("struct")
assert(s.unpack("<i2", s.pack("<i2", -7)) == -7)
assert(type(require("pb").encode) == "function")
assert(type(require("protobuf_c").register) == "function")
assert(require("lpeg").match(require("lpeg").P("a"), "a") == 2)
assert(require("cjson").encode({x = 1}) == '{"x":1}')
assert(require("cjson.safe").decode("[") == nil)
-- the modules that register themselves are globals too
assert(struct == s and pb == require("pb"))
)lua";
    // The streamed operand is evaluated only on failure, when the error message is on top of the
    // stack.
    EXPECT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    lua_close(L);
}

TEST_F(ModulesTest, OpeningAgainKeepsTheLoadedTypes) {
    SetGlobalString("SET", [] {
        std::ifstream in(LUAMODS_TEST_DESC, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    ASSERT_EQ(Run("assert(pb.load(SET)); FIRST = pb"), "");
    // The module table left on top becomes SECOND and must be the very table saved as FIRST.
    luaopen_pb(L);
    lua_setglobal(L, "SECOND");
    EXPECT_EQ(Run(R"lua(
eq(SECOND, FIRST); eq(pb, FIRST)
eq(pb.type("kivtest.Bag"), "kivtest.Bag")
)lua"),
              "");
}

// lpeg and cjson come from Debian's archives, which leave every Lua symbol to the program: they
// must be linked into it (not loaded from their shared objects) and share its one Lua core.
TEST(ModulesLinking, DebianModulesBindToOurLuaCore) {
    char exe[PATH_MAX] = {};
    // readlink writes no terminator, so the last byte of the zero-filled buffer is kept free.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    for (void* fn : {reinterpret_cast<void*>(&luaopen_cjson), reinterpret_cast<void*>(&luaopen_lpeg)}) {
        Dl_info info{};
        ASSERT_NE(dladdr(fn, &info), 0);
        char real[PATH_MAX] = {};
        ASSERT_NE(realpath(info.dli_fname, real), nullptr);
        EXPECT_STREQ(real, exe);
    }
    std::ifstream maps("/proc/self/maps");
    std::string all((std::istreambuf_iterator<char>(maps)), {});
#ifdef KIV_LUA_PUC
    EXPECT_EQ(all.find("libluajit"), std::string::npos);
#else
    EXPECT_EQ(all.find("liblua5.1.so"), std::string::npos);
#endif
    // Searching the memory map also finds a library that is loaded without supplying the two
    // symbols checked above.
    EXPECT_EQ(all.find("-cjson.so"), std::string::npos);
    EXPECT_EQ(all.find("-lpeg.so"), std::string::npos);
}

}  // namespace
