// Scripts build two-level menus in a real scroll view, fold, unfold and select through the script
// interface, and read the rows' places, opacity and the scroll position frame by frame.
#include <gtest/gtest.h>

#include "support/UiScriptScenario.h"

namespace {

// makeMenu(viewHeight, counts, duration): a 300-wide menu of rows 80 high (10 apart) and children 60
// high (4 apart); every callback writes a line to `calls` ("b1", "c2.1", "u1 false", "p2 true",
// "s2.1 true"), the unfold handler with its table `owner`, the others with none.
const char* const kMenuSetup = R"LUA(
function expect(cond, what) if not cond then error(what, 2) end end
function near(a, b) return math.abs(a - b) < 0.01 end
function list(a) local t = {} for i = 0, a.Length - 1 do t[#t + 1] = tostring(a[i]) end return table.concat(t, ",") end
calls = {}
function note(s) calls[#calls + 1] = s end
function taken() local s = table.concat(calls, ",") calls = {} return s end
owner = {}
function makeMenu(viewHeight, counts, duration)
    local go = Engine.SceneObject.New("Menu")
    go.transform:SetParent(canvas.transform, false)
    go:AddComponent("Engine.RectTransform").sizeDelta = Vector2.New(300, viewHeight)
    local scroll = go:AddComponent("Engine.UI.ScrollRect")
    scroll.horizontal = false
    scroll.movementType = Engine.UI.ScrollRect.MovementType.Clamped
    scroll.inertia = false
    local view = Engine.SceneObject.New("Viewport")
    view.transform:SetParent(go.transform, false)
    local v = view:AddComponent("Engine.RectTransform")
    v.sizeDelta = Vector2.New(300, viewHeight)
    local content = Engine.SceneObject.New("Content")
    content.transform:SetParent(view.transform, false)
    local c = content:AddComponent("Engine.RectTransform")
    c.anchorMin = Vector2.New(0, 1)
    c.anchorMax = Vector2.New(1, 1)
    c.pivot = Vector2.New(0, 1)
    c.sizeDelta = Vector2.New(0, 0)
    c.anchoredPosition = Vector2.zero
    scroll.viewport = v
    scroll.content = c
    local menu = Kiv.FoldableMenu.Get(go)
    menu:BuildMenu(80, 10, 60, 4,
        function(t, rect, p) expect(t == nil, "no build target") note("b" .. p) end, nil,
        function(t, rect, i, p) note("c" .. p .. "." .. i) end, nil,
        function(t, rect, p, on) expect(rect.sceneObject.name == "Parent" .. (p - 1), "row") note("p" .. p .. " " .. tostring(on)) end, nil,
        function(t, rect, i, p, on) expect(rect.sceneObject.name == "child" .. (i - 1), "child") note("s" .. p .. "." .. i .. " " .. tostring(on)) end, nil,
        function(t, p, on) expect(t == owner, "unfold target") note("u" .. p .. " " .. tostring(on)) end, owner,
        counts, duration)
    return menu, scroll, c
end
function rowY(menu, j) return menu.transform:Find("Viewport/Content/Parent" .. j).localPosition.y end
-- A child's centre below its parent row's bottom edge, and its opacity.
function childBelow(menu, j, i)
    local row = menu.transform:Find("Viewport/Content/Parent" .. j)
    local childMenu = row:Find("childMenu")
    local child = childMenu:Find("child" .. i)
    return -40 - (childMenu.localPosition.y + child.localPosition.y), child:GetComponent("Engine.CanvasGroup").alpha
end
)LUA";

}  // namespace

// Children are built from last to first, and each row reports its fold state before the next row
// is built, even row 2 with no children. Callbacks count from 1, while the script calls and the
// object names count from 0, so UnfoldMenu(0) reports "u1 true".
TEST(FoldableMenuScript, BuildsFoldedRowsAndUnfoldsWithAnimation) {
    kivtest::UiScriptScenario ui;
    // The setup runs as a script of its own and leaves its helpers as globals for the next one.
    // Run gives back the error text, empty on success, and without the helpers nothing after it
    // could work, so a failure ends the test here.
    ASSERT_EQ(ui.Run(kMenuSetup), "");
    // A folded row takes 80 + 10 = 90, which puts the centres at -40, -130 and -220 and the
    // content at 270. Two children add 2 * (60 + 4) = 128, so the lower rows go to -258 and -348
    // and the content to 398. Child centres lie 32 and 96 below their row. After 3 frames the 0.2
    // second move must still be between its ends; 30 more finish it. The rebuilt menu has one row
    // with two children: 90 + 128 = 218.
    EXPECT_EQ(ui.Run(R"LUA(
local menu, scroll, content = makeMenu(200, {2, 0, 3}, 0.2)
expect(taken() == "b1,c1.2,c1.1,u1 false,b2,u2 false,b3,c3.3,c3.2,c3.1,u3 false", "build order")
expect(menu.HasInit and not menu.animating, "built")
expect(rowY(menu, 0) == -40 and rowY(menu, 1) == -130 and rowY(menu, 2) == -220, "folded rows")
expect(content.rect.height == 270, "content " .. content.rect.height)
local d, a = childBelow(menu, 0, 1)
expect(near(d, 32) and a == 0, "a folded child sits on child 0, hidden: " .. d)

menu:UnfoldMenu(0)
expect(taken() == "u1 true" and menu.animating, "unfolding")
Step(3)
local y = rowY(menu, 1)
expect(y < -130 and y > -258, "parent 1 on its way: " .. y)
Step(30)
expect(not menu.animating, "done")
expect(near(rowY(menu, 0), -40) and near(rowY(menu, 1), -258) and near(rowY(menu, 2), -348), "rows moved down")
expect(content.rect.height == 398, "content " .. content.rect.height)
local d0, a0 = childBelow(menu, 0, 0)
local d1, a1 = childBelow(menu, 0, 1)
expect(near(d0, 32) and near(d1, 96) and near(a0, 1) and near(a1, 1), "children " .. d0 .. " " .. d1)
expect(list(menu:GetUnfoldedParentIndexes()) == "0", "unfolded")
menu:UnfoldMenu(0)
expect(taken() == "", "already unfolded: no report")

-- Building again replaces the rows; a duration of 0 moves at once.
menu:BuildMenu(80, 10, 60, 4, function() end, nil, function() end, nil, function() end, nil,
    function() end, nil, function() end, nil, {2}, 0)
expect(menu.transform:Find("Viewport/Content").childCount == 1, "one row left")
menu:UnfoldMenu(0)
expect(not menu.animating and near(childBelow(menu, 0, 1), 96), "at once")
expect(content.rect.height == 218, "content " .. content.rect.height)
)LUA"),
              "");
}

// A table names the whole wanted set, not an addition to it: unfolding {1} while 0 and 2 are open
// folds those two and opens 1. Only rows or children whose state differs are reported, in rising
// order, so selecting {1} twice reports once and an empty table clears the selection. The index 7
// is ignored because that row has three children, and asking for the children of row 9 gives an
// empty array.
TEST(FoldableMenuScript, TablesSelectionScrollingAndErrors) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kMenuSetup), "");
    // With rows 0 and 2 open the content is 270 + 128 + 192 = 590, which leaves 590 - 200 = 390 to
    // scroll. Row 2 has its centre at -348 and its top edge 40 higher at -308, so the position is
    // 1 - 308 / 390, about 0.21. With -1 as the row to scroll to, row 1 stays at -258 although the
    // row above it is folded. Refused tables must fail before anything changes, which the empty
    // call list, the open row 1 and the three remaining rows show.
    EXPECT_EQ(ui.Run(R"LUA(
local menu, scroll = makeMenu(200, {2, 0, 3}, 0.2)
taken()
menu:UnfoldMenu({0, 2}, 2, false)
expect(taken() == "u1 true,u3 true", "only changes report")
expect(near(rowY(menu, 1), -258) and near(rowY(menu, 2), -348), "rows")
-- Row 2's top edge (-308) at the top of a 200 view over 590 of content.
expect(near(scroll.verticalNormalizedPosition, 1 - 308 / 390), "scrolled " .. scroll.verticalNormalizedPosition)
menu:UnfoldMenu({1}, -1, false)
expect(taken() == "u1 false,u2 true,u3 false", "folds and unfolds")
expect(near(rowY(menu, 1), -258), "without a row to scroll to the rows stay")

menu:SelectParent({1})
menu:SelectParent({1})
menu:SelectParent({})
expect(taken() == "p2 true,p2 false", "parent diffs")
menu:SelectChild(2, {2, 0, 7})
menu:SelectChild(2, {0})
expect(taken() == "s3.1 true,s3.3 true,s3.3 false", "child diffs")
expect(list(menu:GetSelectedChildIndexes(2)) == "0" and menu:GetSelectedChildIndexes(9).Length == 0, "children")
expect(list(menu:GetSelectedParentIndexes()) == "", "no parent selected")

for _, bad in ipairs({
    {function() menu:SelectParent({1, 1}) end, "repeats index 1"},
    {function() menu:UnfoldMenu({"x"}) end, "is not an integer: x"},
    {function() menu:SelectChild(0, {1.5}) end, "is not an integer: 1.5"},
    {function() menu:BuildMenu(80, 10, 60, 4, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, {1, true}, 0) end,
     "element 2 is not an integer"},
}) do
    local ok, err = pcall(bad[1])
    expect(not ok and string.find(err, bad[2], 1, true), tostring(err))
end
expect(taken() == "" and list(menu:GetUnfoldedParentIndexes()) == "1", "failed calls changed nothing")
expect(menu.transform:Find("Viewport/Content").childCount == 3, "rows kept")
local ok, err = pcall(function()
    menu:BuildMenu(80, 10, 60, 4, function() end, nil, nil, nil, nil, nil, nil, nil, nil, nil, {1}, 0)
end)
expect(not ok and string.find(err, "no child build function", 1, true), tostring(err))

menu:ClearMenu()
expect(not menu.HasInit and menu:GetUnfoldedParentIndexes().Length == 0, "cleared")
menu:ClearMenu()
)LUA"),
              "");
}

