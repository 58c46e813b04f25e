// The portrait runtime: model descriptions, parameter writes with weights, text motions played
// by the queue, physics rules and the eased target point.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/AssetStore.h"
#include "engine/Texture.h"
#include "middleware/portrait/Portrait.h"

namespace {

using namespace mw::portrait;

// Tests the portrait runtime piece by piece, without a player or frames. A model is loaded from a
// JSON description and keeps a record of parameter writes and draws, which the tests read back.
// Motions and physics rules are loaded from text and act on a model by writing its parameters,
// with times passed in by the caller. The description below is shared by the tests that need a
// valid model.
constexpr const char* kModel = R"({"canvasWidth": 2.5,
  "parameters": [{"id": "PARAM_ANGLE_X", "default": 0}, {"id": "PARAM_MOUTH_OPEN_Y", "default": 0.25},
                 {"id": "PARAM_HAIR"}],
  "parts": ["PARTS_FACE", "PARTS_HAIR"], "textures": 2})";

TEST(PortraitModel, LoadsAndRecordsWritesTintsTexturesAndDraws) {
    std::string error;
    auto model = Model::Load(kModel, &error);
    ASSERT_TRUE(model) << error;
    EXPECT_FLOAT_EQ(model->canvasWidth(), 2.5f);
    EXPECT_FLOAT_EQ(model->GetParamFloat("PARAM_MOUTH_OPEN_Y"), 0.25f);
    // The description gives this parameter no default, so it starts at 0.
    EXPECT_FLOAT_EQ(model->GetParamFloat("PARAM_HAIR"), 0.f);

    model->SetParamFloat("PARAM_ANGLE_X", 10);
    model->SetParamFloat("PARAM_ANGLE_X", 20, 0.5f);  // halfway from 10
    model->SetParamFloat("PARAM_NOT_THERE", 3);
    EXPECT_FLOAT_EQ(model->GetParamFloat("PARAM_ANGLE_X"), 15.f);
    EXPECT_FALSE(model->HasParam("PARAM_NOT_THERE"));
    // A write to an unknown id is recorded too, though it creates no parameter. Each record keeps
    // the weight and the blended result: 10 + (20 - 10) * 0.5 = 15.
    ASSERT_EQ(model->writes().size(), 3u);
    EXPECT_EQ(model->writes()[1].id, "PARAM_ANGLE_X");
    EXPECT_FLOAT_EQ(model->writes()[1].weight, 0.5f);
    EXPECT_FLOAT_EQ(model->writes()[1].result, 15.f);
    EXPECT_EQ(model->writes()[2].id, "PARAM_NOT_THERE");

    engine::Texture* tex = engine::AssetStore::Add(std::make_unique<engine::Texture2D>(2, 2)).Get();
    // The description asks for two textures, so the valid slots are 0 and 1, and others are
    // refused.
    EXPECT_TRUE(model->SetTexture(1, tex));
    EXPECT_FALSE(model->SetTexture(2, tex));
    EXPECT_FALSE(model->SetTexture(-1, tex));
    EXPECT_EQ(model->texture(1), tex);
    EXPECT_TRUE(model->ReleaseTexture(1));
    EXPECT_EQ(model->texture(1), nullptr);
    model->SetTextureColor(0, 0.5f, 0.25f, 1);
    model->SetTextureColor(5, 0, 0, 0);  // outside the model: ignored
    EXPECT_FLOAT_EQ(model->slotTint(0).g, 0.25f);
    EXPECT_FLOAT_EQ(model->slotTint(1).g, 1.f);

    model->SetPartsOpacity("PARTS_HAIR", 0.5f);
    engine::Matrix4x4 m;
    m(0, 3) = 7;
    model->SetMatrix(m);
    model->SetRenderMode(RenderMode::Deferred);
    // A draw records the matrix and the opacity of each part as they stand at this moment; a part
    // that was never set counts as 1.
    model->Draw();
    ASSERT_EQ(model->draws().size(), 1u);
    EXPECT_FLOAT_EQ(model->draws()[0].matrix(0, 3), 7.f);
    EXPECT_FLOAT_EQ(model->draws()[0].partOpacity.at("PARTS_HAIR"), 0.5f);
    EXPECT_FLOAT_EQ(model->draws()[0].partOpacity.at("PARTS_FACE"), 1.f);
    EXPECT_EQ(model->renderMode(), RenderMode::Deferred);
    model->ClearRecords();
    EXPECT_TRUE(model->writes().empty());
    EXPECT_TRUE(model->draws().empty());
}

TEST(PortraitModel, RefusesMalformedDescriptions) {
    // Covers input that is empty, not JSON or not an object, a canvas width that is absent or
    // zero, and fields of the wrong type or range. Each must give no model and a message.
    for (const char* bytes : {"", "not json", "[1]", R"({"parameters": []})", R"({"canvasWidth": 0})",
                              R"({"canvasWidth": 1, "parameters": {}})", R"({"canvasWidth": 1, "parameters": [{}]})",
                              R"({"canvasWidth": 1, "parts": [3]})", R"({"canvasWidth": 1, "textures": -1})"}) {
        std::string error;
        EXPECT_FALSE(Model::Load(bytes, &error)) << bytes;
        EXPECT_FALSE(error.empty()) << bytes;
    }
    // Deeply nested, unclosed input must be refused like the rest. This call also leaves out the
    // error pointer, which is optional.
    std::string deep(500, '[');
    EXPECT_FALSE(Model::Load(deep));
}

