// The common base of the activity module's loaders: a queue of URLs loaded strictly one at a time
// by a routine, bookkeeping of what is loading, loaded and failed (keyed by the URL without its
// "?seed=" suffix), a retry queue decided one URL every 300 frames, and callbacks per URL or per
// list of URLs, run oldest first from the per-frame callback. A URL given up calls its tasks back
// with a failure, so no caller waits for ever. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/AssetBundle.h"
#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/WebRequest.h"

namespace com::quorrel::tessaly {

enum class AssetType { Lua = 0, Prefab = 1, Image = 2, Assetbundle = 3, Text = 4, Portrait = 5 };

struct AssetConfig {
    AssetType type = AssetType::Lua;
    bool isCacheInMemory = false;
};

class AbstractLoader;

class Task {
public:
    explicit Task(AbstractLoader* loader) : _loader(loader) {}
    virtual ~Task() = default;
    virtual bool IsFinished() const = 0;
    virtual void ExecuteLoadedCallback() = 0;
    bool IsSuccessful() const { return _isSuccessful; }

protected:
    AbstractLoader* _loader;
    bool _isSuccessful = true;
};

// Called once with the URL as it was asked for, and whether it loaded.
class SingleTask : public Task {
public:
    using Callback = std::function<void(const std::string& url, bool ok)>;
    SingleTask(AbstractLoader* loader, std::string url, Callback callback)
        : Task(loader), _url(std::move(url)), _callback(std::move(callback)) {}
    bool IsFinished() const override;
    void ExecuteLoadedCallback() override;

private:
    std::string _url;
    Callback _callback;
};

// Called once with the list when every URL has settled; ok only when none failed.
class BatchTask : public Task {
public:
    using Callback = std::function<void(const std::vector<std::string>& urls, bool ok)>;
    BatchTask(AbstractLoader* loader, std::vector<std::string> urlList, Callback callback)
        : Task(loader), _urlList(std::move(urlList)), _callback(std::move(callback)) {}
    bool IsFinished() const override;
    void ExecuteLoadedCallback() override;

private:
    std::vector<std::string> _urlList;
    Callback _callback;
};

class AbstractLoader : public engine::Component {
    KIV_TYPE(AbstractLoader, engine::Component, "com.quorrel.tessaly.AbstractLoader")
public:
    static constexpr std::int32_t ERROR_RETRY_MAX_SPAN = 300;
    static constexpr const char* kSeedToken = "?seed=";

    // Everything before the first "?seed=", or the URL itself.
    static std::string GetOriginalUrl(const std::string& url);

    virtual void Initialize();
    void LoadAsset(const std::string& url, SingleTask::Callback callback, std::int32_t maxRetryCount);
    void LoadAssetList(const std::vector<std::string>& urlList, BatchTask::Callback callback,
                       std::int32_t maxRetryCount);
    void AddAsset(const std::string& url, std::int32_t maxRetryCount);

    bool IsLoaded(const std::string& url) const;
    bool IsFailed(const std::string& url) const;
    bool IsLoading(const std::string& url) const;
    void RemoveFormLoadedSet(const std::string& url);
    // The request in flight for the URL, or none.
    std::shared_ptr<engine::WebRequest> LoadingRequest(const std::string& url) const;

    // Empties every queue, map, set and the task list without calling the tasks. A request in
    // flight is dropped when it completes and the loader goes on with what is queued then.
    virtual void Clear();

    void Update() override;

    // Inspection for tests and the cache's progress.
    std::size_t QueuedCount() const { return _toLoadQueue.size(); }
    std::size_t ErrorQueueCount() const { return _errorQueue.size(); }
    std::size_t TaskCount() const { return _taskList.size(); }
    bool IsRoutineRunning() const { return _loadRoutine.IsRunning(); }

protected:
    // The load routine: by default a web request per URL (AbstractLoader::WebDaemonLoad).
    virtual std::unique_ptr<engine::Routine> DaemonLoad();
    // A bundle load of the response's assets to wait for, or none.
    virtual std::shared_ptr<engine::AssetBundleRequest> GetAssetBundleRequest(const std::string& url,
                                                                              engine::WebRequest& request);
    virtual bool HandleLoadedContent(const std::string& url, engine::WebRequest& request,
                                     engine::AssetBundleRequest* bundleRequest);
    virtual void HandleError(const std::string& url) = 0;

    // The per-frame steps, in order.
    void HandleFinishedTasks();
    void InspectLoadRoutine();
    void HandleErrors();

    // The loaded URL's bookkeeping: counters dropped, marked loaded.
    void MarkLoaded(const std::string& seedless);
    // Removes the head of the queue when it is still `url` (false when Clear took it away).
    bool PopHead(const std::string& url);

    std::deque<std::string> _errorQueue;
    std::int32_t _errorRetryMaxSpan = ERROR_RETRY_MAX_SPAN;
    std::int32_t _errorRetrySpan = 0;
    std::map<std::string, std::int32_t> _errorRetryCountDict;
    std::map<std::string, std::int32_t> _errorMaxRetryCountDict;
    std::deque<std::string> _toLoadQueue;
    std::map<std::string, std::shared_ptr<engine::WebRequest>> _loadingDict;
    std::set<std::string> _loadingSet;
    std::set<std::string> _loadedSet;
    std::set<std::string> _failedSet;
    // Oldest first (the newest task is at the back).
    std::vector<std::unique_ptr<Task>> _taskList;
    engine::RoutineHandle _loadRoutine;
    // Changes on every Clear, so that a load in flight across it is recognised and dropped.
    std::uint64_t _generation = 0;
};

}  // namespace com::quorrel::tessaly
