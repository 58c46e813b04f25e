// The portrait character component on a real player and manual clock: model loading, looped
// motions with their fall-back, blended switches, timed expressions, end callbacks into a real
// script state, drag and look-at, and which camera renders decides whether the model draws.
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/EngineTestSupport.h"
#include "engine/RenderTexture.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "lunex/LuaState.h"
#include "presentation/LayraCharacterFixtures.h"
#include "support/ScriptTestSupport.h"

namespace {

using Kiv::LayraCharacterComponent;

using layratest::kModel;
using layratest::Text;

class LayraCharacterTest : public kivtest::EngineTest {
protected:
    LayraCharacterComponent* Character(const char* model = kModel) { return layratest::MakeCharacter(model); }
    float Param(LayraCharacterComponent* c, const char* id) { return c->model()->GetParamFloat(id); }
    // Counts the calls of the component's two end callbacks in the script table "seen".
    void CountCallbacks(LayraCharacterComponent* c, bool withTable = true) {
        lua.DoString("seen = {motion = 0, expression = 0}\n"
                     "function onMotion(t) t.motion = t.motion + 1 end\n"
                     "function onExpression(t) t.expression = t.expression + 1 end");
        c->SetAnimationMotionCallback(lua.GetGlobalFunction("onMotion"));
        c->SetAnimationExpressionCallback(lua.GetGlobalFunction("onExpression"));
        if (withTable) c->SetAnimationLuaTable(lua.GetGlobalTable("seen"));
    }
    std::string Seen() { return kivtest::ScriptText(lua, "seen.motion .. ' ' .. seen.expression"); }

    lunex::LuaState lua;
};

TEST_F(LayraCharacterTest, InitLoadsOrLogsAndMissingAssetsLeaveNoModel) {
    LayraCharacterComponent* c = Character();
    ASSERT_NE(c->model(), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Warning, "physicsFile is null"), 1);
    EXPECT_FLOAT_EQ(c->model()->GetParamFloat("PARAM_SMILE"), 0.25f);

    LayraCharacterComponent* broken = Character("{not json");
    EXPECT_EQ(broken->model(), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Error, "\"model\""), 1);
    broken->PlayMotion("wave.mtn", 1);  // no model: ignored
    EXPECT_EQ(broken->motionQueue(), nullptr);

    auto* bare = engine::SceneObject::Create("bare")->AddComponent<LayraCharacterComponent>();
    EXPECT_EQ(bare->model(), nullptr);
    EXPECT_EQ(log->Count(engine::LogType::Error, "MOC文件绝对不能为空，检查！！"), 1);
    c->Dispose();
    EXPECT_EQ(c->model(), nullptr);
}

TEST_F(LayraCharacterTest, ClothAndColourAndTheModelMatrix) {
    LayraCharacterComponent* c = Character();
    c->transform().SetPosition({1, 0, 0});
    Frame();
    // The canvas (width 2) maps x 0..2 to -1..1 and y 2..0 to -1..1, then the object's place.
    const engine::Matrix4x4& m = c->model()->matrix();
    EXPECT_FLOAT_EQ(m(0, 0), 1.f);
    EXPECT_FLOAT_EQ(m(1, 1), -1.f);
    EXPECT_FLOAT_EQ(m(0, 3), 0.f);
    EXPECT_FLOAT_EQ(m(1, 3), 1.f);

    c->ChangeColor(0.5f, 0.25f, 0.125f);
    EXPECT_FLOAT_EQ(c->model()->slotTint(0).g, 0.25f);
    mw::portrait::Model* before = c->model();
    c->ChangeCloth(Text("model2", R"({"canvasWidth": 8, "parameters": [], "parts": [], "textures": 1})"), {});
    EXPECT_EQ(c->textureFiles.size(), 1u);  // an empty array keeps the textures
    EXPECT_EQ(c->model(), before);          // until the next Init
    EXPECT_FLOAT_EQ(c->model()->canvasWidth(), 2.f);
    const int inits = mw::portrait::Runtime::initCount();
    c->sceneObject().SetActive(false);
    c->sceneObject().SetActive(true);  // each enable runs Init
    EXPECT_EQ(mw::portrait::Runtime::initCount(), inits + 1);
    EXPECT_FLOAT_EQ(c->model()->canvasWidth(), 8.f);
    EXPECT_EQ(c->model()->texture(0), c->textureFiles[0].Get());
}

