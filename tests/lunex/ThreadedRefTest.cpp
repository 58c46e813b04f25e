// References dropped on worker threads (a callback copied into a worker and destroyed there) are
// handed back to the state and released at its next Collect() on the main thread.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lunex/LuaState.h"

namespace {

TEST(ThreadedRefTest, ReferencesDroppedOnWorkersReleaseAtCollect) {
    lunex::LuaState L;
    L.DoString("weak = setmetatable({}, {__mode = 'v'}) for i = 1, 64 do weak[i] = function() return i end end");
    std::vector<lunex::LuaFunctionPtr> refs;
    lua_getglobal(L.L(), "weak");
    for (int i = 1; i <= 64; ++i) {
        lua_rawgeti(L.L(), -1, i);
        refs.push_back(L.ToLuaFunction(L.L(), -1));
        lua_pop(L.L(), 1);
    }
    lua_pop(L.L(), 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        std::vector<lunex::LuaFunctionPtr> mine(refs.begin() + t * 16, refs.begin() + (t + 1) * 16);
        workers.emplace_back([held = std::move(mine)]() mutable { held.clear(); });
    }
    refs.clear();
    for (auto& w : workers) w.join();
    L.FullGC();
    L.DoString("assert(#weak == 64)");  // still held until the collection step
    L.Collect();
    L.FullGC();
    L.DoString("assert(next(weak) == nil)");
}

TEST(ThreadedRefTest, DroppedAfterTheStateIsGone) {
    lunex::LuaFunctionPtr ref;
    {
        lunex::LuaState L;
        L.DoString("function f() end");
        ref = L.GetGlobalFunction("f");
    }
    std::thread([r = std::move(ref)]() mutable { r.reset(); }).join();
}

}  // namespace
