// Script wrappers of the stand-in engine's rendering data (module Engine): renderers, materials,
// shaders, bounds.
#pragma once

#include "engine/Camera.h"
#include "engine/RenderSettings.h"
#include "engine/Object.h"
#include "engine/RenderTexture.h"
#include "engine/Texture.h"
#include "lunex/LuaState.h"
#include "lunex/Stack.h"

LUNEX_ENUM(engine::RenderTextureFormat, "Engine.RenderTextureFormat");
LUNEX_ENUM(engine::FilterMode, "Engine.FilterMode");
LUNEX_ENUM(engine::TextureFormat, "Engine.TextureFormat");
LUNEX_ENUM(engine::CameraClearFlags, "Engine.CameraClearFlags");
LUNEX_ENUM(engine::DepthTextureMode, "Engine.DepthTextureMode");
LUNEX_ENUM(engine::FogMode, "Engine.FogMode");
LUNEX_ENUM(engine::HideFlags, "Engine.HideFlags");

struct Engine_RendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_MeshRendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SpriteRendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_LineRendererWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_MaterialWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_BoundsWrap {
    static void Register(lunex::LuaState& L);
};
// Render targets and temporaries, blits, the device's abilities, and the test-only render module
// (Engine.TestRender: the frame's render log and the device switches; registered only where a
// test or kiv-client's --render-log turned it on).
struct Engine_RenderTextureWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_RenderTextureFormatWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_FilterModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_TextureFormatWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_CameraClearFlagsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_DepthTextureModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_HideFlagsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_GraphicsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SystemInfoWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_LightWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_FogModeWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_RenderSettingsWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_TestRenderWrap {
    static void Register(lunex::LuaState& L);
};
