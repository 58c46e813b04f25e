// A portrait character driven by a script through its real wrapper: the script builds it from
// assets, registers motions and an expression, plays a looped motion with callbacks, shows the
// expression, drags, looks at a point and asks its own query for speech; the frames render for a
// scene camera and the portrait camera, and the model draws for the portrait camera only.
#include <gtest/gtest.h>

#include <string>

#include "engine/RenderLog.h"
#include "engine/SceneObject.h"
#include "presentation/LayraCharacterComponent.h"
#include "presentation/LayraCharacterFixtures.h"
#include "support/ScriptTestSupport.h"
#include "support/UiScriptScenario.h"

namespace {

using Kiv::LayraCharacterComponent;

// PARAM_SMILE is written by the expression file and PARAM_ANGLE_X by both motions. PARAM_HAIR
// appears in no motion or expression, so its value at the end comes from the physics rule.
constexpr const char* kModel = R"({"canvasWidth": 4,
  "parameters": [{"id": "PARAM_ANGLE_X"}, {"id": "PARAM_ANGLE_Y"}, {"id": "PARAM_BODY_ANGLE_X"},
                 {"id": "PARAM_BODY_ANGLE_Y"}, {"id": "PARAM_EYE_BALL_X"}, {"id": "PARAM_EYE_BALL_Y"},
                 {"id": "PARAM_MOUTH_OPEN_Y"}, {"id": "PARAM_SMILE"}, {"id": "PARAM_HAIR"}],
  "parts": ["PARTS_FACE"], "textures": 1})";

