// The module's own script state beside the game's: the true-first convention over its three
// registries, callback arguments and typed events, the string map and list, its hooks, a closed
// state, and a drag driven by a module chunk that lands in the day's log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>

#include "ActivityTestSupport.h"
#include "activity/DraggableButton.h"
#include "activity/LocalDirectoryHelper.h"
#include "activity/Logger.h"
#include "activity/ModuleScriptServer.h"
#include "activity/TessalySettings.h"
#include "engine/Application.h"
#include "engine/ui/InputField.h"
#include "engine/WallClock.h"
#include "lunex/DebugLog.h"
#include "support/TempDir.h"
#include "support/UiScriptScenario.h"

namespace {

namespace fs = std::filesystem;
using namespace com::quorrel::tessaly;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Holds two script states side by side: M, the module's own, opened through the server, and the
// game's, reached through ui->state(). Engine objects are pushed into M as globals so that chunks
// can work on them, and script errors collect in errors.
class ModuleScript : public ::testing::Test {
protected:
    // The module's static state is reset first so that nothing carries over from an earlier test.
    // The scripts map is filled before the server opens, since the loader reads from it.
    ModuleScript() {
        activity_test::ResetActivityModule();
        ui = std::make_unique<kivtest::UiScriptScenario>();
        engine::Application::SetPersistentDataPath(dir.str() + "/persistent");
        scripts["lib/util"] = "return {v = 7}";
        const bool opened = OpenModuleScriptServer(
            server,
            [this](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
                // Names arrive with slashes: require('lib.util') looks for "lib/util". An empty
                // optional tells the state that there is no such module, which becomes the "not
                // found" error in the script.
                auto it = scripts.find(name);
                if (it == scripts.end()) return std::nullopt;
                return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
            },
            [this](const std::string& text) { errors.push_back(text); });
        // EXPECT is used because ASSERT cannot be used in a constructor.
        EXPECT_TRUE(opened) << (errors.empty() ? "" : errors.back());
        M = server.State();
        lua_State* L = M->L();
        lunex::PushObject(L, ui->canvasObject);
        lua_setglobal(L, "canvas");
        // The scenario travels as a bare pointer in the closure's upvalue, which the script state
        // does not own. The scenario must therefore live for as long as a chunk can call
        // StepUntilIdle.
        lua_pushlightuserdata(L, ui.get());
        lua_pushcclosure(L, &StepUntilIdle, 1);
        lua_setglobal(L, "StepUntilIdle");
        lua_pushcfunction(L, &Drag);
        lua_setglobal(L, "Drag");
    }
    ~ModuleScript() override {
        // The state closes before the scenario goes, because its globals and the StepUntilIdle
        // closure refer to objects the scenario holds.
        server.Close();
        ui.reset();
        activity_test::ResetActivityModule();
    }

    // Runs a chunk in the module state: "" when it ran, else the error text the hook received.
    std::string Run(const std::string& code) {
        // The count taken before the run keeps an older error from being returned as this chunk's
        // own. An error inside a listener does not fail the chunk that set it off, so Run returns
        // "" and such tests look at errors.back() instead.
        const std::size_t before = errors.size();
        if (M->DoChunk(code, "=test").has_value()) return "";
        return errors.size() > before ? errors.back() : "(no error text)";
    }
    // Every result of an expression list in a state, counted and joined: "n:v1,v2,...".
    static std::string Results(lunex::LuaState& S, const std::string& exprs) {
        // The game state may have no com table, hence the guard on T. select('#', ...) counts nils
        // as well, and each value goes through tostring because table.concat does not accept
        // booleans or nil. For example, true and nil come out as "2:true,nil".
        const std::string code = "local T = com and com.quorrel.tessaly"
                                 " local function pack(...) local t = {n = select('#', ...), ...}"
                                 " for i = 1, t.n do t[i] = tostring(t[i]) end return t end"
                                 " local t = pack(" + exprs + ") return t.n .. ':' .. table.concat(t, ',', 1, t.n)";
        auto r = S.DoChunk(code, "=results");
        return r ? r->AsString() : "(failed)";
    }

    static int StepUntilIdle(lua_State* L) {
        static_cast<kivtest::UiScriptScenario*>(lua_touserdata(L, lua_upvalueindex(1)))->StepUntilIdle();
        return 0;
    }
    // Drag(x1, y1, x2, y2, frames): an injected drag between two screen points.
    static int Drag(lua_State* L) {
        auto at = [L](int i) { return static_cast<float>(lua_tonumber(L, i)); };
        // This queues the input and returns. The frames that carry out the drag are run by
        // StepUntilIdle, so a chunk has to call both.
        engine::InputInjector::Drag({at(1), at(2)}, {at(3), at(4)}, static_cast<int>(lua_tointeger(L, 5)));
        return 0;
    }

