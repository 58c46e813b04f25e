// The state: search folders, start script, files, globals, openers, stack and the debug log.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "lunex/TestBindings.h"

namespace {

namespace fs = std::filesystem;
using lunex_test::Contains;
using lunex_test::LogCapture;
using lunex_test::MemoryLoader;

// A folder of its own for each object: the process id keeps parallel runs apart and the counter
// separates two folders in one process, as in lunex-4242-0 and lunex-4242-1. The folder and its
// contents go when the object leaves scope.
class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("lunex-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    // Parent folders are created first because an ofstream does not create them, so a name like
    // pkg/mod.lua works. The stream is a temporary, closed at the end of its statement, so the
    // text is on disk before the path is returned.
    std::string Write(const std::string& name, const std::string& text) const {
        fs::path p = path_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    std::string Path() const { return path_.string(); }

private:
    static inline int counter = 0;
    fs::path path_;
};

TEST(LuaStateTest, SearchFoldersBecomePatternsOnce) {
    lunex::LuaFileLoader loader;
    lunex::LuaState L;
    // Four folders give three patterns: a trailing slash is dropped, backslashes become forward
    // slashes, and the repeated /a/b is not added again. The folders are added through the state
    // but read back from the loader, which is the current one while it lives.
    for (const char* folder : {"/a/b", "/a/c/", "C:\\game\\Lua", "/a/b"}) L.AddSearchFolder(folder);
    EXPECT_EQ(loader.SearchPaths(), (std::vector<std::string>{"/a/b/?.lua", "/a/c/?.lua", "C:/game/Lua/?.lua"}));
    for (const char* bad : {"rel/dir", "", "./x"}) {
        try {
            L.AddSearchFolder(bad);
            ADD_FAILURE() << bad;
        } catch (const lunex::LuaException& e) {
            EXPECT_EQ(std::string(e.what()), std::string(bad) + " is not a full path");
        }
    }
}

TEST(LuaStateTest, StartAndDoFileGoThroughTheCurrentLoader) {
    MemoryLoader loader;
    // A run count rather than a flag: a second run of the start script would leave 2 and fail the
    // check below.
    loader.files["lunex.lua"] = "started = (started or 0) + 1";
    loader.files["main.lua"] = "main_ran = true";
    loader.files["broken.lua"] = "error('boom')";
    lunex::LuaState L;
    L.Start();
    L.DoFile("main.lua");
    lua_getglobal(L.L(), "started");
    EXPECT_EQ(lua_tonumber(L.L(), -1), 1);
    lua_getglobal(L.L(), "main_ran");
    EXPECT_TRUE(lua_toboolean(L.L(), -1));
    // The two lua_getglobal calls left their values on the stack. Clearing them lets the last
    // check show that the failing DoFile calls leave nothing behind.
    L.SetTop(0);
    try {
        L.DoFile("missing.lua");
        FAIL();
    } catch (const lunex::LuaException& e) {
        // The second line of the message is what MemoryLoader::FindFileError returns, appended as
        // it stands.
        EXPECT_STREQ(e.what(), "cannot open missing.lua: No such file or directory\n\tno file in memory : missing.lua");
    }
    try {
        // This file is found but fails while running, so the error is a ScriptException with chunk
        // name, line and traceback rather than an open failure.
        L.DoFile("broken.lua");
        FAIL();
    } catch (const lunex::ScriptException& e) {
        EXPECT_TRUE(lunex_test::StartsWith(e.what(), "broken.lua:1: boom"));
        EXPECT_TRUE(Contains(e.what(), "stack traceback:"));
    }
    EXPECT_EQ(L.GetTop(), 0);
}

TEST(LuaStateTest, PlainLoaderReadsLooseFilesAndReportsItsPatterns) {
    TempDir first;
    TempDir second;
    // Just the second folder has the file at first, so the load has to go on past the first one.
    second.Write("pkg/mod.lua", "loose = 'second'");
    lunex::LuaFileLoader loader;
    lunex::LuaState L;
    L.AddSearchFolder(first.Path());
    L.AddSearchFolder(second.Path());
    L.DoFile("pkg/mod.lua");
    lua_getglobal(L.L(), "loose");
    EXPECT_STREQ(lua_tostring(L.L(), -1), "second");
    // With the file now in both folders, the one added earlier wins. The name without its
    // extension resolves to the same file, and the changed global shows that DoFile ran a script
    // again instead of reusing the earlier load.
    first.Write("pkg/mod.lua", "loose = 'first'");
    L.DoFile("pkg/mod");
    lua_getglobal(L.L(), "loose");
    EXPECT_STREQ(lua_tostring(L.L(), -1), "first");
    try {
        L.DoFile("none.lua");
        FAIL();
    } catch (const lunex::LuaException& e) {
        // One line per pattern, in the order the folders were added, with the question mark
        // replaced by the name without its extension.
        EXPECT_EQ(std::string(e.what()), "cannot open none.lua: No such file or directory\n\tno file '" +
                                             first.Path() + "/none.lua'\n\tno file '" + second.Path() +
                                             "/none.lua'");
    }
}

TEST(LuaStateTest, CurrentLoaderSlot) {
    lunex::LuaFileLoader* before = lunex::LuaFileLoader::Current();
    {
        // Constructing a loader installs it as the current one, and Instance() then returns it
        // instead of making another.
        MemoryLoader mine;
        EXPECT_EQ(lunex::LuaFileLoader::Current(), &mine);
        EXPECT_EQ(&lunex::LuaFileLoader::Instance(), &mine);
    }
    // With the installed loader gone, the getter provides a plain one.
    lunex::LuaFileLoader& plain = lunex::LuaFileLoader::Instance();
    EXPECT_EQ(lunex::LuaFileLoader::Current(), &plain);
    (void)before;
}

class GlobalsTest : public lunex_test::StateTest {};

TEST_F(GlobalsTest, GlobalLookupsLogMissesAndCallsPassArguments) {
    LogCapture log;
    L.DoString("function g(a, b) got = a .. b end t = {}");
    EXPECT_NE(L.GetGlobalFunction("g"), nullptr);
    EXPECT_NE(L.GetGlobalTable("t"), nullptr);
    // A global of the wrong type counts as a miss: t exists but is a table, so the function lookup
    // gives null and logs the same text as for an absent name. The two successful lookups above
    // log nothing.
    EXPECT_EQ(L.GetGlobalFunction("t"), nullptr);
    EXPECT_EQ(L.GetGlobalTable("nope"), nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Lua function t not exists", "Lua table nope not exists"}));

    // The number and the string arrive as separate arguments, and Lua's concatenation turns 1 and
    // x into 1x.
    EXPECT_TRUE(L.Call("g", 1, "x"));
    EXPECT_EQ(Eval<std::string>("got"), "1x");
    // A missing function is reported by the return value, while an error raised inside a function
    // that exists comes out as an exception.
    EXPECT_FALSE(L.Call("absent"));
    EXPECT_THROW(L.Call("error", "bad"), lunex::ScriptException);
    EXPECT_EQ(L.GetTop(), 0);
}

int OpenCounter(lua_State* L) {
    lua_newtable(L);
    lua_pushnumber(L, 42);
    lua_setfield(L, -2, "answer");
    // lua_setglobal pops its value, so a second reference to the table is pushed for it. The first
    // stays on the stack as the result, which lets the test see both the global and the returned
    // table.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "opened");
    return 1;
}

TEST_F(GlobalsTest, OpenersLoadedTableStackAndCollection) {
    L.OpenLibs(&OpenCounter);
    EXPECT_EQ(Eval<int>("opened.answer"), 42);
    L.OpenLoaded("counter", &OpenCounter);
    EXPECT_EQ(Eval<int>("require('counter').answer"), 42);
    lunex::LuaTablePtr loaded = L.GetLoadedTable();
    loaded->Push();
    lua_getfield(L.L(), -1, "counter");
    EXPECT_TRUE(lua_istable(L.L(), -1));
    L.SetTop(0);
    EXPECT_EQ(L.GetTop(), 0);
    L.DoString("garbage = {} for i = 1, 10000 do garbage[i] = {} end garbage = nil");
    // The dropped tables are garbage by now, so a full collection has to bring the byte count
    // down.
    std::size_t before = L.MemoryBytes();
    L.FullGC();
    EXPECT_LT(L.MemoryBytes(), before);
}

TEST_F(GlobalsTest, DebugLogLibraryAndLevels) {
    std::vector<std::pair<lunex::LogLevel, std::string>> lines;
    lunex::DebugLog::SetSink([&](lunex::LogLevel level, std::string_view s) { lines.emplace_back(level, s); });
    L.DoString("DebugLog.Log('a', 1, nil, true) DebugLog.LogWarning('w') DebugLog.LogError('e')");
    // The level and the sink are set through static calls, not on one state, so both are put back
    // below before other tests run. The sink also refers to the local vector and must not outlive
    // it. At this level the plain Log line is dropped, which leaves three earlier lines and one
    // later, four in total.
    lunex::DebugLog::SetLevel(lunex::LogLevel::Error);
    L.DoString("DebugLog.Log('dropped') DebugLog.LogError('kept')");
    lunex::DebugLog::SetLevel(lunex::LogLevel::Info);
    lunex::DebugLog::SetSink(nullptr);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::make_pair(lunex::LogLevel::Info, std::string("a\t1\tnil\ttrue")));
    EXPECT_EQ(lines[1].first, lunex::LogLevel::Warning);
    EXPECT_EQ(lines[2], std::make_pair(lunex::LogLevel::Error, std::string("e")));
    EXPECT_EQ(lines[3].second, "kept");
}

}  // namespace
