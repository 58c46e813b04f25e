-- The sample camera's glow: the bloom shader comes from the sample's effects bundle, and the
-- camera gets a Kiv.Bloom over its whole image (not only its own layers).
-- `kiv-client --render-log text` prints its passes: the downsample, the bright part, the blurs
-- and the blend into the screen.

local function say(text)
    Framework.CLogger.ForceLog("[bootstrap] " .. text, "#80c0ff")
end

local cameraObject = Engine.SceneObject.Find("Main Camera")
if not cameraObject then return end

local bundlePath = Engine.Application.streamingAssetsPath .. "/Android/effects/bloom.data"
local bundle = Engine.AssetBundle.LoadFromFile(bundlePath)
if not bundle then
    say("the effects bundle did not load")
    return
end
Framework.ShaderCache.AddShader(bundle:LoadAsset("assets/gameassets/bloom.shader"))

local bloom = cameraObject:AddComponent("Kiv.Bloom")
bloom:SetShader("Kiv/Bloom")
bloom.bloomSelfOnly = false
if bloom:TurnOn() then
    say("bloom on, " .. bloom.bloomBlurCount .. " blur iterations")
else
    say("bloom is not supported here (error " .. bloom.errorCode .. ")")
end
