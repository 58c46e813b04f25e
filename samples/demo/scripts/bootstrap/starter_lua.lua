-- The sample package's bootstrap script: what a game's first script does with the framework.
-- It runs once the runtime's own scripts ("lunex.lua") have set up the beats and the waits.
--
-- How long to run: kiv-client passes its --seconds as the environment variable
-- KIV_CLIENT_SECONDS (3 seconds when it is not set); the script then quits through the
-- framework's own quit call.

local CSGameUtils = Kiv.CSGameUtils
local CLogger = Framework.CLogger
local LocalStorage = Framework.LocalStorage

local function say(text)
    CLogger.ForceLog("[bootstrap] " .. text, "#80c0ff")
end

-- The build settings, as the build configuration answers them.
say("branch=" .. CSGameUtils.GetCurrentBranchName()
    .. ",environment=" .. tostring(CSGameUtils.GetGameConfigUrlType())
    .. ",hotUpdate=" .. tostring(CSGameUtils.GetGameIsOpenHotUpdate())
    .. ",language=" .. tostring(CSGameUtils.GetGameLanguageType()))

-- A launch counter that survives restarts.
local storage = LocalStorage.Instance
local launches = storage:GetInt("demo.launches", 0) + 1
storage:SetInt("demo.launches", launches)
storage:Save()
say("launch " .. launches)

-- One line each whole second of frame time, from the update beat.
local seconds = tonumber(os.getenv("KIV_CLIENT_SECONDS") or "") or 3
local elapsed, nextLine = 0, 1
local quitting = false
UpdateBeat:Add(function(deltaTime)
    elapsed = elapsed + deltaTime
    while elapsed + 1e-6 >= nextLine do
        say("second " .. nextLine)
        nextLine = nextLine + 1
    end
    if not quitting and elapsed + 1e-6 >= seconds then
        quitting = true
        say("quitting after " .. seconds .. " s")
        CSGameUtils.Quit()
    end
end)

-- A routine that waits half a second of game time.
coroutine.start(function()
    coroutine.wait(0.5)
    say("waited 0.5 s in a coroutine")
end)

-- The client calls these globals by name.
function _KIV_Handle_OnApplicationPause(isFront)
    say(isFront and "back in front" or "gone to the background")
end

function OnApplicationQuit()
    say("OnApplicationQuit called after " .. launches .. " launch(es)")
end

say("started")

-- A text asset through the resource registry; the callback runs once the load has ended. A hot
-- update replaces it: loads after the update read the new file.
local function loadGreeting()
    Framework.ResourceCache.Instance:GetResource("demo/greeting.txt", function(res)
        if res.IsSuccess then
            say("greeting: " .. tostring(res:GetText()))
        else
            say("greeting did not load: " .. tostring(res.ErrorText))
        end
    end, 2)
end

-- A download progress function that says a line each time the received share passes the next
-- step of `stepPercent`.
local function progressLines(stepPercent, label)
    local lastStep = -1
    return function(received, total)
        local r, t = int64.tonumber(received), int64.tonumber(total)
        if t <= 0 then return end
        local percent = math.floor(r * 100 / t)
        local step = math.floor(percent / stepPercent)
        if step > lastStep then
            lastStep = step
            say(string.format("%s %d%% %s/%s", label, percent, tostring(received), tostring(total)))
        end
    end
end

-- The in-game group "demo/extra" from the update server, once the update has ended: the go-ahead
-- at its start notice, a progress line at every quarter, and its story loaded through the registry
-- once it is in place (a later run finds it there).
local function loadExtra()
    Framework.ResourceCache.Instance:GetResource("demo/extra/story.txt", function(res)
        if res.IsSuccess then
            say("extra: " .. tostring(res:GetText()):match("^[^\n]*"))
        else
            say("extra did not load: " .. tostring(res.ErrorText))
        end
    end, 2)
end

local function downloadExtra(serverUrl)
    local ingame = Framework.Singleton_Framework_InGameUpdate_InGameUpdateMgr.Instance
    local IE = Framework.InGameUpdate.InGameUpdateEventType
    local group, files = "demo/extra", {"demo/extra/story.txt"}
    ingame:Init()
    ingame:BindEvents()
    ingame:AddListener(IE.RequestDownloadManifestSuccess, function()
        if ingame:GetAssetsDownloadState(group, files) == Framework.InGameUpdate.AssetsDownloadState.Latest then
            say("in-game group " .. group .. " is in place")
            loadExtra()
        else
            ingame:StartDownload(group, files)
        end
    end)
    ingame:AddListener(IE.RequestDownloadManifestFailed, function() say("in-game downloads: the manifest did not load") end)
    ingame:AddListener(IE.StartDownloadNotify, function(key, received, total)
        say("in-game " .. key .. ": " .. tostring(total - received) .. " bytes to fetch")
        ingame:DoNext()
    end)
    local progress = progressLines(25, "in-game " .. group)
    ingame:AddListener(IE.GroupDownloadProgress, function(key, received, total) progress(received, total) end)
    ingame:AddListener(IE.GroupDownloadSuccess, function(key)
        say("in-game group " .. key .. " downloaded")
        loadExtra()
    end)
    ingame:AddListener(IE.GroupDownloadFail, function(file, url, errorCode)
        say("in-game download failed: " .. file .. " (" .. tostring(errorCode) .. ")")
    end)
    ingame:AddListener(IE.DiskSpaceInsufficient, function(key) say("in-game group " .. key .. ": not enough free storage") end)
    ingame:AddListener(IE.GroupUnZipFail, function(key, status) say("in-game group " .. key .. " was not put in place: " .. status) end)
    ingame:RequestDownloadManifest(serverUrl, "demo", 1, "0")
