// A settings screen built and driven by a script the way a game screen is: adapted buttons, a tab
// row, a music switch and a volume button that repeats while held, all under taps and holds from
// Engine.TestInput; the UI dump then shows what the player would see.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/ui/UiDump.h"
#include "support/UiScriptScenario.h"
#include "ui/widgets/WidgetTypes.h"
#include "ui/widgets/lua/WidgetScriptHelpers.h"

namespace {

// Layout (screen points): tabs General/Audio/Video at y = 560, x = 440/640/840; the music switch's
// handle at (640, 420); Volume+ at (640, 300); Save at (540, 160), Close at (740, 160).
const char* kSettingsScreen = R"LUA(
local Settings = {volume = 0, music = false, tab = -1, closed = 0}

local panel = ui("Settings", Vector2.New(800, 600))
local function label(name, parent, text)
    local o = Engine.SceneObject.New(name)
    o.transform:SetParent(parent.transform, false)
    o:AddComponent("Engine.RectTransform").sizeDelta = Vector2.New(100, 30)
    local t = o:AddComponent("Engine.UI.Text")
    t.text = text
    return t
end
local function child(name, parent, size, pos)
    local o = ui(name, size, pos)
    o.transform:SetParent(parent.transform, false)
    return o
end

-- The tab row.
local row = child("Tabs", panel, Vector2.New(600, 40), Vector2.New(0, 200))
local group = row:AddComponent("Engine.UI.ToggleGroup")
for i, name in ipairs({"General", "Audio", "Video"}) do
    local tab = child(name, row, Vector2.New(180, 40), Vector2.New(-200 + 200 * (i - 1), 0))
    local t = tab:AddComponent("Engine.UI.Toggle")
    t.isOn = i == 1
    t.group = group
end
local status = label("Status", panel, "")
local tabs = Framework.UITabGroup.Get(row)
tabs:AddOnSelectIndex(function(self, index)
    self.tab = index
    status.text = "Tab " .. index
end, Settings)

-- The music switch.
local music = child("Music", panel, Vector2.New(120, 40), Vector2.New(0, 60))
music:AddComponent("Engine.UI.Slider")
local area = Engine.SceneObject.New("Handle Slide Area")
area.transform:SetParent(music.transform, false)
area:AddComponent("Engine.RectTransform").sizeDelta = Vector2.New(120, 40)
child("Handle", area, Vector2.New(40, 40))
Framework.UISwitch.Get(music):AddOnValueChanged(function(self, v) self.music = v == 1 end, Settings)

-- The volume button: one step at 0.5 s, then every 0.2 s while held.
local plus = child("Volume+", panel, Vector2.New(120, 60), Vector2.New(0, -60))
local volume = label("Volume", plus, "Volume 0")
local press = Framework.UILongPressTrigger.Get(plus)
press:SetTriggerTime({0.5, 0.2})
press:AddLongPressListener(function(self, index, step)
    self.volume = self.volume + step
    volume.text = "Volume " .. self.volume
end, Settings, 1)

-- Save and Close through their adapters.
for _, name in ipairs({"Save", "Close"}) do
    local b = child(name, panel, Vector2.New(160, 60), Vector2.New(name == "Save" and -100 or 100, -200))
    b:AddComponent("Engine.UI.Button")
end
Framework.ButtonAdapter.GetFrom(panel, "Save"):AddClickListener(function(self)
    status.text = "Saved: tab " .. self.tab .. ", music " .. tostring(self.music) .. ", volume " .. self.volume
end, Settings)
local close = Framework.ButtonAdapter.GetFrom(panel, "Close")
close:SetClickInterval(1)
close:AddClickListener(function(self) self.closed = self.closed + 1 end, Settings)
return Settings
)LUA";