TEST_F(LayraCharacterTest, LoopCountPlaysPassesThenTheDefaultEndlessly) {
    LayraCharacterComponent* c = Character();
    CountCallbacks(c);
    lua.DoString("other = {motion = 0}");
    c->SetAnimationLuaTable(lua.GetGlobalTable("other"));  // the first table stays
    c->PlayMotion("wave.mtn", 2);
    Frame(0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 10.f);  // the first motion is not blended
    int frames = 0;
    while (c->currentMotion().playMotionName == "wave.mtn" && frames < 100) {
        Frame(0.1);
        ++frames;
    }
    // Three passes of half a second each, then the default.
    EXPECT_GE(frames, 14);
    EXPECT_EQ(c->motionQueue()->starts(), 4);
    EXPECT_EQ(c->currentMotion().playMotionName, "idle.mtn");
    EXPECT_EQ(c->currentMotion().needloopCount, -1);
    EXPECT_EQ(Seen(), "3 0");  // one callback after every pass, the last included
    const int starts = c->motionQueue()->starts();
    // The switch blends for a second, and no pass ends while it does: then a restart every pass.
    Frames(36, 0.1);
    EXPECT_EQ(c->motionQueue()->starts(), starts + 4);
    EXPECT_EQ(c->currentMotion().playMotionName, "idle.mtn");
    EXPECT_EQ(Seen(), "7 0");
    EXPECT_EQ(log->Count(engine::LogType::Warning, "PARAM_ANGLE_X twice"), 1);

    // An unregistered default changes only the entry: the finished motion restarts.
    c->PlayMotion("wave.mtn", 0, "missing.mtn");
    Frames(20, 0.1);
    EXPECT_EQ(c->currentMotion().playMotionName, "missing.mtn");
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 10.f);
}

TEST_F(LayraCharacterTest, ASwitchBlendsFromTheValuesAtTheSwitchAndNegativeFirstValuesJump) {
    LayraCharacterComponent* c = Character();
    c->PlayMotion("wave.mtn", -1);
    Frame(0.1);
    ASSERT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 10.f);
    c->motionMergeTime = 0.4f;
    c->PlayMotion("idle.mtn", -1);
    Frame(0);  // at the switch: the old value
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 10.f);
    Frame(0.1);  // a quarter of the way from 10 to the new motion's 4
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 8.5f);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_BODY_ANGLE_X"), -4.f);  // not blended
    Frame(0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 7.f);
    Frames(2, 0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 4.f);

    // First values that are no number still name parameters that blend.
    c->AddMotionFiles("odd.mtn", Text("odd", "$fps=10\nPARAM_EYE_BALL_X=1.2.3,1.2.3\nPARAM_ANGLE_Y=(,(\n"));
    c->model()->SetParamFloat("PARAM_ANGLE_Y", 2);
    c->PlayMotion("odd.mtn", -1);
    Frame(0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_EYE_BALL_X"), 0.3f);  // from 0 toward the motion's 1.2
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_Y"), 1.5f);     // from 2 toward the motion's 0
}

