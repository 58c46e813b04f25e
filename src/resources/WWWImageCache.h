// Pictures fetched by URL over HTTP for image components and scripts: one WWWImageResource per
// URL kept in memory for the run, at most MAX_CONCUR_COUNT downloads at a time in request order,
// GIF answers decoded to their first frame, every requester called back, and references counted
// so that unused pictures can be dropped on request. Nothing is written to disk.
//
// Counting: a new resource starts at 1 (the cache's own reference) and holds one more while it
// waits or downloads; the end of the download gives that back. Users Retain a picture they keep
// and Release it when done; a finished resource at 1 or less is unused. Main thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Callback.h"
#include "core/Singleton.h"
#include "engine/Type.h"
#include "resources/WWWImageResource.h"

namespace Framework {

class WWWImageCache : public SingletonScenelet<WWWImageCache> {
    KIV_TYPE(WWWImageCache, SingletonScenelet<WWWImageCache>, "Framework.WWWImageCache")

    using LoadHandler = Callback<const std::shared_ptr<WWWImageResource>&>;

    // Downloads running at once; scripts may change it.
    static inline int MAX_CONCUR_COUNT = 3;
    // Frames a download may take before a warning is logged (again every so many frames).
    int timeoutwaitSendFrameCount = 1000;

    // The resource of `url`, created and queued when unknown. A finished one calls `onComplete`
    // at once, before returning; an unfinished one calls it when its download ends.
    std::shared_ptr<WWWImageResource> GetResource(const std::string& url, std::optional<LoadHandler> onComplete = std::nullopt);
    // Removes the first pending handler of `url` equal to `onComplete`.
    void RemoveListener(const std::string& url, const LoadHandler& onComplete);
    // Drops a resource that nobody else holds (see the source for the unfinished cases).
    void DestroyResource(const std::shared_ptr<WWWImageResource>& res);
    void DestroyResource(const std::string& url);
    // Destroys every finished or failed resource at a count of 1 or less.
    void DestroyUnusedResources();
    // Takes a resource that waits for a download slot out of the queue, giving back its count.
    void RemoveResource(const std::shared_ptr<WWWImageResource>& res);
    bool IsLoading(const std::shared_ptr<WWWImageResource>& res) const { return loadingDict_.count(res) != 0; }


private:
    struct Download;

    void AddListener(const std::shared_ptr<WWWImageResource>& res, const LoadHandler& onComplete);
    void RemoveAllListener(const std::shared_ptr<WWWImageResource>& res) { completeHandlers_.erase(res); }
    void LoadResource(const std::shared_ptr<WWWImageResource>& res);
    void LoadNext();
    bool HasIdleLoader() const { return concurCount_ < MAX_CONCUR_COUNT; }
    void OnLoadBegin(const std::shared_ptr<WWWImageResource>&) { ++concurCount_; }
    void OnLoadDone(const std::shared_ptr<WWWImageResource>& res, bool isSuccess);
    void OnResourceDone(const std::shared_ptr<WWWImageResource>& res, bool isSuccess);
    void StartDownload(const std::shared_ptr<WWWImageResource>& res);
    bool IsQueued(const std::shared_ptr<WWWImageResource>& res) const;

    std::unordered_map<std::string, std::shared_ptr<WWWImageResource>> imgResources_;
    std::map<std::shared_ptr<WWWImageResource>, std::vector<LoadHandler>> completeHandlers_;
    std::deque<std::shared_ptr<WWWImageResource>> waitLoadQueue_;
    int concurCount_ = 0;
    std::set<std::shared_ptr<WWWImageResource>> loadingDict_;
};

}  // namespace Framework
