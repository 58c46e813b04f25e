// Script wrappers of the stand-in engine's assets and their loading (module Engine): textures,
// sprites and atlases, shaders, audio clips, text assets, asset bundles and their manifest, web
// requests and the rect-transform helpers.
#pragma once

#include "lunex/LuaState.h"

struct Engine_TextureWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_Texture2DWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SpriteWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_SpriteAtlasWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_ShaderWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AudioClipWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_TextAssetWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AssetBundleWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_AssetBundleManifestWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_WebRequestWrap {
    static void Register(lunex::LuaState& L);
};
struct Engine_RectTransformUtilityWrap {
    static void Register(lunex::LuaState& L);
};
