// Scripts drive a tree list and an irregular list over stepped frames: a mail box whose folders
// open and close, and a chat that appends messages and follows its end. The UI dump shows the
// cells the scripts filled.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/UiDump.h"
#include "support/UiScriptScenario.h"
#include "ui/lists/ListScriptSetup.h"

namespace {

// Defines globals, not locals, so that scripts passed to later Run calls can use them. label looks
// for an existing child first, so a cell that is bound again changes its text instead of gaining a
// second label. folder builds a plain table in which the root takes 60 px and each mail 40 px on
// its own line: folder(1, 2, true) is 60 + 2 * 40 = 140 px tall, and a closed folder only 60.
const char* const kViewSetup = R"LUA(
-- A cell shows its text in a label child made at its first binding.
function label(cell, text)
    local l = cell:Find("Label")
    if not l then
        local o = Engine.SceneObject.New("Label")
        o.transform:SetParent(cell, false)
        o:AddComponent("Engine.RectTransform")
        l = o.transform
        o:AddComponent("Engine.UI.Text")
    end
    l:GetComponent("Engine.UI.Text").text = text
end
function folder(index, mails, open)
    return {rootType = 0, rootIndex = index, rootLength = 60, childNodeType = 1, childNodeLength = 40,
            childNodeCountEachLine = 1, childNodeCount = mails, isExpanded = open}
end
)LUA";

}  // namespace