    // Declared first and so destroyed last, after everything that might use a path inside it.
    kivtest::TempDir dir;
    std::unique_ptr<kivtest::UiScriptScenario> ui;
    // Module sources by slash-separated name, as the loader receives them.
    std::map<std::string, std::string> scripts;
    // Error texts from the state's hook, oldest first.
    std::vector<std::string> errors;
    lunex::ScriptServer server;
    // Belongs to server and must not be used after server.Close().
    lunex::LuaState* M = nullptr;
};

TEST_F(ModuleScript, MembersReturnTrueFirstWhileTheGameStateKeepsItsConvention) {
    // Constructors too: the object comes second.
    ASSERT_EQ(Run("local ok ok, go = Engine.SceneObject.New('a')"
                  " ok, list = System.Collections.Generic.List_string.New()"
                  " ok, map = System.Collections.Generic.Dictionary_string_string.New()"),
              "");
    struct Case {
        const char* exprs;
        const char* results;
    };
    // The objects come from the chunk above as globals. Methods and constructors give true first,
    // while property reads and constants give just their value, so the three Logger constants
    // count as three.
    const Case cases[] = {
        {"go:SetActive(false)", "1:true"},
        {"go:CompareTag('Untagged')", "2:true,true"},
        {"go.name, go.activeSelf", "2:a,false"},  // property reads keep one value
        {"type(select(2, Engine.SceneObject.New('b')))", "1:userdata"},
        {"T.Logger.LogWarning('w')", "1:true"},
        {"T.Logger.ERROR, T.Logger.DEBUG, T.Logger.LogLevel", "3:0,3,0"},
        {"System.Object.ReferenceEquals(go, go)", "2:true,true"},
        {"System.Object.ReferenceEquals(go, go.transform.sceneObject)", "2:true,true"},
        {"System.Object.ReferenceEquals(go, nil)", "2:true,false"},
        {"tostring(select(2, LunexUtil.CreateSentry('panel')))", "1:[LuaSentry]: panel"},
    };
    for (const Case& c : cases) EXPECT_EQ(Results(*M, c.exprs), c.results) << c.exprs;
    // The same calls in the game's state return their bare results: one value for CompareTag and
    // none for SetActive. The module's convention must not leak into it.
    EXPECT_EQ(Results(ui->state(), "Engine.SceneObject.New('g'):CompareTag('Untagged')"), "1:true");
    EXPECT_EQ(Results(ui->state(), "Engine.SceneObject.New('g'):SetActive(true)"), "0:");

    // Here the second member holds a piece of the expected error text. The list is empty, so 0 is
    // the one valid place to insert and index 1 is already out of range.
    const Case failures[] = {
        {"go:SetActive('x')", "SetActive"},
        {"list:RemoveAt(3)", "out of range"},
        {"list:Insert(1, 'x')", "out of range"},
        {"map:get_Item('none')", "none"},
        {"list:Find(5)", "expect valid Delegate"},
        {"list:Find(nil)", "Find needs a function"},
    };
    for (const Case& c : failures) {
        const std::string error = Run(c.exprs);
        EXPECT_TRUE(Contains(error, c.results)) << c.exprs << ": " << error;
    }
    // Neither the successful nor the failing calls may leave a value behind on the state's stack.
    EXPECT_EQ(M->GetTop(), 0);
}

TEST_F(ModuleScript, TheStringListAndMapMembers) {
    ASSERT_EQ(Run("list = select(2, System.Collections.Generic.List_string.New())"
                  " for _, s in ipairs({'pear', 'fig', 'apple', 'kiwi'}) do list:Add(s) end"
                  " map = select(2, System.Collections.Generic.Dictionary_string_string.New())"
                  " map:Add('k', 'v') map:set_Item('k2', 'w')"
                  " byLength = function(a, b) return #a - #b end"),
              "");
    struct Case {
        const char* exprs;
        const char* results;
    };
    // The rows run in order on one list and build on each other. Sorting by length gives fig,
    // pear, kiwi, apple, with pear still ahead of kiwi. Plain sorting gives apple, fig, kiwi,
    // pear, where 'lime' would go in at index 3, so the search answers with the complement, -4.
    // RemoveAll drops kiwi and pear, and Insert brings the count back to 3.
    const Case cases[] = {
        {"list[0], list.Count, list:IndexOf('fig')", "4:pear,4,true,1"},
        {"list:Find(function(s) return s:sub(1, 1) == 'a' end)", "2:true,apple"},
        {"list:Find(function() return false end)", "2:true,nil"},
        {"list:FindLastIndex(function(s) return #s == 4 end)", "2:true,3"},
        {"list:TrueForAll(function(s) return #s >= 3 end)", "2:true,true"},
        {"select(2, list:GetRange(1, 2))[1]", "1:apple"},
        {"list:Sort(byLength)", "1:true"},
        {"list[0], list[1], list[2], list[3]", "4:fig,pear,kiwi,apple"},  // stable
        {"list:Sort()", "1:true"},
        {"list[0], list[3], select(2, list:BinarySearch('kiwi')), list:BinarySearch('lime')", "5:apple,pear,2,true,-4"},
        {"list:RemoveAll(function(s) return #s == 4 end)", "2:true,2"},
        {"list:Insert(0, 'date'), list.Count, list:LastIndexOf('date')", "4:true,3,true,0"},
        {"map:TryGetValue('k', nil)", "3:true,true,v"},
        {"map:TryGetValue('x', nil)", "3:true,false,"},
        {"map.Count, map.Keys[1], map.Values[0], map:get_Item('k2')", "5:2,k2,v,true,w"},
        {"select(2, map:ContainsValue('w')), select(2, map:Remove('k')), map.Count", "3:true,true,1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Results(*M, c.exprs), c.results) << c.exprs;

    // A failing comparison is reported and loses nothing.
    ASSERT_EQ(Run("list:Sort(function(a, b) error('no order') end)"), "");
    EXPECT_TRUE(Contains(errors.back(), "no order")) << errors.back();
    // The three entries are date, apple and fig. A comparison that raises must not cost the list
    // an element.
    EXPECT_EQ(Results(*M, "list.Count"), "1:3");
}

TEST_F(ModuleScript, ListenersAreOneCallbackPerFunction) {
    auto* rect = ui->Image("Handle", {50, 50});
    auto* button = ui->Add<DraggableButton>(rect);
    lunex::PushObject(M->L(), button);
    lua_setglobal(M->L(), "button");
    ASSERT_EQ(Run("n = 0 f = function(step) n = n + step.x end"
                  " ev = select(2, com.quorrel.tessaly.DraggableButton.DragEvent.New())"),
              "");
    struct Case {
        const char* code;
        int listeners;  // the button's run-time listeners afterwards
        double n;       // after one Invoke with a step of 1
    };
    // Listeners carry over from row to row while n starts at 0 each time. Two additions of f make
    // two separate listeners, '-=' removes one of them, and 'x' removes the other. The last row
    // gives the button the script's own event object, where two additions and one removal leave
    // one.
    const Case cases[] = {
        {"button.onDrag = {'+=', f} button.onDrag = {'+=', f}", 2, 2},
        {"button.onDrag = {'-=', f}", 1, 1},
        {"button.onDrag = {'x', f}", 0, 0},  // any other first element removes
        {"button.onDrag = f", 1, 1},         // a function sets: the run-time listeners become f
        {"button.onDrag = {'+=', nil}", 1, 1},
        {"button.onDrag = nil", 0, 0},
        {"button.onDrag = ev ev:AddListener(f) ev:AddListener(f) ev:RemoveListener(f)", 1, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run("n = 0 " + std::string(c.code)), "") << c.code;
        EXPECT_EQ(button->onDrag().GetRuntimeListenerCount(), c.listeners) << c.code;
        // Each registered f adds step.x, so a step of 1 makes n equal to the number of listeners
        // that ran.
        button->onDrag().Invoke({1, 0});
        // The cast makes to_string give "2" rather than "2.000000", which is how Lua prints the
        // number.
        EXPECT_EQ(Results(*M, "n"), "1:" + std::to_string(static_cast<int>(c.n))) << c.code;
    }
    // Values that are neither a function, a table nor nil must raise. The check at the end of the
    // test also shows that these attempts changed no listener.
    for (const char* bad : {"button.onDrag = 5", "button.onDrag = 'f'", "ev:AddListener(true)"}) {
        EXPECT_TRUE(Contains(Run(bad), "expect valid Delegate")) << bad;
    }
    // A listener's error goes to the hook; the others still run.
    ASSERT_EQ(Run("n = 0 ev:AddListener(function() error('bad listener') end) ev:AddListener(f)"
                  " ev:Invoke(Vector2.New(5, 0))"),
              "");
    EXPECT_TRUE(Contains(errors.back(), "bad listener")) << errors.back();
    // ev kept one f from the last row and has just gained another, so a step of 5 is added twice.
    // The failing listener between them does not stop the second.
    EXPECT_EQ(Results(*M, "n"), "1:10");
}

TEST_F(ModuleScript, EngineMembersTakeTheModulesCallbacks) {
    auto* button = ui->Add<engine::Button>(ui->Image("Ok", {50, 50}));
    auto* field = ui->Add<engine::InputField>(ui->Image("Field", {200, 50}));
    lua_State* L = M->L();
    lunex::PushObject(L, button);
    lua_setglobal(L, "button");
    lunex::PushObject(L, field);
    lua_setglobal(L, "field");
    ASSERT_EQ(Run("clicks = 0 click = function() clicks = clicks + 1 end"
                  " button.onClick:AddListener(click) button.onClick:AddListener(function() error('bad click') end)"
                  " field.onValidateInput = {'+=', function(text, index, c)"
                  "   if c == 63 then error('no questions') end"
                  "   if c == 33 then return 0 end return c - 32 end}"),
              "");
    // The counting listener runs and the next one raises. The error reaches the hook and does not
    // escape from Invoke.
    button->onClick().Invoke();
    EXPECT_EQ(Results(*M, "clicks"), "1:1");
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(Contains(errors.back(), "bad click")) << errors.back();
    ASSERT_EQ(Run("button.onClick:RemoveListener(click)"), "");
    // Removal works by passing the same function again. The failing listener is still attached,
    // but the counter stays at 1.
    button->onClick().Invoke();
    EXPECT_EQ(Results(*M, "clicks"), "1:1");

    // The validator sees each character as its code and returns the one to insert: 'a' is 97 and
    // becomes 65, 'A'. Returning 0 for '!' drops it, and '?' is dropped as well because its call
    // raises, so ABCD remains.
    field->Append("ab!c?d");
    EXPECT_EQ(field->text(), "ABCD");
    EXPECT_TRUE(Contains(errors.back(), "no questions")) << errors.back();
    ASSERT_EQ(Run("field.onValidateInput = nil"), "");
    EXPECT_FALSE(field->hasValidator());
}

TEST_F(ModuleScript, ChunksRequireAndCallsGoThroughTheHooks) {
    auto r = M->DoChunk("Common = {CommandFromGame = function(s) return s .. '!' end} return require('lib.util').v", "c");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->AsNumber(), 7);
    // A failed require makes the whole chunk return an empty optional, and the reason goes to the
    // error hook.
    EXPECT_FALSE(M->DoChunk("require('lib.missing')", "c").has_value());
    EXPECT_TRUE(Contains(errors.back(), "module 'lib.missing' not found")) << errors.back();
    // The path is followed through the global table Common to its member. The caller holds a
    // reference to the function and gives it back with Dispose; the answer remains usable after
    // that.
    lunex::LuaFunctionPtr fn = M->GetFunctionByPath("Common.CommandFromGame");
    ASSERT_TRUE(fn);
    auto answer = M->CallFunction(fn, {lunex::Value(std::string("hi"))});
    fn->Dispose();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->AsString(), "hi!");

    // The server's own lines go to the module log.
    std::vector<std::pair<int, std::string>> heard;
    // The handler writes into a local vector, so it is cleared straight after Close, before the
    // checks and before heard goes out of scope.
    Logger::HandleLog = [&](const std::string& message, const std::string&, int level) { heard.emplace_back(level, message); };
    server.Close();
    Logger::HandleLog = nullptr;
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::pair<int, std::string>{Logger::DEBUG, "script state closed"}));
}