TEST(LayraCharacterScript, AScriptPlaysLoopsExpressionsDragAndSpeechAndOnlyThePortraitCameraDraws) {
    kivtest::UiScriptScenario ui(64, 64);
    lunex::LuaState& L = ui.state();
    using layratest::Text;
    // The script finds these files as globals, so they have to be set before it runs.
    kivtest::SetGlobalObject(L, "modelFile", Text("hero.moc", kModel));
    kivtest::SetGlobalObject(L, "physicsFile",
                             Text("hero.physics", R"({"rules": [{"input": "PARAM_ANGLE_X", "output": "PARAM_HAIR", "scale": 0.5}]})"));
    // Each pass lasts half a second.
    kivtest::SetGlobalObject(L, "waveFile", Text("wave", "$fps=10\nPARAM_ANGLE_X=10,10,10,10,10\n"));
    kivtest::SetGlobalObject(L, "idleFile", Text("idle", "$fps=10\nPARAM_ANGLE_X=2,2,2,2,2\n"));
    kivtest::SetGlobalObject(L, "smileFile", Text("smile", R"({"params": [{"id": "PARAM_SMILE", "val": 1, "def": 0}]})"));

    // At 40 frames, 0.67 s, the expression has ended, as its times sum to 0.4 s, and so has the
    // first pass of the motion at 0.5 s. The second pass ends at 1 s, before frame 70, and is
    // reported on its own. A drag shortens the blend time to 0.15 until EndDragStatus puts back 1.
    // The speech query runs once per frame and gets the owner table as its argument. The calls at
    // the end have a missing, surplus or wrong argument, and each error must name its member.
    ASSERT_EQ(ui.Run(R"LUA(
local function expect(ok, what) if not ok then error(what, 2) end end
local holder = Engine.SceneObject.New("Hero")
hero = holder:AddComponent("Kiv.LayraCharacterComponent")
hero.mocFile = modelFile
hero.physicsFile = physicsFile
hero.textureFiles = {Engine.Texture2D.New(2, 2)}
expect(hero.textureFiles.Length == 1 and hero.mocFile == modelFile, "the assets read back")
hero:AddMotionFiles("wave.mtn", waveFile)
hero:AddMotionFiles("idle.mtn", idleFile)
hero:AddExpressionFiles("smile", smileFile)
hero:Init()
hero.LayraCamera = Engine.SceneObject.New("PortraitCam"):AddComponent("Engine.Camera")
Engine.SceneObject.New("SceneCam"):AddComponent("Engine.Camera")

heard = {}
owner = {name = "hero"}
hero:SetAnimationLuaTable(owner)
hero:SetAnimationMotionCallback(function(t) heard[#heard + 1] = t.name .. ":motion" end)
hero:SetAnimationExpressionCallback(function(t) heard[#heard + 1] = t.name .. ":expression" end)
hero:PlayMotion("wave.mtn", 1)           -- two passes, then "idle.mtn"
hero:PlayExpression("smile", 0.2, 0.1, 0.1)
Step(40)
expect(table.concat(heard, " ") == "hero:expression hero:motion", "after 40 frames: " .. table.concat(heard, " "))
Step(30)
expect(table.concat(heard, " ") == "hero:expression hero:motion hero:motion", "after 70 frames: " .. table.concat(heard, " "))

-- The default motion plays now, so the drag point counts.
hero:SetDragPoint(0.5, 0)
expect(math.abs(hero.motionMergeTime - 0.15) < 1e-6, "a drag blends quickly: " .. hero.motionMergeTime)
hero:EndDragStatus()
expect(hero.motionMergeTime == 1, "the blend time is back")
hero:LookAt(0.2, 0.1)

owner.speaking = true
hero.getSonraIsPlayingLuaTable = owner
hero.getSonraIsPlayingLuaFunction = function(t) t.asked = (t.asked or 0) + 1 return t.speaking end
hero:EnableSonraTalk(true)
hero:SetFakeTalkVal(0.4)                  -- no sound manager here: the fixed value opens the mouth
Step(60)
expect(owner.asked == 60, "asked every frame: " .. tostring(owner.asked))

local point = hero.dragMgr
hero.dragMgr = point
expect(hero.dragMgr == point, "the same target point")
for _, call in ipairs({
    {"dragMgr", function() hero.dragMgr = nil end},
    {"PlayMotion", function() hero:PlayMotion("wave.mtn") end},
    {"PlayMotion", function() hero:PlayMotion("wave.mtn", "many") end},
    {"PlayExpression", function() hero:PlayExpression("smile", 1, 1, 1, 1) end},
    {"SetDragPoint", function() hero:SetDragPoint(1) end},
}) do
    local ok, err = pcall(call[2])
    expect(not ok and tostring(err):find(call[1], 1, true), call[1] .. ": " .. tostring(err))
end
)LUA"),
              "");
    // select drops pcall's status and keeps the error text. Only its first line is compared, so
    // anything that follows the message does not matter.
    const std::string error = kivtest::ScriptText(L, "select(2, pcall(function() hero:Init(1) end))");
    EXPECT_EQ(error.substr(0, error.find('\n')), "invalid arguments to method: Kiv.LayraCharacterComponent.Init");

    auto* hero = engine::SceneObject::Find("Hero")->GetComponent<LayraCharacterComponent>();
    // A fatal check, because the next line dereferences the model.
    ASSERT_NE(hero->model(), nullptr);
    mw::portrait::Model& model = *hero->model();
    // The query answers true, so the fixed value of 0.4 reaches the mouth.
    EXPECT_FLOAT_EQ(model.GetParamFloat("PARAM_MOUTH_OPEN_Y"), 0.4f);
    // Looking at (0.2, 0.1): the point has eased there, head and eyes follow, physics moves the hair.
    EXPECT_NEAR(model.GetParamFloat("PARAM_ANGLE_X"), 6.f, 1e-3);
    EXPECT_NEAR(model.GetParamFloat("PARAM_EYE_BALL_Y"), 0.5f, 1e-3);
    // Physics works on the head angle after looking has been applied: 6 x 0.5 = 3. The idle
    // motion's 2 alone would give 1.
    EXPECT_NEAR(model.GetParamFloat("PARAM_HAIR"), 3.f, 1e-3);

    // Records of the earlier frames are dropped so that the draws below belong to the single frame
    // stepped next.
    model.ClearRecords();
    ui.Step();
    int hooks = 0;
    for (const auto& e : engine::RenderLog::Of(engine::RenderLogEntry::Kind::RenderObject)) {
        if (e.component == "Hero/Kiv.LayraCharacterComponent") ++hooks;
    }
    EXPECT_GE(hooks, 2);  // both cameras ran the hook
    // The hook runs for both cameras, yet the model may be drawn just once. The check is fatal
    // because the next line reads the first draw.
    ASSERT_EQ(model.draws().size(), 1u);
    EXPECT_EQ(model.draws()[0].camera, "PortraitCam");
}

}  // namespace