TEST_F(LayraCharacterTest, ExpressionFadesHoldsAndEnds) {
    LayraCharacterComponent* c = Character();
    c->AddExpressionFiles("smile", Text("smile", R"({"type": "x", "params": [{"id": "PARAM_SMILE", "val": 1.25, "def": 0.25}]})"));
    c->AddExpressionFiles("bad", Text("bad", R"({"params": [{"val": 1}]})"));
    c->AddExpressionFiles("lean", Text("lean", R"({"params": [{"id": "PARAM_BODY_ANGLE_Y", "val": -1, "def": 0}]})"));
    Frame(0.1);  // expressions started at real time 0 read as none
    CountCallbacks(c);
    c->PlayExpression("bad");
    EXPECT_EQ(log->Count(engine::LogType::Error, "\"bad\""), 1);
    c->PlayExpression("smile", 2, 1, 1);
    // Each frame adds the weighted offset to the current value, so read the write of each frame.
    struct Step {
        double dt;
        float offset;
    };
    for (const Step& s : {Step{0.5, 0.5f}, Step{0.5, 1.f}, Step{2.0, 1.f}, Step{0.5, 0.5f}}) {
        c->model()->SetParamFloat("PARAM_SMILE", 0.25f);
        Frame(s.dt);
        EXPECT_NEAR(Param(c, "PARAM_SMILE"), 0.25f + s.offset, 1e-4) << s.dt;
    }
    EXPECT_EQ(Seen(), "0 0");
    c->model()->SetParamFloat("PARAM_SMILE", 0.25f);
    Frame(0.6);  // past 4 s: nothing applied, the expression ends
    EXPECT_FLOAT_EQ(Param(c, "PARAM_SMILE"), 0.25f);
    EXPECT_EQ(Seen(), "0 1");
    // Stored times are reused (hold 2, fade-out 1); a fade-in of 0 shows the full offset at once.
    c->expressionFadeInTime = 0;
    c->PlayExpression("smile");
    for (const Step& s : {Step{0, 1.f}, Step{2.0, 1.f}, Step{0.5, 0.5f}}) {
        c->model()->SetParamFloat("PARAM_SMILE", 0.25f);
        Frame(s.dt);
        EXPECT_NEAR(Param(c, "PARAM_SMILE"), 0.25f + s.offset, 1e-4) << s.dt;
    }
    // Another expression replaces the running one at once.
    c->PlayExpression("lean");
    c->model()->SetParamFloat("PARAM_SMILE", 0.25f);
    Frame(0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_SMILE"), 0.25f);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_BODY_ANGLE_Y"), -1.f);
    EXPECT_EQ(Seen(), "0 1");  // a replaced expression does not call back
}

TEST_F(LayraCharacterTest, CallbacksNeedTheTableAndAFailingOneIsLogged) {
    LayraCharacterComponent* c = Character();
    c->AddExpressionFiles("smile", Text("smile", R"({"params": [{"id": "PARAM_SMILE", "val": 1, "def": 0}]})"));
    CountCallbacks(c, false);
    Frame(0.1);
    c->PlayExpression("smile", 0.1f, 0.1f, 0.1f);
    Frames(5, 0.1);
    EXPECT_EQ(Seen(), "0 0");  // no table: no call
    lua.DoString("function onExpression(t) error('broken handler') end");
    c->SetAnimationExpressionCallback(lua.GetGlobalFunction("onExpression"));
    c->SetAnimationLuaTable(lua.GetGlobalTable("seen"));
    c->PlayExpression("smile");
    Frames(5, 0.1);
    EXPECT_EQ(log->Count(engine::LogType::Error, "broken handler"), 1);
    c->PlayMotion("wave.mtn", 0);
    Frames(6, 0.1);  // the frames go on after the failure
    EXPECT_EQ(Seen(), "1 0");
}

