/*
 * Exposes textures, sprites, shaders, audio clips, text assets, asset bundles, web requests and
 * rectangle tests to scripts. The free functions check what scripts pass in, pick single overloads
 * and convert results to types that scripts can hold, and the Register functions bind them by
 * name. Assets reach scripts as Ref handles or raw pointers, while web requests and bundle load
 * requests are held by shared_ptr. Bad sizes, unknown type names and a nil rectangle are reported
 * by throwing std::invalid_argument before the engine is called.
 */
#include "bindings/EngineAssetWrap.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bindings/EngineRenderWrap.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/AssetStore.h"
#include "engine/AudioClip.h"
#include "engine/Camera.h"
#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "engine/WebRequest.h"
#include "lunex/ValueTypes.h"
#include "lunex/Wrap.h"

namespace {

using engine::AssetBundle;
using engine::Object;
using engine::Ref;
using engine::Texture2D;

// Supplies a type for the script table of the RectTransformUtility functions, since OpenClass
// needs a TypeInfo. The static local is built on the first call, and every later call returns the
// same object, so its address can stand for the type.
struct RectTransformUtilityClass {
    static const engine::TypeInfo& StaticType() {
        static const engine::TypeInfo info("Engine.RectTransformUtility", &engine::Typed::StaticType(), nullptr);
        return info;
    }
};

// Engine types by name ("Engine.Texture2D" or a unique simple name); nil is any type.
const engine::TypeInfo* TypeByName(const std::optional<std::string>& name) {
    // A null result means no type filter, which is why an unknown name must not return null as
    // well: a misspelt type would then match every asset.
    if (!name) return nullptr;
    const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(*name);
    if (type == nullptr) throw std::invalid_argument("unknown asset type: " + *name);
    return type;
}

// Creates a texture from a size alone, leaving format and mip chain to the constructor's defaults.
// Both sides are checked before anything is allocated, and the limits are inclusive: 1 and
// kMaxSize pass, while 0, a negative number and kMaxSize + 1 throw.
Texture2D* NewTexture(int width, int height) {
    if (width <= 0 || height <= 0 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize) {
        throw std::invalid_argument("Engine.Texture2D.New: the size must be 1 to " + std::to_string(Texture2D::kMaxSize));
    }
    // The store becomes the owner through the unique_ptr; the raw pointer given to the script does
    // not keep the texture alive.
    return engine::AssetStore::Add(std::make_unique<Texture2D>(width, height)).Get();
}
// The four-argument form of New, with the format and mip chain chosen by the script. It repeats
// the size check of NewTexture, so a change to the limits has to be made in both.
Texture2D* NewTexture4(int width, int height, engine::TextureFormat format, bool mipChain) {
    if (width <= 0 || height <= 0 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize) {
        throw std::invalid_argument("Engine.Texture2D.New: the size must be 1 to " + std::to_string(Texture2D::kMaxSize));
    }
    return engine::AssetStore::Add(std::make_unique<Texture2D>(width, height, format, mipChain)).Get();
}
// The bytes arrive as a vector built for this call, so the engine reads a buffer that lasts only
// until the call returns.
bool LoadImage(Texture2D& self, std::vector<std::uint8_t> bytes) { return self.LoadImage(bytes); }
std::vector<std::uint8_t> EncodeToPNG(Texture2D& self) { return self.EncodeToPNG(); }

std::string TextOf(engine::TextAsset& self) { return self.GetText(); }
std::vector<std::uint8_t> BytesOf(engine::TextAsset& self) { return self.GetBytes(); }

// Returns a Ref and not a raw pointer, as do the sprite, texture and bundle lookups below, so the
// handle type goes to the script layer unchanged.
Ref<engine::Shader> FindShader(std::string name) { return engine::Shader::Find(name); }
Ref<engine::Sprite> AtlasSprite(engine::SpriteAtlas& self, std::string name) { return self.GetSprite(name); }
Ref<Texture2D> SpriteTexture(engine::Sprite& self) { return self.texture(); }
Ref<Texture2D> AtlasTexture(engine::SpriteAtlas& self) { return self.texture(); }

Ref<AssetBundle> LoadBundle(std::string path) { return AssetBundle::LoadFromFile(path); }
// Returns the request at once; the script reads the bundle from its assetBundle variable, which
// CreatedBundle serves.
std::shared_ptr<engine::AssetBundleCreateRequest> LoadBundleAsync(std::string path) {
    return AssetBundle::LoadFromFileAsync(path);
}
Ref<Object> LoadAsset1(AssetBundle& self, std::string name) { return self.LoadAsset(name); }
// Loads an asset by name, limited to a type given by its name. The type is looked up before
// LoadAsset runs, so an unknown name throws without touching the bundle. For example,
// "Engine.Texture2D" passes that type's info, while nil passes a null type and so sets no limit.
Ref<Object> LoadAsset2(AssetBundle& self, std::string name, std::optional<std::string> type) {
    return self.LoadAsset(name, TypeByName(type));
}
std::vector<Ref<Object>> LoadAllAssets(AssetBundle& self) { return self.LoadAllAssets(); }
// The asynchronous form takes no type name, unlike LoadAsset; the result is read through the
// request's asset variable.
std::shared_ptr<engine::AssetBundleRequest> LoadAssetAsync(AssetBundle& self, std::string name) {
    return self.LoadAssetAsync(name);
}
bool Contains(AssetBundle& self, std::string name) { return self.Contains(name); }
// Reads the bundle from the request on each access and keeps no copy, so what a script gets
// depends on the state of the request at that moment.
Ref<AssetBundle> CreatedBundle(engine::AssetBundleCreateRequest& self) { return self.assetBundle(); }
Ref<Object> RequestAsset(engine::AssetBundleRequest& self) { return self.asset(); }

// Gives only the bundles that the named one depends on itself; AllDeps asks for the full set.
std::vector<std::string> Direct(engine::AssetBundleManifest& self, std::string bundle) {
    return self.GetDirectDependencies(bundle);
}
std::vector<std::string> AllDeps(engine::AssetBundleManifest& self, std::string bundle) {
    return self.GetAllDependencies(bundle);
}
// Turns the hash object into text, so scripts can compare or store it as a plain string and no
// hash type needs a wrapper.
std::string BundleHash(engine::AssetBundleManifest& self, std::string bundle) {
    return self.GetAssetBundleHash(bundle).ToString();
}

// Only builds the request. The script can still add headers and a timeout before it calls
// SendWebRequest.
std::shared_ptr<engine::WebRequest> WebGet(std::string url) { return engine::WebRequest::Get(url); }
std::shared_ptr<engine::WebRequest> WebPost(std::string url, std::string body, std::string contentType) {
    return engine::WebRequest::Post(url, body, contentType);
}
void SetHeader(engine::WebRequest& self, std::string name, std::string value) { self.SetRequestHeader(name, value); }
std::string ResponseHeader(engine::WebRequest& self, std::string name) { return self.GetResponseHeader(name); }
std::string WebText(engine::WebRequest& self) { return self.data(); }
// Converted to double, the usual form of a Lua number. A double holds whole numbers exactly up to
// 2^53, far beyond any HTTP status.
double ResponseCode(engine::WebRequest& self) { return static_cast<double>(self.responseCode()); }
// The same conversion for a byte count: with a 32-bit int, a download of 3,000,000,000 bytes would
// not fit, but a double holds that number exactly.
double Downloaded(engine::WebRequest& self) { return static_cast<double>(self.downloadedBytes()); }

// The rectangle is passed on by reference, so nil must be caught here. The camera is passed as a
// pointer without a check, which leaves a nil camera for the engine to interpret.
bool ContainsScreenPoint(engine::RectTransform* rect, engine::Vector2 point, engine::Camera* cam) {
    if (rect == nullptr) throw std::invalid_argument("Engine.RectTransformUtility: the rect transform is nil");
    return engine::RectTransformUtility::RectangleContainsScreenPoint(*rect, point, cam);
}
// The script gets the bool and then the local point. The engine writes straight into the Out slot
// through Get, so the point should be used only when the bool is true.
bool ToLocalPoint(engine::RectTransform* rect, engine::Vector2 point, engine::Camera* cam, lunex::Out<engine::Vector2> local) {
    if (rect == nullptr) throw std::invalid_argument("Engine.RectTransformUtility: the rect transform is nil");
    return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, point, cam, local.Get());
}
// Works as ToLocalPoint does, but the slot is a Vector3 because the result is in world space and
// not in the rectangle's plane coordinates.
bool ToWorldPoint(engine::RectTransform* rect, engine::Vector2 point, engine::Camera* cam, lunex::Out<engine::Vector3> world) {
    if (rect == nullptr) throw std::invalid_argument("Engine.RectTransformUtility: the rect transform is nil");
    return engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, point, cam, world.Get());
}

}  // namespace

