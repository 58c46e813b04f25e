// The served state: registries by name and in order, the helper's frame driver, closing.
#include <algorithm>

#include "engine/Debug.h"
#include "engine/Player.h"
#include "engine/SceneObject.h"
#include "lunex/ScriptServer.h"
#include "lunex/TestBindings.h"

namespace {

using lunex_test::Contains;

// Records the order in which the bind functions ran. It sits at file level because they are plain
// functions with no object to write to; the fixture clears it before each test.
std::vector<std::string> bound;

void BindFirst(lua_State* L) {
    bound.push_back("first");
    lua_pushinteger(L, 1);
    lua_setglobal(L, "first");
}
int Answer() { return 42; }
// Registered the way wrappers are, so the served state's convention applies.
void BindSecond(lua_State* L) {
    bound.push_back("second");
    lunex::LuaState& state = *lunex::LuaState::Get(L);
    state.OpenModule();
    state.AddFunction("Answer", lunex::Fn<&Answer>);
    state.CloseModule();
}
void BindThird(lua_State*) { bound.push_back("third"); }

// Maps a registry name to a function that builds its bind list. For an unknown name the nullptr
// becomes an empty std::function, which the server takes as "no such registry".
lunex::ScriptServer::RegistryLookup Lookup() {
    return [](const std::string& name) -> std::function<lunex::ScriptServer::BindList()> {
        if (name == "Reg.A") return [] { return lunex::ScriptServer::BindList{&BindFirst, &BindSecond}; };
        if (name == "Reg.B") return [] { return lunex::ScriptServer::BindList{&BindThird}; };
        return nullptr;
    };
}

class ScriptServerTest : public ::testing::Test {
protected:
    // Time moves only when a test calls player.Step, so frames are under the test's control.
    // Console output is a global setting, so the destructor turns it back on for later tests.
    ScriptServerTest() : clock(std::make_shared<engine::ManualClock>()), player(clock) {
        engine::Debug::SetConsoleEnabled(false);
        bound.clear();
    }
    ~ScriptServerTest() override { engine::Debug::SetConsoleEnabled(true); }
    // The sinks are set before opening so that messages from the start itself are captured. The
    // script reader passed in finds nothing, whatever name it is asked for.
    bool Open(const std::vector<std::string>& registries) {
        server.SetLogSinks([this](const std::string& line) { lines.push_back("info: " + line); },
                           [this](const std::string& line) { lines.push_back("error: " + line); });
        return server.Open([](const std::string&) { return std::nullopt; },
                           [this](const std::string& text) { errors.push_back(text); }, Lookup(), registries);
    }
    // Must stay declared before `player`, which is constructed from it.
    std::shared_ptr<engine::ManualClock> clock;
    engine::Player player;
    lunex::ScriptServer server;
    std::vector<std::string> errors;
    std::vector<std::string> lines;
};

TEST_F(ScriptServerTest, RunsNamedRegistriesInOrderOrFailsClosed) {
    ASSERT_TRUE(Open({"Reg.B", "Reg.A"}));
    // Reg.B was named first, so its bind runs before those of Reg.A: the caller's list sets the
    // order, and within a registry the bind list does.
    EXPECT_EQ(bound, (std::vector<std::string>{"third", "first", "second"}));
    auto r = server.State()->DoChunk("return first", "check");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->AsNumber(), 1);
    // Functions bound through lunex::Fn return a success flag ahead of their result in the served
    // state, so Answer() yields true, 42.
    auto answer = server.State()->DoChunk("local ok, v = Answer() assert(ok == true) return v", "check");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->AsNumber(), 42);
    EXPECT_EQ(lines, (std::vector<std::string>{"info: script state ready"}));
    ASSERT_NE(server.Helper(), nullptr);
    EXPECT_EQ(server.Helper()->GetName(), lunex::ScriptServer::kHelperName);

    bound.clear();
    // Reopens without closing first. Registries run as the list is walked, so both binds of Reg.A
    // have run when the missing name stops the start, and Reg.B is not reached.
    EXPECT_FALSE(Open({"Reg.A", "Reg.Missing", "Reg.B"}));
    EXPECT_EQ(bound, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(server.IsOpen());
    EXPECT_EQ(server.Helper(), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(Contains(errors[0], "Reg.Missing")) << errors[0];
    // Counts the exact line because `lines` still holds the message from the first, successful
    // open.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "error: the script state could not start: no script registry named Reg.Missing"),
              1);
}

TEST_F(ScriptServerTest, TheHelperDrivesWaitsAndReleasesUntilClosed) {
    ASSERT_TRUE(Open({}));
    lunex::LuaState& L = *server.State();
    ASSERT_TRUE(L.DoChunk("steps = 0 coroutine.start(function() while true do coroutine.step() steps = steps + 1 end end)"
                          " keep = function() end",
                          "setup")
                    .has_value());
    lunex::LuaFunctionPtr keep = L.GetFunctionByPath("keep");
    // Only queues the release; the frames stepped below carry it out through the helper.
    L.DeferRelease(keep);
    // Taken while the server is open, so that the helper's destruction can still be observed after
    // Close.
    engine::Ref<engine::SceneObject> helper(server.Helper());
    for (int i = 0; i < 3; ++i) player.Step(0.1);
    EXPECT_EQ(L.PendingReleases(), 0u);
    EXPECT_FALSE(keep->IsAlive());
    auto steps = L.DoChunk("return steps", "steps");
    ASSERT_TRUE(steps.has_value());
    // A lower bound is enough: three frames must resume the coroutine at least twice, whichever
    // frame ends its first wait.
    EXPECT_GE(steps->AsNumber(), 2);

    // The earlier reference is dead, but the script's global still holds the function, so the
    // lookup gives a live one. Closing the state must kill it although it was not disposed.
    lunex::LuaFunctionPtr held = L.GetFunctionByPath("keep");
    server.Close();
    EXPECT_FALSE(helper.IsAlive());
    EXPECT_FALSE(held->IsAlive());
    // The pending wait went with the helper: frames after closing touch nothing.
    for (int i = 0; i < 2; ++i) player.Step(0.1);
    // Closing a closed server has to do nothing and report no error.
    server.Close();
    EXPECT_TRUE(errors.empty());
}

}  // namespace