// The dump line of the object named `name` (its indentation dropped), or "".
std::string DumpLine(const std::string& dump, const std::string& name) {
    // Lines are tried from the top and the first match wins, so a name used twice in the dump
    // yields its upper object.
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        // A line that is empty or all spaces gives npos, which must be ruled out before compare,
        // since a start position past the end would throw.
        const auto start = line.find_first_not_of(' ');
        // The space after the name is part of the comparison, so the name must match whole:
        // looking for "Volume" compares seven characters and passes over "Volume+".
        if (start != std::string::npos && line.compare(start, name.size() + 1, name + " ") == 0) return line.substr(start);
    }
    // Searching this empty result for any expected text gives npos, so an object absent from the
    // dump fails its check instead of slipping through.
    return "";
}

// The same state is checked twice: first in the script's own Settings table, then in the dump,
// which shows whether the widgets followed. The tap points are the script's offsets added to the
// centre (640, 360); Save, for example, lies at 640 - 100 and 360 - 200, which is (540, 160).
TEST(SettingsScreenScript, TapsAndAHoldLeaveTheScreenInTheStateTheScriptReports) {
    kivtest::UiScriptScenario ui;
    // The dump is searched for widget states such as selected= and switch=, so the describers are
    // registered before it is written.
    Kiv::RegisterWidgetDescribers();
    ASSERT_EQ(ui.Run(kHelpers), "");
    // The screen script keeps Settings local and returns it. Wrapping the text in a function that
    // is called at once turns that return value into a global, which the next chunk needs to read
    // the state.
    ASSERT_EQ(ui.Run("Settings = (function() " + std::string(kSettingsScreen) + " end)()"), "");
    // Save comes after the tab, the switch and the hold because its listener builds the status
    // text from the values at that moment; an earlier tap would record older ones. Its text also
    // replaces the "Tab 1" written by the tab listener. Each volume step adds the parameter 1, so
    // three steps give 3, and the second tap on Close falls within its one second and leaves
    // closed at 1.
    ASSERT_EQ(ui.Run(R"LUA(
Step(60)  -- one second: past the close button's interval
TestInput.Tap(Vector2.New(640, 560))   -- the Audio tab
StepUntilIdle()
TestInput.Tap(Vector2.New(640, 420))   -- the music switch's handle
StepUntilIdle()
TestInput.Touch(0, "down", Vector2.New(640, 300))
Step(60)                               -- held for one second: steps at 0.5, 0.7 and 0.9 s
TestInput.Touch(0, "up", Vector2.New(640, 300))
StepUntilIdle()
TestInput.Tap(Vector2.New(540, 160))   -- Save
StepUntilIdle()
TestInput.Tap(Vector2.New(740, 160))   -- Close, twice: the second inside its interval
StepUntilIdle()
TestInput.Tap(Vector2.New(740, 160))
StepUntilIdle()
expect(Settings.tab == 1 and Settings.music and Settings.volume == 3 and Settings.closed == 1, "state")
)LUA"),
              "");

    const std::string dump = engine::UiDump::Write(engine::UiDump::Format::Text);
    // Tab indexes count from 0, so Audio, the second tab, is 1.
    EXPECT_NE(DumpLine(dump, "Tabs").find("selected=1"), std::string::npos) << dump;
    // General started on; it is off now because the tabs share one toggle group.
    EXPECT_NE(DumpLine(dump, "General").find("on=false"), std::string::npos) << dump;
    EXPECT_NE(DumpLine(dump, "Audio").find("on=true"), std::string::npos) << dump;
    EXPECT_NE(DumpLine(dump, "Music").find("switch=1"), std::string::npos) << dump;
    // This reads the label inside the button, not the button "Volume+" itself.
    EXPECT_NE(DumpLine(dump, "Volume").find("text=\"Volume 3\""), std::string::npos) << dump;
    EXPECT_NE(DumpLine(dump, "Status").find("text=\"Saved: tab 1, music true, volume 3\""), std::string::npos) << dump;
}

}  // namespace
