// The late-update component against real script functions in a bound state, and the editor's
// mouse viewer driven by injected mouse input, for a camera and for a plain object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "bindings/BindingsTestSupport.h"
#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "support/ScriptTestSupport.h"
#include "world/LateUpdateComp.h"
#include "world/MouseOrbit_ForEditor.h"

namespace {

using engine::InputEvent;
using engine::InputInjector;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

void ExpectNear(Vector3 a, Vector3 b, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

// Counts its updates in the script state, so that a late handler can see how many ran before it.
class UpdateCounter : public engine::Component {
    KIV_TYPE(UpdateCounter, engine::Component, "Test.UpdateCounter")
    lunex::LuaState* L = nullptr;
    void Update() override { L->DoString("updates = updates + 1"); }
};

class LateUpdates : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        L = bindings_test::NewBoundState();
        L->DoString("updates = 0; seen = {}; plain = 0");
    }
    void TearDown() override {
        EngineTest::TearDown();
        L.reset();
    }
    std::string Eval(const std::string& expr) { return kivtest::ScriptText(*L, expr); }
    LateUpdateComp* Late(SceneObject* go) {
        go->AddComponent<UpdateCounter>()->L = L.get();
        auto* late = go->AddComponent<LateUpdateComp>();
        // Added after the late component: it still updates before the late call.
        go->AddComponent<UpdateCounter>()->L = L.get();
        return late;
    }
    std::unique_ptr<lunex::LuaState> L;
};

TEST_F(LateUpdates, TheHandlerRunsAfterEveryUpdateOfItsFrame) {
    LateUpdateComp* late = Late(SceneObject::Create("late"));
    Frame();  // nothing registered: nothing happens
    L->DoString("counter = {n = 0}");
    late->RegisterLateUpdate(nullptr, nullptr);  // no function: nothing to call
    EXPECT_EQ(late->luaHandlerEntry, nullptr);
    L->DoString("function withTable(self) self.n = self.n + 1; seen[#seen + 1] = updates end");
    late->RegisterLateUpdate(L->GetGlobalFunction("withTable"), L->GetGlobalTable("counter"));
    Frames(2);
    EXPECT_EQ(Eval("counter.n"), "2");
    EXPECT_EQ(Eval("table.concat(seen, ',')"), "4,6");

    L->DoString("function noTable(...) plain = plain + 1; args = select('#', ...) end");
    late->RegisterLateUpdate(L->GetGlobalFunction("noTable"), nullptr);
    Frame();
    EXPECT_EQ(Eval("plain .. ' ' .. args .. ' ' .. counter.n"), "1 0 2");
    late->Unregister();
    Frame();
    EXPECT_EQ(Eval("plain"), "1");
    late->RegisterLateUpdate(L->GetGlobalFunction("noTable"), nullptr);
    engine::Object::Destroy(late);
    Frames(2);
    const std::string after = Eval("plain");
    Frame();
    EXPECT_EQ(Eval("plain"), after);
}

TEST_F(LateUpdates, ScriptsRegisterThroughTheWrapper) {
    L->DoString(R"(
        go = Engine.SceneObject.New("late")
        late = go:AddComponent("LateUpdateComp")
        frames = 0
        late:RegisterLateUpdate(function() frames = frames + 1 end)
        box = {n = 0}
        other = go:AddComponent("LateUpdateComp")
        other:RegisterLateUpdate(function(self) self.n = self.n + 1 end, box)
    )");
    Frames(3);
    EXPECT_EQ(Eval("frames .. ' ' .. box.n"), "3 3");
    L->DoString("late:Unregister()");
    Frame();
    EXPECT_EQ(Eval("frames .. ' ' .. box.n .. ' ' .. tostring(late == go:GetComponent('LateUpdateComp'))"), "3 4 true");
    EXPECT_NE(kivtest::ScriptError(*L, "late:RegisterLateUpdate(1, 2, 3)").find("invalid arguments to method: LateUpdateComp.RegisterLateUpdate"),
              std::string::npos);
}

