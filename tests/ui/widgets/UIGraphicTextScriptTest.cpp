// A chat line as scripts build it: text with a link and two emoji, a tap on the link, the href
// back in the script's listener, and the laid-out text in the UI dump.
#include <gtest/gtest.h>

#include "engine/ui/UiDump.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/UIGraphicText.h"
#include "ui/widgets/WidgetTypes.h"

namespace {

TEST(GraphicTextScript, AChatLineLinkAnswersATap) {
    kivtest::UiScriptScenario ui;
    Kiv::RegisterWidgetTypes();
    // 300 x 40 at the screen's centre: local (-150, 20) is its upper-left corner, at screen (490, 380).
    engine::RectTransform* rt = ui.Rect("ChatLine", {300, 40});
    // The sprite layer lies over the text (no atlas here): taps pass through it to the text.
    ui.Rect("Emoji", {300, 40}, {}, rt)->sceneObject().AddComponent<Kiv::UIGraphicTextSprites>();
    auto* chat = rt->sceneObject().AddComponent<Kiv::UIGraphicText>();
    chat->SetFont(engine::Text::BuiltinFont());
    chat->SetFontSize(20);
    lunex::PushObject(ui.state().L(), chat);
    lua_setglobal(ui.state().L(), "chat");

    ASSERT_EQ(ui.Run(R"LUA(
local function expect(cond, what) if not cond then error(what, 2) end end
local got = {}
chat:AddClickListener(function(target, value) got[#got + 1] = tostring(target) .. "|" .. value end)
chat.text = "<a href=item:42>Sword</a> for <quad name=smile size=20 width=1 des=0 /><quad name=wink size=20 width=1 des=0 />"
Step()
-- "Sword" spans local x -150 to -100 on the first line (advance 10, glyphs 20 tall).
Engine.TestInput.Tap(Vector2.New(510, 370))
StepUntilIdle()
expect(#got == 1 and got[1] == "nil|item:42", "link click: " .. table.concat(got, ","))
local owner = {}
chat:AddClickListener(function(target, value) got[#got + 1] = (target == owner and "owner" or "?") .. "|" .. value end, owner)
Engine.TestInput.Tap(Vector2.New(510, 370))
StepUntilIdle()
expect(got[2] == "owner|item:42", "with a table: " .. tostring(got[2]))
-- Outside the link: nothing.
Engine.TestInput.Tap(Vector2.New(700, 370))
StepUntilIdle()
expect(#got == 2, "a tap beside the link")
expect(chat.HyperLinkTextColor == "#FF0000" and chat.preferredHeight > 0, "properties")
chat:RemoveClickListener()
-- No emoji atlas here: both boxes are empty and reported to the script, 20 x 20 each.
local drawn
chat:AddDrawSpriteListener(function(self, centres, sizes) drawn = {self, centres.Length, sizes[0].x, sizes[1].y} end, owner)
chat:SetVerticesDirty()
Step()
expect(drawn and drawn[1] == owner and drawn[2] == 2 and drawn[3] == 20 and drawn[4] == 20, "empty boxes reported")
chat:RemoveDrawSpriteListener()
)LUA"),
              "");
    EXPECT_NE(engine::UiDump::Write(engine::UiDump::Format::Text).find("<color=#FF0000>Sword</color> for <quad name=smile"),
              std::string::npos);
}

}  // namespace