TEST_F(ModuleScript, AClosedStateLeavesItsCallbacksReleased) {
    auto* button = ui->Add<DraggableButton>(ui->Image("Handle", {50, 50}));
    lunex::PushObject(M->L(), button);
    lua_setglobal(M->L(), "button");
    ASSERT_EQ(Run("button.onDrag = {'+=', function() end}"
                  " com.quorrel.tessaly.Logger.HandleLog = function() error('hook') end"),
              "");
    // Taken before closing, so the comparison below covers just what happens once the state is
    // gone.
    const std::size_t reported = errors.size();
    server.Close();
    std::vector<std::string> debug;
    lunex::DebugLog::SetSink([&](lunex::LogLevel, std::string_view line) { debug.emplace_back(line); });
    // The listener and the log handler both lead into the closed state. Neither may run or reach
    // the error hook; each leaves one line in the debug log, which accounts for the two lines
    // expected.
    button->onDrag().Invoke({1, 1});
    Logger::LogError("after close");
    lunex::DebugLog::SetSink(nullptr);
    EXPECT_EQ(errors.size(), reported);
    EXPECT_EQ(debug.size(), 2u);
    // The released callback still occupies its place: closing the state does not remove listeners
    // from the button.
    EXPECT_EQ(button->onDrag().GetRuntimeListenerCount(), 1);
}