void Engine_TextureWrap::Register(lunex::LuaState& L) {
    using T = engine::Texture;
    L.OpenClass(T::StaticType(), &Object::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("width", lunex::Getter<&T::width>, nullptr);
    L.AddVariable("height", lunex::Getter<&T::height>, nullptr);
    // The one writable variable of this class; width and height have no setter, as the size is
    // fixed by the arguments of New or by the engine.
    L.AddVariable("filterMode", lunex::Getter<&T::filterMode>, lunex::Setter<&T::SetFilterMode>);
    L.CloseClass();
}

void Engine_Texture2DWrap::Register(lunex::LuaState& L) {
    using T = Texture2D;
    // Texture is named as the base, so width, height and filterMode are registered in its table
    // and not repeated here.
    L.OpenClass(T::StaticType(), &engine::Texture::StaticType());
    // The candidates take two and four arguments: New(64, 64) fits NewTexture and New(64, 64,
    // format, false) fits NewTexture4. There is no candidate with three, so a format cannot be
    // given without the mip chain flag.
    L.AddFunction("New", lunex::Overloads<T, "New", &NewTexture, &NewTexture4>);
    L.AddFunction("ReadPixels", lunex::Fn<&T::ReadPixels>);
    L.AddFunction("Apply", lunex::Fn<&T::Apply>);
    L.AddFunction("GetPixel", lunex::Fn<&T::GetPixel>);
    L.AddFunction("SetPixel", lunex::Fn<&T::SetPixel>);
    L.AddFunction("GetPixelBilinear", lunex::Fn<&T::GetPixelBilinear>);
    // Bound through the free function, so that scripts see a single byte array argument whatever
    // the engine method's full signature is.
    L.AddFunction("LoadImage", lunex::Fn<&LoadImage>);
    L.AddFunction("EncodeToPNG", lunex::Fn<&EncodeToPNG>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("format", lunex::Getter<&T::format>, nullptr);
    L.AddVariable("mipmapCount", lunex::Getter<&T::mipmapCount>, nullptr);
    L.CloseClass();
}

void Engine_SpriteWrap::Register(lunex::LuaState& L) {
    using S = engine::Sprite;
    L.OpenClass(S::StaticType(), &Object::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Goes through SpriteTexture, which fixes the result type as Ref<Texture2D>; the other
    // variables bind the engine members directly.
    L.AddVariable("texture", lunex::Getter<&SpriteTexture>, nullptr);
    L.AddVariable("rect", lunex::Getter<&S::rect>, nullptr);
    L.AddVariable("pivot", lunex::Getter<&S::pivot>, nullptr);
    L.AddVariable("pixelsPerUnit", lunex::Getter<&S::pixelsPerUnit>, nullptr);
    L.CloseClass();
}

void Engine_SpriteAtlasWrap::Register(lunex::LuaState& L) {
    using A = engine::SpriteAtlas;
    L.OpenClass(A::StaticType(), &Object::StaticType());
    L.AddFunction("GetSprite", lunex::Fn<&AtlasSprite>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Gives the number of sprites only; a single sprite is fetched by name with GetSprite.
    L.AddVariable("spriteCount", lunex::Getter<&A::spriteCount>, nullptr);
    L.AddVariable("texture", lunex::Getter<&AtlasTexture>, nullptr);
    L.CloseClass();
}

void Engine_ShaderWrap::Register(lunex::LuaState& L) {
    L.OpenClass(engine::Shader::StaticType(), &Object::StaticType());
    // Takes no self, so scripts call it on the class table with a shader name.
    L.AddFunction("Find", lunex::Fn<&FindShader>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("isSupported", lunex::Getter<&engine::Shader::isSupported>, nullptr);
    L.CloseClass();
}

void Engine_AudioClipWrap::Register(lunex::LuaState& L) {
    using C = engine::AudioClip;
    L.OpenClass(C::StaticType(), &Object::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // These getters bind the engine's Get methods under variable names, so a script writes
    // clip.length and not clip:GetLength().
    L.AddVariable("length", lunex::Getter<&C::GetLength>, nullptr);
    L.AddVariable("channels", lunex::Getter<&C::GetChannels>, nullptr);
    L.AddVariable("frequency", lunex::Getter<&C::GetFrequency>, nullptr);
    L.AddVariable("samples", lunex::Getter<&C::GetSamples>, nullptr);
    L.CloseClass();
}

void Engine_TextAssetWrap::Register(lunex::LuaState& L) {
    L.OpenClass(engine::TextAsset::StaticType(), &Object::StaticType());
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("text", lunex::Getter<&TextOf>, nullptr);
    // Offers the same asset as raw bytes, for content that is not text. Each read produces a new
    // vector, so a script that needs the bytes repeatedly should keep them.
    L.AddVariable("bytes", lunex::Getter<&BytesOf>, nullptr);
    L.CloseClass();
}

void Engine_AssetBundleWrap::Register(lunex::LuaState& L) {
    L.OpenClass(AssetBundle::StaticType(), &Object::StaticType());
    L.AddFunction("LoadFromFile", lunex::Fn<&LoadBundle>);
    L.AddFunction("LoadFromFileAsync", lunex::Fn<&LoadBundleAsync>);
    // The first four entries work without a bundle object or produce one; from GetAllAssetNames
    // on, the functions act on a particular bundle.
    L.AddFunction("GetAllLoadedAssetBundles", lunex::Fn<&AssetBundle::GetAllLoadedAssetBundles>);
    L.AddFunction("UnloadAllAssetBundles", lunex::Fn<&AssetBundle::UnloadAllAssetBundles>);
    L.AddFunction("GetAllAssetNames", lunex::Fn<&AssetBundle::GetAllAssetNames>);
    L.AddFunction("Contains", lunex::Fn<&Contains>);
    // The one-name form leaves the type open, and the two-argument form sends its second argument
    // through TypeByName.
    L.AddFunction("LoadAsset", lunex::Overloads<AssetBundle, "LoadAsset", &LoadAsset1, &LoadAsset2>);
    L.AddFunction("LoadAllAssets", lunex::Fn<&LoadAllAssets>);
    L.AddFunction("LoadAssetAsync", lunex::Fn<&LoadAssetAsync>);
    L.AddFunction("Unload", lunex::Fn<&AssetBundle::Unload>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("isUnloaded", lunex::Getter<&AssetBundle::isUnloaded>, nullptr);
    L.CloseClass();
    // The requests of bundle loads are operations that also carry what they loaded.
    L.OpenClass(engine::AssetBundleCreateRequest::StaticType(), &engine::AsyncOperation::StaticType());
    // The only member added here; anything else a script uses on the request has to come from the
    // AsyncOperation base. The same holds for asset in the next class.
    L.AddVariable("assetBundle", lunex::Getter<&CreatedBundle>, nullptr);
    L.CloseClass();
    L.OpenClass(engine::AssetBundleRequest::StaticType(), &engine::AsyncOperation::StaticType());
    L.AddVariable("asset", lunex::Getter<&RequestAsset>, nullptr);
    L.CloseClass();
}

void Engine_AssetBundleManifestWrap::Register(lunex::LuaState& L) {
    using M = engine::AssetBundleManifest;
    L.OpenClass(M::StaticType(), &Object::StaticType());
    L.AddFunction("GetAllAssetBundles", lunex::Fn<&M::GetAllAssetBundles>);
    L.AddFunction("GetDirectDependencies", lunex::Fn<&Direct>);
    L.AddFunction("GetAllDependencies", lunex::Fn<&AllDeps>);
    // Scripts receive a string from this entry, as BundleHash converts the engine's hash object.
    L.AddFunction("GetAssetBundleHash", lunex::Fn<&BundleHash>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.CloseClass();
}

void Engine_WebRequestWrap::Register(lunex::LuaState& L) {
    using W = engine::WebRequest;
    // Requests derive from Typed and not from Object, so this class has no ObjectEq entry, unlike
    // the asset classes above.
    L.OpenClass(W::StaticType(), &engine::Typed::StaticType());
    L.AddFunction("Get", lunex::Fn<&WebGet>);
    L.AddFunction("Post", lunex::Fn<&WebPost>);
    L.AddFunction("SetRequestHeader", lunex::Fn<&SetHeader>);
    L.AddFunction("GetResponseHeader", lunex::Fn<&ResponseHeader>);
    L.AddFunction("SendWebRequest", lunex::Fn<&W::SendWebRequest>);
    L.AddFunction("Abort", lunex::Fn<&W::Abort>);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("url", lunex::Getter<&W::url>, nullptr);
    L.AddVariable("method", lunex::Getter<&W::method>, nullptr);
    // The only variable here with a setter; the url and the method are fixed when Get or Post
    // creates the request.
    L.AddVariable("timeout", lunex::Getter<&W::timeout>, lunex::Setter<&W::SetTimeout>);
    L.AddVariable("isDone", lunex::Getter<&W::isDone>, nullptr);
    L.AddVariable("isNetworkError", lunex::Getter<&W::isNetworkError>, nullptr);
    L.AddVariable("isHttpError", lunex::Getter<&W::isHttpError>, nullptr);
    L.AddVariable("error", lunex::Getter<&W::error>, nullptr);
    L.AddVariable("responseCode", lunex::Getter<&ResponseCode>, nullptr);
    L.AddVariable("downloadProgress", lunex::Getter<&W::downloadProgress>, nullptr);
    L.AddVariable("downloadedBytes", lunex::Getter<&Downloaded>, nullptr);
    // Reads the engine's data() through WebText and gives it to scripts as a string, under the
    // name text.
    L.AddVariable("text", lunex::Getter<&WebText>, nullptr);
    L.CloseClass();
    // The table is left empty on purpose of the type alone: the operation needs a class of its own
    // with AsyncOperation as base, and its members come from that base.
    L.OpenClass(engine::WebRequestAsyncOperation::StaticType(), &engine::AsyncOperation::StaticType());
    L.CloseClass();
}

void Engine_RectTransformUtilityWrap::Register(lunex::LuaState& L) {
    // Opened with the type info of the local struct, because the three functions are static and
    // scripts get no object of this class.
    L.OpenClass(RectTransformUtilityClass::StaticType());
    L.AddFunction("RectangleContainsScreenPoint", lunex::Fn<&ContainsScreenPoint>);
    L.AddFunction("ScreenPointToLocalPointInRectangle", lunex::Fn<&ToLocalPoint>);
    L.AddFunction("ScreenPointToWorldPointInRectangle", lunex::Fn<&ToWorldPoint>);
    L.CloseClass();
}