// The second argument of UnfoldMenu depends on the first: after a table it is the row to scroll
// to, after a single index it is a boolean, and true folds a row that is open.
TEST(FoldableMenuScript, AutoScrollAndShortContent) {
    kivtest::UiScriptScenario ui;
    ASSERT_EQ(ui.Run(kMenuSetup), "");
    // Folding row 0 takes away its 128, so row 2 returns from -348 to -220 while the view stays in
    // the lower half, because AutoScroll is off. In the second menu the content is 270 + 192 = 462
    // in a view of 1000, so the top is the only place to scroll to and the offset of 50 must run
    // back to 0. Row 2 is the last row and nothing below it moves, so animating after 3 frames
    // shows that the scroll alone keeps the animation going.
    EXPECT_EQ(ui.Run(R"LUA(
local menu, scroll = makeMenu(200, {2, 0, 3}, 0.2)
menu:UnfoldMenu({0, 1, 2}, 2, false)
local at = scroll.verticalNormalizedPosition
expect(at < 0.5, "scrolled down " .. at)
menu.AutoScroll = false
menu:UnfoldMenu(0, true)
Step(30)
expect(near(rowY(menu, 2), -220) and scroll.verticalNormalizedPosition < 0.5, "rows move, the view stays")

-- A content shorter than the view scrolls to its top, and the scroll runs its whole course.
local short, shortScroll, shortContent = makeMenu(1000, {2, 0, 3}, 0.2)
shortContent.anchoredPosition = Vector2.New(0, 50)
short:UnfoldMenu(2)
Step(3)
expect(short.animating, "the scroll runs its course though no row moves")
Step(30)
expect(not short.animating and near(shortContent.anchoredPosition.y, 0), "at the top " .. shortContent.anchoredPosition.y)
)LUA"),
              "");
}
