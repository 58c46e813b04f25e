// Script components on scene objects, from real scripts through the container's wrapper: creation
// along class ancestry, the engine's lifecycle order, detaching during a pass, physics events and
// the failures.
#include <gtest/gtest.h>

#include "engine/SceneObject.h"
#include "lunex/LuaState.h"
#include "lunex/ObjectModel.h"
#include "startup/LuaComponentContainer.h"
#include "startup/LuaComponentContainerWrap.h"
#include "startup/host/HostTestSupport.h"
#include "support/ScriptTestSupport.h"

namespace {

using Framework::LuaComponentContainer;
using engine::SceneObject;

class LuaComponentContainerTest : public kivtest::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        L.OpenModule();
        kivtest::OpenEngineBaseClasses(L);
        L.OpenModule("Framework");
        Framework_LuaComponentContainerWrap::Register(L);
        Framework_LuaComponentContainer_LuaComponentEntryWrap::Register(L);
        L.CloseModule();
        L.CloseModule();
        // A small class library as games write them, and components that note every event.
        L.DoString(R"(
            C = Framework.LuaComponentContainer
            notes = {}
            function class(name, super)
                local c = { __cname = name, super = super }
                c.__index = c
                if super then setmetatable(c, { __index = super }) end
                function c.New(container) return setmetatable({ container = container }, c) end
                return c
            end
            local events = { 'Awake', 'OnEnable', 'Update', 'OnDisable', 'OnDestroy', 'OnCollisionEnter',
                             'OnTriggerExit', 'OnCollisionStay2D', 'OnTriggerEnter2D' }
            function noting(name, super)
                local c = class(name, super)
                for _, e in ipairs(events) do
                    c[e] = function(self, arg)
                        notes[#notes + 1] = name .. '.' .. e .. (arg and ('(' .. tostring(arg.name or arg) .. ')') or '')
                    end
                end
                return c
            end
            Base = noting('Base')
            Sub = noting('Sub', Base)
            Other = noting('Other')
        )");
        go = SceneObject::Create("hero");
        Global("go", go);
    }
    void TearDown() override {
        engine::Object::DestroyImmediate(go);
        HostTest::TearDown();
    }
    template <class T>
    void Global(const char* name, T* object) {
        kivtest::SetGlobalObject(L, name, object);
    }
    // The events noted since the last call, comma-separated.
    std::string Notes() {
        L.DoString("notesText = table.concat(notes, ',') notes = {}");
        lua_getglobal(L.L(), "notesText");
        std::string out = lua_tostring(L.L(), -1);
        lua_pop(L.L(), 1);
        return out;
    }
    std::string Error(const std::string& code) { return kivtest::ScriptError(L, code); }
    LuaComponentContainer* Container() const { return go->GetComponent<LuaComponentContainer>(); }
    lunex::LuaState L;
    SceneObject* go = nullptr;
};

TEST_F(LuaComponentContainerTest, AddFindsAlongTheAncestryAndCreatesOnlyWhenMissing) {
    ASSERT_EQ(Error(R"(
        local a = C.Add(go, Base)
        assert(C.Add(go, Base) == a)
        local s = C.Add(go, Sub)
        assert(s ~= a and getmetatable(s) == Sub)
        assert(C.Get(go, Base) == a and C.Get(go, Sub) == s)
        assert(C.Get(go):GetLuaComponentName(Sub) == 'Sub')
        assert(C.Get(go, Other) == nil)
        local names = C.Get(go).compNames
        assert(names.Length == 2 and names[0] == 'Base' and names[1] == 'Sub')
        assert(C.Get(go).IsAwakeInvoked)
    )"),
              "");
    EXPECT_EQ(Notes(), "Base.Awake,Base.OnEnable,Sub.Awake,Sub.OnEnable");
    // A component of a subclass found through its parent's name, when it was added first.
    SceneObject* other = SceneObject::Create("other");
    Global("other", other);
    EXPECT_EQ(Error("local s = C.Add(other, Sub) assert(C.Get(other, Base) == s) assert(C.Add(other, Base) == s)"), "");
    // Looking up on an object without a container adds none.
    SceneObject* bare = SceneObject::Create("bare");
    Global("bare", bare);
    EXPECT_EQ(Error("assert(C.Get(bare, Base) == nil) C.Remove(bare, Base)"), "");
    EXPECT_EQ(bare->GetComponent<LuaComponentContainer>(), nullptr);
    engine::Object::DestroyImmediate(other);
    engine::Object::DestroyImmediate(bare);
}

TEST_F(LuaComponentContainerTest, LifecycleFollowsTheEngine) {
    ASSERT_EQ(Error("C.Add(go, Base)"), "");
    Frame();
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(Notes(), "Base.Awake,Base.OnEnable,Base.Update,Base.OnDisable,Base.OnEnable");
    ASSERT_EQ(Error("C.Add(go, Other) C.Remove(go, Other) C.Get(go):RemoveEntry('nothing')"), "");
    EXPECT_EQ(Notes(), "Other.Awake,Other.OnEnable,Other.OnDisable,Other.OnDestroy");
    engine::Object::Destroy(go);
    Frame();
    EXPECT_EQ(Notes(), "Base.Update,Base.OnDisable,Base.OnDestroy");
    go = SceneObject::Create("next");
}