end

-- The hot update before play, when kiv-client was given --update-url (KIV_UPDATE_URL): one
-- function per update event, the go-ahead at the offer, a progress line every 10 %, one switch to
-- the backup root after a failed file, and the greeting once the update has ended.
local versions = Framework.HotUpdate.VersionMgr.Instance
say("version " .. versions.localVersion)
local updateUrl = os.getenv("KIV_UPDATE_URL")
if updateUrl and updateUrl ~= "" then
    local helper = Framework.HotUpdate.GameUpdateHelper.Instance
    local E = Framework.HotUpdate.HotUpdateEventType
    local downloaded, switched, unpackRetried = false, false, false
    local function giveUp(text)
        say("update stopped: " .. text)
        loadGreeting()
    end
    helper:AddListener(E.RequestRemoteVersionFail, function(text) giveUp(text) end)
    helper:AddListener(E.RequestRemoteVersionSuccess, function(version)
        say("update: the server has version " .. version)
    end)
    helper:AddListener(E.RequestRemoteProjectManifestFail, function(text) giveUp(text) end)
    helper:AddListener(E.NeedPackageUpdate, function(appUrl) giveUp("a new package is needed: " .. appUrl) end)
    helper:AddListener(E.DiskSpaceInsufficient, function() giveUp("not enough free storage") end)
    helper:AddListener(E.StartHotUpdateNotify, function(received, total)
        say("update: " .. tostring(total - received) .. " bytes to fetch")
        helper:DoNext()
    end)
    helper:AddListener(E.HotUpdateDownloadProgress, progressLines(10, "update"))
    helper:AddListener(E.HotUpdateDownloadFail, function(url, errorCode, file, fileLength, text)
        if switched then
            giveUp(tostring(errorCode) .. " " .. url)
            return
        end
        switched = true
        say("update: " .. file .. " failed (" .. tostring(errorCode) .. "), retrying from the backup root")
        Framework.HotUpdate.GameUpdateMgr.Instance:SetDownloadFromSourceResServer()
        helper:DoNext()
    end)
    helper:AddListener(E.HotUpdateAllDownloadSuccess, function(url, file, fileLength)
        downloaded = true
        say("update: every file downloaded")
    end)
    helper:AddListener(E.StartUnzipNotify, function() say("update unpacking") end)
    helper:AddListener(E.UnzipFail, function(status)
        if unpackRetried then
            giveUp("the unpack failed with status " .. status)
            return
        end
        unpackRetried = true
        say("update: the unpack failed with status " .. status .. ", trying again")
        helper:DoNext()
    end)
    helper:AddListener(E.HotUpdateComplete, function()
        if downloaded then
            say("update installed, version " .. versions.localVersion)
        else
            say("update: none needed, version " .. versions.localVersion)
        end
        loadGreeting()
        downloadExtra(updateUrl)
    end)
    helper:StartUpdate(updateUrl, "demo", 1, "0")
else
    loadGreeting()
end


-- A walk over the sample's map (a field with a wall, drawn in tests/world) and a route across
-- three scenes linked by teleports.
local field = Framework.MapData.New()
field:Load("demo/field.bytes", function(ok)
    if not ok then
        say("the field map did not load")
        return
    end
    local finder = Framework.AStarPathFinder.New()
    finder:SetMapData(field)
    local result = Framework.AStarPathResult.New()
    local cells = {}
    if finder:Find(0, 0, 6, 0, result, 0) then
        for i = 0, result.Length - 1 do
            local p = result:GetPathPoint(i)
            cells[#cells + 1] = p.gridX .. "," .. p.gridY
        end
    end
    result:Clear()
    say("path over the field: " .. table.concat(cells, " "))
end)
local routes = Framework.CrossScenePathFinder.New()
routes:SetConnection(1, 100, 200)
routes:SetConnection(2, 100, 300)
routes:SetConnection(3, 200, 300)
local route = Framework.CrossScenePathResult.New()
if routes:Find(100, 300, route) then
    say("route to scene 300: " .. route:GetTeleport(0) .. " " .. route:GetTeleport(1))
end

-- The sample's button: a tap (kiv-client --input replays one) changes its label.
local buttonObject = Engine.SceneObject.Find("Canvas/Button")
if buttonObject then
    local label = buttonObject.transform:Find("Label"):GetComponent("Engine.UI.Text")
    local taps = 0
    buttonObject:GetComponent("Engine.UI.Button").onClick:AddListener(function()
        taps = taps + 1
        label.text = "Tapped " .. taps .. (taps == 1 and " time" or " times")
        say("button tapped")
    end)
end
-- An icon of a small icon bundle, shown in an image through the icon cache, which tells its size.
local iconImage = Engine.SceneObject.New("Icon"):AddComponent("Engine.UI.Image")
Framework.DynImageCache.Instance:SetImage(iconImage, "icons/coin", function(width, height)
    say("icon shown: " .. width .. "x" .. height)
end)

-- A snapshot of the screen at the end of this frame, saved as a JPEG into the data folder.
Framework.SnapshotTaker.Instance:TakeSnapshot(function(texture)
    local size = texture.width .. "x" .. texture.height
    local path = Engine.Application.persistentDataPath .. "/snapshot.jpg"
    Framework.TextureUtil.SaveTextureToPath(texture, path)
    say("snapshot " .. size .. " saved to snapshot.jpg")
end)

-- A long list on a few reused cells (bootstrap/list_demo.lua).
require("bootstrap.list_demo")
-- Bloom on the sample's camera (bootstrap/effects_demo.lua).
require("bootstrap.effects_demo")
