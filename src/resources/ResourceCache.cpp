/*
 * Keeps a table of shared Resource objects keyed by real path and takes each one from request to
 * destruction. GetResource resolves the path, then answers from resources_ or stores a new entry,
 * attaches the caller's listener and only then starts the loader that Init set up. A finished load
 * comes back through OnResourceDone, which empties that resource's listener list and hands a
 * failure to DestroyResource. Store and Remove change resources_ and order_ together, so both hold
 * the same paths. Init must run before a resource can be loaded, and no lock protects this state.
 */
#include "resources/ResourceCache.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>

#include "core/CLogger.h"
#include "engine/Resources.h"
#include "lunex/Exceptions.h"
#include "lunex/FileLoader.h"
#include "lunex/Stack.h"
#include "resources/AssetBundleDependency.h"
#include "resources/BundleBinaryLoader.h"
#include "resources/BundleCache.h"
#include "resources/BundleResourceLoader.h"
#include "resources/DirectResourceLoader.h"
#include "resources/FileUtils.h"
#include "startup/LanguageMgr.h"

namespace Framework {

namespace {

// The path roots read every mode but Direct and AssetBundle from the remote root.
bool ReadsRemotely(ResourceLoadMode mode) {
    // Written as an exclusion: a mode added to the enum counts as remote, and its bundles get a
    // required hash, until it is named here.
    return mode != ResourceLoadMode::Direct && mode != ResourceLoadMode::AssetBundle;
}

// A script error's text is "message\nstack traceback:..."; a C++ exception has no script stack.
void SplitError(const std::string& what, std::string& message, std::string& stack) {
    // For "boom\nstack traceback:\n\t[C]" the match is at 4, so the message is "boom" and the
    // stack starts at 5, past the line break. Without the marker the whole text is the message.
    const auto at = what.find("\nstack traceback:");
    message = at == std::string::npos ? what : what.substr(0, at);
    stack = at == std::string::npos ? std::string() : what.substr(at + 1);
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, and char may be signed, hence the
    // cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Removes the most recently added listener of `res` that `matches`; nothing when none does.
template <class Listeners, class Match>
void EraseLastListener(Listeners& byResource, const Resource* res, Match matches) {
    const auto it = byResource.find(res);
    if (it == byResource.end()) return;
    auto& list = it->second;
    for (auto l = list.rbegin(); l != list.rend(); ++l) {
        if (matches(*l)) {
            // A reverse iterator's base() lies one element past the one it refers to. With three
            // listeners and a match on the last, l.base() is end() and next(l).base() is index 2.
            // The erase invalidates l, so the loop must not continue.
            list.erase(std::next(l).base());
            return;
        }
    }
}

}  // namespace

void ResourceListener::InvokeCallback(const std::shared_ptr<Resource>& res) const {
    // If the handler throws, the script function of the same listener is not run, because the
    // guard in OnResourceDone encloses both calls.
    Invoke(res, completeHandler);
    Invoke(res, luaHandler, luaHandlerTarget);
}

void ResourceListener::Invoke(const std::shared_ptr<Resource>& res, const std::optional<CompleteHandler>& handler) {
    if (handler) (*handler)(res);
}

void ResourceListener::Invoke(const std::shared_ptr<Resource>& res, const lunex::LuaFunctionPtr& luaHandler,
                              const lunex::LuaTablePtr& luaHandlerTarget) {
    if (!luaHandler) return;
    if (luaHandlerTarget) {
        luaHandler->Invoke<void>(luaHandlerTarget, res);
    } else {
        luaHandler->Invoke<void>(res);
    }
}

ResourceCache::ResourceCache() = default;
ResourceCache::~ResourceCache() = default;

void ResourceCache::Init(engine::SceneObject* hangGO, ResourceLoadMode loadMode, bool supportVantorCachingSystem) {
    resLoadMode_ = loadMode;
    if (hangGO == nullptr) throw std::invalid_argument("ResourceCache.Init: the scene object is null");
    assetAsyncLoader_ = engine::Ref<AssetAsyncLoader>(hangGO->AddComponent<AssetAsyncLoader>());
    // Each branch clears the other loader, so a repeated Init with another mode leaves one loader
    // set. resLoader depends on this, since it prefers bundleLoader_ whenever that is present.
    if (loadMode == ResourceLoadMode::Direct) {
        bundleLoader_.reset();
        directLoader_ = engine::Ref<engine::Component>(hangGO->AddComponent<DirectResourceLoader>());
    } else {
        bundleLoader_ = BundleResourceLoader::Create(*hangGO, assetAsyncLoader_, supportVantorCachingSystem);
        directLoader_.Reset();
    }
    // The language map reads its file as a text resource through the registry.
    LanguageMgr::SetTextResourceRequest([](const std::string& path, std::function<void(bool, const std::string&)> done) {
        // The request looks the registry up when it is made and does not capture `this`. `done` is
        // copied into the inner handler because the load may finish after this call has returned.
        ResourceCache::Instance().GetResource(
            path,
            CompleteHandler(&ResourceCache::Instance(),
                            [done](std::shared_ptr<Resource> res) {
                                // A resource without text yields an empty string, so `done` must
                                // go by its first argument to tell a failed load from an empty
                                // file.
                                const auto text = res->GetText();
                                done(res->IsSuccess(), text.value_or(std::string()));
                            }),
            ResourceType::TEXT, false);
    });
}

// The Direct loader is held as a plain component, so its loader interface is reached by a
// dynamic_cast. Before Init both members are empty and the result is null, which callers have to
// check.
IResourceLoader* ResourceCache::resLoader() const {
    if (bundleLoader_) return bundleLoader_.get();
    return dynamic_cast<IResourceLoader*>(directLoader_.Get());
}

bool ResourceCache::isLuaBundle() const { return lunex::LuaFileLoader::Instance().IsBundleMode(); }
void ResourceCache::SetIsLuaBundle(bool value) { lunex::LuaFileLoader::Instance().SetBundleMode(value); }

// Gives the key used in resources_. Lookups by path pass through here, so the same request can
// lead to a different entry after the language changes.
std::string ResourceCache::GetRealAssetPath(std::string_view resPath) const {
    return LanguageMgr::Instance().GetGameAssetPathCurLanguage(resPath);
}

// The path must not be in the table yet: a second Store would leave the first node behind in
// order_. GetResource calls this only after a failed lookup. List iterators stay valid through
// later insertions, so the entry can keep its own position.
void ResourceCache::Store(const std::string& realPath, const std::shared_ptr<Resource>& res) {
    order_.push_back(realPath);
    resources_[realPath] = Entry{res, std::prev(order_.end())};
}

void ResourceCache::Remove(const std::string& realPath) {
    const auto it = resources_.find(realPath);
    if (it == resources_.end()) return;
    // The list node goes first, because its iterator is kept in the entry that the next line
    // erases. This makes removal from the list constant-time, with no search for the path.
    order_.erase(it->second.order);
    resources_.erase(it);
}

std::shared_ptr<Resource> ResourceCache::GetResource(const std::optional<std::string>& resPath,
                                                     std::optional<CompleteHandler> onComplete,
                                                     lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget,
                                                     int resType, bool needPreloadAsset) {
    // Only a missing path is refused here. An empty string goes on to path resolution like any
    // other.
    if (!resPath) {
        CLogger::LogError("[resPath=], resource path is empty!");
        throw std::invalid_argument("ResourceCache.GetResource: the resource path (resPath) is missing");
    }
    const std::string realPath = GetRealAssetPath(*resPath);
    if (const auto it = resources_.find(realPath); it != resources_.end()) {
        // A copy, not a reference into the table: callbacks below may destroy this resource or
        // request others, which can invalidate `it`. The resType argument plays no part on a hit,
        // so the type of the first request stands.
        const std::shared_ptr<Resource> res = it->second.res;
        if (!res->IsDone()) {
            // The flag is only ever raised for a load under way, so a later caller without
            // preloading does not cancel it for an earlier one.
            if (needPreloadAsset) res->SetNeedPreLoad(true);
            AddListener(res, std::move(onComplete), std::move(luaHandler), std::move(luaHandlerTarget));
        } else if (onComplete || luaHandler) {
            if (res->IsSuccess() && needPreloadAsset) {
                AddListener(res, std::move(onComplete), std::move(luaHandler), std::move(luaHandlerTarget));
                // The listener waits until the asset loader calls back. OnResourceDone then
                // empties the whole list, so with two such requests pending the first answer
                // serves both and the second finds no listeners. The asset itself is ignored; the
                // listeners get the resource.
                GetAssetAsync(res, [](const std::shared_ptr<Resource>& r, engine::Ref<engine::Object>) {
                    ResourceCache::Instance().OnResourceDone(r, true);
                });
            } else {
                // Reached by a failed resource too, so callbacks must check IsSuccess. These calls
                // have no guard, unlike those in OnResourceDone: an exception passes to the caller
                // of GetResource.
                ResourceListener::Invoke(res, onComplete);
                ResourceListener::Invoke(res, luaHandler, luaHandlerTarget);
            }
        }
        return res;
    }

    // Checked before anything is stored, so a call made too early leaves no entry that would never
    // finish loading.
    IResourceLoader* loader = resLoader();
    if (loader == nullptr) throw std::logic_error("ResourceCache: Init has not been called");
    auto res = Resource::New();
    res->SetNeedPreLoad(needPreloadAsset);
    res->SetResType(resType);
    res->SetRealPath(realPath);
    // Derived back from the real path, not copied from the caller, so it does not depend on which
    // request came first.
    res->SetResPath(LanguageMgr::Instance().GetResPathByRealPath(realPath));
    // Stored before the dependencies are requested: if bundle A needs B and B needs A, the inner
    // request for A finds this entry and the recursion ends.
    Store(realPath, res);
    // The registry's own reference. The destroy methods rely on it when they take a count of 1 to
    // mean that no caller holds the resource.
    res->Retain();
    if (resType == ResourceType::ASSET_BUNDLE && resLoadMode_ != ResourceLoadMode::Direct) {
        // With no names for this bundle, it loads without dependencies. The main manifest should
        // therefore be loaded before the bundles that need it.
        const auto names = AssetBundleDependency::Instance().GetDirectDependencies(
            AssetBundleDependency::GetAssetBundleNameByAssetPath(realPath));
        if (names && !names->empty()) {
            std::vector<std::shared_ptr<Resource>> deps;
            for (const auto& name : *names) {
                // Each nested call resolves the dependency's own dependencies and starts its load
                // before this bundle's. No listener is passed, and the calls may rehash
                // resources_, which is harmless because `res` is a local pointer.
                deps.push_back(GetResource(name, std::nullopt, nullptr, nullptr, ResourceType::ASSET_BUNDLE, false));
            }
            res->SetDependencies(std::move(deps));
        }
    }
    // Must come before LoadResource: a loader that finishes within that call would otherwise
    // report to an empty list and this caller would never be told.
    AddListener(res, std::move(onComplete), std::move(luaHandler), std::move(luaHandlerTarget));
    loader->LoadResource(res);
    return res;
}

std::shared_ptr<Resource> ResourceCache::GetResource(const std::optional<std::string>& resPath,
                                                     std::optional<CompleteHandler> onComplete, int resType,
                                                     bool needPreloadAsset) {
    return GetResource(resPath, std::move(onComplete), nullptr, nullptr, resType, needPreloadAsset);
}

std::shared_ptr<Resource> ResourceCache::GetResource(const std::optional<std::string>& resPath,
                                                     lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget,
                                                     int resType, bool needPreloadAsset) {
    return GetResource(resPath, std::nullopt, std::move(luaHandler), std::move(luaHandlerTarget), resType, needPreloadAsset);
}

std::shared_ptr<Resource> ResourceCache::GetResourceNoLoadIfNotExists(const std::optional<std::string>& resPath) const {
    // An empty path is answered with null here, while GetResource accepts one and tries to load
    // it.
    if (!resPath || resPath->empty()) return nullptr;
    const auto it = resources_.find(GetRealAssetPath(*resPath));
    return it == resources_.end() ? nullptr : it->second.res;
}

void ResourceCache::AddListener(const std::shared_ptr<Resource>& res, std::optional<CompleteHandler> onComplete,
                                lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaHandlerTarget) {
    // A request without callbacks, such as one for a dependency, creates no list. Refusing null
    // also keeps a null key out of the map, so ListenerCount gives 0 for a null resource.
    if (!res || (!onComplete && !luaHandler)) return;
    completeHandlers_[res.get()].push_back(
        ResourceListener{std::move(onComplete), std::move(luaHandler), std::move(luaHandlerTarget)});
}

void ResourceCache::RemoveAllListener(const std::shared_ptr<Resource>& res) {
    if (res) completeHandlers_.erase(res.get());
}

std::size_t ResourceCache::ListenerCount(const std::shared_ptr<Resource>& res) const {
    const auto it = completeHandlers_.find(res.get());
    return it == completeHandlers_.end() ? 0 : it->second.size();
}

void ResourceCache::RemoveListener(const std::optional<std::string>& resPath, const std::optional<CompleteHandler>& onComplete) {
    if (!resPath || resPath->empty() || !onComplete) return;
    // The lookup never loads, so removing a listener for an unknown path does not create the
    // resource.
    const auto res = GetResourceNoLoadIfNotExists(resPath);
    if (!res) return;
    EraseLastListener(completeHandlers_, res.get(),
                      [&](const auto& l) { return l.completeHandler && *l.completeHandler == *onComplete; });
}

void ResourceCache::RemoveListener(const std::optional<std::string>& resPath, const lunex::LuaFunctionPtr& luaHandler,
                                   const lunex::LuaTablePtr& luaHandlerTarget) {
    if (!resPath || resPath->empty() || !luaHandler) return;
    const auto res = GetResourceNoLoadIfNotExists(resPath);
    if (!res) return;
    EraseLastListener(completeHandlers_, res.get(), [&](const auto& l) {
        // Script functions match by identity, so a script has to pass the same function object it
        // registered; a new closure with the same body does not match. A listener stored without a
        // table matches only a call without one.
        return lunex::RefEquals(l.luaHandler.get(), luaHandler.get()) &&
               (l.luaHandlerTarget == nullptr ? luaHandlerTarget == nullptr
                                              : lunex::RefEquals(l.luaHandlerTarget.get(), luaHandlerTarget.get()));
    });
}

void ResourceCache::OnResourceDone(const std::shared_ptr<Resource>& res, bool isSuccess) {
    if (!res) return;
    std::vector<ResourceListener> listeners;
    if (const auto it = completeHandlers_.find(res.get()); it != completeHandlers_.end()) {
        // The list is taken out and its entry erased before any call. A callback may then add or
        // remove listeners without disturbing this loop, and a listener added meanwhile waits in a
        // new list.
        listeners = std::move(it->second);
        completeHandlers_.erase(it);
    }
    for (const auto& listener : listeners) {
        try {
            listener.InvokeCallback(res);
        } catch (const std::exception& e) {
            std::string message, stack;
            SplitError(e.what(), message, stack);
            CLogger::LogError("Resource Handle Error=====>" + res->RealPath() + "@" + message + "@" + stack);
        }
    }
    // Comes after the callbacks, so they can still read the failed resource. If one of them
    // retained it, the count is above 1 and DestroyResource logs that and leaves it in place.
    if (!isSuccess) DestroyResource(res);
}

void ResourceCache::DestroyResource(const std::shared_ptr<Resource>& res) {
    if (!res || res->IsDestroy()) return;
    if (res->IsDone()) {
        // The registry accounts for one reference, so 2 or more means that someone else still
        // holds it.
        if (res->RefCount() > 1) {
            CLogger::LogError("DestroyResource[resPath=" + res->RealPath() + "],RefCount>1.");
            return;
        }
        // The path may by now belong to a newer resource, so the entry is removed only if it holds
        // this very object.
        if (const auto it = resources_.find(res->RealPath()); it != resources_.end() && it->second.res == res) {
            Remove(res->RealPath());
        }
        res->Destroy();
        return;
    }
    IResourceLoader* loader = resLoader();
    const bool loading = loader != nullptr && loader->IsLoading(res);
    // Waiting callers are dropped without a call, whether or not the load itself can still be
    // stopped.
    RemoveAllListener(res);
    // The entry stays in the table, so a later request for the path joins the running load or gets
    // its result.
    if (loading) return;  // the load goes on; nobody will be told
    if (const auto it = resources_.find(res->RealPath()); it != resources_.end() && it->second.res == res) {
        Remove(res->RealPath());
    }
    // The loader forgets the resource before it is destroyed, so it will not start a load for a
    // destroyed object.
    if (loader != nullptr) loader->RemoveResource(res);
    res->Destroy();
}

void ResourceCache::DestroyResource(const std::optional<std::string>& resPath) {
    if (!resPath || resPath->empty()) return;
    DestroyResource(GetResourceNoLoadIfNotExists(resPath));
}

void ResourceCache::DestroyUnusedResources() {
    destroyTmpList_.clear();
    // The snapshot is needed because DestroyResource changes order_ and resources_ during the
    // loop. Its shared pointers keep the objects alive but do not raise RefCount, which moves only
    // with explicit retains.
    for (const auto& path : order_) destroyTmpList_.push_back(resources_.at(path).res);
    int destroyed = 0;
    int passes = 0;
    bool any = true;
    while (any) {
        any = false;
        ++passes;
        for (auto& it : destroyTmpList_) {
            if (it && it->RefCount() <= 1 && !it->IsDestroy()) {
                DestroyResource(it);
                // Each snapshot entry is tried once. A resource still loading stays in the table
                // after DestroyResource, so without this reset it would match again in every pass
                // and the loop would not end. The last pass finds nothing: if one pass clears
                // everything, `passes` is 2.
                it.reset();
                ++destroyed;
                any = true;
            }
        }
    }
    // Drops the last pointers to the destroyed resources before the engine is asked to unload what
    // is unused.
    destroyTmpList_.clear();
    // What the destroyed resources held, and anything else nobody holds, goes now. Memory is
    // freed as it goes: there is no collector to run afterwards.
    engine::Resources::UnloadUnusedAssets();
    if (CLogger::enableLog.load()) {
        CLogger::Log("DestroyUnusedResources:" + std::to_string(destroyed) + "," + std::to_string(passes) +
                     ",time=,paths:");
    }
}

void ResourceCache::LoadMainManifest(const std::string& path, lunex::LuaFunctionPtr luaHandler, lunex::LuaTablePtr luaTarget) {
    // Direct mode resolves no bundle dependencies, so there is no manifest to load and the
    // function is told of success at once.
    if (resLoadMode_ == ResourceLoadMode::Direct) {
        if (luaHandler) {
            if (luaTarget) {
                luaHandler->Invoke<void>(luaTarget, true);
            } else {
                luaHandler->Invoke<void>(true);
            }
        }
        return;
    }
    // Recorded before the request, because FetchPathFor and RequiredBundleHash may be asked about
    // this path as soon as loading starts.
    mainManifestPaths_.insert(GetRealAssetPath(path));
    GetResource(path,
                CompleteHandler(this,
                                [luaHandler, luaTarget](std::shared_ptr<Resource> res) {
                                    // Runs on failure too, and before the script function, so that
                                    // a script requesting bundles from its callback finds the
                                    // dependencies ready.
                                    AssetBundleDependency::Instance().InitMainManifest(res);
                                    if (!luaHandler) return;
                                    if (luaTarget) {
                                        luaHandler->Invoke<void>(luaTarget, res->IsSuccess());
                                    } else {
                                        luaHandler->Invoke<void>(res->IsSuccess());
                                    }
                                }),
                ResourceType::ASSET_BUNDLE, false);
}

void ResourceCache::AddLuaBundle(const std::string& bundleName, engine::Ref<engine::AssetBundle> bundle) {
    lunex::LuaFileLoader::Instance().AddSearchBundle(bundleName, std::move(bundle));
}

void ResourceCache::GetAssetAsync(const std::shared_ptr<Resource>& res, AssetAsyncLoader::AssetCallback callback,
                                  std::optional<std::string> assetName, const engine::TypeInfo* assetType) {
    if (!assetAsyncLoader_) throw std::logic_error("ResourceCache: Init has not been called");
    assetAsyncLoader_->GetAssetAsync(res, std::move(callback), std::move(assetName), assetType);
}

bool ResourceCache::IsInLoading() const {
    IResourceLoader* loader = resLoader();
    return loader != nullptr && loader->IsInLoading();
}

// This and the next two setters write static values of BundleBinaryLoader, so they take effect
// without Init and survive ResetForTesting.
void ResourceCache::SetLoaderConcurCount(int count) { BundleBinaryLoader::MAX_CONCUR_COUNT = count; }
void ResourceCache::SetIsUseVantorWebRequest(bool isUse) { BundleBinaryLoader::USE_VANTOR_WEB_REQ = isUse; }
void ResourceCache::SetIsUseLoadFromCacheOrDownload(bool isUse) { BundleBinaryLoader::USE_VANTOR_WWW_LOADFROMCACHE = isUse; }
void ResourceCache::EnableVantorCachingSystem(bool enable) {
    // Without a bundle loader, in Direct mode or before Init, the call does nothing and the value
    // is not remembered.
    if (bundleLoader_) bundleLoader_->EnableVantorCachingSystem(enable);
}
void ResourceCache::SetAssetAsynPreloaderMaxLoadingCount(int count) {
    if (bundleLoader_) bundleLoader_->SetAssetAsynPreloaderMaxLoadingCount(count);
}

void ResourceCache::EnableVantorCachingCompression(bool enable) { BundleCache::Instance().SetCompressionEnabled(enable); }
std::int64_t ResourceCache::VantorCachingExpirationDelayInSecs() const {
    return BundleCache::Instance().expirationDelaySeconds();
}
void ResourceCache::SetVantorCachingExpirationDelayInSecs(std::int64_t seconds) {
    BundleCache::Instance().SetExpirationDelaySeconds(seconds);
}
std::int64_t ResourceCache::VantorCachingMaximumStorageSpaceInMb() const {
    // Whole division rounds down: 1572864 bytes, one and a half megabytes, reads as 1.
    return BundleCache::Instance().maximumAvailableStorageSpace() / 1048576;
}
void ResourceCache::SetVantorCachingMaximumStorageSpaceInMb(std::int64_t mb) {
    // The largest value allowed gives 2047 * 1048576 = 2146435072 bytes, just below 2^31.
    if (mb < 0 || mb > 2047) throw std::out_of_range("VantorCachingMaximumStorageSpaceInMb must lie in 0 to 2047");
    BundleCache::Instance().SetMaximumAvailableStorageSpace(mb * 1048576);
}
std::int64_t ResourceCache::VantorCachingUnusedSpaceInMb() const { return BundleCache::Instance().spaceFree() / 1048576; }
std::int64_t ResourceCache::VantorCachingUsedSpaceInMb() const { return BundleCache::Instance().spaceOccupied() / 1048576; }
std::string ResourceCache::VantorCachingSpacePath() const { return BundleCache::Instance().path(); }

// tm counts years from 1900 and months from 0, so tm_mon 2 prints as 3. Numbers are not padded:
// minute 5 prints as "5", so these texts do not sort by time.
std::string ResourceCache::TimeText() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday) + " " + std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) + ":" +
           std::to_string(local.tm_sec);
}

