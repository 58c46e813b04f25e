/*
 * Exposes the texture helpers and the shader cache to Lua as two static libraries, each with its
 * own Register. The functions here only forward their arguments; an exception from a helper is not
 * caught on the way and passes on to the lunex layer.
 */
#include "resources/TextureUtilWrap.h"

#include "lunex/Wrap.h"
#include "resources/ShaderCache.h"
#include "resources/TextureUtil.h"

namespace {

using Framework::ShaderCache;
using Framework::TextureUtil;

// The script gives up its texture with this call, since SaveTextureToPath destroys it once it has
// been encoded.
void Save(engine::Texture2D* tex2D, const std::string& savePath) { TextureUtil::SaveTextureToPath(tex2D, savePath); }
engine::Texture2D* Scale(engine::Texture2D* source, int width, int height) { return TextureUtil::ScaleTexture(source, width, height); }
void Draw(engine::Texture2D* source, engine::Texture2D* target, int x, int y) { TextureUtil::DrawTexture(source, target, x, y); }

void AddShader(engine::Shader* s) { ShaderCache::AddShader(s); }
engine::Shader* Find(const std::string& name) { return ShaderCache::Find(name); }

}  // namespace

void Framework_TextureUtilWrap::Register(lunex::LuaState& L) {
    L.OpenStaticLibrary("TextureUtil");
    L.AddFunction("SaveTextureToPath", lunex::Fn<&Save>);
    L.AddFunction("ScaleTexture", lunex::Fn<&Scale>);
    L.AddFunction("DrawTexture", lunex::Fn<&Draw>);
    L.CloseStaticLibrary();
}

void Framework_ShaderCacheWrap::Register(lunex::LuaState& L) {
    L.OpenStaticLibrary("ShaderCache");
    L.AddFunction("AddShader", lunex::Fn<&AddShader>);
    L.AddFunction("Find", lunex::Fn<&Find>);
    L.CloseStaticLibrary();
}
