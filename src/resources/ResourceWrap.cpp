/*
 * Exposes Resource to scripts through small free functions that convert between script values and
 * the C++ members, which Register then binds to script names. Optional strings stand for arguments
 * that may be nil, type names are resolved to engine type descriptions, and script functions are
 * wrapped as C++ callbacks. Asynchronous calls return a routine object, and their callbacks are
 * delivered only if the script function is still alive at that moment. Register opens the class,
 * adds functions and properties, and closes it again.
 */
#include "resources/ResourceWrap.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/AssetBundleManifest.h"
#include "engine/Font.h"
#include "engine/Material.h"
#include "engine/Prefab.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/TextAsset.h"
#include "lunex/Wrap.h"
#include "resources/WebDownload.h"

namespace {

using engine::Ref;
using Framework::Resource;
using ResourcePtr = std::shared_ptr<Resource>;
using Objects = lunex::ArrayPtr<Ref<engine::Object>>;

// Engine types reach scripts by name ("Engine.Texture2D" or a unique simple name); nil is any type.
const engine::TypeInfo* TypeByName(const std::optional<std::string>& name) {
    // Null means "no type filter" to the callers, so an unknown name has to throw below; returning
    // null for it would turn a misspelt type into a request for any type.
    if (!name) return nullptr;
    const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(*name);
    if (type == nullptr) throw std::invalid_argument("unknown asset type: " + *name);
    return type;
}

ResourcePtr New() { return Resource::New(); }

// Resource::SetWWWAsset is overloaded on its argument, so each form gets a function with its own
// name whose address can be listed in Register.
void SetWWWDownload(Resource& self, Framework::WebDownload& download) { self.SetWWWAsset(download); }
void SetWWWHandler(Resource& self, Framework::DownloadHandler& handler) { self.SetWWWAsset(handler); }
void SetAssetBundle(Resource& self, Ref<engine::AssetBundle> bundle) { self.SetAssetBundle(bundle); }
// The bytes arrive by value and are moved on, which hands the converted buffer to the resource
// without a second copy; SetText does the same.
void SetBytes(Resource& self, std::vector<std::uint8_t> bytes) { self.SetBytes(std::move(bytes)); }
void SetText(Resource& self, std::string text) { self.SetText(std::move(text)); }
void SetTexture(Resource& self, Ref<engine::Texture2D> texture) { self.SetTexture(texture); }
void SetAudioClip(Resource& self, Ref<engine::AudioClip> clip) { self.SetAudioClip(clip); }
void SetDirectAsset(Resource& self, Ref<engine::Object> object) { self.SetDirectAsset(object); }

std::optional<std::string> GetText(Resource& self) { return self.GetText(); }
// A string carries the bytes because Lua strings may contain zeros. No buffer gives nullopt, while
// an empty buffer gives an empty string, so the two stay distinguishable. The result is a copy and
// does not depend on the resource's buffer afterwards.
std::optional<std::string> GetBytes(Resource& self) {
    const auto* bytes = self.GetBytes();
    if (bytes == nullptr) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}
// A missing list becomes a null array pointer, which differs from an array with no elements. The
// list is moved into shared storage, as the script side holds arrays by shared pointer.
Objects GetAllAssets(Resource& self) {
    auto all = self.GetAllAssets();
    return all ? std::make_shared<std::vector<Ref<engine::Object>>>(std::move(*all)) : nullptr;
}
Ref<engine::Object> GetMainAsset(Resource& self) { return self.GetMainAsset(); }

// The routines go to the script unstarted; a component's StartRoutine or coroutine.waitfor runs
// them. The script callback is called once, with the asset (nil when there is none).
using Routine = std::shared_ptr<engine::ScriptRoutine>;
Resource::AssetCallback AssetCallbackOf(lunex::LuaFunctionPtr fn) {
    // Checked while the script's call is still running, so a nil callback raises the error there
    // and not later, inside a routine.
    if (!fn) throw std::invalid_argument("Framework.Resource.GetAssetAsync: the callback is nil");
    return [fn = std::move(fn)](Ref<engine::Object> asset) {
        // The script function can go away while the asset is loading; in that case the result is
        // dropped without a call.
        if (fn->IsAlive()) fn->Invoke<void>(asset);
    };
}
// No name and no type filter: the shortest form leaves both choices to Resource::GetAssetAsync.
Routine GetAssetAsync1(Resource& self, lunex::LuaFunctionPtr callback) {
    return std::make_shared<engine::ScriptRoutine>(self.GetAssetAsync(std::nullopt, nullptr, AssetCallbackOf(callback)));
}
Routine GetAssetAsync2(Resource& self, std::optional<std::string> name, lunex::LuaFunctionPtr callback) {
    return std::make_shared<engine::ScriptRoutine>(self.GetAssetAsync(name, nullptr, AssetCallbackOf(callback)));
}
Routine GetAssetAsync3(Resource& self, std::optional<std::string> name, std::optional<std::string> type,
                       lunex::LuaFunctionPtr callback) {
    // TypeByName runs before the routine exists, so an unknown type name fails at the script's
    // call and no routine is returned.
    return std::make_shared<engine::ScriptRoutine>(self.GetAssetAsync(name, TypeByName(type), AssetCallbackOf(callback)));
}
// Unlike the GetAssetAsync forms, this callback receives the resource itself and not an asset. The
// nil and liveness checks are repeated here because AssetCallbackOf fits only callbacks that take
// an asset.
Routine PreloadAssetBundleAsset(Resource& self, lunex::LuaFunctionPtr callback) {
    if (!callback) throw std::invalid_argument("Framework.Resource.PreloadAssetBundleAsset: the callback is nil");
    return std::make_shared<engine::ScriptRoutine>(self.PreloadAssetBundleAsset([callback](const ResourcePtr& res) {
        if (callback->IsAlive()) callback->Invoke<void>(res);
    }));
}
// Three functions cover the optional arguments, since a function pointer does not carry default
// arguments.
Ref<engine::Object> GetAsset0(Resource& self) { return self.GetAsset(); }
Ref<engine::Object> GetAsset1(Resource& self, std::optional<std::string> name) { return self.GetAsset(name); }
Ref<engine::Object> GetAsset2(Resource& self, std::optional<std::string> name, std::optional<std::string> type) {
    return self.GetAsset(name, TypeByName(type));
}
void UnloadBinaryBytes(Resource& self) { self.UnloadBinaryBytes(); }
// Register gives RefCount no setter, so scripts change the count through calls such as Retain and
// Release, not by assignment.
void Retain(Resource& self) { self.Retain(); }
void Release(Resource& self) { self.Release(); }
void SetDependencies(Resource& self, std::vector<ResourcePtr> list) { self.SetDependencies(std::move(list)); }
// The script gets a copy of the list with shared elements: adding or removing entries leaves the
// resource's own dependencies as they were, and SetDependencies is the way to replace them.
lunex::ArrayPtr<ResourcePtr> GetDependencies0(Resource& self) {
    return std::make_shared<std::vector<ResourcePtr>>(self.GetDependencies());
}
ResourcePtr GetDependencies1(Resource& self, const std::string& path) { return self.GetDependencies(path); }
void Destroy(Resource& self) { self.Destroy(); }
std::string ToText(Resource& self) { return self.ToString(); }

// From here on come the accessors behind the script properties. Those with a Set counterpart are
// writable from scripts; the others are bound with a null setter.
std::string ResPath(Resource& r) { return r.ResPath(); }
void SetResPath(Resource& r, std::string v) { r.SetResPath(std::move(v)); }
std::string RealPath(Resource& r) { return r.RealPath(); }
void SetRealPath(Resource& r, std::string v) { r.SetRealPath(std::move(v)); }
int ResType(Resource& r) { return r.ResType(); }
void SetResType(Resource& r, int v) { r.SetResType(v); }
int TryLoadCount(Resource& r) { return r.TryLoadCount(); }
void SetTryLoadCount(Resource& r, int v) { r.SetTryLoadCount(v); }
std::string ErrorText(Resource& r) { return r.ErrorText(); }
void SetErrorText(Resource& r, std::string v) { r.SetErrorText(std::move(v)); }
bool IsDone(Resource& r) { return r.IsDone(); }
void SetIsDone(Resource& r, bool v) { r.SetIsDone(v); }
int RefCount(Resource& r) { return r.RefCount(); }
bool IsDestroy(Resource& r) { return r.IsDestroy(); }
bool NeedPreLoad(Resource& r) { return r.NeedPreLoad(); }
void SetNeedPreLoad(Resource& r, bool v) { r.SetNeedPreLoad(v); }
Ref<engine::AssetBundle> AssetBundle(Resource& r) { return r.assetBundle(); }
Ref<engine::Object> DirectObject(Resource& r) { return r.DirectObject(); }
Ref<engine::Object> AssetObject(Resource& r) { return r.AssetObject(); }
bool BytesUnloaded(Resource& r) { return r.bytesUnloaded(); }
bool IsSuccess(Resource& r) { return r.IsSuccess(); }
// Takes no resource, because the value is a constant of the class.
int MaxTryCount() { return Resource::MAX_TRY_COUNT; }

}  // namespace

