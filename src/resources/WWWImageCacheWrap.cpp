/*
 * Lets Lua request, cancel and drop URL pictures through the image cache. The wrappers settle
 * absent values before the cache sees them: a missing URL becomes an empty string, a missing
 * handler is left out, and a null resource is ignored. Script delegates pass through ToHandler,
 * which gives them an identity the cache can compare.
 */
#include "resources/WWWImageCacheWrap.h"

#include <memory>
#include <optional>
#include <string>

#include "bindings/DelegateCatalogue.h"
#include "lunex/Wrap.h"

namespace {

using Framework::WWWImageCache;
using Framework::WWWImageResource;
using T = WWWImageCache;
using Base = Framework::SingletonScenelet<T>;
using Handler = Delegates::Framework_WWWImageCache_LoadHandler;
using ResPtr = std::shared_ptr<WWWImageResource>;
using Url = std::optional<std::string>;

// The cache's handler over a script delegate. Its identity is the delegate's script bridge, which
// the delegate factory shares per function and table, so the handler made again from the same
// function in RemoveListener finds the one that GetResource added.
T::LoadHandler ToHandler(const Handler& d) {
    // A delegate without a target is identified by its list instead.
    const void* target = d.Target() != nullptr ? static_cast<const void*>(d.Target()) : d.List().get();
    // The handler holds a copy of the delegate, as the download may end long after the script's
    // call. The resource is cast to its engine::Typed base, the type the delegate is called with.
    return T::LoadHandler(target, [d](const ResPtr& res) { d(std::static_pointer_cast<engine::Typed>(res)); });
}

// For an empty URL the cache logs an error here, while RemoveListener and DestroyResource simply
// return.
ResPtr GetResource1(T& self, const Url& url) { return self.GetResource(url.value_or("")); }
ResPtr GetResource2(T& self, const Url& url, Handler onComplete) {
    std::optional<T::LoadHandler> handler;
    // An empty delegate leaves the optional unset, as in the form without a handler; wrapped, it
    // would be stored and called when the download ends.
    if (onComplete) handler = ToHandler(onComplete);
    return self.GetResource(url.value_or(""), std::move(handler));
}
void RemoveListener(T& self, const Url& url, Handler onComplete) {
    if (!onComplete) return;  // no handler was ever added for none
    self.RemoveListener(url.value_or(""), ToHandler(onComplete));
}
void DestroyResourceRes(T& self, const ResPtr& res) {
    if (res) self.DestroyResource(res);
}
void DestroyResourceUrl(T& self, const Url& url) { self.DestroyResource(url.value_or("")); }
void DestroyUnusedResources(T& self) { self.DestroyUnusedResources(); }
void RemoveResource(T& self, const ResPtr& res) {
    if (res) self.RemoveResource(res);
}
// Null counts as not loading.
bool IsLoading(T& self, const ResPtr& res) { return res != nullptr && self.IsLoading(res); }

int GetMaxConcurCount() { return T::MAX_CONCUR_COUNT; }
// Takes effect the next time LoadNext runs. Raising 3 to 5 doesn't itself start waiting downloads,
// lowering it lets running ones finish, and at 0 or less no new one starts.
void SetMaxConcurCount(int count) { T::MAX_CONCUR_COUNT = count; }

T* Instance() { return T::Instance(); }
bool Exists() { return T::Exists(); }

}  // namespace

void Framework_WWWImageCacheWrap::Register(lunex::LuaState& L) {
    L.OpenClass(T::StaticType(), &Base::StaticType());
    L.AddFunction("GetResource", lunex::Overloads<T, "GetResource", &GetResource1, &GetResource2>);
    L.AddFunction("RemoveListener", lunex::Fn<&RemoveListener>);
    L.AddFunction("DestroyResource", lunex::Overloads<T, "DestroyResource", &DestroyResourceRes, &DestroyResourceUrl>);
    L.AddFunction("DestroyUnusedResources", lunex::Fn<&DestroyUnusedResources>);
    L.AddFunction("RemoveResource", lunex::Fn<&RemoveResource>);
    L.AddFunction("IsLoading", lunex::Fn<&IsLoading>);
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    // The one variable here with a setter, so scripts can change the limit for the whole cache.
    L.AddVariable("MAX_CONCUR_COUNT", lunex::Getter<&GetMaxConcurCount>, lunex::Setter<&SetMaxConcurCount>);
    L.CloseClass();
}

void Framework_SingletonScenelet_Framework_WWWImageCacheWrap::Register(lunex::LuaState& L) {
    // The base is registered under an explicit name, with engine::Component as its parent. Its two
    // getters take no object.
    L.OpenClass(Base::StaticType(), &engine::Component::StaticType(), "SingletonScenelet_Framework_WWWImageCache");
    L.AddFunction("__eq", lunex::ObjectEq);
    L.AddFunction("__tostring", lunex::ToString);
    L.AddVariable("Exists", lunex::Getter<&Exists>, nullptr);
    L.AddVariable("Instance", lunex::Getter<&Instance>, nullptr);
    L.CloseClass();
}
