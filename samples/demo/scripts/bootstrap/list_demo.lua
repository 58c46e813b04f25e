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

local listObject = Engine.SceneObject.New("Items")
listObject.layer = 5
listObject.transform:SetParent(canvas.transform, false)
local rect = listObject:AddComponent("Engine.RectTransform")
rect.anchorMin = Vector2.New(0, 0.5)
rect.anchorMax = Vector2.New(0, 0.5)
rect.pivot = Vector2.New(0, 0.5)
rect.anchoredPosition = Vector2.New(40, 0)
rect.sizeDelta = Vector2.New(300, 400)
listObject:AddComponent("Engine.UI.Image").color = Color.New(0.1, 0.1, 0.2, 0.8)
local scroll = listObject:AddComponent("Engine.UI.ScrollRect")
scroll.movementType = Engine.UI.ScrollRect.MovementType.Clamped
scroll.inertia = false
local contentObject = Engine.SceneObject.New("Content")
contentObject.layer = 5
contentObject.transform:SetParent(listObject.transform, false)
local content = contentObject:AddComponent("Engine.RectTransform")
content.anchorMin = Vector2.New(0, 1)
content.anchorMax = Vector2.New(0, 1)
content.pivot = Vector2.New(0, 1)
content.anchoredPosition = Vector2.zero
scroll.content = content

-- A cell shows its item as a text child, made at its first binding.
local function bind(cell, index, prev)
    local label = cell:Find("Label")
    if not label then
        local o = Engine.SceneObject.New("Label")
        o.layer = 5
        o.transform:SetParent(cell, false)
        o:AddComponent("Engine.RectTransform").sizeDelta = Vector2.New(90, 90)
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