void ResourceCache::DumpLines(const std::vector<std::shared_ptr<Resource>>& list) {
    // Sorts a copy by path, because resources_ has no fixed order; two dumps of the same state can
    // then be compared line by line.
    std::vector<std::shared_ptr<Resource>> sorted = list;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->RealPath() < b->RealPath(); });
    std::string text;
    for (const auto& r : sorted) {
        text += r->RealPath() + "[refCount=" + std::to_string(r->RefCount()) +
                ",bytesUnloaded=" + (r->bytesUnloaded() ? "True" : "False") + "]\n";
    }
    CLogger::LogResource(text);
}

void ResourceCache::Dump(const std::optional<std::string>& sceneName) {
    if (sceneName) CLogger::LogResource("Scene:" + *sceneName + "\n");
    CLogger::LogResource(TimeText() + "----Dump all resources[" + std::to_string(resources_.size()) + "] ----");
    std::vector<std::shared_ptr<Resource>> all;
    for (const auto& [path, entry] : resources_) all.push_back(entry.res);
    DumpLines(all);
}

void ResourceCache::DumpWithPattern(const std::string& pattern) {
    // An empty pattern would match every path, so it gives the full dump with that dump's own
    // heading.
    if (pattern.empty()) {
        Dump(std::nullopt);
        return;
    }
    const std::string lower = Lower(pattern);
    CLogger::LogResource(TimeText() + "----Dump resources[pattern=" + lower + "] ----");
    std::vector<std::shared_ptr<Resource>> matching;
    for (const auto& [path, entry] : resources_) {
        if (path.find(lower) != std::string::npos) matching.push_back(entry.res);
    }
    DumpLines(matching);
}

