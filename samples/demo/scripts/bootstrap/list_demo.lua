-- The sample's item list: 10,000 items in a grid of three columns on a recycling list at the left
-- of the canvas. Only the cells in view exist; a drag (kiv-client --input samples/list-drags.jsonl
-- replays two) moves the same few cells on to other items. After each drag the script says which
-- item shows first, how many cells the list has made and whether every cell shows its own item;
-- after the second it turns to page 3 and then glides to item 5000.

local ScrollDir = Framework.ScrollDir

local function say(text)
    Framework.CLogger.ForceLog("[bootstrap] " .. text, "#80c0ff")
end

local canvas = Engine.SceneObject.Find("Canvas")
if not canvas then return end

-- A user-interface object under `parent`, its rectangle pinned at `anchor` of the parent.
local function uiObject(name, parent, anchor, pivot)
    local o = Engine.SceneObject.New(name)
    o.layer = 5
    o.transform:SetParent(parent, false)
    local r = o:AddComponent("Engine.RectTransform")
    r.anchorMin = anchor
    r.anchorMax = anchor
    r.pivot = pivot
    return o, r
end

local listObject, rect = uiObject("Items", canvas.transform, Vector2.New(0, 0.5), Vector2.New(0, 0.5))
rect.anchoredPosition = Vector2.New(40, 0)
rect.sizeDelta = Vector2.New(300, 400)
listObject:AddComponent("Engine.UI.Image").color = Color.New(0.1, 0.1, 0.2, 0.8)
local scroll = listObject:AddComponent("Engine.UI.ScrollRect")
scroll.movementType = Engine.UI.ScrollRect.MovementType.Clamped
scroll.inertia = false
local _, content = uiObject("Content", listObject.transform, Vector2.New(0, 1), Vector2.New(0, 1))
content.anchoredPosition = Vector2.zero
scroll.content = content

-- A cell shows its item as a text child, made at its first binding.
local function bind(cell, index, prev)
    local label = cell:Find("Label")
    if not label then
        local o, r = uiObject("Label", cell, Vector2.New(0.5, 0.5), Vector2.New(0.5, 0.5))
        r.sizeDelta = Vector2.New(90, 90)
        label = o.transform
        o:AddComponent("Engine.UI.Text").alignment = Engine.TextAnchor.MiddleCenter
    end
    label:GetComponent("Engine.UI.Text").text = "Item " .. index
end

local list = Framework.ScrollRectLoop.Get(listObject)
list:InitFix(ScrollDir.Vertical, 90, 90, 10, 10, 3, bind)
local transition = listObject:AddComponent("Framework.ScrollRectTransition")

local function report(what)
    local live, follow = 0, true
    for index, cell in pairs(list.RenderCells) do
        live = live + 1
        local label = cell.rectTransform:Find("Label")
        follow = follow and label ~= nil and label:GetComponent("Engine.UI.Text").text == "Item " .. index
    end
    say(string.format("list %s: first item %d, %d cells live of %d made, each shows its item: %s", what,
        list.FirstVisualCellIndex, live, content.childCount, tostring(follow)))
end

local opened = false
list:SetCellsUpdateFinishHandler(function()
    if opened then return end
    opened = true
    report("open with " .. list.TotalCellNum .. " items")
end, nil)

local drags = 0
list.EndDragCallback = function()
    drags = drags + 1
    report("dragged " .. drags .. (drags == 1 and " time" or " times"))
    if drags == 2 then
        transition:SetPage(3, false)
        list:UpdateCells(false)
        report("on page " .. list.CurrPage)
        transition:FocusCell(5000, true, function() report("focused on item 5000") end)
    end
end

list.TotalCellNum = 10000
