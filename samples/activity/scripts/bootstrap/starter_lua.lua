-- The activity sample's bootstrap script: the game's side of the activity module. It starts the
-- module against kiv-broker on the build's test endpoints, signs in with a role, prints what the
-- module's scripts tell the game, checks the group's status and its panel under the game's root,
-- logs out, signs in again and quits once the group is ready the second time.
--
--   build/dev/tools/kiv-broker &
--   build/dev/app/kiv-client --package build/dev/package/activity --seconds 20
--
-- It quits after KIV_CLIENT_SECONDS (kiv-client's --seconds) when the module never gets ready.

local CSGameUtils = Kiv.CSGameUtils
local Dictionary = System.Collections.Generic.Dictionary_string_string
local Tessaly = com.quorrel.tessaly.Tessaly

local GROUP = "main"
local PANEL = "ActivityPanel"
local LOGINS = 2

local function say(text)
    Framework.CLogger.ForceLog("[activity] " .. text, "#80c0ff")
end

local tessaly = Tessaly.Instance
tessaly:Init(Vector2.New(1280, 720), false, "UIROOT")
-- kiv-broker serves the module's files over plain HTTP on the loopback address.
tessaly.UseHttps = false

local logins = 0
local function signIn()
    logins = logins + 1
    local data = Dictionary.New()
    for key, value in pairs({ sOpenId = "sample-open-id", sArea = "1", sPartition = "1", sPlatID = "1",
                              sRoleId = "sample-role", sAppId = "sample-app", sAccessToken = "sample-token",
                              sAcountType = "sample" }) do
        data:Add(key, value)
    end
    say("login " .. logins)
    tessaly:SetUserData(data)
end

local function panelsUnderRoot()
    local root = tessaly:GetPanelRoot()
    local names = {}
    for i = 0, root.transform.childCount - 1 do
        local child = root.transform:GetChild(i).sceneObject
        if child.name == PANEL and child.activeSelf then names[#names + 1] = child.name end
    end
    return root.name, names
end

-- What to do on the next frame: the module's answers arrive inside its own scripts, which a
-- logout must not close under them.
local nextStep = nil
local quitting = false

local function onReady()
    local status = tessaly:GetStatus(GROUP)
    say("status of " .. GROUP .. ': "' .. status .. '"')
    local root, names = panelsUnderRoot()
    for _, name in ipairs(names) do say("panel " .. name .. " under " .. root) end
    if logins < LOGINS then
        nextStep = function()
            tessaly:Logout()
            say("logged out, role now \"" .. tessaly:GetUserData():get_Item("sRoleId") .. "\"")
            signIn()
        end
    else
        nextStep = function()
            say("done after " .. logins .. " logins")
            quitting = true
            CSGameUtils.Quit()
        end
    end
end

tessaly:SetJsonGameCallback(function(json)
    say("message " .. json)
    if string.find(json, '"type":"tessalyReady"', 1, true) then onReady() end
end)

local seconds = tonumber(os.getenv("KIV_CLIENT_SECONDS") or "") or 3
local elapsed = 0
UpdateBeat:Add(function(deltaTime)
    elapsed = elapsed + deltaTime
    if nextStep then
        local step = nextStep
        nextStep = nil
        step()
    end
    if not quitting and elapsed >= seconds then
        quitting = true
        say("the module was not ready in time, quitting after " .. seconds .. " s")
        CSGameUtils.Quit()
    end
end)

signIn()