TEST_F(LuaComponentContainerTest, InactiveObjectsAndTheAwakeSwitch) {
    go->SetActive(false);
    ASSERT_EQ(Error("C.Add(go, Base)"), "");
    EXPECT_EQ(Notes(), "Base.Awake");
    go->SetActive(true);
    EXPECT_EQ(Notes(), "Base.OnEnable");

    // With the switch off, Add calls neither; Awake never comes, OnEnable at the next enable.
    SceneObject* quiet = SceneObject::Create("quiet");
    Global("quiet", quiet);
    ASSERT_EQ(Error("local c = C.Get(quiet) c.CanLuaAwakeInvoked = false C.Add(quiet, Other)"), "");
    EXPECT_EQ(Notes(), "");
    quiet->SetActive(false);
    quiet->SetActive(true);
    EXPECT_EQ(Notes(), "Other.OnDisable,Other.OnEnable");
    engine::Object::DestroyImmediate(quiet);
}

TEST_F(LuaComponentContainerTest, ComponentsDetachingDuringAPassGetNoLaterCalls) {
    ASSERT_EQ(Error(R"(
        Quitter = noting('Quitter')
        function Quitter:Update() notes[#notes + 1] = 'Quitter.Update' C.Remove(self.container.sceneObject or go, Quitter) end
        function Base:Update() notes[#notes + 1] = 'Base.Update' C.Add(go, Other) end
        C.Add(go, Quitter) C.Add(go, Base)
    )"),
              "");
    Notes();
    Frame();
    // Quitter leaves in its own Update, Base still runs; Other, added during the pass, waits.
    EXPECT_EQ(Notes(), "Quitter.Update,Quitter.OnDisable,Quitter.OnDestroy,Base.Update,Other.Awake,Other.OnEnable");
    Frame();
    EXPECT_EQ(Notes(), "Base.Update,Other.Update");
}

TEST_F(LuaComponentContainerTest, PhysicsEventsReachTheTables) {
    ASSERT_EQ(Error("C.Add(go, Base)"), "");
    Notes();
    SceneObject* rock = SceneObject::Create("rock");
    LuaComponentContainer* c = Container();
    c->OnCollisionEnter(rock);
    c->OnTriggerExit(rock);
    c->OnCollisionStay2D(nullptr);
    c->OnTriggerEnter2D(rock);
    c->OnTriggerStay(rock);  // Base defines no OnTriggerStay
    EXPECT_EQ(Notes(), "Base.OnCollisionEnter(rock (Engine.SceneObject)),Base.OnTriggerExit(rock (Engine.SceneObject)),"
              "Base.OnCollisionStay2D,Base.OnTriggerEnter2D(rock (Engine.SceneObject))");
    engine::Object::DestroyImmediate(rock);
}

TEST_F(LuaComponentContainerTest, FailuresGiveNullsOrErrorsAndLeaveTheContainerUsable) {
    ASSERT_EQ(Error(R"(
        assert(C.Add(go, { __cname = 'NoNew' }) == nil)
        assert(C.Add(go, { __cname = 'Empty', New = function() end }) == nil)
        local c = C.Get(go)
        assert(c.compNames.Length == 0)
        local e = c:AddEntry('Base', Base.New(c))
        assert(e.compName == 'Base' and c:AddEntry('Base', {}) == nil)
    )"),
              "");
    EXPECT_EQ(Notes(), "");
    ASSERT_EQ(Error(R"(
        Broken = noting('Broken')
        function Broken:Update() error('update failed') end
        C.Add(go, Broken)
    )"),
              "");
    Notes();
    LuaComponentContainer* c = Container();
    EXPECT_THROW(c->Update(), lunex::ScriptException);
    EXPECT_THROW(c->Update(), lunex::ScriptException);  // the scratch list was emptied: same pass again
    EXPECT_EQ(Notes(), "Base.Update,Base.Update");

    // A "super" cycle that does not lead back to the component ends with an error, not a hang.
    std::string error = Error(R"(
        local A, B = { __cname = 'A' }, { __cname = 'B' }
        A.super, B.super = B, A
        local comp = setmetatable({}, { __index = { __cname = 'Comp', super = A } })
        C.Get(go):AddEntry('Comp', comp)
        C.Get(go, { __cname = 'Missing' })
    )");
    EXPECT_NE(error.find("does not end"), std::string::npos) << error;
}

}  // namespace

namespace {

// The host disposes the state at quit, before the engine tears the objects down: the container's
// last passes then call nothing and raise nothing.
TEST_F(LuaComponentContainerTest, PassesAfterTheStateIsGoneCallNothing) {
    ASSERT_EQ(Error("C.Add(go, Base)"), "");
    LuaComponentContainer* c = Container();
    L.Dispose();
    EXPECT_NO_THROW(c->Update());
    engine::Object::DestroyImmediate(go);
    go = SceneObject::Create("next");
    EXPECT_EQ(log->Count(engine::LogType::Exception), 0);
}

}  // namespace
