/*
 * Exposes the resource registry to Lua scripts. Small free functions adapt each call shape a
 * script may use to a ResourceCache method, and the two Register functions bind them by name: one
 * for the class itself, one for its singleton base, through which scripts reach the instance. The
 * adapters keep no state of their own; the rules on paths, listeners and destruction are those of
 * ResourceCache. Scripts can pass only Lua functions as callbacks, not C++ handlers.
 */
#include "resources/ResourceCacheWrap.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "lunex/Wrap.h"
#include "resources/ResourceLoadModeWrap.h"

namespace {

using Framework::Resource;
using Framework::ResourceCache;
using Framework::ResourceLoadMode;
using lunex::LuaFunctionPtr;
using lunex::LuaTablePtr;
using Path = std::optional<std::string>;
using ResPtr = std::shared_ptr<Resource>;
using T = ResourceCache;

// Sizes and delays reach scripts as plain numbers.
int Clamp(std::int64_t v) {
    // Values outside the int range stop at its ends instead of wrapping: 3000000000 becomes
    // 2147483647, where a bare cast would typically give a negative number.
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Init2 and Init3 have separate names because an overloaded name would be ambiguous as a template
// argument in Register. The same holds for the other numbered adapters.
void Init2(T& self, engine::SceneObject* go, ResourceLoadMode mode) { self.Init(go, mode, false); }
void Init3(T& self, engine::SceneObject* go, ResourceLoadMode mode, bool cache) { self.Init(go, mode, cache); }
void EnableVantorCachingSystem(T& self, bool enable) { self.EnableVantorCachingSystem(enable); }
void SetLoaderConcurCount(T& self, int count) { self.SetLoaderConcurCount(count); }
void SetIsUseVantorWebRequest(T& self, bool use) { self.SetIsUseVantorWebRequest(use); }
void SetIsUseLoadFromCacheOrDownload(T& self, bool use) { self.SetIsUseLoadFromCacheOrDownload(use); }
void SetAssetAsynPreloaderMaxLoadingCount(T& self, int count) { self.SetAssetAsynPreloaderMaxLoadingCount(count); }
bool IsInLoading(T& self) { return self.IsInLoading(); }
void EnableVantorCachingCompression(T& self, bool enable) { self.EnableVantorCachingCompression(enable); }
// Without a function the script is not told the outcome and has to watch the registry, for example
// through IsInLoading.
void LoadMainManifest1(T& self, const std::string& path) { self.LoadMainManifest(path); }
void LoadMainManifest2(T& self, const std::string& path, LuaFunctionPtr fn) { self.LoadMainManifest(path, fn); }
void LoadMainManifest3(T& self, const std::string& path, LuaFunctionPtr fn, LuaTablePtr target) {
    self.LoadMainManifest(path, fn, target);
}
void AddLuaBundle(T& self, const std::string& name, engine::Ref<engine::AssetBundle> bundle) { self.AddLuaBundle(name, bundle); }
// Passing no table removes only a listener that was added without one. A listener registered with
// a table needs RemoveListener3 and that same table.
void RemoveListener2(T& self, const Path& path, LuaFunctionPtr fn) { self.RemoveListener(path, fn, nullptr); }
void RemoveListener3(T& self, const Path& path, LuaFunctionPtr fn, LuaTablePtr target) { self.RemoveListener(path, fn, target); }
ResPtr GetResourceNoLoadIfNotExists(T& self, const Path& path) { return self.GetResourceNoLoadIfNotExists(path); }
// Passing fn as a Lua function pointer selects the script overload of GetResource. Type and
// preload keep its defaults, an asset bundle without preloading.
ResPtr GetResource2(T& self, const Path& path, LuaFunctionPtr fn) { return self.GetResource(path, fn, nullptr); }
ResPtr GetResource3t(T& self, const Path& path, LuaFunctionPtr fn, LuaTablePtr target) {
    return self.GetResource(path, fn, target);
}
// Has as many arguments as GetResource3t; only the third tells them apart, a number here and a
// table there. The 4t and 4n forms differ at the same place, so a script can give the type without
// a table.
ResPtr GetResource3n(T& self, const Path& path, LuaFunctionPtr fn, int type) { return self.GetResource(path, fn, nullptr, type); }
ResPtr GetResource4t(T& self, const Path& path, LuaFunctionPtr fn, LuaTablePtr target, int type) {
    return self.GetResource(path, fn, target, type);
}
ResPtr GetResource4n(T& self, const Path& path, LuaFunctionPtr fn, int type, bool preload) {
    return self.GetResource(path, fn, nullptr, type, preload);
}
ResPtr GetResource5(T& self, const Path& path, LuaFunctionPtr fn, LuaTablePtr target, int type, bool preload) {
    return self.GetResource(path, fn, target, type, preload);
}
// The entry point that loaders use, open to scripts as well. Passing false runs the waiting
// listeners and then sends the resource to DestroyResource, so it is more than a notification.
void OnResourceDone(T& self, ResPtr res, bool ok) { self.OnResourceDone(res, ok); }
// Taking the pointer by value keeps the object alive until the call returns, even when the
// registry drops its own pointer on the way.
void DestroyResourceRes(T& self, ResPtr res) { self.DestroyResource(res); }
void DestroyResourcePath(T& self, const Path& path) { self.DestroyResource(path); }
void DestroyUnusedResources(T& self) { self.DestroyUnusedResources(); }
void DumpWithPattern(T& self, const std::string& pattern) { self.DumpWithPattern(pattern); }
void Dump0(T& self) { self.Dump(); }
// A missing scene name leaves out the scene line, which gives the same output as Dump0.
void Dump1(T& self, const Path& scene) { self.Dump(scene); }

ResourceLoadMode ResLoadMode(T& self) { return self.resLoadMode(); }
bool IsLuaBundle(T& self) { return self.isLuaBundle(); }
void SetIsLuaBundle(T& self, bool v) { self.SetIsLuaBundle(v); }
// The registry keeps the delay in seconds and the other units are derived by whole division. A
// delay of 5400 seconds reads as 90 minutes, 1 hour and 0 days, so writing back the hours that
// were read would shorten it to 3600.
int DelaySecs(T& self) { return Clamp(self.VantorCachingExpirationDelayInSecs()); }
void SetDelaySecs(T& self, int v) { self.SetVantorCachingExpirationDelayInSecs(v); }
int DelayMinutes(T& self) { return Clamp(self.VantorCachingExpirationDelayInMinutes()); }
void SetDelayMinutes(T& self, int v) { self.SetVantorCachingExpirationDelayInMinutes(v); }
int DelayHours(T& self) { return Clamp(self.VantorCachingExpirationDelayInHours()); }
void SetDelayHours(T& self, int v) { self.SetVantorCachingExpirationDelayInHours(v); }
int DelayDays(T& self) { return Clamp(self.VantorCachingExpirationDelayInDays()); }
// The int is widened to 64 bits before the multiplication, so 30000 days becomes 2592000000
// seconds without overflow. For a delay that long DelaySecs is capped at 2147483647, while
// DelayDays still gives 30000.
void SetDelayDays(T& self, int v) { self.SetVantorCachingExpirationDelayInDays(v); }
int MaxSpace(T& self) { return Clamp(self.VantorCachingMaximumStorageSpaceInMb()); }
// Values outside 0 to 2047 are not clamped like the readings; ResourceCache throws
// std::out_of_range for them.
void SetMaxSpace(T& self, int v) { self.SetVantorCachingMaximumStorageSpaceInMb(v); }
int UnusedSpace(T& self) { return Clamp(self.VantorCachingUnusedSpaceInMb()); }
int UsedSpace(T& self) { return Clamp(self.VantorCachingUsedSpaceInMb()); }
std::string SpacePath(T& self) { return self.VantorCachingSpacePath(); }

// Instance and Exists take no self, as they belong to the singleton type and are used before a
// script has an object.
T& Instance() { return T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

void Framework_ResourceCacheWrap::Register(lunex::LuaState& L) {
    // Names the singleton type as the base class, which links this class to the one registered by
    // the second Register function below.
    L.OpenClass(T::StaticType(), &Framework::Singleton<T>::StaticType());
    L.AddFunction("New", lunex::Ctor<T>);
    L.AddFunction("Init", lunex::Overloads<T, "Init", &Init2, &Init3>);
    L.AddFunction("EnableVantorCachingSystem", lunex::Fn<&EnableVantorCachingSystem>);
    L.AddFunction("SetLoaderConcurCount", lunex::Fn<&SetLoaderConcurCount>);
    L.AddFunction("SetIsUseVantorWebRequest", lunex::Fn<&SetIsUseVantorWebRequest>);
    L.AddFunction("SetIsUseLoadFromCacheOrDownload", lunex::Fn<&SetIsUseLoadFromCacheOrDownload>);
    L.AddFunction("SetAssetAsynPreloaderMaxLoadingCount", lunex::Fn<&SetAssetAsynPreloaderMaxLoadingCount>);
    L.AddFunction("IsInLoading", lunex::Fn<&IsInLoading>);
    L.AddFunction("EnableVantorCachingCompression", lunex::Fn<&EnableVantorCachingCompression>);
    L.AddFunction("LoadMainManifest",
                  lunex::Overloads<T, "LoadMainManifest", &LoadMainManifest1, &LoadMainManifest2, &LoadMainManifest3>);
    L.AddFunction("AddLuaBundle", lunex::Fn<&AddLuaBundle>);
    L.AddFunction("RemoveListener", lunex::Overloads<T, "RemoveListener", &RemoveListener2, &RemoveListener3>);
    L.AddFunction("GetResourceNoLoadIfNotExists", lunex::Fn<&GetResourceNoLoadIfNotExists>);
    // The six shapes cover a function with or without a table, each optionally followed by a type,
    // or by a type and the preload flag. Preload cannot be given without a type.
    L.AddFunction("GetResource", lunex::Overloads<T, "GetResource", &GetResource2, &GetResource3t, &GetResource3n,
                                                  &GetResource4t, &GetResource4n, &GetResource5>);
    L.AddFunction("OnResourceDone", lunex::Fn<&OnResourceDone>);
    L.AddFunction("DestroyResource", lunex::Overloads<T, "DestroyResource", &DestroyResourceRes, &DestroyResourcePath>);
    L.AddFunction("DestroyUnusedResources", lunex::Fn<&DestroyUnusedResources>);
    L.AddFunction("DumpWithPattern", lunex::Fn<&DumpWithPattern>);
    L.AddFunction("Dump", lunex::Overloads<T, "Dump", &Dump0, &Dump1>);
    L.AddFunction("__tostring", lunex::ToString);

    // The null setter leaves the mode without a way to assign it from a script; it changes through
    // Init, which also creates the matching loader.
    L.AddVariable("resLoadMode", lunex::Getter<&ResLoadMode>, nullptr);
    L.AddVariable("isLuaBundle", lunex::Getter<&IsLuaBundle>, lunex::Setter<&SetIsLuaBundle>);
    L.AddVariable("VantorCachingExpirationDelayInSecs", lunex::Getter<&DelaySecs>, lunex::Setter<&SetDelaySecs>);
    L.AddVariable("VantorCachingExpirationDelayInMinutes", lunex::Getter<&DelayMinutes>, lunex::Setter<&SetDelayMinutes>);
    L.AddVariable("VantorCachingExpirationDelayInHours", lunex::Getter<&DelayHours>, lunex::Setter<&SetDelayHours>);
    L.AddVariable("VantorCachingExpirationDelayInDays", lunex::Getter<&DelayDays>, lunex::Setter<&SetDelayDays>);
    L.AddVariable("VantorCachingMaximumStorageSpaceInMb", lunex::Getter<&MaxSpace>, lunex::Setter<&SetMaxSpace>);
    // The free and used space and the cache path are readings of the bundle cache, so they too are
    // bound without setters.
    L.AddVariable("VantorCachingUnusedSpaceInMb", lunex::Getter<&UnusedSpace>, nullptr);
    L.AddVariable("VantorCachingUsedSpaceInMb", lunex::Getter<&UsedSpace>, nullptr);
    L.AddVariable("VantorCachingSpacePath", lunex::Getter<&SpacePath>, nullptr);
    L.CloseClass();
}

// Binds the base type on its own, with Exists and Instance as variables: a script reads them as
// fields and does not call them.
void Framework_Singleton_Framework_ResourceCacheWrap::Register(lunex::LuaState& L) {
    L.OpenClass(Framework::Singleton<T>::StaticType());
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