std::string ResourceCache::FetchPathFor(const Resource& res) const {
    if (ReadsRemotely(resLoadMode_) && res.ResType() == ResourceType::ASSET_BUNDLE && IsMainManifestPath(res.RealPath())) {
        return FileUtils::BundleModePathForFile(res.RealPath(), res.ResType());
    }
    return FileUtils::FullPathForFile(res.RealPath(), res.ResType());
}

std::optional<engine::Hash128> ResourceCache::RequiredBundleHash(const Resource& res) const {
    // Every mode that fetches from the remote root is checked, not only the one named remote.
    if (!ReadsRemotely(resLoadMode_) || res.ResType() != ResourceType::ASSET_BUNDLE || IsMainManifestPath(res.RealPath())) {
        return std::nullopt;
    }
    // The lookup's outcome is not tested: an unknown bundle still returns a hash, not nullopt,
    // because nullopt tells the caller that no check is required.
    engine::Hash128 hash;
    AssetBundleDependency::Instance().GetAssetBundleHash128(AssetBundleDependency::GetAssetBundleNameByAssetPath(res.RealPath()),
                                                            hash);
    return hash;
}

// Clears the tables without calling Destroy on the resources. The text request given to
// LanguageMgr stays installed, and using it before the next Init makes GetResource throw.
void ResourceCache::ResetForTesting() {
    resources_.clear();
    order_.clear();
    completeHandlers_.clear();
    assetAsyncLoader_.Reset();
    bundleLoader_.reset();
    directLoader_.Reset();
    resLoadMode_ = ResourceLoadMode::Direct;
    destroyTmpList_.clear();
    mainManifestPaths_.clear();
}

}  // namespace Framework
