-- The module's shared script: the three functions the module calls by name
-- (Common.ExecuteCallback, Common.CommandFromGame, Common.LuaGC) and the helpers the group's
-- entry scripts use to make asynchronous calls and to talk to the game.
--
-- Every function the module binds for these scripts answers true first, then its result.

Common = Common or {}

local CS = com.quorrel.tessaly.CSharpInterface

-- Asynchronous calls: each takes a call id, and its answer comes back through
-- Common.ExecuteCallback under that id. Id 0 is the broker's pushes.
local pending = {}
local lastCallId = 0

function Common.NewCall(onAnswer)
    lastCallId = lastCallId + 1
    pending[lastCallId] = onAnswer
    return lastCallId
end

function Common.ExecuteCallback(callId, text)
    if callId == 0 then
        if Common.OnPush then Common.OnPush(text) end
        return
    end
    local onAnswer = pending[callId]
    if onAnswer == nil then
        CS.ReportLuaError("an answer for no pending call: " .. tostring(callId))
        return
    end
    pending[callId] = nil
    onAnswer(text)
end

-- One member of a flat JSON object written by the module (strings and numbers only).
function Common.Member(text, name)
    local quoted = string.match(text, '"' .. name .. '"%s*:%s*"(.-[^\\])"')
        or string.match(text, '"' .. name .. '"%s*:%s*""') and ""
    if quoted then return quoted end
    return string.match(text, '"' .. name .. '"%s*:%s*(-?%d+)')
end

local escapes = { ['"'] = '\\"', ['\\'] = '\\\\', ['\b'] = '\\b', ['\f'] = '\\f', ['\n'] = '\\n',
                  ['\r'] = '\\r', ['\t'] = '\\t' }

local function quote(text)
    return '"' .. string.gsub(tostring(text), '[%c"\\]', function(c)
        return escapes[c] or string.format("\\u%04x", string.byte(c))
    end) .. '"'
end

-- A JSON object from name/value pairs in their order: Common.Json("type", "x", "content", "y").
function Common.Json(...)
    local members = {}
    local args = { ... }
    for i = 1, #args, 2 do
        members[#members + 1] = quote(args[i]) .. ":" .. quote(args[i + 1])
    end
    return "{" .. table.concat(members, ",") .. "}"
end

-- A message to the game.
function Common.CallGame(...)
    CS.LuaCallGame(Common.Json(...))
end

-- Commands from the game and from the module itself, by their "type".
Common.Commands = Common.Commands or {}

-- A panel object destroyed by other means keeps its name until the name is destroyed.
Common.Commands.panelDestroy = function(text)
    CS.DestroyPanel(Common.Member(text, "content"))
end

function Common.CommandFromGame(text)
    local handler = Common.Commands[Common.Member(text, "type") or ""]
    if handler then handler(text) end
end

function Common.LuaGC()
    collectgarbage("collect")
end

return Common