// Follows one tree through animated and immediate changes. Expand and Shrink need frames to
// finish, so the script steps before it checks them; ExpandOnly is checked straight after the
// call.
TEST(TreeLoopScript, AMailBoxOpensAndClosesItsFolders) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kivtest::lists::kListSetup), "");
    // ASSERT stops the test here, since the next script cannot run without label and folder.
    ASSERT_EQ(ui.Run(kViewSetup), "");
    // Node index -1 stands for the root itself, both in the update callback and in SelectCell.
    // Selecting node 7 of a folder with three mails reports nothing, so picked holds just the
    // root. Expand is given 0.5 seconds: after 10 frames the mask ratio lies strictly between 0
    // and 1, and after 30 more the callback has run once. ExpandOnly takes the roots to leave
    // open; a leading true opens them in reverse, stored as ratio -1, and no arguments close every
    // root.
    ASSERT_EQ(ui.Run(R"LUA(
local view, scroll, content = makeView("MailBox", 300, 400)
local tree = Framework.TreeLoop.Get(view)
local owner = {binds = 0}
local picked = {}
expect(tree:Init(1, function(self, cell, type, rootIndex, nodeIndex)
    expect(self == owner, "the target comes first")
    self.binds = self.binds + 1
    if nodeIndex == -1 then label(cell, "Folder " .. rootIndex) else label(cell, "Mail " .. rootIndex .. "." .. nodeIndex) end
end, owner, function(self, cell, on) picked[#picked + 1] = cell.sceneObject.name .. ":" .. tostring(on) end, owner),
    "init")
expect(tree.HasInit and tree.Direction == Framework.ScrollDir.Vertical, "initialised")
tree:UpdateTreeInfoList({folder(0, 3, false), folder(1, 2, true), folder(2, 0, false)})
expect(content.sizeDelta.y == 60 + 140 + 60, "content " .. content.sizeDelta.y)
expect(tree:IsVisual(1, 0) and not tree:IsVisual(0, 0), "folder 1 open, folder 0 closed")
expect(tree:GetRenderCellRect(1, 1).sceneObject.name == "Node_1_1", "named by root and node")

local opened = 0
tree:Expand(0, true, 0.5, function() opened = opened + 1 end)
Step(10)
local mid = tree:GetRootInfo(0).ChildMaskRatio
expect(mid > 0 and mid < 1, "half way: " .. mid)
Step(30)
expect(opened == 1 and tree:isExpand(0) and tree:IsVisual(0, 2), "folder 0 open")
tree:Shrink(1)
Step(40)
expect(not tree:isExpand(1) and not tree:IsVisual(1, 0), "folder 1 closed")
tree:ExpandOnly(true, 0)
expect(tree:GetRootInfo(0).ChildMaskRatio == -1 and not tree:isExpand(1), "only folder 0, in reverse")
tree:ExpandOnly()
expect(not tree:isExpand(0), "all closed")
tree:ExpandOnly(0, 1)
expect(tree:isExpand(0) and tree:isExpand(1), "two open")

tree:SelectCell(0, -1, true)
tree:SelectCell(0, 7, true)
expect(table.concat(picked, ",") == "Root0:true", table.concat(picked, ","))
local n = tree:GetNodeInfo(0, 1)
expect(n ~= nil and tree:GetNodeInfo(0, 3) == nil and tree:GetRootInfo(3) == nil, "records")
expect(Framework.TreeLoop.DefaultTweenTime == 0.5, "default time")
expect(tree.InfoList.Length == 3, "three roots")
)LUA"),
              "");
    // The script ended with folders 0 and 1 open, so the dump has to hold the third mail of folder
    // 0, numbered 2 because indices start at 0.
    const std::string dump = engine::UiDump::Write(engine::UiDump::Format::Text);
    EXPECT_NE(dump.find("Root0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Node_0_2"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Mail 0.2"), std::string::npos) << dump;
}

// Covers the Init form that takes ready-made records and separate root and node callbacks, then
// the errors a script gets for bad arguments.
TEST(TreeLoopScript, RecordsTypedFormsAndErrors) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kivtest::lists::kListSetup), "");
    ASSERT_EQ(ui.Run(kViewSetup), "");
    EXPECT_EQ(ui.Run(R"LUA(
local view = makeView("Tree", 300, 400)
local tree = Framework.TreeLoop.Get(view)
local r = Framework.TreeRootInfo.New(0, 0, 50, 1, 40, 2, 5.9)
expect(r.ChildMaskRatio == 1, "open by default")
local closed = Framework.TreeRootInfo.New(0, 1, 50, 1, 40, 2, 3, false)
expect(closed.ChildMaskRatio == 0, "closed")
local seen = {}
expect(tree:Init(Framework.ScrollDir.Vertical, {r, closed},
    Framework.TreeRootUpdateDelegate(function(cell, type, index) seen[#seen + 1] = "root" .. index end),
    Framework.TreeNodeUpdateDelegate(function(cell, type, root, node) seen[#seen + 1] = root .. "/" .. node end)),
    "typed form")
expect(#seen == 0, "cells of Init are not reported")
tree:UpdateCells()
expect(table.concat(seen, ",") == "root0,0/0,0/1,0/2,0/3,0/4,root1", table.concat(seen, ","))
expect(not tree:Init(1, function() end), "a second Init is refused")
r.ChildMaskRatio = 0.5
tree:UpdateCells()
expect(tree:GetRenderCellRect(0, 3).rect.height == 20 and not tree:IsVisual(0, 4), "half open")

-- A bad root table stops the call and keeps the old list.
for _, bad in ipairs({
    {{rootType = 0, rootIndex = 0, rootLength = 10, childNodeType = 1, childNodeLength = 5,
      childNodeCountEachLine = 1, childNodeCount = 1}},
    {5},
    {{rootType = "x", rootIndex = 0, rootLength = 10, childNodeType = 1, childNodeLength = 5,
      childNodeCountEachLine = 1, childNodeCount = 1, isExpanded = true}},
}) do
    local ok, err = pcall(tree.UpdateTreeInfoList, tree, bad)
    expect(not ok and err:find("TreeLoop.UpdateTreeInfoList: root 1"), tostring(err))
    expect(tree:GetRootInfo(1) == closed, "the old list stays")
end
local ok, err = pcall(tree.GetRootInfo, tree, -1)
expect(not ok and err:find("negative"), tostring(err))
ok, err = pcall(tree.Expand, tree, 5)
expect(not ok and err:find("outside"), tostring(err))
ok, err = pcall(tree.ExpandOnly, tree, "x")
expect(not ok and err:find("invalid arguments to method: Framework.TreeLoop.ExpandOnly"), tostring(err))

local other = Framework.TreeLoop.Get((makeView("Other", 300, 400)))
ok, err = pcall(other.Init, other, 3, function() end)
expect(not ok and err:find("direction"), tostring(err))
)LUA"),
              "");
    // The extra parentheses cut makeView's several results down to the first, so Get receives the
    // view alone. The string matches no form of Init.
    const std::string err = ui.Run("Framework.TreeLoop.Get((makeView('X', 10, 10))):Init('x')");
    EXPECT_NE(err.find("invalid arguments to method: Framework.TreeLoop.Init"), std::string::npos) << err;
    // Get and Init are chained in one script, so the check holds whichever of them finds that the
    // object has no ScrollRect.
    const std::string missing = ui.Run(R"LUA(
local o = Engine.SceneObject.New("NoScroll")
o:AddComponent("Engine.RectTransform")
Framework.TreeLoop.Get(o):Init(1, function() end)
)LUA");
    EXPECT_NE(missing.find("TreeLoop needs a ScrollRect"), std::string::npos) << missing;
}

// Entries have their own heights here, so positions depend on the sum of the entries before them
// and not on one cell size.
TEST(IrregularLoopScript, AChatAppendsMessagesAndFollowsItsEnd) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kivtest::lists::kListSetup), "");
    ASSERT_EQ(ui.Run(kViewSetup), "");
    // The first two messages take 60 + 80 = 140 px and fit the view of 200. Message i then gets
    // index i + 1 and a height of 40 + 5 * i, so the last is index 11 with 90 px. Only five frames
    // pass between appends; the 60 after them let the view settle at the end, where y is 0.
    // FocusCell with false is checked at once, FocusLastCell with true after 60 frames. The second
    // Init returns false and keeps the twelve entries, yet its callback replaces the first.
    ASSERT_EQ(ui.Run(R"LUA(
local view, scroll, content = makeView("Chat", 300, 200)
local chat = Framework.IrregularLoop.Get(view)
local follow = Framework.IrregularTransition.Get(view)
local owner = {}
local function message(text, height) return Framework.IrregularInfo.New(height > 60 and 1 or 0, height, {text = text}) end
expect(chat:Init(Framework.ScrollDir.Vertical, {message("hi", 60), message("hello there", 80)},
    function(self, cell, index, type, param)
        expect(self == owner, "the target comes first")
        label(cell, param.text)
    end, owner), "init")
chat:UpdateCells()
expect(chat:IsVisual(0) and chat:IsVisual(1), "both shown")
for i = 1, 10 do
    local cell = follow:AppendCell(message("message " .. i, 40 + 5 * i))
    Step(5)
end
Step(60)
expect(chat.InfoList.Length == 12, "twelve messages")
expect(chat.NormalizedScrollPos.y < 0.001 and chat:IsVisual(11), "at the end")
expect(not chat:IsVisual(0), "the first message left")
local live = 0
for index, cell in pairs(chat.RenderCells) do
    live = live + 1
    expect(cell.info.param.text == (index < 2 and cell.info.param.text or "message " .. (index - 1)), "param kept")
    expect(cell.cellGO.name == "cell" .. index and cell.cellRect.sceneObject == cell.cellGO, "cell " .. index)
end
expect(live >= 2 and live <= 5, "live " .. live)
follow:FocusCell(0, false)
expect(chat:IsVisual(0) and chat.NormalizedScrollPos.y == 1, "back to the first")
follow:FocusLastCell(true)
Step(60)
expect(chat:IsVisual(11), "glided to the last")

-- A second Init swaps the callback; errors do not touch the list.
local swapped = 0
expect(not chat:Init(Framework.ScrollDir.Vertical, {}, function() swapped = swapped + 1 end), "refused")
chat:UpdateCells()
expect(swapped > 0 and chat.InfoList.Length == 12, "new callback, old entries")
local ok, err = pcall(chat.UpdateCell, chat, 12)
expect(not ok and err:find("outside"), tostring(err))
ok, err = pcall(follow.AddCell, follow, message("x", 10), 14)
expect(not ok and err:find("outside"), tostring(err))
local info = Framework.IrregularInfo.New(2.7, 30.2)
expect(info.type == 2 and info.lineWidth == 30 and info.param == nil, "truncated numbers, no param")
info.param = "p"
expect(info.param == "p", "any value")
)LUA"),
              "");
    // The callback swapped in by the second Init only counts, so the label of cell 11 still holds
    // the text the first one wrote.
    const std::string dump = engine::UiDump::Write(engine::UiDump::Format::Text);
    EXPECT_NE(dump.find("cell11"), std::string::npos) << dump;
    EXPECT_NE(dump.find("message 10"), std::string::npos) << dump;
}