TEST(PortraitMotion, ReadsTextFormAndPlaysOnTheQueue) {
    std::string error;
    // Comments, blank lines and a carriage return before the line feed are accepted. The longest
    // curve has four values, which at two per second makes a duration of 2 seconds.
    auto motion = Motion::Load("# wave\r\n$fps=2\nPARAM_ANGLE_X=1,2,3,4\n\nPARAM_HAIR=9\nPARAM_HAIR=-1.5,1.2.3,(\n", &error);
    ASSERT_TRUE(motion) << error;
    EXPECT_FLOAT_EQ(motion->fps(), 2.f);
    EXPECT_DOUBLE_EQ(motion->duration(), 2.0);
    // The last line of a repeated id wins; a field that is no number reads as its leading number.
    ASSERT_EQ(motion->curves().at("PARAM_HAIR").size(), 3u);
    EXPECT_FLOAT_EQ(motion->ValueAt("PARAM_HAIR", 0), -1.5f);
    EXPECT_FLOAT_EQ(motion->ValueAt("PARAM_HAIR", 0.5), 1.2f);
    // The third field, a bracket, has no leading number and reads as 0.
    EXPECT_FLOAT_EQ(motion->ValueAt("PARAM_HAIR", 1.0), 0.f);
    // 1.6 seconds at two values per second is position 3.2, beyond the last value at index 3, so
    // the curve holds its final 4. The same goes for 9 seconds.
    EXPECT_FLOAT_EQ(motion->ValueAt("PARAM_ANGLE_X", 1.6), 4.f);
    EXPECT_FLOAT_EQ(motion->ValueAt("PARAM_ANGLE_X", 9), 4.f);

    auto model = Model::Load(kModel);
    ASSERT_TRUE(model);
    // With both fades at 0 the motion writes at full weight from its first moment, so the checks
    // below can expect its plain values.
    motion->SetFadeIn(0);
    motion->SetFadeOut(0);
    MotionQueue queue;
    EXPECT_TRUE(queue.IsFinished());
    queue.StartMotion(motion, 10);
    EXPECT_FALSE(queue.IsFinished());
    // Half a second after the start at 10 is index 1 of the curve, the value 2.
    queue.UpdateParam(*model, 10.5);
    EXPECT_FLOAT_EQ(model->GetParamFloat("PARAM_ANGLE_X"), 2.f);
    queue.UpdateParam(*model, 12);  // at its end the motion is dropped and writes nothing
    EXPECT_TRUE(queue.IsFinished());
    EXPECT_FLOAT_EQ(model->GetParamFloat("PARAM_ANGLE_X"), 2.f);

    queue.StartMotion(motion, 20);
    queue.ForceFinish();
    EXPECT_TRUE(queue.IsFinished());
    queue.StartMotion(motion, 30);
    queue.StopAllMotions();
    EXPECT_TRUE(queue.IsFinished());
    // Starts are counted even for motions that were dropped before any update.
    EXPECT_EQ(queue.starts(), 3);

    // With fades the motion's weight ramps in: a quarter of the way after a quarter second.
    motion->SetFadeIn(1);
    model->SetParamFloat("PARAM_ANGLE_X", 0);
    queue.StartMotion(motion, 40);
    queue.UpdateParam(*model, 40.25);
    EXPECT_FLOAT_EQ(model->writes().back().weight, 0.25f);

    // No equals sign, an empty id, a rate of zero and a rate that is no number.
    for (const char* bad : {"PARAM_X", "=1", "$fps=0", "$fps=x"}) EXPECT_FALSE(Motion::Load(bad, &error)) << bad;
}

TEST(PortraitPhysicsAndTarget, RulesCopyScaledInputsAndThePointEases) {
    auto model = Model::Load(kModel);
    ASSERT_TRUE(model);
    std::string error;
    auto physics = Physics::Load(R"({"rules": [{"input": "PARAM_ANGLE_X", "output": "PARAM_HAIR", "scale": 0.5}]})", &error);
    ASSERT_TRUE(physics) << error;
    model->SetParamFloat("PARAM_ANGLE_X", 8);
    // The rule writes the input times its scale to the output: 8 * 0.5 = 4.
    physics->Update(*model);
    EXPECT_FLOAT_EQ(model->GetParamFloat("PARAM_HAIR"), 4.f);
    for (const char* bad : {"x", R"({})", R"({"rules": [{"input": "A"}]})"}) EXPECT_FALSE(Physics::Load(bad)) << bad;

    TargetPoint point;
    point.Set(1, -2);
    point.Update();
    EXPECT_FLOAT_EQ(point.x(), TargetPoint::kEase);
    point.Update();
    // Each update covers the share kEase of the distance that is left. After two updates (1 -
    // kEase) squared of the way remains, and y has covered the rest of the way to -2.
    EXPECT_FLOAT_EQ(point.y(), -2 * (1 - (1 - TargetPoint::kEase) * (1 - TargetPoint::kEase)));
}

TEST(PortraitRuntime, CountsInitAndDispose) {
    // The counts are static and would otherwise include calls from earlier tests in the same
    // process.
    Runtime::ResetCounts();
    Runtime::Init();
    Runtime::Init();
    EXPECT_TRUE(Runtime::initialized());
    // Init calls do not nest: one Dispose ends the runtime even after two of them.
    Runtime::Dispose();
    EXPECT_FALSE(Runtime::initialized());
    EXPECT_EQ(Runtime::initCount(), 2);
    EXPECT_EQ(Runtime::disposeCount(), 1);
}

}  // namespace
