// require and dofile read scripts through the current file loader.
#include "lunex/TestBindings.h"

namespace {

using lunex_test::Contains;
using lunex_test::MemoryLoader;

// Scripts live in a map in memory, so the tests decide exactly which names exist. Each test runs a
// snippet through Run and compares the status and first two results as one string.
class LoaderTest : public ::testing::Test {
protected:
    LoaderTest() {
        // The key has a slash and no extension, since require turns the dots of 'util.strings'
        // into slashes. The global loads counts how often the module body runs.
        loader.files["util/strings"] = "loads = (loads or 0) + 1 return {upper = string.upper}";
        loader.files["broken"] = "return {";
        // Passing on "..." shows whether dofile hands the chunk any arguments.
        loader.files["main.lua"] = "return 1, ...";
        loader.files["fails.lua"] = "error('inside')";
    }
    // Returns "status|first|second". Errors are caught by pcall, so a failure reads
    // "false|message|nil", and a missing result also reads nil.
    std::string Run(const std::string& code) {
        L.DoString("__r = {pcall(function() " + code + " end)}");
        L.DoString("__s = tostring(__r[1]) .. '|' .. tostring(__r[2]) .. '|' .. tostring(__r[3])");
        lua_getglobal(L.L(), "__s");
        // Copied before the pop, because the pointer is only good while the value is on the stack.
        std::string s = lua_tostring(L.L(), -1);
        lua_pop(L.L(), 1);
        return s;
    }
    // Declared before the state, so it is built first and outlives it.
    MemoryLoader loader;
    lunex::LuaState L;
};

TEST_F(LoaderTest, RequireFindsModulesThroughTheLoaderOnce) {
    EXPECT_EQ(Run("return require('util.strings').upper('a'), require('util.strings') == require('util.strings')"),
              "true|A|true");
    // Three require calls ran the body once.
    EXPECT_EQ(Run("return loads"), "true|1|nil");
    std::string missing = Run("require('nope.mod')");
    EXPECT_TRUE(Contains(missing, "module 'nope.mod' not found")) << missing;
    EXPECT_TRUE(Contains(missing, "no file in memory : nope/mod")) << missing;
    std::string broken = Run("require('broken')");
    EXPECT_TRUE(Contains(broken, "error loading module 'broken'")) << broken;
    // The standard library modules stay reachable.
    EXPECT_EQ(Run("return require('string') == string"), "true|true|nil");
}

TEST_F(LoaderTest, DofileRunsThroughTheLoader) {
    EXPECT_EQ(Run("return dofile('main.lua')"), "true|1|nil");
    std::string missing = Run("dofile('absent.lua')");
    EXPECT_TRUE(Contains(missing, "cannot open absent.lua: No such file or directory\n\tno file in memory : absent.lua"))
        << missing;
    EXPECT_TRUE(Contains(Run("dofile('fails.lua')"), "fails.lua:1: inside"));
    EXPECT_TRUE(Contains(Run("dofile()"), "string expected, got nil"));
}

}  // namespace
