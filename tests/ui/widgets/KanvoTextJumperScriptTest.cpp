// A script shows numbers with the jumper and hears each jump's end.
#include <gtest/gtest.h>

#include "support/UiScriptScenario.h"

namespace {

TEST(KanvoTextJumperScript, EachJumpFinishesOnceAfterItsDurationOrWhenDisabled) {
    kivtest::UiScriptScenario ui;
    // Run returns an empty string when the script ends without an error, and expect raises at its
    // caller's line. At 60 frames a second the 1.1 s duration is 66 frames, so the steps of 64 and
    // 6 lie on either side of it. In the restart part the first jump would have ended 36 frames
    // after the second began; silence through 60 frames shows that its timer was dropped. The 400
    // frames after enabling again exceed the 5 s duration, so a restarted jump would have been
    // heard.
    ASSERT_EQ(ui.Run(R"LUA(
local function expect(cond, what) if not cond then error(what, 2) end end
local root = Engine.SceneObject.New("Jumper")
root.transform:SetParent(canvas.transform, false)
for i = 1, 7 do
    local slot = Engine.SceneObject.New("gotxtNum" .. i)
    slot.transform:SetParent(root.transform, false)
    local label = Engine.SceneObject.New("txtNum")
    label.transform:SetParent(slot.transform, false)
    label:AddComponent("Engine.UI.Text")
end
local jumper = root:AddComponent("Kiv.KanvoTextJumper")
Step()
local ends = {}
local owner = {name = "score"}
jumper:AddJumpFinishListener(function(t) ends[#ends + 1] = t.name end, owner)
jumper:JumpByTextValue("123")
expect(root.transform:Find("gotxtNum2/txtNum"):GetComponent("Engine.UI.Text").text == "2", "slot 2")
expect(root.transform:Find("gotxtNum4/txtNum"):GetComponent("Engine.UI.Text").text == "", "slot 4 emptied")
Step(64)
expect(#ends == 0, "not before 1.1 s")
Step(6)  -- the first frame that finds 1.1 s passed
expect(#ends == 1 and ends[1] == "score", "one finish with the table, got " .. #ends)
Step(120)
expect(#ends == 1, "no second finish")

-- A jump restarted half-way: one finish, a full duration after the second jump.
ends = {}
jumper:JumpByTextValue("45")
Step(30)
jumper:JumpByTextValue("46")
Step(60)
expect(#ends == 0, "still running after the restart")
Step(10)
expect(#ends == 1, "one finish after the second jump's duration, got " .. #ends)

-- Disabling with IsDisableForFinish finishes at once; enabling again does not restart.
ends = {}
jumper.IsDisableForFinish = true
jumper.Duration = 5
jumper:JumpByTextValue("7")
Step(10)
jumper.enabled = false
expect(#ends == 1, "finished when disabled")
jumper.enabled = true
Step(400)
expect(#ends == 1, "not restarted, got " .. #ends)

-- A listener without a table is never called.
ends = {}
jumper:AddJumpFinishListener(function() ends[#ends + 1] = "bare" end, nil)
jumper.Duration = 0.1
jumper:JumpByTextValue("8")
Step(30)
expect(#ends == 0, "never called without a table")
jumper:RemoveJumpFinishListener()
)LUA"),
              "");
    // This finds the jumper left in the scene by the script above, so it must run second. An
    // explicit nil for the table was accepted there; leaving the argument out is an error that
    // names the method.
    EXPECT_NE(ui.Run("Engine.SceneObject.Find('Canvas/Jumper'):GetComponent('Kiv.KanvoTextJumper'):AddJumpFinishListener(function() end)")
                  .find("KanvoTextJumper.AddJumpFinishListener"),
              std::string::npos)
        << "both arguments are required";
}

}  // namespace