TEST_F(ModuleScript, AModuleChunkDragsAnImageAndLogsToTheDaysFile) {
    engine::WallClock::SetManual(1777931999500, 120);  // 2026-05-04 23:59:59.500 local
    TessalySettings::IsProductEnvironment = false;
    LocalDirectoryHelper::CreateIfNotExists();
    engine::SceneObject::Create("TessalySceneNode")->AddComponent<LogHook>();

    auto* panel = ui->Rect("Panel", {400, 400});
    panel->SetLocalScale({2, 2, 1});  // one panel unit is two pixels
    auto* handle = ui->Image("Handle", {50, 50}, {}, panel);
    auto* button = ui->Add<DraggableButton>(handle);
    // Starts at -100 so that its final place shows the drag added to an existing position instead
    // of replacing it.
    auto* avatar = ui->Image("Avatar", {20, 20}, {-100, 0}, panel);
    engine::Vector2 total{};
    // A native listener sums the same steps that the script receives. The script's '+=' adds its
    // function beside this one, and the two results are compared at the end.
    button->onDrag().AddListener([&](engine::Vector2 step) { total = total + step; });
    ui->Step();
    lua_State* L = M->L();
    lunex::PushObject(L, button);
    lua_setglobal(L, "button");
    lunex::PushObject(L, avatar);
    lua_setglobal(L, "avatar");
    // Measured before the drag because it serves twice: as the point where the drag starts and as
    // the place the button must still occupy afterwards.
    const engine::Vector2 c = ui->ScreenCenter(*handle);
    // The chunk drives the whole drag itself: it attaches listeners, queues the input, steps until
    // it is done and then checks what it saw. A failed assert turns up as text returned by Run.
    // The click count must stay 0, so a drag does not end as a click.
    const std::string code = "local T = com.quorrel.tessaly"
                             " local clicks, steps = 0, 0"
                             " button.onClick:AddListener(function() clicks = clicks + 1 end)"
                             " button.onDrag = {'+=', function(step)"
                             "   steps = steps + 1 avatar.anchoredPosition = avatar.anchoredPosition + step end}"
                             " Drag(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                             std::to_string(c.x + 80) + ", " + std::to_string(c.y + 40) + ", 4)"
                             " StepUntilIdle()"
                             " assert(steps >= 1, 'no drag steps')"
                             " assert(clicks == 0, 'a click during the drag fired')"
                             " local p = avatar.anchoredPosition"
                             " T.Logger.LogError(string.format('dragged %d steps to %.1f %.1f', steps, p.x, p.y))";
    ASSERT_EQ(Run(code), "");
    // Only the direction is required here, not the full 80 by 40 pixels; the exact distance is
    // checked through the avatar, which must have moved by the same total.
    EXPECT_GT(total.x, 0);
    EXPECT_GT(total.y, 0);
    EXPECT_NEAR(avatar->anchoredPosition().x, -100 + total.x, 1e-3);
    EXPECT_NEAR(avatar->anchoredPosition().y, total.y, 1e-3);
    EXPECT_EQ(ui->ScreenCenter(*handle), c);  // the button never moves itself

    // The file is named after the local day of the manual clock. Binary mode keeps line ends as
    // they were written, since the checks below include the newline.
    std::ifstream in(LocalDirectoryHelper::GetLogFolderPath() + "/log-2026-05-04.log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The leading 0 is the value of Logger::ERROR, the level the script logged at.
    EXPECT_TRUE(Contains(text, "0  2026-05-04 23:59:59:500\n")) << text;
    EXPECT_TRUE(Contains(text, "dragged ")) << text;
    char position[48];
    // Uses the script's own number format on the natively summed total, so the logged position
    // must agree with it to one decimal.
    std::snprintf(position, sizeof position, "to %.1f %.1f\n", -100 + total.x, total.y);
    EXPECT_TRUE(Contains(text, position)) << text;
    // The manual clock is shared by the process and would otherwise stay in force for the tests
    // that follow.
    engine::WallClock::Real();
}

}  // namespace