TEST_F(LayraCharacterTest, DragPointsCountOnlyWhileTheDefaultMotionPlays) {
    LayraCharacterComponent* c = Character();
    c->EndDragStatus();  // before any drag: the saved merge time is 0, and no default to play
    EXPECT_FLOAT_EQ(c->motionMergeTime, 0.f);
    EXPECT_EQ(c->motionQueue(), nullptr);
    c->motionMergeTime = 1;
    c->PlayMotion("wave.mtn", -1);
    Frame(0.1);
    c->SetDragPoint(0.5f, 0);  // another motion plays: ignored
    EXPECT_FALSE(c->dragging());
    Frame(0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 10.f);

    c->PlayMotion("idle.mtn", -1);
    c->SetDragPoint(0.5f, 0);
    EXPECT_TRUE(c->dragging());
    EXPECT_FLOAT_EQ(c->motionMergeTime, 0.15f);
    EXPECT_EQ(c->currentMotion().needloopCount, 1);
    // The merge into the default motion ends during the drag: the motions stop, the pose is held.
    Frames(2, 0.1);
    EXPECT_TRUE(c->motionsStopped());
    Frame(0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), c->dragMgr->x() * 30);
    EXPECT_GT(c->dragMgr->x(), 0.f);
    c->SetDragPoint(5e-7f, 0);  // at the centre: the drag ends
    EXPECT_FALSE(c->dragging());
    EXPECT_FALSE(c->motionsStopped());
    EXPECT_FLOAT_EQ(c->motionMergeTime, 1.f);
    EXPECT_EQ(c->currentMotion().needloopCount, -1);
    // Back to the idle motion's own values once the easing point has come home.
    Frames(30, 0.1);
    EXPECT_NEAR(Param(c, "PARAM_ANGLE_X"), 4.f, 1e-3);

    // A drag replays the entry's own default once; after that the default is "idle.mtn", so
    // points count only while a motion of that name plays.
    c->PlayMotion("wave.mtn", -1, "wave.mtn");
    c->SetDragPoint(0.5f, 0);
    EXPECT_EQ(c->currentMotion().playMotionName, "wave.mtn");
    EXPECT_EQ(c->currentMotion().defaultMotionName, "idle.mtn");
    c->SetDragPoint(0, 0);
    EXPECT_TRUE(c->dragging());
}

TEST_F(LayraCharacterTest, LookAtTurnsHeadBodyAndEyesEveryFrameFromThenOn) {
    LayraCharacterComponent* c = Character();
    c->PlayMotion("wave.mtn", -1);
    c->LookAt(0.4f, -0.2f);
    struct Turn {
        const char* id;
        float xFactor, yFactor;
    };
    const Turn turns[] = {{"PARAM_ANGLE_X", 30, 0},     {"PARAM_ANGLE_Y", 0, 5},    {"PARAM_BODY_ANGLE_X", 10, 0},
                          {"PARAM_BODY_ANGLE_Y", 0, 5}, {"PARAM_EYE_BALL_X", 30, 0}, {"PARAM_EYE_BALL_Y", 0, 5}};
    for (int frame = 0; frame < 40; ++frame) {
        Frame(0.1);
        const float x = c->dragMgr->x(), y = c->dragMgr->y();
        for (const Turn& t : turns) EXPECT_FLOAT_EQ(Param(c, t.id), x * t.xFactor + y * t.yFactor) << t.id;
    }
    EXPECT_NEAR(c->dragMgr->x(), 0.4f, 1e-3);
    EXPECT_NEAR(c->dragMgr->y(), -0.2f, 1e-3);
    EXPECT_FALSE(c->dragging());
}

