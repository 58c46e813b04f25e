/*
 * Registers the two icon caches, their singleton bases and the culling sprite loader with the
 * script runtime. Small free functions give the C++ members plain signatures, and where a script
 * name has several forms they are listed together as overloads. Each Register opens a class, adds
 * its functions and variables and closes it again. What both caches offer alike comes from one
 * template, and script delegates are turned into size callbacks on the way in.
 */
#include "resources/IconCacheWrap.h"

#include <memory>
#include <optional>
#include <string>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"
#include "resources/CullingSpriteCache.h"
#include "resources/CullingSpriteLoad.h"
#include "resources/DynImageCache.h"

namespace {

using Framework::DynImageCache;
using Size = Delegates::System_Action_float_float;
using Url = std::optional<std::string>;
using lunex::LuaFunctionPtr;
using lunex::LuaTablePtr;

// An unset delegate must become an empty std::function, because IconSpriteCache tests a callback
// before storing or calling it; a lambda around an unset delegate would pass that test. The lambda
// holds its own copy of the delegate, so it can run long after the script call has returned.
std::function<void(float, float)> ToCallback(Size d) {
    if (!d) return nullptr;
    return [d](float w, float h) { d(w, h); };
}

// The members both caches offer scripts.
template <class C>
struct CacheFns {
    // self has the concrete cache type, also for members that the cache inherits from a base
    // template.
    static void ReleaseAllUnused(C& self) { self.ReleaseAllUnused(); }
    static C& Instance() { return C::Instance(); }
    static bool Exists() { return C::Exists(); }
    static std::string ToText(C& self) { return self.ToString(); }

    // The class is opened without a base of its own. Both variables get a null setter, so scripts
    // are given no way to assign them.
    static void RegisterSingleton(lunex::LuaState& L) {
        L.OpenClass(Framework::Singleton<C>::StaticType());
        L.AddFunction("__tostring", lunex::ToString);
        L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
        L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
        L.CloseClass();
    }
};

// A function pointer carries no default arguments, so each argument count that scripts may use
// needs a function of its own.
void DynSet2(DynImageCache& self, engine::Image* image, const Url& url) { self.SetImage(image, url); }
void DynSet3(DynImageCache& self, engine::Image* image, const Url& url, Size d) { self.SetImage(image, url, ToCallback(std::move(d))); }
void DynClear(DynImageCache& self, engine::Image* image) { self.ClearImage(image); }

void CullSet2(CullingSpriteCache& self, CullingSprite* sprite, const Url& url) { self.SetImage(sprite, url); }
void CullSet3(CullingSpriteCache& self, CullingSprite* sprite, const Url& url, Size d) {
    self.SetImage(sprite, url, ToCallback(std::move(d)));
}
void CullClear(CullingSpriteCache& self, CullingSprite* sprite) { self.ClearCullingSprite(sprite); }

using Load = CullingSpriteLoad;
// The shorter forms leave the missing arguments to the C++ SetImage, so no default for centre or
// scale is repeated here. Not counting self, the five forms take one to five arguments, so the
// count alone tells them apart.
void LoadSet1(Load& self, const Url& url) { self.SetImage(url); }
void LoadSet2(Load& self, const Url& url, Size d) { self.SetImage(url, ToCallback(std::move(d))); }
void LoadSet3(Load& self, const Url& url, Size d, engine::Vector2 center) { self.SetImage(url, ToCallback(std::move(d)), center); }
void LoadSet4(Load& self, const Url& url, Size d, engine::Vector2 center, float scale) {
    self.SetImage(url, ToCallback(std::move(d)), center, scale);
}
// Takes a script function with its target table in place of a delegate, so it does not go through
// ToCallback.
void LoadSet5(Load& self, const Url& url, LuaFunctionPtr fn, LuaTablePtr target, engine::Vector2 center, float scale) {
    self.SetImage(url, std::move(fn), std::move(target), center, scale);
}
// The optional keeps "no url" apart from an empty string in both directions.
Url BgUrl(Load& self) { return self.bgUrl(); }
void SetBgUrl(Load& self, Url url) { self.SetBgUrl(std::move(url)); }
CullingSprite* GetCullingSprite(Load& self) { return self.cullingSprite(); }

}  // namespace

void Framework_DynImageCacheWrap::Register(lunex::LuaState& L) {
    using F = CacheFns<DynImageCache>;
    // The second argument names the singleton type as base, the class on which RegisterSingleton
    // puts Exists and Instance.
    L.OpenClass(DynImageCache::StaticType(), &Framework::Singleton<DynImageCache>::StaticType());
    L.AddFunction("New", lunex::Ctor<DynImageCache>);
    L.AddFunction("ReleaseAllUnused", lunex::Fn<&F::ReleaseAllUnused>);
    L.AddFunction("ClearImage", lunex::Fn<&DynClear>);
    L.AddFunction("SetImage", lunex::Overloads<DynImageCache, "SetImage", &DynSet2, &DynSet3>);
    L.AddFunction("__tostring", lunex::Fn<&F::ToText>);
    L.CloseClass();
}

void Framework_Singleton_Framework_DynImageCacheWrap::Register(lunex::LuaState& L) { CacheFns<DynImageCache>::RegisterSingleton(L); }

void CullingSpriteCacheWrap::Register(lunex::LuaState& L) {
    using F = CacheFns<CullingSpriteCache>;
    // SetImage and ClearCullingSprite take a CullingSprite, but no class is opened for it here, so
    // its type is registered with the engine before they are added.
    engine::RegisterType<CullingSprite>();
    L.OpenClass(CullingSpriteCache::StaticType(), &Framework::Singleton<CullingSpriteCache>::StaticType());
    L.AddFunction("New", lunex::Ctor<CullingSpriteCache>);
    L.AddFunction("ReleaseAllUnused", lunex::Fn<&F::ReleaseAllUnused>);
    L.AddFunction("ClearCullingSprite", lunex::Fn<&CullClear>);
    L.AddFunction("SetImage", lunex::Overloads<CullingSpriteCache, "SetImage", &CullSet2, &CullSet3>);
    L.AddFunction("__tostring", lunex::Fn<&F::ToText>);
    L.CloseClass();
}

void Framework_Singleton_CullingSpriteCacheWrap::Register(lunex::LuaState& L) { CacheFns<CullingSpriteCache>::RegisterSingleton(L); }

void CullingSpriteLoadWrap::Register(lunex::LuaState& L) {
    // A component rather than a singleton cache, so it takes the general object equality and text
    // functions instead of those in CacheFns.
    L.OpenClass(Load::StaticType(), &engine::Component::StaticType());
    L.AddFunction("GetFrom", lunex::Fn<&Load::GetFrom>);
    L.AddFunction("Get", lunex::Fn<&Load::Get>);
    L.AddFunction("SetImage", lunex::Overloads<Load, "SetImage", &LoadSet1, &LoadSet2, &LoadSet3, &LoadSet4, &LoadSet5>);
    L.AddFunction("SetMaterial", lunex::Fn<&Load::SetMaterial>);
    L.AddFunction("GetMaterial", lunex::Fn<&Load::GetMaterial>);
    L.AddFunction("GetSprite", lunex::Fn<&Load::GetSprite>);
    L.AddFunction("ClearImage", lunex::Fn<&Load::ClearImage>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // Assigning bgUrl runs SetBgUrl on the loader; cullingSprite has no setter.
    L.AddVariable("bgUrl", lunex::Getter<&BgUrl>, lunex::Setter<&SetBgUrl>);
    L.AddVariable("cullingSprite", lunex::Getter<&GetCullingSprite>, nullptr);
    L.CloseClass();
}
