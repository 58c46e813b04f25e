/*
 * Tests the bridge between the game and static Java methods against a registry of fake Java
 * classes. Calls go from C++ or Lua through the bridge to a registered lambda, and the result or
 * the Java exception comes back the same way. Messages travel the other way, from Java through the
 * scene object to a Lua handler. The fixture sets up registry, bridge object and Lua state anew
 * for each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CLogger.h"
#include "core/NativeMgr.h"
#include "core/NativeMgrWrap.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "lunex/LuaState.h"
#include "sdk/JavaRegistry.h"
#include "support/ScriptTestSupport.h"

using Framework::NativeMgr;

namespace {

// The Lua scripts below spell this name out, so a change here has to be made there too.
constexpr const char* kTools = "com.example.game.Tools";

class NativeMgrTest : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::persistentDataPath();
        Framework::CLogger::ResetForTesting();
        sdk::JavaRegistry::Reset();
        // The lambda's return type sets the kind of the Java method, and a call must ask for that
        // same kind: "length" returns int32_t, so asking it for a string fails.
        sdk::JavaRegistry::Register(kTools, "echo", [](const std::string& p) { return std::string("echo:") + p; });
        // An empty optional plays the part of a Java null; C++ callers get nullopt and scripts get
        // nil.
        sdk::JavaRegistry::Register(kTools, "nothing", [](const std::string&) { return std::optional<std::string>(); });
        sdk::JavaRegistry::Register(kTools, "length", [](const std::string& p) { return static_cast<int32_t>(p.size()); });
        sdk::JavaRegistry::Register(kTools, "isEmpty", [](const std::string& p) { return p.empty(); });
        // 2^40 does not fit in 32 bits, so a long cut down to an int on the way would show.
        sdk::JavaRegistry::Register(kTools, "freeBytes", [](const std::string&) { return int64_t{1} << 40; });
        sdk::JavaRegistry::Register(kTools, "ratio", [](const std::string&) { return 0.25f; });
        sdk::JavaRegistry::Register(kTools, "ping", [this](const std::string& p) { pinged.push_back(p); });
        sdk::JavaRegistry::Register(kTools, "boom", [](const std::string&) -> int32_t {
            throw sdk::JavaException("java.lang.IllegalStateException", "no storage");
        });
        bridgeObject = engine::SceneObject::Create("NativeBridge");
        bridge = bridgeObject->AddComponent<NativeMgr>();

        L = std::make_unique<lunex::LuaState>();
        kivtest::RegisterInFramework(*L, &Framework_SingletonScenelet_Framework_NativeMgrWrap::Register,
                                     &Framework_NativeMgrWrap::Register);
    }
    void TearDown() override {
        // Takes things down in the reverse order of SetUp. The Lua state goes while the bridge its
        // scripts refer to still exists, and the registry is emptied before the fixture captured
        // by "ping" is gone.
        L.reset();
        engine::Object::DestroyImmediate(bridgeObject);
        sdk::JavaRegistry::Reset();
        Framework::CLogger::ResetForTesting();
        EngineTest::TearDown();
    }
    std::string Lua(const std::string& expr) { return kivtest::ScriptText(*L, expr); }

    std::vector<std::string> pinged;
    engine::SceneObject* bridgeObject = nullptr;
    NativeMgr* bridge = nullptr;
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(NativeMgrTest, EachResultKindPassesTheOneStringThrough) {
    ASSERT_EQ(NativeMgr::Instance(), bridge);
    EXPECT_EQ(bridge->CallStaticString(kTools, "echo", "{}"), "echo:{}");
    EXPECT_EQ(bridge->CallStaticString(kTools, "nothing", "{}"), std::nullopt);
    EXPECT_EQ(bridge->CallStaticInt(kTools, "length", ""), 0);
    EXPECT_EQ(bridge->CallStaticInt(kTools, "length", "{}"), 2);
    EXPECT_TRUE(bridge->CallStaticBool(kTools, "isEmpty", ""));
    EXPECT_EQ(bridge->CallStaticLong(kTools, "freeBytes", "{}"), int64_t{1} << 40);
    EXPECT_EQ(bridge->CallStaticFloat(kTools, "ratio", "{}"), 0.25f);
    bridge->CallStatic(kTools, "ping", R"({"key":"channel"})");
    EXPECT_EQ(pinged, std::vector<std::string>{R"({"key":"channel"})"});
    const auto calls = sdk::JavaRegistry::Calls();
    // One entry for each of the eight calls above, in call order. Entry 2 is the first "length"
    // call and shows that an empty string is still handed over as the argument.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[2].param, "");
    EXPECT_EQ(calls[2].kind, sdk::JavaKind::Int);
}

TEST_F(NativeMgrTest, PlainFormsRaiseJavaFailuresAndDefaultFormsAnswerTheDefault) {
    EXPECT_THROW(bridge->CallStaticInt(kTools, "missing", "{}"), sdk::JavaException);
    EXPECT_THROW(bridge->CallStaticInt("com.example.Missing", "length", "{}"), sdk::JavaException);
    EXPECT_THROW(bridge->CallStaticString(kTools, "length", "{}"), sdk::JavaException) << "the kind is part of the method";
    EXPECT_THROW(bridge->CallStaticInt(kTools, "boom", "{}"), sdk::JavaException);

    EXPECT_EQ(bridge->CallStaticIntDefault(kTools, "boom", "{}", -1), -1);
    EXPECT_EQ(bridge->CallStaticLongDefault(kTools, "missing", "{}", -1), -1);
    EXPECT_EQ(bridge->CallStaticBoolDefault(kTools, "missing", "{}", true), true);
    EXPECT_EQ(bridge->CallStaticFloatDefault(kTools, "missing", "{}", 1.5f), 1.5f);
    EXPECT_EQ(bridge->CallStaticStringDefault(kTools, "missing", "{}", std::string("none")), "none");
    // One line for each of the five default answers. The plain "boom" call above raised its
    // exception without logging, so "no storage" appears just once, from the default form.
    EXPECT_EQ(log->Count(engine::LogType::Error, "answering the default"), 5);
    EXPECT_EQ(log->Count(engine::LogType::Error, "no storage"), 1);

    // A working call answers Java's value, also when it equals nothing like the default.
    EXPECT_EQ(bridge->CallStaticLongDefault(kTools, "freeBytes", "{}", -1), int64_t{1} << 40);
    // A null from a working method is a result and not a failure, so the default "none" is not
    // used and the count of log lines stays at 5.
    EXPECT_EQ(bridge->CallStaticStringDefault(kTools, "nothing", "{}", std::string("none")), std::nullopt);
    EXPECT_EQ(log->Count(engine::LogType::Error, "answering the default"), 5);
}

TEST_F(NativeMgrTest, HandleNativeDeliversToTheScriptHandler) {
    // The handler can be set alone or with a table, which is then passed as its first argument.
    // Messages that arrive with no handler set, before the first SetCallback or after
    // SetCallback(nil), are dropped without an error.
    L->DoString(R"(
        got = {}
        bridge = Framework.NativeMgr.Instance
        bridge:HandleNative("before any callback")
        bridge:SetCallback(function(msg) got[#got + 1] = "plain:" .. msg end)
        bridge:HandleNative("one")
        bridge:SetCallback(function(self, msg) got[#got + 1] = self.name .. ":" .. msg end, { name = "table" })
        bridge:HandleNative("two")
        bridge:SetCallback(nil)
        bridge:HandleNative("after clearing")
    )");
    EXPECT_EQ(Lua("table.concat(got, ',')"), "plain:one,table:two");

    // Java's messages arrive through the scene-object message path on the next frame.
    L->DoString(R"(bridge:SetCallback(function(msg) got[#got + 1] = "java:" .. msg end))");
    // The message finds its target by object name, so "NativeBridge" must match the name given in
    // SetUp. It is delivered during Frame, not inside this call.
    sdk::JavaRegistry::SendMessageToScene("NativeBridge", NativeMgr::HandleNativeMessage, R"({"event":"paid"})");
    Frame();
    // Index 3, because "one" and "two" filled the first two places and the dropped messages added
    // nothing.
    EXPECT_EQ(Lua("got[3]"), R"(java:{"event":"paid"})");

    // A handler's error reaches the caller of HandleNative.
    L->DoString(R"(bridge:SetCallback(function(msg) error("bad message " .. msg) end))");
    EXPECT_THROW(bridge->HandleNative("x"), lunex::ScriptException);
}

TEST_F(NativeMgrTest, ScriptsCallTheJavaClass) {
    // The results are globals on purpose: a local would be gone when the chunk ends, and Lua()
    // could not read it afterwards.
    L->DoString(R"(
        local bridge = Framework.NativeMgr.Instance
        s = bridge:CallStaticString("com.example.game.Tools", "echo", "{}")
        n = bridge:CallStaticInt("com.example.game.Tools", "length", "abc")
        d = bridge:CallStaticIntDefault("com.example.game.Tools", "boom", "{}", -1)
        nothing = bridge:CallStaticString("com.example.game.Tools", "nothing", "{}")
        exists = Framework.NativeMgr.Exists
    )");
    EXPECT_EQ(Lua("s"), "echo:{}");
    EXPECT_EQ(Lua("n"), "3");
    EXPECT_EQ(Lua("d"), "-1");
    EXPECT_EQ(Lua("nothing"), "nil");
    EXPECT_EQ(Lua("exists"), "true");
    try {
        // With the plain form a Java failure becomes a script error, and its text keeps the Java
        // class name so that the cause can be told from Lua.
        L->DoString(R"(Framework.NativeMgr.Instance:CallStaticInt("com.example.game.Tools", "missing", "{}"))");
        FAIL() << "no script error";
    } catch (const lunex::ScriptException& e) {
        EXPECT_NE(std::string(e.what()).find("java.lang.NoSuchMethodError"), std::string::npos) << e.what();
    }
    EXPECT_THROW(L->DoString(R"(Framework.NativeMgr.Instance:CallStaticInt("a", "b"))"), lunex::ScriptException);
}

}  // namespace