TEST_F(LayraCharacterTest, AKeptParameterHoldsWhileTheMotionsAreStopped) {
    LayraCharacterComponent* c = Character();
    c->PlayMotion("idle.mtn", -1);
    Frame(0.1);
    c->SetSomeParam("PARAM_SMILE", 0.9f);
    EXPECT_TRUE(c->dragging());
    Frames(2, 0.1);
    ASSERT_TRUE(c->motionsStopped());
    for (int i = 0; i < 3; ++i) {
        c->model()->SetParamFloat("PARAM_SMILE", 0);
        Frame(0.1);
        EXPECT_FLOAT_EQ(Param(c, "PARAM_SMILE"), 0.9f);
    }
    c->EndDragStatus();
    c->model()->SetParamFloat("PARAM_SMILE", 0);
    Frame(0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_SMILE"), 0.f);
}

// Which camera renders decides whether the model draws, frame by frame.
TEST_F(LayraCharacterTest, TheModelDrawsForItsCamerasAfterTheyRenderItsLayer) {
    engine::Screen::SetResolution(16, 16);  // small frame buffers: pixels are not looked at
    LayraCharacterComponent* c = Character();
    c->sceneObject().SetLayer(5);
    c->ModelOpacity = 0.5f;
    auto camera = [](const char* name) { return engine::SceneObject::Create(name)->AddComponent<engine::Camera>(); };
    engine::Camera* main = camera("main");
    engine::Camera* rt = camera("rt");
    engine::Camera* other = camera("other");
    rt->SetTargetTexture(engine::AssetStore::Add(std::make_unique<engine::RenderTexture>(8, 8, 0)).Get());
    auto draws = [&] {
        c->model()->ClearRecords();
        Frame();
        std::string out;
        for (const auto& d : c->model()->draws()) out += (out.empty() ? "" : " ") + d.camera;
        return out;
    };
    struct Case {
        const char* what;
        engine::Camera* layra;
        engine::Camera* layraRT;
        bool mainEnabled, rtEnabled;
        int mask;
        mw::portrait::RenderMode mode;
        const char* drawn;
    };
    using mw::portrait::RenderMode;
    const Case cases[] = {
        {"no portrait camera, not even for the second", nullptr, rt, true, true, -1, RenderMode::Immediate, ""},
        {"both cameras", main, rt, true, true, -1, RenderMode::Immediate, "main rt"},
        {"the first disabled", main, rt, false, true, -1, RenderMode::Immediate, "rt"},
        {"both disabled", main, rt, false, false, -1, RenderMode::Immediate, ""},
        {"only the first", main, nullptr, true, true, -1, RenderMode::Immediate, "main"},
        {"its own layer bit", main, nullptr, true, true, 1 << 5, RenderMode::Immediate, "main"},
        {"a higher bit only", main, nullptr, true, true, 1 << 9, RenderMode::Immediate, "main"},
        {"a lower bit only", main, nullptr, true, true, 1 << 4, RenderMode::Immediate, ""},
        {"deferred mode", main, rt, true, true, -1, RenderMode::Deferred, ""},
    };
    for (const Case& k : cases) {
        c->LayraCamera = engine::Ref<engine::Camera>(k.layra);
        c->LayraRTCamera = engine::Ref<engine::Camera>(k.layraRT);
        main->SetEnabled(k.mainEnabled);
        rt->SetEnabled(k.rtEnabled);
        main->SetCullingMask(k.mask);
        rt->SetCullingMask(k.mask);
        c->model()->SetRenderMode(k.mode);
        EXPECT_EQ(draws(), k.drawn) << k.what;
    }
    c->model()->SetRenderMode(RenderMode::Immediate);
    c->LayraCamera = engine::Ref<engine::Camera>(main);
    c->LayraRTCamera = {};
    ASSERT_EQ(draws(), "main");
    EXPECT_FLOAT_EQ(c->model()->draws()[0].partOpacity.at("PARTS_HAIR"), 0.5f);
    (void)other;  // renders every frame and never draws the model
    // Destroyed cameras read as none: the second one first, then the portrait camera.
    c->LayraRTCamera = engine::Ref<engine::Camera>(rt);
    main->SetEnabled(false);
    ASSERT_EQ(draws(), "rt");
    engine::Object::Destroy(&rt->sceneObject());
    Frame();
    EXPECT_EQ(draws(), "");
    main->SetEnabled(true);
    ASSERT_EQ(draws(), "main");
    engine::Object::Destroy(&main->sceneObject());
    Frame();
    EXPECT_EQ(draws(), "");
}

}  // namespace