// Mouse input one event a frame, with the viewer reading it in that frame's update.
class Orbit : public kivtest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Input::Reset();
    }
    void TearDown() override {
        engine::Input::Reset();
        EngineTest::TearDown();
    }
    Framework::MouseOrbit_ForEditor* Viewer(bool camera, Vector3 position, Vector3 euler = {}) {
        SceneObject* go = SceneObject::Create(camera ? "camera" : "model");
        if (camera) go->AddComponent<engine::Camera>();
        go->transform().SetPosition(position);
        go->transform().SetEulerAngles(euler);
        auto* viewer = go->AddComponent<Framework::MouseOrbit_ForEditor>();
        Mouse(InputEvent::Kind::MouseMove, -1, {100, 100});  // the pointer arrives, no button held
        return viewer;
    }
    void Mouse(InputEvent::Kind kind, int button, Vector2 at) {
        InputInjector::Mouse(kind, button, at);
        Frame();
    }
    void Drag(int button, Vector2 by) {
        const Vector3 from = engine::Input::mousePosition();
        Mouse(InputEvent::Kind::MouseDown, button, {from.x, from.y});
        Mouse(InputEvent::Kind::MouseMove, -1, {from.x + by.x, from.y + by.y});
        Mouse(InputEvent::Kind::MouseUp, button, {from.x + by.x, from.y + by.y});
    }
    void Scroll(float amount) {
        InputInjector::Scroll(amount);
        Frame();
    }
};

TEST_F(Orbit, ACameraPansAgainstTheMouseInTheGroundPlane) {
    auto* viewer = Viewer(true, {0, 0, -5});
    EXPECT_TRUE(viewer->isCamera());
    Drag(0, {10, 4});
    ExpectNear(viewer->transform().position(), {-5, 0, -7});
    // Pitched and turned: the pan follows the yaw and keeps the height.
    auto* turned = Viewer(true, {0, 3, 0}, {30, 90, 0});
    Drag(0, {10, 4});
    ExpectNear(turned->transform().position(), {-2, 3, 5});
}

TEST_F(Orbit, AnObjectPansWithTheMouseAndScalesWithTheWheel) {
    auto* viewer = Viewer(false, {1, 0, 1});
    EXPECT_FALSE(viewer->isCamera());
    Drag(0, {2, -2});
    ExpectNear(viewer->transform().position(), {2, 0, 0});
    Scroll(0.5f);
    ExpectNear(viewer->transform().localScale(), {0.9f, 0.9f, 0.9f});
    Scroll(-1.0f);
    ExpectNear(viewer->transform().localScale(), {1.1f, 1.1f, 1.1f});
    Frame();  // the wheel rests
    ExpectNear(viewer->transform().localScale(), {1.1f, 1.1f, 1.1f});
}

TEST_F(Orbit, ACameraZoomsAlongItsViewAndOrbitsThePointAhead) {
    auto* viewer = Viewer(true, {0, 0, -5});
    Scroll(0.1f);
    ExpectNear(viewer->transform().position(), {0, 0, -4});
    EXPECT_NEAR(viewer->distance, 4, 1e-4f);
    Scroll(-0.1f);
    EXPECT_NEAR(viewer->distance, 5, 1e-4f);
    // A quarter turn about the world's up axis round the point 5 ahead (the origin).
    Drag(1, {90, 0});
    ExpectNear(viewer->transform().position(), {-5, 0, 0});
    ExpectNear(viewer->transform().forward(), {1, 0, 0});
    // Then up and down: still 5 from the origin and looking at it.
    Drag(1, {0, 30});
    const engine::Transform& t = viewer->transform();
    EXPECT_NEAR(t.position().Magnitude(), 5, 1e-3f);
    ExpectNear(t.position() + t.forward() * 5, {0, 0, 0});
    // Mouse up turns the view up (a negative pitch), so the camera goes below the point.
    EXPECT_NEAR(t.position().y, -5 * std::sin(30 * 3.14159265f / 180), 1e-3f);
}

TEST_F(Orbit, AnObjectTurnsInPlace) {
    auto* viewer = Viewer(false, {2, 0, 2});
    Drag(1, {90, 0});
    ExpectNear(viewer->transform().position(), {2, 0, 2});
    ExpectNear(viewer->transform().forward(), {-1, 0, 0});
    Drag(1, {0, 90});
    // A quarter turn about its own x axis takes its up axis to where its forward axis was.
    ExpectNear(viewer->transform().up(), {-1, 0, 0});
    ExpectNear(viewer->transform().position(), {2, 0, 2});
}

}  // namespace
