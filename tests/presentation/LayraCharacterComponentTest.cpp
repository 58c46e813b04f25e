// The portrait character component on a real player and manual clock: model loading, looped
// motions with their fall-back, blended switches and timed expressions.
#include <memory>
#include <string>
#include <vector>

#include "engine/AssetStore.h"
#include "engine/EngineTestSupport.h"
#include "engine/SceneObject.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "presentation/LayraCharacterComponent.h"

namespace {

using Kiv::LayraCharacterComponent;

constexpr const char* kModel = R"({"canvasWidth": 2,
  "parameters": [{"id": "PARAM_ANGLE_X"}, {"id": "PARAM_BODY_ANGLE_X"}, {"id": "PARAM_MOUTH_OPEN_Y"},
                 {"id": "PARAM_EYE_BALL_X"}, {"id": "PARAM_ANGLE_Y"}, {"id": "PARAM_BODY_ANGLE_Y"},
                 {"id": "PARAM_EYE_BALL_Y"}, {"id": "PARAM_SMILE", "default": 0.25}],
  "parts": ["PARTS_FACE"], "textures": 1})";

class LayraCharacterTest : public kivtest::EngineTest {
protected:
    engine::TextAsset* Text(const std::string& name, const std::string& text) {
        return engine::AssetStore::Add(
                   std::make_unique<engine::TextAsset>(name, std::vector<std::uint8_t>(text.begin(), text.end())))
            .Get();
    }
    // A character with the model, one texture and the given motions, enabled (so loaded).
    LayraCharacterComponent* Character(const char* model = kModel) {
        auto* object = engine::SceneObject::Create("portrait");
        object->SetActive(false);
        auto* c = object->AddComponent<LayraCharacterComponent>();
        c->mocFile = engine::Ref<engine::TextAsset>(Text("model", model));
        c->textureFiles.emplace_back(engine::AssetStore::Add(std::make_unique<engine::Texture2D>(2, 2)).Get());
        // Five frames at 10 a second: each pass lasts half a second.
        c->AddMotionFiles("wave.mtn", Text("wave", "$fps=10\nPARAM_ANGLE_X=10,10,10,10,10\n"));
        c->AddMotionFiles("idle.mtn", Text("idle", "$fps=10\nPARAM_ANGLE_X=2,2,2,2,2\nPARAM_BODY_ANGLE_X=-4,-4,-4,-4,-4\n"
                                                   "PARAM_ANGLE_X=4,4,4,4,4\n"));
        object->SetActive(true);
        return c;
    }
    float Param(LayraCharacterComponent* c, const char* id) { return c->model()->GetParamFloat(id); }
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

TEST_F(LayraCharacterTest, LoopCountPlaysPassesThenTheDefaultEndlessly) {
    LayraCharacterComponent* c = Character();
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
    const int starts = c->motionQueue()->starts();
    // The switch blends for a second, and no pass ends while it does: then a restart every pass.
    Frames(36, 0.1);
    EXPECT_EQ(c->motionQueue()->starts(), starts + 4);
    EXPECT_EQ(c->currentMotion().playMotionName, "idle.mtn");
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
    Frame(0.1);  // a quarter of the way from 10 to the new motion's 4
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 8.5f);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_BODY_ANGLE_X"), -4.f);  // not blended
    Frame(0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 7.f);
    Frames(2, 0.1);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_ANGLE_X"), 4.f);
}

TEST_F(LayraCharacterTest, ExpressionFadesHoldsAndEnds) {
    LayraCharacterComponent* c = Character();
    c->AddExpressionFiles("smile", Text("smile", R"({"type": "x", "params": [{"id": "PARAM_SMILE", "val": 1.25, "def": 0.25}]})"));
    c->AddExpressionFiles("bad", Text("bad", R"({"params": [{"val": 1}]})"));
    Frame(0.1);  // expressions started at real time 0 read as none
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
    c->model()->SetParamFloat("PARAM_SMILE", 0.25f);
    Frame(0.6);  // past 4 s: nothing applied, the expression ends
    EXPECT_FLOAT_EQ(Param(c, "PARAM_SMILE"), 0.25f);
    // Stored times are reused; a fade-in of 0 shows the full offset at once.
    c->expressionFadeInTime = 0;
    c->PlayExpression("smile");
    c->model()->SetParamFloat("PARAM_SMILE", 0.25f);
    Frame(0);
    EXPECT_FLOAT_EQ(Param(c, "PARAM_SMILE"), 1.25f);
}

}  // namespace
