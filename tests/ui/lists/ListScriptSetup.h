// The script chunk the list script tests share: expect(cond, what); makeView(name, w, h) building
// a clamped scroll view without inertia under the canvas, its content pivoted at the top-left
// corner, and returning the view, scroll view and content; makeList() making such a 300 x 400
// view "List" with an image and returning its ScrollRectLoop and scroll view.
#pragma once

namespace kivtest::lists {

inline const char* const kListSetup = R"LUA(
function expect(cond, what) if not cond then error(what, 2) end end
function makeView(name, w, h)
    local view = Engine.SceneObject.New(name)
    view.transform:SetParent(canvas.transform, false)
    local r = view:AddComponent("Engine.RectTransform")
    r.sizeDelta = Vector2.New(w, h)
    local scroll = view:AddComponent("Engine.UI.ScrollRect")
    scroll.movementType = Engine.UI.ScrollRect.MovementType.Clamped
    scroll.inertia = false
    local content = Engine.SceneObject.New("Content")
    content.transform:SetParent(view.transform, false)
    local c = content:AddComponent("Engine.RectTransform")
    c.anchorMin = Vector2.New(0, 1)
    c.anchorMax = Vector2.New(0, 1)
    c.pivot = Vector2.New(0, 1)
    c.anchoredPosition = Vector2.zero
    scroll.content = c
    return view, scroll, c
end
function makeList(count)
    local view, scroll = makeView("List", 300, 400)
    view:AddComponent("Engine.UI.Image")
    return Framework.ScrollRectLoop.Get(view), scroll
end
)LUA";

}  // namespace kivtest::lists
