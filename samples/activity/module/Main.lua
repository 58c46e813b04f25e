-- The entry script of the sample's group "main": it asks the broker for the activity list,
-- passes it to the game, shows the activity panel under the game's root and reports the group
-- ready (or failed) to the game.
require "Common"

local CS = com.quorrel.tessaly.CSharpInterface
local GROUP = "main"
local PANEL = "ActivityPanel"

local function start()
    CS.CallBroker(Common.NewCall(function(list)
        Common.CallGame("type", "activityList", "content", list or "")
        CS.CreatePanel(Common.NewCall(function(answer)
            if Common.Member(answer, "RetCode") == "0" then
                Common.CallGame("type", "tessalyReady", "content", GROUP)
            else
                Common.CallGame("type", "tessalyFailed", "content", GROUP)
            end
        end), PANEL)
    end), '{"action":"list"}', 9000)
end

-- The game's status query asks a failed group to try again.
Common.Commands.retry = function(text)
    if Common.Member(text, "content") == GROUP then
        CS.DestroyPanel(PANEL)
        start()
    end
end

start()