// The names given here are what scripts use, so changing one breaks the scripts that call it even
// though the C++ code still compiles. Functions and variables must be added between OpenClass and
// CloseClass.
void Framework_ResourceWrap::Register(lunex::LuaState& L) {
    using T = Resource;
    // Asset types are named by scripts before anything may have used them.
    engine::RegisterType<engine::TextAsset>();
    engine::RegisterType<engine::Texture2D>();
    engine::RegisterType<engine::AudioClip>();
    engine::RegisterType<engine::Material>();
    engine::RegisterType<engine::Shader>();
    engine::RegisterType<engine::Prefab>();
    engine::RegisterType<engine::Sprite>();
    engine::RegisterType<engine::SpriteAtlas>();
    engine::RegisterType<engine::Font>();
    engine::RegisterType<engine::AssetBundleManifest>();
    L.OpenClass(T::StaticType());
    L.AddFunction("SetWWWAsset", lunex::Overloads<T, "SetWWWAsset", &SetWWWDownload, &SetWWWHandler>);
    L.AddFunction("SetAssetBundle", lunex::Fn<&SetAssetBundle>);
    L.AddFunction("SetBytes", lunex::Fn<&SetBytes>);
    L.AddFunction("SetText", lunex::Fn<&SetText>);
    L.AddFunction("SetTexture", lunex::Fn<&SetTexture>);
    L.AddFunction("SetAudioClip", lunex::Fn<&SetAudioClip>);
    L.AddFunction("SetDirectAsset", lunex::Fn<&SetDirectAsset>);
    L.AddFunction("GetText", lunex::Fn<&GetText>);
    L.AddFunction("GetBytes", lunex::Fn<&GetBytes>);
    L.AddFunction("GetAllAssets", lunex::Fn<&GetAllAssets>);
    L.AddFunction("GetMainAsset", lunex::Fn<&GetMainAsset>);
    // The forms differ in their argument count: a callback alone, a name and a callback, or a
    // name, a type name and a callback.
    L.AddFunction("GetAssetAsync", lunex::Overloads<T, "GetAssetAsync", &GetAssetAsync1, &GetAssetAsync2, &GetAssetAsync3>);
    L.AddFunction("PreloadAssetBundleAsset", lunex::Fn<&PreloadAssetBundleAsset>);
    L.AddFunction("GetAsset", lunex::Overloads<T, "GetAsset", &GetAsset0, &GetAsset1, &GetAsset2>);
    L.AddFunction("UnloadBinaryBytes", lunex::Fn<&UnloadBinaryBytes>);
    L.AddFunction("Retain", lunex::Fn<&Retain>);
    L.AddFunction("Release", lunex::Fn<&Release>);
    L.AddFunction("SetDependencies", lunex::Fn<&SetDependencies>);
    L.AddFunction("GetDependencies", lunex::Overloads<T, "GetDependencies", &GetDependencies0, &GetDependencies1>);
    L.AddFunction("Destroy", lunex::Fn<&Destroy>);
    L.AddFunction("New", lunex::Fn<&New>);
    L.AddFunction("__tostring", lunex::Fn<&ToText>);
    // Without __eq, Lua compares two userdata by identity, so two separate script values for one
    // resource would not be equal.
    L.AddFunction("__eq", lunex::ObjectEq);

    // A null setter makes the property read-only for scripts.
    L.AddVariable("MAX_TRY_COUNT", lunex::Getter<&MaxTryCount>, nullptr);
    L.AddVariable("ResPath", lunex::Getter<&ResPath>, lunex::Setter<&SetResPath>);
    L.AddVariable("RealPath", lunex::Getter<&RealPath>, lunex::Setter<&SetRealPath>);
    L.AddVariable("ResType", lunex::Getter<&ResType>, lunex::Setter<&SetResType>);
    L.AddVariable("TryLoadCount", lunex::Getter<&TryLoadCount>, lunex::Setter<&SetTryLoadCount>);
    L.AddVariable("ErrorText", lunex::Getter<&ErrorText>, lunex::Setter<&SetErrorText>);
    L.AddVariable("IsDone", lunex::Getter<&IsDone>, lunex::Setter<&SetIsDone>);
    L.AddVariable("RefCount", lunex::Getter<&RefCount>, nullptr);
    L.AddVariable("IsDestroy", lunex::Getter<&IsDestroy>, nullptr);
    L.AddVariable("NeedPreLoad", lunex::Getter<&NeedPreLoad>, lunex::Setter<&SetNeedPreLoad>);
    // The loaded objects can be read as properties, but are put in place through functions such as
    // SetAssetBundle and SetDirectAsset.
    L.AddVariable("assetBundle", lunex::Getter<&AssetBundle>, nullptr);
    L.AddVariable("DirectObject", lunex::Getter<&DirectObject>, nullptr);
    L.AddVariable("AssetObject", lunex::Getter<&AssetObject>, nullptr);
    L.AddVariable("bytesUnloaded", lunex::Getter<&BytesUnloaded>, nullptr);
    L.AddVariable("IsSuccess", lunex::Getter<&IsSuccess>, nullptr);
    L.CloseClass();
}
